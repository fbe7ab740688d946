# The libraries an application links: the host (tolvik), the control
# (tolvik-textedit) and the SDL2 backend (tolvik-sdl), each shared (versioned,
# exporting only what the public headers declare) and static. They are made
# of the object files of the internal static libraries the tests link, so
# every file compiles once.
#
# An application sees the public headers only (include/, and the generated
# tolvik/version.h).
#
# Targets: te_lib_<name> (shared) and te_lib_<name>_static, with the aliases
# TolvikTextEdit::<name> and TolvikTextEdit::<name>_static that an installed
# package also gives, so that a project including this one links the same
# names either way.

# te_public_library(NAME OUTPUT_NAME INTERNAL_LIBS PUBLIC_DEPS PRIVATE_DEPS)
# NAME: tolvik, textedit or sdl; INTERNAL_LIBS: the static libraries whose
# objects it holds; PUBLIC_DEPS: other public libraries by NAME; PRIVATE_DEPS:
# the system libraries it uses itself.
function(te_public_library name output internal public_deps private_deps)
  set(objects "")
  foreach(lib ${internal})
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
  endforeach()
  foreach(kind shared static)
    if(kind STREQUAL "shared")
      set(target te_lib_${name})
      add_library(${target} SHARED ${objects})
      set_target_properties(${target} PROPERTIES
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME ${name})
      # C++ runtime templates kept inside; every symbol resolved at link time,
      # but in the sanitized builds, whose runtime only a program links (clang's).
      target_link_options(${target} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
      if(NOT TE_SANITIZE)
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
      endif()
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)
      set(scope PRIVATE)
    else()
      set(target te_lib_${name}_static)
      add_library(${target} STATIC ${objects})
      set_target_properties(${target} PROPERTIES EXPORT_NAME ${name}_static)
      # A static library passes its system libraries on to whoever links it.
      set(scope PUBLIC)
    endif()
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output})
    target_include_directories(${target} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
      $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${target} INTERFACE cxx_std_20)
    foreach(dep ${public_deps})
      if(kind STREQUAL "shared")
        target_link_libraries(${target} PUBLIC te_lib_${dep})
      else()
        target_link_libraries(${target} PUBLIC te_lib_${dep}_static)
      endif()
    endforeach()
    target_link_libraries(${target} ${scope} ${private_deps})
    if(kind STREQUAL "shared")
      add_library(TolvikTextEdit::${name} ALIAS ${target})
    else()
      add_library(TolvikTextEdit::${name}_static ALIAS ${target})
    endif()
    set_property(GLOBAL APPEND PROPERTY TE_PUBLIC_LIBRARIES ${target})
  endforeach()
endfunction()

include(GNUInstallDirs)
te_public_library(tolvik tolvik "tolvik" ""
  "PkgConfig::FREETYPE;PkgConfig::FONTCONFIG;PkgConfig::HARFBUZZ;PkgConfig::LIBPNG")
te_public_library(textedit tolvik-textedit "mredact;mcontrol;marbor" "tolvik" "PkgConfig::ICU")
if(TARGET tolvik_sdl)
  te_public_library(sdl tolvik-sdl "tolvik_sdl" "tolvik" "PkgConfig::SDL2")
  target_compile_definitions(te_lib_sdl INTERFACE TVK_HAVE_SDL=1)
  target_compile_definitions(te_lib_sdl_static INTERFACE TVK_HAVE_SDL=1)
endif()
