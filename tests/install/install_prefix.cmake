cmake_minimum_required(VERSION 3.21)
# Installs the build dir BUILD into PREFIX (emptied first) and checks that the
# tree has the headers, both kinds of library, the package and the
# pkg-config files, and that the headers are the public ones alone (cmake -P).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()
foreach(path include/tolvik/textedit.h include/tolvik/tolvik.h include/tolvik/tvkobject.h include/tolvik/version.h
             lib/libtolvik.so lib/libtolvik.a lib/libtolvik-textedit.so lib/libtolvik-textedit.a
             lib/cmake/TolvikTextEdit/TolvikTextEditConfig.cmake
             lib/cmake/TolvikTextEdit/TolvikTextEditConfigVersion.cmake
             lib/pkgconfig/tolvik.pc lib/pkgconfig/tolvik-textedit.pc)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(GLOB_RECURSE headers RELATIVE "${PREFIX}/include" "${PREFIX}/include/*")
list(SORT headers)
set(public tolvik/sdl.h tolvik/textedit.h tolvik/tolvik.h tolvik/tvkobject.h tolvik/version.h)
if(NOT headers STREQUAL public)
  message(FATAL_ERROR "installed headers: ${headers}; the public ones: ${public}")
endif()
