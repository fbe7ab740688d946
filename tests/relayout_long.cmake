if(TE_LONG_TESTS)
# The million-change differential run of the layout (ctest -L long).
add_test(NAME relayout_long COMMAND test_relayout --gtest_filter=RelayoutDifferential.LongRun)
set_tests_properties(relayout_long PROPERTIES LABELS long ENVIRONMENT "TE_LONG_TESTS=1" TIMEOUT 3600)
endif()
