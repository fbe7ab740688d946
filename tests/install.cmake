# The installed library as applications meet it: `cmake --install` into a
# prefix of the build dir, the embedding example built against it through the
# CMake package and through pkg-config (the subdirectory way is
# doc_example_consumer), what the shared libraries export, and the Debian
# packages. Build checks of the plain build: the sanitizer builds skip them
# (an application would not link the sanitizers' runtime).
if(NOT TE_SANITIZE AND TE_INSTALL)
  set(dir ${CMAKE_BINARY_DIR}/install-test)
  add_test(NAME install_prefix
           COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${dir}/prefix
                   -P ${CMAKE_SOURCE_DIR}/tests/install/install_prefix.cmake)
  set_tests_properties(install_prefix PROPERTIES FIXTURES_SETUP te_installed)

  set(run my_app my_app_static)
  add_test(NAME consumer_find_package
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${dir}/find-package
                   -DPROJECT=installed -DPREFIX=${dir}/prefix "-DRUN=${run}"
                   -DCXX=${CMAKE_CXX_COMPILER} -DJOBS=2 -P ${CMAKE_SOURCE_DIR}/tests/docs/build_consumer.cmake)
  add_test(NAME consumer_pkg_config
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${dir}/pkg-config
                   -DPREFIX=${dir}/prefix -DCXX=${CMAKE_CXX_COMPILER}
                   -P ${CMAKE_SOURCE_DIR}/tests/install/pkgconfig_consumer.cmake)
  add_test(NAME shared_exports
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DPREFIX=${dir}/prefix
                   -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/tests/install/check_exports.cmake)
  set_tests_properties(consumer_find_package consumer_pkg_config shared_exports PROPERTIES
                       FIXTURES_REQUIRED te_installed TIMEOUT 600)

  # Only where the Debian tools are (dpkg-dev, file).
  add_test(NAME deb_packages
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${dir}/deb
                   -DCXX=${CMAKE_CXX_COMPILER} -DVERSION=${PROJECT_VERSION} -DCPACK=${CMAKE_CPACK_COMMAND}
                   -P ${CMAKE_SOURCE_DIR}/tests/install/check_deb.cmake)
  set_tests_properties(deb_packages PROPERTIES TIMEOUT 600 SKIP_REGULAR_EXPRESSION "no Debian tools")
endif()
