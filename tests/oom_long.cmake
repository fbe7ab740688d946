# The control under a real address-space limit (ctest -L long): the probe
# loads, pastes, copies and types until refused, and must end normally at
# every limit. A sanitizer's shadow memory does not fit under such a limit,
# so the probe runs in the plain builds only.
add_executable(te_oom_probe tests/probe/oom_probe.cpp)
target_link_libraries(te_oom_probe PRIVATE textedit)
if(TE_LONG_TESTS AND NOT TE_SANITIZE)
  foreach(mb 300 400 500)
    add_test(NAME oom_probe_${mb}mb_long COMMAND sh -c "ulimit -v ${mb}000 && exec \"$0\"" $<TARGET_FILE:te_oom_probe>)
    set_tests_properties(oom_probe_${mb}mb_long PROPERTIES LABELS long TIMEOUT 3600)
  endforeach()
endif()
