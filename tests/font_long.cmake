# The ink of every glyph of the FreeType fonts at every size from 8 to 40 (ctest -L long).
te_add_long_test(font_ink_long test_tolvik_font FreeType.EveryGlyphsInkStaysInsideItsRowAtEverySize)
