# The SDL backend's text-input mapping, tested without a display: built only
# where the SDL backend is.
if(TARGET tolvik_sdl)
  add_executable(test_sdl_ime tests/sdl/test_sdl_ime.cpp)
  target_link_libraries(test_sdl_ime PRIVATE te_test_support te_test_main tolvik_sdl)
  gtest_discover_tests(test_sdl_ime DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TE_SOURCE_DIR=${CMAKE_SOURCE_DIR};TE_BINARY_DIR=${CMAKE_BINARY_DIR}")
endif()
