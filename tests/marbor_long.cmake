if(TE_LONG_TESTS)
# The tree's long randomized scripts (minutes): ctest -L long.
if(TARGET test_marbor_random)
  add_test(NAME marbor_random_long COMMAND test_marbor_random --gtest_filter=ArborRandom.LongScriptsOfSmallSteps)
  set_tests_properties(marbor_random_long PROPERTIES LABELS long ENVIRONMENT "TE_LONG_TESTS=1" TIMEOUT 3600)
endif()
endif()
