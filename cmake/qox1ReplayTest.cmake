# SPDX-License-Identifier: MIT
# qox1_add_replay_test(NAME <name> COMMAND <target> RECORDING <file>)
#
# A test that replays a recorded session through the program: the program
# of <target> (or an executable's path) runs with QOX1_REPLAY=<file>, and the
# test fails on the first difference, which it shows (a screen that differs
# as the rows and cells of both). <file> is taken from the current source
# directory unless absolute.
#
# Run with QOX1_UPDATE_GOLDEN=1 in the environment, the test brings the
# recording up to date with the program instead: its inputs (keys, ticks,
# break requests, clock readings, files) are given to the program in their
# order and the run is recorded anew over <file>, with the screens, digests
# and exit status the program gives now. Refused where CI=true.
#
# Part of QOX1's CMake package (find_package(qox1)) and of its build tree.
set_property(GLOBAL PROPERTY QOX1_REPLAY_TEST_RUNNER "${CMAKE_CURRENT_LIST_DIR}/qox1ReplayTestRun.cmake")

function(qox1_add_replay_test)
  cmake_parse_arguments(arg "" "NAME;COMMAND;RECORDING" "" ${ARGN})
  foreach(required NAME COMMAND RECORDING)
    if(NOT arg_${required})
      message(FATAL_ERROR "qox1_add_replay_test: ${required} is missing")
    endif()
  endforeach()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qox1_add_replay_test: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(recording "${arg_RECORDING}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(TARGET ${arg_COMMAND})
    set(program "$<TARGET_FILE:${arg_COMMAND}>")
  else()
    set(program "${arg_COMMAND}")
  endif()
  get_property(runner GLOBAL PROPERTY QOX1_REPLAY_TEST_RUNNER)
  add_test(NAME ${arg_NAME}
    COMMAND "${CMAKE_COMMAND}" "-DQOX1_PROGRAM=${program}" "-DQOX1_RECORDING=${recording}" -P "${runner}")
endfunction()
