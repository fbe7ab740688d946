cmake_minimum_required(VERSION 3.20)
# Builds docs/examples/consumer/CMakeLists.txt as another project would use
# it: in a scratch folder, with this source tree as its textedit/ folder and
# the two examples as its programs; then runs the headless one (cmake -P).
# Inputs: SOURCE (this source tree), WORK, CXX (the compiler), JOBS.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src")
configure_file("${SOURCE}/docs/examples/consumer/CMakeLists.txt" "${WORK}/src/CMakeLists.txt" COPYONLY)
configure_file("${SOURCE}/docs/examples/embed.cpp" "${WORK}/src/main.cpp" COPYONLY)
configure_file("${SOURCE}/docs/examples/window.cpp" "${WORK}/src/window.cpp" COPYONLY)
file(CREATE_LINK "${SOURCE}" "${WORK}/src/textedit" SYMBOLIC)
foreach(step configure build)
  if(step STREQUAL "configure")
    set(cmd ${CMAKE_COMMAND} -S "${WORK}/src" -B "${WORK}/build" -DCMAKE_CXX_COMPILER=${CXX}
            -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  else()
    set(cmd ${CMAKE_COMMAND} --build "${WORK}/build" -j${JOBS})
  endif()
  execute_process(COMMAND ${cmd} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${step} failed (${rc}):\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND "${WORK}/build/my_app" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "my_app failed (${rc}):\n${out}${err}")
endif()
message("${out}")
