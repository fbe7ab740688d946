cmake_minimum_required(VERSION 3.20)
# Runs the commands of docs/fuzzing.md's "Running" block that finish quickly,
# as they are written there, from the top of a scratch tree (cmake -P):
#   export LSAN_OPTIONS=...                          (the environment they need)
#   TE_FUZZ_TRACE=1 build-fuzz/fuzz_messages FILE    on a committed input
#   build-fuzz/fuzz_messages -merge=1 ... NEWDIR     on a copy of the corpus
# Inputs: DOC, SOURCE (the source tree), FUZZER (fuzz_messages), WORK.
file(READ "${DOC}" doc)
string(FIND "${doc}" "## Running\n\n```\n" at)
if(at LESS 0)
  message(FATAL_ERROR "docs/fuzzing.md has no command block under \"## Running\"")
endif()
string(SUBSTRING "${doc}" ${at} -1 rest)
string(REGEX MATCH "```\n([^`]*)```" block "${rest}")
set(block "\n${CMAKE_MATCH_1}")
foreach(what export TE_FUZZ_TRACE -merge=1)
  string(REGEX MATCH "\n([^\n]*${what}[^\n]*)" line "${block}")
  if(NOT line)
    message(FATAL_ERROR "docs/fuzzing.md shows no ${what} command")
  endif()
  string(REGEX REPLACE "[ ]+#.*" "" line "${CMAKE_MATCH_1}")
  set(cmd_${what} "${line}")
endforeach()

# The scratch tree: the suppression file, the corpus and the fuzzer where the
# page's paths expect them; NEWDIR holds the kept regression inputs.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/fuzz" "${WORK}/build-fuzz" "${WORK}/NEWDIR")
file(COPY "${SOURCE}/fuzz/lsan.supp" "${SOURCE}/fuzz/corpus" DESTINATION "${WORK}/fuzz")
file(CREATE_LINK "${FUZZER}" "${WORK}/build-fuzz/fuzz_messages" SYMBOLIC)
file(GLOB kept "${SOURCE}/fuzz/regressions/fuzz_messages/*")
file(COPY ${kept} DESTINATION "${WORK}/NEWDIR")
file(GLOB inputs "${WORK}/fuzz/corpus/fuzz_messages/*")
list(GET inputs 0 input)
string(REPLACE "FILE" "${input}" cmd_TE_FUZZ_TRACE "${cmd_TE_FUZZ_TRACE}")

foreach(what TE_FUZZ_TRACE -merge=1)
  execute_process(COMMAND sh -c "${cmd_export}\n${cmd_${what}}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "`${cmd_${what}}` failed (${rc}):\n${out}${err}")
  endif()
  if(what STREQUAL "TE_FUZZ_TRACE" AND NOT "${out}${err}" MATCHES "\nstate: [^\n]*\nstep op ")
    message(FATAL_ERROR "the trace shows no step:\n${out}${err}")
  endif()
  message("ran `${cmd_${what}}`")
endforeach()
