# One fuzzer's run of the suite, three times: from the folders of checkouts with paths of
# three lengths. The suite's verdict is the same wherever the checkout lies, so the runs make
# the same inputs and end with the same coverage and features. Started as `cmake -D... -P`,
# with NAME, FUZZER, SEEDS, REGRESSIONS, SEED, RUNS (and SETARCH, ARCH) as fuzz_run.cmake
# takes them. The checkouts' folders are below one of a fixed name, whatever the build's path,
# held for the test's length.
cmake_minimum_required(VERSION 3.25)

set(WORK "/tmp/hvm-fuzz-anywhere")
file(LOCK "${WORK}.lock" GUARD PROCESS)
file(REMOVE_RECURSE "${WORK}")
set(figures)
foreach(checkout "c" "home/user/src/hivemoor" "a/checkout/in/a/folder/of/the/home/folder/of/a/user/with/a/long/name")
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
file(REMOVE_RECURSE "${WORK}")
list(REMOVE_DUPLICATES figures)
list(LENGTH figures count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "Other inputs from other paths: ${figures}")
endif()
