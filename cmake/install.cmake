# Install rules: headers, the libraries, a CMake package (find_package
# (TolvikTextEdit)), pkg-config files, and the programs; and the Debian
# packages CPack makes of them (`make deb`).
#
# Components: runtime (the shared libraries), dev (headers, static libraries,
# the unversioned links, the CMake package and the pkg-config files) and
# programs (textedit-demo, textedit-run).
include(CMakePackageConfigHelpers)

# --- headers -------------------------------------------------------------------
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ ${PROJECT_BINARY_DIR}/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev FILES_MATCHING PATTERN "*.h")

# --- libraries -------------------------------------------------------------------
get_property(te_public_libraries GLOBAL PROPERTY TE_PUBLIC_LIBRARIES)
install(TARGETS ${te_public_libraries} EXPORT TolvikTextEditTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# --- the CMake package -----------------------------------------------------------
set(te_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TolvikTextEdit)
install(EXPORT TolvikTextEditTargets NAMESPACE TolvikTextEdit:: DESTINATION ${te_cmake_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TolvikTextEditConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TolvikTextEditConfig.cmake INSTALL_DESTINATION ${te_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TolvikTextEditConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TolvikTextEditConfig.cmake
              ${PROJECT_BINARY_DIR}/TolvikTextEditConfigVersion.cmake
        DESTINATION ${te_cmake_dir} COMPONENT dev)

# --- pkg-config --------------------------------------------------------------------
# The files find the prefix from their own place, so that an installed tree
# can move (a staging directory, a package's root).
set(te_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH TE_PC_TO_PREFIX /prefix/${te_pc_dir} /prefix)
set(te_pc_names tolvik tolvik-textedit)
if(TARGET te_lib_sdl)
  list(APPEND te_pc_names tolvik-sdl)
endif()
foreach(pc ${te_pc_names})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION ${te_pc_dir} COMPONENT dev)
endforeach()

# --- programs ----------------------------------------------------------------------
foreach(program textedit-demo textedit-run)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()

include(${PROJECT_SOURCE_DIR}/cmake/deb.cmake)
