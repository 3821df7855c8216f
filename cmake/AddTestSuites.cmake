# Writes one ctest test per GoogleTest suite of a test program: run at build
# time, after the program is linked (kr_add_test_program's SUITE_PER_PROCESS).
#   TEST_PROGRAM  the program to list
#   TEST_LIST     the file of add_test calls to write
#   TEST_TIMEOUT  each suite's time-out in seconds
execute_process(
  COMMAND "${TEST_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE "${TEST_LIST}")
  message(FATAL_ERROR "${TEST_PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
endif()

# A suite's line is its name and a dot, maybe with a comment after it; its
# cases follow indented.
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${suite}]==] [==[${TEST_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT})\n")
  endif()
endforeach()
file(WRITE "${TEST_LIST}" "${script}")
