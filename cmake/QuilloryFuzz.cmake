# Fuzz drivers. A plain driver runs everywhere: the seeds, then a fixed
# number of inputs mutated from them with a fixed seed (tests/support/
# fuzz_plain_main.cpp). Where clang with libFuzzer is at hand, the same
# targets are also built coverage-guided with AddressSanitizer, in a sub-build
# since the main build may use another compiler, and run for a fixed number
# of inputs from a fixed seed.

include(ExternalProject)

# The clang that can build libFuzzer targets here, or "" (probed once).
function(quillory_libfuzzer_compiler out)
  get_property(probed GLOBAL PROPERTY QUILLORY_LIBFUZZER_CXX SET)
  if(NOT probed)
    set(found "")
    find_program(QUILLORY_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
    if(QUILLORY_CLANGXX)
      set(probe ${CMAKE_BINARY_DIR}/libfuzzer_probe.cpp)
      file(WRITE ${probe} "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
      execute_process(
        COMMAND ${QUILLORY_CLANGXX} -fsanitize=fuzzer,address ${probe} -o ${CMAKE_BINARY_DIR}/libfuzzer_probe
        RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
      if(probe_result EQUAL 0)
        set(found ${QUILLORY_CLANGXX})
      endif()
    endif()
    set_property(GLOBAL PROPERTY QUILLORY_LIBFUZZER_CXX "${found}")
  endif()
  get_property(result GLOBAL PROPERTY QUILLORY_LIBFUZZER_CXX)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# A plain driver <name> of the fuzz target SOURCES (with the folder's mutation
# tokens among them), linked to LINKS, run as a test over SEEDS and COUNT
# mutated inputs.
function(quillory_plain_fuzzer name)
  cmake_parse_arguments(arg "" "SEEDS;COUNT" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_plain_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${arg_LINKS} quillory_warnings)
  add_test(NAME ${name} COMMAND ${name} ${arg_SEEDS} ${arg_COUNT})
  # A fixed number of inputs, so the limit only catches a hang: about 20 s on
  # two quiet cores under the sanitizers, several times that on a loaded machine.
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# The libFuzzer sub-build <name> of SOURCE_DIR into BINARY_DIR with clang CXX.
# Always handed to the sub-build, which alone knows its inputs; its own
# output goes to a log and shows only when it fails.
function(quillory_libfuzzer_build name)
  cmake_parse_arguments(arg "" "SOURCE_DIR;BINARY_DIR;CXX" "" ${ARGN})
  ExternalProject_Add(${name}
    SOURCE_DIR ${arg_SOURCE_DIR}
    BINARY_DIR ${arg_BINARY_DIR}
    CMAKE_ARGS
      -DCMAKE_CXX_COMPILER=${arg_CXX}
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
      # Line tables are all a finding's stack needs, and full debug info
      # costs a third of the sub-build; unity files as in the main build.
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
      -DCMAKE_UNITY_BUILD=ON
      -DCMAKE_UNITY_BUILD_BATCH_SIZE=${QUILLORY_UNITY_BATCH}
      -DQUILLORY_ROOT=${PROJECT_SOURCE_DIR}
      -DQt6_DIR=${Qt6_DIR}
      -Dnlohmann_json_DIR=${nlohmann_json_DIR}
    BUILD_ALWAYS ON
    LOG_CONFIGURE ON
    LOG_BUILD ON
    LOG_OUTPUT_ON_FAILURE ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD OFF)
endfunction()

# A test <name> of the libFuzzer binary PROGRAM, built by the sub-build
# TARGET: every seed in SEEDS, then RUNS inputs (about ten seconds' worth)
# explored from them with a fixed seed, so a commit passes or fails the same
# way on every run and machine. Qt's hashes get a fixed seed too: with a
# fresh one the coverage that steers the exploration differs from run to run.
# What it explores goes to a fresh folder that the test removes, as a corpus
# kept between runs would change the next run. Exploring longer with fresh
# seeds is scripts/fuzz, which finds the fuzzer through the file written here.
function(quillory_libfuzzer_test name)
  cmake_parse_arguments(arg "" "PROGRAM;SEEDS;TARGET;RUNS" "" ${ARGN})
  if(NOT arg_RUNS)
    set(arg_RUNS 2000)
  endif()
  set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}_)
  add_test(NAME ${name}
    COMMAND sh -c "explored=$(mktemp -d) && trap 'rm -rf \"$explored\"' EXIT && QT_HASH_SEED=0 '${arg_PROGRAM}' \"$explored\" '${arg_SEEDS}' -seed=1 -runs=${arg_RUNS} -max_len=8192 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix='${found}'")
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers/${name}
    "program=${arg_PROGRAM}\nseeds=${arg_SEEDS}\ntarget=${arg_TARGET}\n")
endfunction()
