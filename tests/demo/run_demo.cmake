cmake_minimum_required(VERSION 3.20)
# Runs textedit-demo and checks its screenshot (cmake -P).
#   MODE=png       textedit-demo --png FILE, under Xvfb when xvfb-run is there
#                  (the tour then goes through the SDL window), headless otherwise
#   MODE=headless  textedit-demo without a display: writes demo.png in the
#                  current directory and exits 0
# Inputs: DEMO, CHECK (the checker), WORK (a scratch directory).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(png "${WORK}/demo.png")
set(nodisplay ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY)

if(MODE STREQUAL "png")
  find_program(XVFB_RUN xvfb-run)
  set(rc 1)
  if(XVFB_RUN)
    # The X and D-Bus client libraries keep a few blocks to the end; a
    # sanitizer build is told so, and checks everything else.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan-desktop.supp"
                            ${XVFB_RUN} -a -s "-screen 0 1280x800x24" "${DEMO}" --png "${png}"
                    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT 120)
    message("under Xvfb: status ${rc}\n${out}${err}")
    if(rc EQUAL 0 AND NOT out MATCHES "in the window")
      message("note: the tour did not go through a window (built without SDL2, or no window could be opened)")
    endif()
  endif()
  if(NOT rc EQUAL 0)
    message("no usable Xvfb: running headless")
    execute_process(COMMAND ${nodisplay} "${DEMO}" --png "${png}" WORKING_DIRECTORY "${WORK}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    message("headless: status ${rc}\n${out}${err}")
  endif()
else()
  execute_process(COMMAND ${nodisplay} "${DEMO}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  message("without a display: status ${rc}\n${out}${err}")
  if(NOT out MATCHES "wrote ${png}")
    message(FATAL_ERROR "the demo did not say where it wrote demo.png")
  endif()
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "textedit-demo failed")
endif()
execute_process(COMMAND "${CHECK}" "${png}" 1000 660 RESULT_VARIABLE crc)
if(NOT crc EQUAL 0)
  message(FATAL_ERROR "the screenshot does not look right")
endif()
