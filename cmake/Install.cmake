# What `cmake --install` puts where, and the three Debian packages CPack makes of it (docs/installing.md).
#
#   game:   <prefix>/games/quiverstone                            the game
#           <prefix>/share/quiverstone/                           its data: scenes, prefabs, sounds, meshes
#           <prefix>/share/applications/quiverstone.desktop       the desktop entry, icon and AppStream data
#   server: <prefix>/bin/quiverstone-server                       the live-ops server
#           <prefix>/share/quiverstone/liveops/                   the content it serves
#           /lib/systemd/system/quiverstone-server@.service       (package only) the systemd unit
#           /etc/default/quiverstone-server                       (package only) its options
#   tools:  <prefix>/bin/quiverstone-bake, quiverstone-bundle     the content tools
#
# Each has its manual pages (made by help2man from the program's --help, when help2man is there) and, in
# the package, /usr/share/doc/<package>/copyright and changelog.gz. The programs find their data relative to
# themselves (<bin or games>/../share/quiverstone), so an installed copy runs from any folder.
include(GNUInstallDirs)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quiverstone COMPONENT game
        PATTERN liveops EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/liveops DESTINATION ${CMAKE_INSTALL_DATADIR}/quiverstone
        COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quiverstone.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/data/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME quiverstone.png COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quiverstone.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME io.github.quiverstone.Quiverstone.metainfo.xml COMPONENT game)
# Outside the prefix: only in the package (a component's own install), never by a plain `cmake --install`.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quiverstone-server@.service DESTINATION /lib/systemd/system
        COMPONENT server EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/quiverstone-server/default DESTINATION /etc/default
        RENAME quiverstone-server COMPONENT server EXCLUDE_FROM_ALL)

# Manual pages from each program's --help and --version.
find_program(QS_HELP2MAN help2man)
find_program(QS_GZIP gzip)
set(qs_manpages "")
function(qs_manpage target section component summary)
  if(NOT QS_HELP2MAN OR NOT QS_GZIP OR NOT TARGET ${target})
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${target}.${section})
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${QS_HELP2MAN} --no-info --section=${section} --name=${summary} --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${QS_GZIP} -9nf ${page}
    DEPENDS ${target}
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  set(qs_manpages ${qs_manpages} ${page}.gz PARENT_SCOPE)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
qs_manpage(quiverstone 6 game "single-player 3D sniper-mission game")
qs_manpage(quiverstone-server 1 server "the live-ops server of Quiverstone")
qs_manpage(quiverstone-bake 1 tools "bake the navigation meshes of Quiverstone scenes")
qs_manpage(quiverstone-bundle 1 tools "build, verify and list Quiverstone content bundles")
if(qs_manpages)
  add_custom_target(manpages ALL DEPENDS ${qs_manpages})
endif()

# The copyright file, the changelog and lintian's overrides (each with its reason) of each package.
set(qs_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${qs_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9nc '${PROJECT_SOURCE_DIR}/packaging/debian/changelog' > '${qs_changelog}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
  VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${qs_changelog})
foreach(pair game:quiverstone server:quiverstone-server tools:quiverstone-tools)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 name)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${qs_changelog}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/${name}.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${name} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME quiverstone)
set(CPACK_PACKAGE_VENDOR "Quiverstone")
set(CPACK_PACKAGE_CONTACT "Quiverstone developers <dev@quiverstone.example.org>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quiverstone)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quiverstone.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME quiverstone)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION "single-player 3D sniper-mission game
Pick a mission, take a rifle from the gun shop, and shoot targets that wander,
patrol, walk routes or hide among civilians. Hits score by body part and
distance; a civilian kill or an escaped target fails the mission.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quiverstone-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/quiverstone-server/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/quiverstone-server/postrm
    ${PROJECT_SOURCE_DIR}/packaging/debian/quiverstone-server/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "live-ops server of the Quiverstone game
Serves the game's configuration, gun catalogue, content list and bundles, and
stores install records in SQLite or PostgreSQL. Comes with a systemd unit
(one instance per port), a system user and a default configuration.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME quiverstone-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "content tools of the Quiverstone game
Bakes the navigation meshes of scenes (quiverstone-bake) and builds, verifies
and lists content bundles (quiverstone-bundle).")
# Only the programs and their data: the tests and benchmarks install nothing.
include(CPack)
