# One fuzzer's run of the suite, twice: from the folders of a checkout with a short path and
# of one with a long path. The suite's verdict is the same wherever the checkout lies, so the
# two runs make the same inputs and end with the same coverage and features. Started as
# `cmake -D... -P`, with NAME, FUZZER, SEEDS, REGRESSIONS, SEED, RUNS (and SETARCH, ARCH) as
# fuzz_run.cmake takes them, and WORK, the test's own folder.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
set(figures)
foreach(checkout "c" "a/checkout/in/a/folder/of/the/home/folder/of/a/user/with/a/long/name")
  set(folder "${WORK}/${checkout}")
  file(MAKE_DIRECTORY "${folder}")
  file(CREATE_LINK "${SEEDS}" "${folder}/seeds" SYMBOLIC)
  set(regressions "${folder}/regressions")
  if(IS_DIRECTORY "${REGRESSIONS}")
    file(CREATE_LINK "${REGRESSIONS}" "${regressions}" SYMBOLIC)
  endif()
  set(run "-DNAME=${NAME}" "-DFUZZER=${FUZZER}" "-DSEEDS=${folder}/seeds" "-DREGRESSIONS=${regressions}"
          "-DWORK=${folder}/found" "-DSEED=${SEED}" "-DRUNS=${RUNS}")
  if(SETARCH)
    list(APPEND run "-DSETARCH=${SETARCH}" "-DARCH=${ARCH}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" ${run} -P "${CMAKE_CURRENT_LIST_DIR}/fuzz_run.cmake"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX MATCH "DONE[ \t]+cov: [0-9]+ ft: [0-9]+" done "${output}")
  if(failed OR NOT done)
    message(FATAL_ERROR "The run from ${folder} did not end as it should:\n${output}")
  endif()
  string(REGEX REPLACE ".*DONE[ \t]+" "" done "${done}")
  message(STATUS "From ${folder}: ${done}")
  list(APPEND figures "${done}")
endforeach()
list(GET figures 0 short)
list(GET figures 1 long)
if(NOT short STREQUAL long)
  message(FATAL_ERROR "Other inputs from a longer path: ${short} from the short one, ${long} from the long one")
endif()
