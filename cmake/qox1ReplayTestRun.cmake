# SPDX-License-Identifier: MIT
# Run by the tests of qox1_add_replay_test (cmake -P): replays
# QOX1_RECORDING through QOX1_PROGRAM, or with QOX1_UPDATE_GOLDEN=1 records
# it anew from the program's run on its inputs.
if(NOT QOX1_PROGRAM OR NOT QOX1_RECORDING)
  message(FATAL_ERROR "usage: cmake -DQOX1_PROGRAM=PROGRAM -DQOX1_RECORDING=FILE -P qox1ReplayTestRun.cmake")
endif()

if("$ENV{QOX1_UPDATE_GOLDEN}" STREQUAL "1")
  # A recording rewritten in CI would make its test pass by definition.
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${QOX1_RECORDING}: not rewritten: QOX1_UPDATE_GOLDEN=1 is refused where CI=true")
  endif()
  set(anew "${QOX1_RECORDING}.new")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "QOX1_REPLAY=${QOX1_RECORDING}" "QOX1_REPLAY_RECORD=${anew}"
      "${QOX1_PROGRAM}"
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    file(REMOVE "${anew}")
    message(FATAL_ERROR "${QOX1_RECORDING}: not rewritten: the program's run on its inputs ended with status ${status}")
  endif()
  # What is written must replay exactly.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "QOX1_REPLAY=${anew}" "${QOX1_PROGRAM}"
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    file(REMOVE "${anew}")
    message(FATAL_ERROR "${QOX1_RECORDING}: not rewritten: the new recording does not replay (status ${status})")
  endif()
  file(RENAME "${anew}" "${QOX1_RECORDING}")
  message(STATUS "${QOX1_RECORDING}: rewritten from the program's run")
  return()
endif()

# The program's word (identical, or the first difference with the screens)
# goes through as it is.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "QOX1_REPLAY=${QOX1_RECORDING}" "${QOX1_PROGRAM}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the replay of ${QOX1_RECORDING} differs (status ${status})")
endif()
