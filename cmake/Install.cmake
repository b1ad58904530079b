# What `cmake --install` puts where, and the Debian package CPack makes of it (docs/installing.md).
#
#   <prefix>/bin/quiverstone, quiverstone-server           the programs
#   <prefix>/share/quiverstone/                           the data: scenes, prefabs, sounds, live-ops content
#   <prefix>/share/applications/quiverstone.desktop       the desktop entry
#   <prefix>/share/icons/hicolor/256x256/apps/quiverstone.png
#   <prefix>/share/metainfo/io.github.quiverstone.Quiverstone.metainfo.xml
#
# The programs find their data relative to themselves (<bin>/../share/quiverstone), so an installed copy runs
# from any folder.
include(GNUInstallDirs)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quiverstone)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quiverstone.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME quiverstone.png)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quiverstone.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME io.github.quiverstone.Quiverstone.metainfo.xml)

set(CPACK_PACKAGE_NAME quiverstone)
set(CPACK_PACKAGE_VENDOR "Quiverstone")
set(CPACK_PACKAGE_CONTACT "Quiverstone developers <dev@quiverstone.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Single-player 3D sniper-mission game")
set(CPACK_PACKAGE_DESCRIPTION "Pick a mission, take a rifle from the gun shop, and shoot targets that wander, \
patrol, walk routes or hide among civilians. Includes the live-ops server.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quiverstone)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the programs and their data: the tests and benchmarks install nothing.
include(CPack)
