# Two runs of one fuzzer at once, as the suites of two checkouts on one machine start them:
# both work in the one fixed folder of its name, the second waiting until the first is done
# with it, and each goes through as it would alone. Started as `cmake -D... -P`:
#   FUZZER  the fuzzer program
#   SEEDS   its seeds
#   WORK    the runs' own folders for the inputs they find new
cmake_minimum_required(VERSION 3.25)

set(ENV{HVM_FUZZ_FOLDER} "/tmp/hvm-fuzz-shared-folder")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/first" "${WORK}/second")
set(run -seed=1 -runs=2000 -reload=0 -timeout=60)
# Piped one into the other, the two start together; the first's output goes nowhere (the
# second reads none), so that it never waits for a full pipe.
execute_process(COMMAND "${FUZZER}" ${run} -close_fd_mask=1 "${WORK}/first" "${SEEDS}"
                COMMAND "${FUZZER}" ${run} "${WORK}/second" "${SEEDS}"
                RESULTS_VARIABLE results OUTPUT_QUIET ERROR_VARIABLE output)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "Two runs at once in ${ENV{HVM_FUZZ_FOLDER}} ended with ${results}:\n${output}")
endif()
