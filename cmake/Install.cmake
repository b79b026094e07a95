# Installation: headers under include/afxkit (kept in their folders, so the include paths of
# the source tree work unchanged), the two shared libraries, the program-entry library, a CMake
# package (find_package(afxkit) with imported targets afxkit::afxkit, afxkit::platform and
# afxkit::main), pkg-config files (afxkit, and afxkit-main for programs that take main from the
# library) and the tools.
#
# Everything belongs to one of two components, which become the two Debian packages: "runtime"
# (the versioned shared libraries) and "dev" (headers, the SONAME-less library links, the
# program-entry library, the CMake and pkg-config packages and the tools).
include(CMakePackageConfigHelpers)

set(AFX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/afxkit)

foreach(dir platform app frame thread clipboard profile diag)
  if(EXISTS ${AFX_SOURCE_ROOT}/${dir})
    install(DIRECTORY ${AFX_SOURCE_ROOT}/${dir}
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/afxkit COMPONENT dev
            FILES_MATCHING PATTERN "*.h")
  endif()
endforeach()

set(AFX_INSTALL_TARGETS afxplatform)
set_target_properties(afxplatform PROPERTIES EXPORT_NAME platform)
if(TARGET afxkit)
  list(APPEND AFX_INSTALL_TARGETS afxkit)
endif()
if(TARGET afxmain)
  set_target_properties(afxmain PROPERTIES EXPORT_NAME main)
  list(APPEND AFX_INSTALL_TARGETS afxmain)
endif()

install(TARGETS ${AFX_INSTALL_TARGETS}
        EXPORT afxkitTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(EXPORT afxkitTargets NAMESPACE afxkit:: DESTINATION ${AFX_INSTALL_CMAKEDIR}
        COMPONENT dev)

configure_package_config_file(${AFX_SOURCE_ROOT}/cmake/afxkitConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/afxkitConfig.cmake
                              INSTALL_DESTINATION ${AFX_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/afxkitConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/afxkitConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/afxkitConfigVersion.cmake
              ${AFX_SOURCE_ROOT}/cmake/AfxkitResources.cmake
        DESTINATION ${AFX_INSTALL_CMAKEDIR} COMPONENT dev)

file(RELATIVE_PATH AFX_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" AFX_PC_TO_PREFIX "${AFX_PC_TO_PREFIX}")
foreach(pc afxkit afxkit-main)
  configure_file(${AFX_SOURCE_ROOT}/cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT dev)
endforeach()

# The license, where Debian looks for it: each package's copyright file.
install(FILES ${AFX_SOURCE_ROOT}/LICENSE RENAME copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libafxkit${PROJECT_VERSION_MAJOR}
        COMPONENT runtime)
install(FILES ${AFX_SOURCE_ROOT}/LICENSE RENAME copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libafxkit-dev COMPONENT dev)
