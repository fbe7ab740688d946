# Lines of 100 MB through the position index (ctest -L long).
te_add_long_test(lineindex_long test_layout_lineindex LineIndexLong.*)
