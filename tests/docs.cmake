# The documentation's code and pictures stay alive: the embedding example
# builds and runs, the README carries it and the other examples unchanged,
# every picture script runs through textedit-run, and every script shown in
# the pages prints the transcript shown beside it.
add_executable(doc_example_embed docs/examples/embed.cpp)
target_link_libraries(doc_example_embed PRIVATE textedit)
add_test(NAME doc_example_embed COMMAND doc_example_embed)
add_test(NAME doc_readme_example
         COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/README.md -DSOURCE=${CMAKE_SOURCE_DIR}
                 -DEXAMPLES=docs/examples/embed.cpp,docs/examples/window.cpp,docs/examples/consumer/CMakeLists.txt,docs/examples/installed/CMakeLists.txt
                 -P ${CMAKE_SOURCE_DIR}/tests/docs/check_readme.cmake)
if(TARGET textedit-run)
  file(GLOB DOC_PICTURE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/pictures/*.run)
  set(dir ${CMAKE_BINARY_DIR}/doc-pictures)
  file(MAKE_DIRECTORY ${dir})
  foreach(script ${DOC_PICTURE_SCRIPTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME doc_picture_${name} COMMAND $<TARGET_FILE:textedit-run> --png-dir ${dir} ${script})
  endforeach()
endif()
if(TARGET textedit_run_lib)
  add_executable(test_doc_scripts tests/docs/doc_scripts.cpp)
  target_link_libraries(test_doc_scripts PRIVATE te_test_support te_test_main)
  gtest_discover_tests(test_doc_scripts DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TE_SOURCE_DIR=${CMAKE_SOURCE_DIR};TE_BINARY_DIR=${CMAKE_BINARY_DIR}")
endif()
# The real-window example: built with the SDL2 backend, and run without a
# display and under Xvfb.
if(TARGET tolvik_sdl)
  add_executable(doc_example_window docs/examples/window.cpp)
  target_link_libraries(doc_example_window PRIVATE textedit tolvik_sdl)
  add_test(NAME doc_example_window
           COMMAND ${CMAKE_COMMAND} -DEXAMPLE=$<TARGET_FILE:doc_example_window>
                   -P ${CMAKE_SOURCE_DIR}/tests/docs/run_window_example.cmake)
  set_tests_properties(doc_example_window PROPERTIES TIMEOUT 200)
endif()
# Another CMake project that adds this one as a subdirectory, as the README
# shows. A build check: the sanitizer builds skip it.
if(NOT TE_SANITIZE)
  add_test(NAME doc_example_consumer
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/doc-consumer
                   -DCXX=${CMAKE_CXX_COMPILER} -DJOBS=2 -P ${CMAKE_SOURCE_DIR}/tests/docs/build_consumer.cmake)
  set_tests_properties(doc_example_consumer PROPERTIES TIMEOUT 900)
endif()
# The C++ examples of the message reference, compiled from the page and run.
add_executable(gen_message_examples tests/docs/gen_message_examples.cpp)
set(examples_cpp ${CMAKE_BINARY_DIR}/doc_message_examples.cpp)
add_custom_command(OUTPUT ${examples_cpp}
                   COMMAND gen_message_examples ${CMAKE_SOURCE_DIR}/docs/messages.md ${examples_cpp}
                   DEPENDS gen_message_examples ${CMAKE_SOURCE_DIR}/docs/messages.md)
add_executable(test_doc_message_examples tests/docs/message_examples.cpp ${examples_cpp})
target_include_directories(test_doc_message_examples PRIVATE tests/docs)
target_link_libraries(test_doc_message_examples PRIVATE te_test_support te_test_main)
gtest_discover_tests(test_doc_message_examples DISCOVERY_TIMEOUT 60)
