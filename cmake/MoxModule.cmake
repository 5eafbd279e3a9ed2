# Every ctest entry has a time-out, so that a test that hangs fails instead of
# stopping the run: unit entries 600 s, integration entries 1500 s (a test's own
# waits have shorter deadlines, see tests/testkit/Children.h).
set(MOX_TEST_TIMEOUT_unit 600)
set(MOX_TEST_TIMEOUT_integration 1500)

# mox_test_properties(<test> <label> [PROPERTY VALUE ...]): the label and the
# time-out that goes with it, and any further properties (a value holding a
# ';' is split on the way: set such a property with set_tests_properties).
function(mox_test_properties test label)
  set_tests_properties(${test} PROPERTIES LABELS ${label} TIMEOUT ${MOX_TEST_TIMEOUT_${label}} ${ARGN})
endfunction()

# mox_require_test_timeouts(): fails the configuration when an entry of the
# current directory has no TIMEOUT. Called last in tests/CMakeLists.txt.
function(mox_require_test_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    get_test_property(${t} TIMEOUT timeout)
    if(NOT timeout)
      message(FATAL_ERROR "ctest entry ${t} has no TIMEOUT (mox_test_properties in cmake/MoxModule.cmake)")
    endif()
  endforeach()
endfunction()

# mox_require_tests_only_in(<tests dir> <dir>): fails the configuration for a
# ctest entry defined in <dir> or below outside <tests dir>, where
# mox_require_test_timeouts cannot see it.
function(mox_require_tests_only_in tests_dir dir)
  get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
  if(tests AND NOT dir STREQUAL tests_dir)
    message(FATAL_ERROR "ctest entries ${tests} in ${dir}: define them in ${tests_dir}, with their time-outs")
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    mox_require_tests_only_in(${tests_dir} ${sub})
  endforeach()
endfunction()

# mox_test_dir(<dir>): every *.cpp in tests/<dir> becomes one unit-test program
# test_<dir>; files ending in _it.cpp go into test_<dir>_it, labelled integration.
function(mox_test_dir dir)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  set(unit "")
  set(integ "")
  foreach(f ${all})
    if(f MATCHES "_it\\.cpp$")
      list(APPEND integ ${f})
    else()
      list(APPEND unit ${f})
    endif()
  endforeach()
  string(REPLACE "/" "_" name ${dir})
  foreach(kind unit integ)
    if(${kind})
      if(kind STREQUAL "unit")
        set(exe test_${name})
        set(label unit)
      else()
        set(exe test_${name}_it)
        set(label integration)
      endif()
      add_executable(${exe} ${${kind}})
      target_link_libraries(${exe} PRIVATE moxfremd mox_testkit GTest::gtest GTest::gmock
        nlohmann_json::nlohmann_json)
      add_test(NAME ${exe} COMMAND ${exe})
      mox_test_properties(${exe} ${label} ENVIRONMENT "MOXFREMD_BIN_DIR=${CMAKE_BINARY_DIR}")
    endif()
  endforeach()
endfunction()
