# The fuzz targets: the program's code (without the application's window and run) built
# with clang, instrumented for libFuzzer and under AddressSanitizer and UBSan, and one
# fuzzer per untrusted input. tests/fuzz configures this build and runs the fuzzers.
include("${CMAKE_CURRENT_LIST_DIR}/list.cmake")
target_compile_options(hvm_flags INTERFACE -fsanitize=fuzzer-no-link)
# The fuzzers hold no name of the checkout's folders: the compiler is given the sources from
# this build folder (relative-paths), writes that folder as ".", and the fuzzers are told
# where their data lies when they run. The same commit then makes the same fuzzers wherever
# it lies, and they the same inputs.
file(RELATIVE_PATH hvm_checkout_from_build "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
foreach(language C CXX)
  set(CMAKE_${language}_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/relative-paths" "${PROJECT_SOURCE_DIR}"
                                          "${hvm_checkout_from_build}" ${CMAKE_${language}_COMPILER_LAUNCHER})
endforeach()
target_compile_options(hvm_flags INTERFACE -fdebug-compilation-dir=.)

hvm_program_library(hivemoor_fuzz_lib
  core core/settings core/refdata core/shell
  records
  traffic traffic/motion traffic/parking
  simlink simlink/simconnect
  feeds
  liveries
  airports)
# Atomics of records too wide for one instruction go through libatomic.
target_link_libraries(hivemoor_fuzz_lib PUBLIC atomic)
# Most of the time goes into the same few headers.
target_precompile_headers(hivemoor_fuzz_lib PRIVATE
  <algorithm> <filesystem> <fmt/format.h> <map> <pugixml.hpp> <string> <string_view> <vector>)

foreach(name IN LISTS HVM_FUZZ_TARGETS)
  add_executable(${name}_fuzzer "${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp")
  target_link_libraries(${name}_fuzzer PRIVATE hivemoor_fuzz_lib)
  target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
endforeach()
