# The Debian packages, made with `cpack -G DEB` in a build directory (see the README): the
# runtime package holds the shared libraries, the -dev package everything a program is built
# with, and depends on the runtime package of the same version.
set(CPACK_PACKAGE_NAME afxkit)
set(CPACK_PACKAGE_VENDOR "The afxkit developers")
set(CPACK_PACKAGE_CONTACT "The afxkit developers <afxkit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${AFX_SOURCE_ROOT}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(AFX_RUNTIME_PACKAGE libafxkit${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${AFX_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "afxkit: the application-framework library and its platform layer (MIT license)")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libafxkit-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The tools link only the runtime package's libraries (whose own dependencies it carries), which
# dpkg-shlibdeps cannot see while the packages are being made: the dependency is stated.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${AFX_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "afxkit: headers, CMake and pkg-config packages, program entry and tools (MIT license)")

include(CPack)
