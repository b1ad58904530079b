# Helpers shared by every library of the project.

# qs_engine_library(name SOURCES... [DEPS targets...]): a library of engine/, which sees engine/ only.
function(qs_library name layer)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  if(layer STREQUAL "engine")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  elseif(layer STREQUAL "kit")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine ${PROJECT_SOURCE_DIR}/kit)
  elseif(layer STREQUAL "game")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine ${PROJECT_SOURCE_DIR}/kit
                                              ${PROJECT_SOURCE_DIR}/game)
  else()
    message(FATAL_ERROR "unknown layer ${layer}")
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# qs_test(name SOURCES... DEPS...): one GoogleTest binary, its cases registered with CTest.
function(qs_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
endfunction()

# qs_bench(name SOURCES... DEPS...): one Google Benchmark binary (never run by CTest).
function(qs_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  # Where bench/support/BenchData.h looks for data after the places the game itself looks.
  target_compile_definitions(${name} PRIVATE QS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# qs_add_subfolders(): adds every folder below the current one that has a CMakeLists.txt, except those under a
# folder of QS_SKIP_DIRS (tests/ and bench/ mirror the tree, so "engine/render" skips their render folders too).
function(qs_add_subfolders)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS */CMakeLists.txt)
  foreach(list ${lists})
    get_filename_component(dir ${list} DIRECTORY)
    set(skipped FALSE)
    foreach(skip ${QS_SKIP_DIRS})
      string(FIND "${dir}" "${skip}" at)
      if(at EQUAL 0)
        set(skipped TRUE)
      endif()
    endforeach()
    if(NOT skipped)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
