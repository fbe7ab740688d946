# The Debian packages (`make deb`, i.e. cpack -G DEB in the build dir):
#   libtolvik-textedit0      the shared libraries (component runtime)
#   libtolvik-textedit-dev   headers, static libraries, CMake package, pkg-config
#   tolvik-textedit-demo     textedit-demo and textedit-run
# The shared libraries' and programs' dependencies come from dpkg-shlibdeps;
# the -dev package names the development packages its files refer to.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvik-textedit)
set(CPACK_PACKAGE_VENDOR "Tolvik")
set(CPACK_PACKAGE_CONTACT "Tolvik developers <dev@tolvik.invalid>")
# Each package's description is its component's: a summary line, then the text.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL runtime dev programs)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own shared libraries resolve to the runtime package (its shlibs file).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtolvik-textedit${PROJECT_VERSION_MAJOR})
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Multi-line text editor control for the Tolvik toolkit
The control (libtolvik-textedit), the host toolkit it runs in (libtolvik)
and the host's SDL2 backend (libtolvik-sdl), as shared libraries.")
# The host's default fonts, and the fallback faces of the scripts they lack
# (Devanagari, Thai, colour emoji).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS
    "fonts-dejavu-core, fonts-wqy-microhei, fonts-lohit-deva, fonts-tlwg-loma-ttf, fonts-noto-color-emoji")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtolvik-textedit-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION "Multi-line text editor control for the Tolvik toolkit (development files)
Headers, static libraries, the CMake package TolvikTextEdit and the
pkg-config files tolvik, tolvik-textedit and tolvik-sdl.")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libfreetype-dev, libfontconfig-dev, libharfbuzz-dev, libpng-dev, libicu-dev, libsdl2-dev, pkg-config")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME tolvik-textedit-demo)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION editors)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "Demo and script runner of the Tolvik text editor control
textedit-demo: three editors in one window (headless without a display);
textedit-run: runs scripts of messages against the control.")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-wqy-microhei")
# The demo's notes show every script the fallback faces cover.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "fonts-lohit-deva, fonts-tlwg-loma-ttf, fonts-noto-color-emoji")
include(CPack)
