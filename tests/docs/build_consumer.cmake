cmake_minimum_required(VERSION 3.21)
# Builds one of the consumer projects of docs/examples/ as another project
# would: in a scratch folder, with the two examples as its programs
# (main.cpp, window.cpp); then runs the headless ones (cmake -P).
# Inputs: SOURCE (this source tree), WORK, CXX (the compiler), JOBS, and
#   PROJECT  the consumer's folder under docs/examples/ (default consumer)
#   PREFIX   an installed tree to find the package in (CMAKE_PREFIX_PATH);
#            without it this source tree is the project's textedit/ folder
#   RUN      the programs to run (default my_app)
# The subdirectory way must build nothing but the libraries and what links
# them: no test or program of this project may be among its targets.
if(NOT PROJECT)
  set(PROJECT consumer)
endif()
if(NOT RUN)
  set(RUN my_app)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src")
configure_file("${SOURCE}/docs/examples/${PROJECT}/CMakeLists.txt" "${WORK}/src/CMakeLists.txt" COPYONLY)
configure_file("${SOURCE}/docs/examples/embed.cpp" "${WORK}/src/main.cpp" COPYONLY)
configure_file("${SOURCE}/docs/examples/window.cpp" "${WORK}/src/window.cpp" COPYONLY)
if(PREFIX)
  set(where -DCMAKE_PREFIX_PATH=${PREFIX})
else()
  file(CREATE_LINK "${SOURCE}" "${WORK}/src/textedit" SYMBOLIC)
  set(where "")
endif()
function(run_step step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${step} failed (${rc}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
run_step(configure ${CMAKE_COMMAND} -S "${WORK}/src" -B "${WORK}/build" -DCMAKE_CXX_COMPILER=${CXX}
         -DCMAKE_BUILD_TYPE=RelWithDebInfo ${where})
if(NOT PREFIX)
  # Every target of the subdirectory has its folder NAME.dir there.
  file(GLOB extra LIST_DIRECTORIES true RELATIVE "${WORK}/build/textedit/CMakeFiles"
       "${WORK}/build/textedit/CMakeFiles/test_*.dir" "${WORK}/build/textedit/CMakeFiles/te_test_*.dir"
       "${WORK}/build/textedit/CMakeFiles/bench_*.dir" "${WORK}/build/textedit/CMakeFiles/textedit[-_]*.dir")
  if(extra)
    message(FATAL_ERROR "the subdirectory brings targets of its own suite or programs: ${extra}")
  endif()
endif()
run_step(build ${CMAKE_COMMAND} --build "${WORK}/build" -j${JOBS})
foreach(program ${RUN})
  run_step("running ${program}" "${WORK}/build/${program}")
  message("${program}: ${out}")
endforeach()
