cmake_minimum_required(VERSION 3.20)
# Runs docs/examples/window.cpp (cmake -P; input: EXAMPLE, the program):
# without a display it must say so and exit 1; under Xvfb, when xvfb-run is
# there, it must open its window and, told to stop (SIGTERM, which SDL turns
# into a quit request, the same path as the close button), close it and exit 0.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY "${EXAMPLE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 1 OR NOT err MATCHES "no window could be opened")
  message(FATAL_ERROR "without a display: status ${rc}\n${out}${err}")
endif()
find_program(XVFB_RUN xvfb-run)
find_program(TIMEOUT timeout)
if(NOT XVFB_RUN OR NOT TIMEOUT)
  message("no xvfb-run: the window was not opened")
  return()
endif()
# The X and D-Bus client libraries keep a few blocks to the end.
execute_process(COMMAND ${CMAKE_COMMAND} -E env
                        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../demo/lsan-desktop.supp"
                        ${XVFB_RUN} -a -s "-screen 0 1024x768x24"
                        ${TIMEOUT} --preserve-status -k 20 3 "${EXAMPLE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "under Xvfb: status ${rc}\n${out}${err}")
endif()
