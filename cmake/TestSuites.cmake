# Registers a GoogleTest program with CTest as one test per suite rather than one per case.
#
# Every test process pays the sanitizers' start-up (registering the instrumented globals,
# the leak check at exit), about two seconds for our programs: with a process per case that
# was most of a test run's time. A suite runs its cases in one process, in order, as the
# program itself does. The cases of a parameterised suite (a name with a "/") still run one
# per process: each is usually a whole road with real-time waits, and together they would
# outlast one test's time limit.
#
# The suites are listed when CTest starts, from the built program (as GoogleTest's own
# PRE_TEST discovery does), so adding a suite needs no new CMake run.

set(TOVAN_SUITES_LISTER ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(tovan_add_test_suites target timeout)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(tovan_program [==[$<TARGET_FILE:${target}>]==])
set(tovan_list [==[${list_file}]==])
if(NOT EXISTS \"\${tovan_list}\" OR \"\${tovan_program}\" IS_NEWER_THAN \"\${tovan_list}\")
  include([==[${TOVAN_SUITES_LISTER}]==])
  tovan_list_test_suites(\"\${tovan_program}\" \"\${tovan_list}\" ${timeout} [==[${CMAKE_CURRENT_BINARY_DIR}]==])
endif()
if(EXISTS \"\${tovan_list}\")
  include(\"\${tovan_list}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
