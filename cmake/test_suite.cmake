# One test suite: a GoogleTest executable registered with CTest under its
# own name, seeing the source tree and tests/ as include roots.
#
#   lumivex_test_suite(NAME SOURCES file... [LIBRARIES lib...] [PLUGIN] [SOURCE_DIR] [NO_TEST])
#
# PLUGIN: the built module's path as LUMIVEX_PLUGIN_PATH, and the module
# built first. SOURCE_DIR: the source tree as LUMIVEX_SOURCE_DIR (samples,
# the golden sheet, the README). NO_TEST: registered by the caller (a suite
# that needs a display). Anything else a suite needs (the path of a
# program it runs, a display) is added to the target after the call.
function(lumivex_test_suite name)
  cmake_parse_arguments(SUITE "PLUGIN;SOURCE_DIR;NO_TEST" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${SUITE_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${SUITE_LIBRARIES} GTest::gtest GTest::gtest_main)
  if(SUITE_PLUGIN)
    target_compile_definitions(${name} PRIVATE LUMIVEX_PLUGIN_PATH="$<TARGET_FILE:VandoLumivex>")
    add_dependencies(${name} VandoLumivex)
  endif()
  if(SUITE_SOURCE_DIR)
    target_compile_definitions(${name} PRIVATE LUMIVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
  if(NOT SUITE_NO_TEST)
    add_test(NAME ${name} COMMAND ${name})
  endif()
endfunction()
