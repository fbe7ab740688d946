cmake_minimum_required(VERSION 3.21)
# Installs the build dir BUILD into PREFIX (emptied first) and checks that the
# tree has the headers, both kinds of library, the package and the
# pkg-config files (cmake -P).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()
foreach(path include/tolvik/tolvik.h include/tolvik/version.h
             lib/libtolvik.so lib/libtolvik.a lib/libtolvik-textedit.so lib/libtolvik-textedit.a
             lib/cmake/TolvikTextEdit/TolvikTextEditConfig.cmake
             lib/cmake/TolvikTextEdit/TolvikTextEditConfigVersion.cmake
             lib/pkgconfig/tolvik.pc lib/pkgconfig/tolvik-textedit.pc)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
