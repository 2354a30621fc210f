# The suite's fuzzers make the same inputs wherever the checkout lies and whoever starts them.
# First, no fuzzer holds the name of the checkout's folder or of its build (CHECKOUT, BUILD):
# names of other lengths would move every constant after them. Then one fuzzer's run of the
# suite, three times: from the folders of checkouts with paths of three lengths, each started
# with an environment of its own, as other users' shells and ctest give. The runs make the
# same inputs and end with the same coverage and features. Started as `cmake -D... -P`, with
# FUZZERS_IN (the build folder of the fuzzers, NAME_fuzzer in it and in its targets folder),
# CHECKOUT, BUILD and NAME, FUZZER, SEEDS, REGRESSIONS, DATA, SEED, RUNS (and SETARCH, ARCH)
# as fuzz_run.cmake takes them. The checkouts' folders are below one of a fixed name,
# whatever the build's path, held for the test's length.
cmake_minimum_required(VERSION 3.25)

file(GLOB fuzzers "${FUZZERS_IN}/*_fuzzer" "${FUZZERS_IN}/targets/*_fuzzer")
if(NOT fuzzers)
  message(FATAL_ERROR "No fuzzer in ${FUZZERS_IN}")
endif()
set(names)
foreach(folder IN ITEMS "${CHECKOUT}" "${BUILD}")
  string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" folder "${folder}")
  list(APPEND names "${folder}")
endforeach()
list(JOIN names "|" names)
foreach(fuzzer IN LISTS fuzzers)
  file(STRINGS "${fuzzer}" held REGEX "^(${names})(/|$)")
  if(held)
    list(GET held 0 first)
    message(FATAL_ERROR "${fuzzer} holds the name of the checkout's folders (${first}): "
                        "the fuzzers of a checkout elsewhere would make other inputs.")
  endif()
endforeach()

set(WORK "/tmp/hvm-fuzz-anywhere")
file(LOCK "${WORK}.lock" GUARD PROCESS)
file(REMOVE_RECURSE "${WORK}")
set(figures)
foreach(checkout "c" "home/user/src/hivemoor" "a/checkout/in/a/folder/of/the/home/folder/of/a/user/with/a/long/name")
  set(folder "${WORK}/${checkout}")
  file(MAKE_DIRECTORY "${folder}")
  file(CREATE_LINK "${SEEDS}" "${folder}/seeds" SYMBOLIC)
  file(CREATE_LINK "${DATA}" "${folder}/data" SYMBOLIC)
  set(regressions "${folder}/regressions")
  if(IS_DIRECTORY "${REGRESSIONS}")
    file(CREATE_LINK "${REGRESSIONS}" "${regressions}" SYMBOLIC)
  endif()
  set(run "-DNAME=${NAME}" "-DFUZZER=${FUZZER}" "-DSEEDS=${folder}/seeds" "-DREGRESSIONS=${regressions}"
          "-DDATA=${folder}/data" "-DWORK=${folder}/found" "-DSEED=${SEED}" "-DRUNS=${RUNS}")
  if(SETARCH)
    list(APPEND run "-DSETARCH=${SETARCH}" "-DARCH=${ARCH}")
  endif()
  # The user's home beside the checkout, and a variable naming the checkout.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${folder}/home" "HVM_CHECKOUT=${folder}"
                          "${CMAKE_COMMAND}" ${run} -P "${CMAKE_CURRENT_LIST_DIR}/fuzz_run.cmake"
                  WORKING_DIRECTORY "${folder}" RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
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
