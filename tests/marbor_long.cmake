# The tree's long randomized scripts (minutes): ctest -L long.
te_add_long_test(marbor_random_long test_marbor_random ArborRandom.LongScriptsOfSmallSteps)
