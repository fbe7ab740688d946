if(TE_LONG_TESTS)
# Probes at the sizes of gigabytes (ctest -L long): a text taller than 2^31
# pixels, and HM_SETTEXT under a cut address space.
add_test(NAME editor_scale_long COMMAND test_editor_scale --gtest_filter=EditorScale.*)
set_tests_properties(editor_scale_long PROPERTIES LABELS long ENVIRONMENT "TE_LONG_TESTS=1" TIMEOUT 3600)
endif()
