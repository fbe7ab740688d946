if(TE_LONG_TESTS)
# The ink of every glyph of the FreeType fonts at every size from 8 to 40 (ctest -L long).
if(TARGET test_tolvik_font)
  add_test(NAME font_ink_long COMMAND test_tolvik_font --gtest_filter=FreeType.EveryGlyphsInkStaysInsideItsRowAtEverySize)
  set_tests_properties(font_ink_long PROPERTIES LABELS long ENVIRONMENT "TE_LONG_TESTS=1" TIMEOUT 3600)
endif()
endif()
