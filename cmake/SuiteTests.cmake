# Run by ctest before the tests (a test include file): registers one ctest entry per test
# suite of a GoogleTest binary. A process per suite, not per test: starting a sanitized
# process that loads the engine library costs over half a second, which per test came to more
# than the tests themselves. The suite list is cached beside the binary and listed again only
# when the binary is newer.
#
# Expects: TEST_BINARY, TEST_NAME, LIST_FILE, TEST_TIMEOUT, CMAKE_BIN.
if(NOT EXISTS "${TEST_BINARY}")
  add_test(${TEST_NAME}.NOT_BUILT "${TEST_BINARY}")
  return()
endif()
if(NOT EXISTS "${LIST_FILE}" OR "${TEST_BINARY}" IS_NEWER_THAN "${LIST_FILE}")
  execute_process(COMMAND "${CMAKE_BIN}" -E env DISPLAY=none ASAN_OPTIONS=detect_leaks=0
                          "${TEST_BINARY}" --gtest_list_tests
                  OUTPUT_VARIABLE _listing RESULT_VARIABLE _result TIMEOUT 60)
  if(NOT _result EQUAL 0)
    add_test(${TEST_NAME}.LIST_FAILED "${TEST_BINARY}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_suites "")
  foreach(_line IN LISTS _lines)
    # Suite lines start at the first column and end with a dot, before an optional comment.
    if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      list(APPEND _suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${LIST_FILE}" "${_suites}")
endif()
file(READ "${LIST_FILE}" _suites)
foreach(_suite IN LISTS _suites)
  add_test("${_suite}" "${TEST_BINARY}" "--gtest_filter=${_suite}.*")
  set_tests_properties("${_suite}" PROPERTIES TIMEOUT ${TEST_TIMEOUT}
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0"
                       ENVIRONMENT_MODIFICATION "DISPLAY=set::none")
endforeach()
