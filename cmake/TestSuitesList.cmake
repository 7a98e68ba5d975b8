# Run by CTest (script mode): lists the suites of one GoogleTest program and writes the
# add_test calls for them into a file that CTest includes. See TestSuites.cmake.

function(tovan_list_test_suites program list timeout workdir)
  get_filename_component(name "${program}" NAME)
  execute_process(COMMAND "${program}" --gtest_list_tests
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    # A program that is not built or cannot list its tests is one failing test, never
    # silently none. No list is written, so the next CTest run asks again.
    file(REMOVE "${list}")
    add_test("${name}_CANNOT_LIST_ITS_TESTS" "${program}" --gtest_list_tests)
    return()
  endif()
  # Parameter comments ("  # GetParam() = ...") may hold any character; drop them first so
  # that only names remain, and names hold no list separators.
  string(REGEX REPLACE "  #[^\n]*" "" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(body "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "/")
        string(APPEND body
          "add_test([==[${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] TIMEOUT ${timeout})\n")
      endif()
    elseif(line MATCHES "^  ([^ ]+)$")
      set(case "${suite}.${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "/")
        continue()
      endif()
      string(APPEND body
        "add_test([==[${case}]==] [==[${program}]==] [==[--gtest_filter=${case}]==])\n"
        "set_tests_properties([==[${case}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] TIMEOUT ${timeout}"
        " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    endif()
  endforeach()
  file(WRITE "${list}" "${body}")
endfunction()
