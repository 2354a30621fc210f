# One fuzzer's run as a test, started as `cmake -D... -P fuzz_run.cmake`:
#   NAME         the fuzzer's name, as in targets/list.cmake
#   FUZZER       the fuzzer program
#   REGRESSIONS  its folder of inputs that once failed, kept in the repository (may not exist)
#   SEEDS        its seeds, made from the repository by the build
#   DATA         the fixed files it reads beside its inputs, made by the build (for some)
#   WORK         the run's own folder in the build for the inputs it finds new
#   SEED, RUNS   the suite's run: the same inputs on every machine, that many from that seed
#   DURATION     or a long run: random exploration for that long, its corpus kept in WORK
#                from run to run, its finds written into REGRESSIONS
#   SETARCH      setarch, to run the suite's fuzzers with their code, stack and heap at the
#                same addresses every time (for the machine ARCH)
# Every run first runs each regression input by itself, so that one failing again is named.
cmake_minimum_required(VERSION 3.25)

set(limits -rss_limit_mb=2048 -print_final_stats=1)
if(DURATION)
  # A long run looks for slow inputs too.
  list(APPEND limits -timeout=10)
else()
  # The suite's verdict must not hang on the machine's load: an input is slow only at
  # several times what the slowest seed takes on a busy machine.
  list(APPEND limits -timeout=60)
endif()

# The fuzzer works in a folder of this name, the same on every machine: the program sees
# the folder's name, and a name drawn anew would lead the same seed to other inputs.
set(ENV{HVM_FUZZ_FOLDER} "/tmp/hvm-fuzz-${NAME}")
if(DATA)
  set(ENV{HVM_FUZZ_DATA} "${DATA}")
endif()

set(regression_inputs)
if(IS_DIRECTORY "${REGRESSIONS}")
  file(GLOB regression_inputs LIST_DIRECTORIES false "${REGRESSIONS}/*")
  list(SORT regression_inputs)
endif()
if(regression_inputs)
  execute_process(COMMAND "${FUZZER}" ${limits} ${regression_inputs} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "A regression input in ${REGRESSIONS} fails again (the last one run above).")
  endif()
endif()

if(DURATION)
  # A long run explores at random anyway: in a folder of its own, so that it does not hold
  # the fixed one (and another checkout's suite) for its whole length.
  unset(ENV{HVM_FUZZ_FOLDER})
  file(MAKE_DIRECTORY "${WORK}" "${REGRESSIONS}")
  execute_process(COMMAND "${FUZZER}" -max_total_time=${DURATION} ${limits} "-artifact_prefix=${REGRESSIONS}/"
                          "${WORK}" "${REGRESSIONS}" "${SEEDS}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "A find, written into ${REGRESSIONS}: commit it there with its mend.")
  endif()
  return()
endif()

# The suite's run reads only what the repository gives: the regression inputs and the seeds.
# What it finds new goes to its emptied folder, and nothing reloads in between: a run is the
# same sequence of inputs however fast the machine.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/new" "${WORK}/finds")
# The fuzzers learn from the values their code compares, addresses among them: at addresses
# drawn anew for each run the same seed leads to other inputs.
set(fixed_places)
if(SETARCH)
  set(fixed_places "${SETARCH}" "${ARCH}" -R)
endif()
# The fuzzer keeps the names of its folders and their files on its heap, and its environment
# on its stack: names as long as the checkout's path, or variables of the shell or of ctest
# that started the suite, would move every address after them. It is given the same names
# on every machine instead, links in a folder of the fuzzer's name, held for the run so that
# another checkout's run of the same fuzzer waits, and an environment of its own.
set(run_folder "/tmp/hvm-fuzz-run-${NAME}")
file(LOCK "${run_folder}.lock" GUARD PROCESS)
file(REMOVE_RECURSE "${run_folder}")
file(MAKE_DIRECTORY "${run_folder}")
file(CREATE_LINK "${FUZZER}" "${run_folder}/fuzzer" SYMBOLIC)
file(CREATE_LINK "${WORK}/new" "${run_folder}/new" SYMBOLIC)
file(CREATE_LINK "${WORK}/finds" "${run_folder}/finds" SYMBOLIC)
file(CREATE_LINK "${SEEDS}" "${run_folder}/seeds" SYMBOLIC)
set(folders "${run_folder}/new" "${run_folder}/seeds")
if(regression_inputs)
  file(CREATE_LINK "${REGRESSIONS}" "${run_folder}/regressions" SYMBOLIC)
  list(APPEND folders "${run_folder}/regressions")
endif()
set(environment env -i PATH=/usr/local/bin:/usr/bin:/bin "HOME=${run_folder}" "HVM_FUZZ_FOLDER=$ENV{HVM_FUZZ_FOLDER}")
if(DATA)
  file(CREATE_LINK "${DATA}" "${run_folder}/data" SYMBOLIC)
  list(APPEND environment "HVM_FUZZ_DATA=${run_folder}/data")
endif()
execute_process(COMMAND ${environment} ${fixed_places} "${run_folder}/fuzzer" -seed=${SEED} -runs=${RUNS} -reload=0
                        ${limits} "-artifact_prefix=${run_folder}/finds/" ${folders}
                WORKING_DIRECTORY "${run_folder}" RESULT_VARIABLE failed)
file(REMOVE_RECURSE "${run_folder}")
if(failed)
  message(FATAL_ERROR "A find, kept in ${WORK}/finds: copy it into ${REGRESSIONS} with its mend.")
endif()
