cmake_minimum_required(VERSION 3.21)
# The Debian packages of the build dir BUILD (cmake -P): CPack makes them in
# WORK; each must hold its share of the files and depend on the right
# packages; unpacked together into a root they must serve the CMake package
# consumer (docs/examples/installed) as an installed system would.
# Inputs: SOURCE, BUILD, WORK, CXX, VERSION, CPACK (the cpack program).
foreach(tool dpkg-deb dpkg-shlibdeps file)
  find_program(have_${tool} ${tool})
  if(NOT have_${tool})
    message("no Debian tools (${tool}): the packages were not built")
    return()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CPACK} -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${WORK}/packages"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}${err}")
endif()
string(REGEX MATCH "^[0-9]+" major "${VERSION}")

# package|a file it must hold|a file it must not hold|a dependency it must name
set(expect
  "libtolvik${major}|usr/lib/libtolvik-textedit.so.${major}|usr/include/|libfreetype6"
  "libtolvik-textedit-dev|usr/include/tolvik/tolvik.h|usr/lib/libtolvik.so.${VERSION}|libtolvik-textedit${major} (= ${VERSION})"
  "tolvik-textedit-demo|usr/bin/textedit-demo|usr/lib/|libsdl2")
list(TRANSFORM expect REPLACE "^libtolvik${major}" "libtolvik-textedit${major}")
foreach(row ${expect})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 package)
  list(GET row 1 has)
  list(GET row 2 lacks)
  list(GET row 3 needs)
  file(GLOB deb "${WORK}/packages/${package}_${VERSION}_*.deb")
  list(LENGTH deb n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "${package}: ${n} packages made, want one")
  endif()
  execute_process(COMMAND dpkg-deb -f "${deb}" Depends OUTPUT_VARIABLE depends RESULT_VARIABLE rc1)
  execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE contents RESULT_VARIABLE rc2)
  string(FIND "${depends}" "${needs}" at_need)
  string(FIND "${contents}" "./${has}" at_has)
  string(FIND "${contents}" "./${lacks}" at_lack)
  if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0 OR at_need LESS 0 OR at_has LESS 0 OR at_lack GREATER -1)
    message(FATAL_ERROR "${package}: Depends '${depends}' (wants ${needs}); holds ${has}? ${at_has}; "
                        "holds ${lacks}? ${at_lack}\n${contents}")
  endif()
  execute_process(COMMAND dpkg-deb -x "${deb}" "${WORK}/root" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${deb} failed")
  endif()
  message("${package}: ${depends}")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DWORK=${WORK}/consumer -DPROJECT=installed
                        -DPREFIX=${WORK}/root/usr -DCXX=${CXX} -DJOBS=2 "-DRUN=my_app;my_app_static"
                        -P ${SOURCE}/tests/docs/build_consumer.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer against the unpacked packages failed (${rc}):\n${out}${err}")
endif()
message("${out}${err}")
