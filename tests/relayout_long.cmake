# The million-change differential run of the layout (ctest -L long).
te_add_long_test(relayout_long test_relayout RelayoutDifferential.LongRun)
