cmake_minimum_required(VERSION 3.21)
# Builds the embedding example (docs/examples/embed.cpp) with the compiler
# alone and the flags pkg-config gives for tolvik-textedit from the installed
# tree PREFIX, runs it, and compiles the window example with tolvik-sdl's
# (cmake -P). Inputs: SOURCE, WORK, PREFIX, CXX.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} "${PREFIX}/lib/pkgconfig")
function(flags out)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ${ARGN} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE got ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config ${ARGN} failed (${rc}):\n${err}")
  endif()
  separate_arguments(got UNIX_COMMAND "${got}")
  set(${out} ${got} PARENT_SCOPE)
endfunction()
function(build program source)
  execute_process(COMMAND ${CXX} -std=c++20 "${SOURCE}/docs/examples/${source}" ${ARGN}
                          -Wl,-rpath,${PREFIX}/lib -o "${WORK}/${program}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building ${program} failed (${rc}):\n${out}${err}")
  endif()
endfunction()
flags(textedit tolvik-textedit)
build(my_app embed.cpp ${textedit})
execute_process(COMMAND "${WORK}/my_app" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "my_app failed (${rc}):\n${out}${err}")
endif()
message("my_app: ${out}")
if(EXISTS "${PREFIX}/lib/pkgconfig/tolvik-sdl.pc")
  flags(window tolvik-textedit tolvik-sdl)
  build(my_window_app window.cpp ${window})
endif()
