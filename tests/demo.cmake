# textedit-demo's screenshot: made under Xvfb when it is installed (through
# the real window), headless otherwise, and without a display at all; then
# checked for size, text in every pane, and the tour's selection.
if(TARGET textedit-demo)
  add_executable(demo_png_check tests/demo/demo_png_check.cpp apps/demo/demo_layout.cpp)
  target_include_directories(demo_png_check PRIVATE apps/demo)
  target_link_libraries(demo_png_check PRIVATE textedit PkgConfig::LIBPNG)
  foreach(mode png headless)
    add_test(NAME demo_${mode}
             COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DDEMO=$<TARGET_FILE:textedit-demo>
                     -DCHECK=$<TARGET_FILE:demo_png_check> -DWORK=${CMAKE_BINARY_DIR}/demo-test-${mode}
                     -P ${CMAKE_SOURCE_DIR}/tests/demo/run_demo.cmake)
    set_tests_properties(demo_${mode} PROPERTIES TIMEOUT 300)
  endforeach()
endif()
