# Installation: headers under include/afxkit (kept in their folders, so the include paths of
# the source tree work unchanged), the two shared libraries, the program-entry library, a CMake
# package (find_package(afxkit) with imported targets afxkit::afxkit, afxkit::platform and
# afxkit::main) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(AFX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/afxkit)

foreach(dir platform app frame thread clipboard profile diag)
  if(EXISTS ${AFX_SOURCE_ROOT}/${dir})
    install(DIRECTORY ${AFX_SOURCE_ROOT}/${dir}
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/afxkit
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
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT afxkitTargets NAMESPACE afxkit:: DESTINATION ${AFX_INSTALL_CMAKEDIR})

configure_package_config_file(${AFX_SOURCE_ROOT}/cmake/afxkitConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/afxkitConfig.cmake
                              INSTALL_DESTINATION ${AFX_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/afxkitConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/afxkitConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/afxkitConfigVersion.cmake
              ${AFX_SOURCE_ROOT}/cmake/AfxkitResources.cmake
        DESTINATION ${AFX_INSTALL_CMAKEDIR})

file(RELATIVE_PATH AFX_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" AFX_PC_TO_PREFIX "${AFX_PC_TO_PREFIX}")
configure_file(${AFX_SOURCE_ROOT}/cmake/afxkit.pc.in ${CMAKE_CURRENT_BINARY_DIR}/afxkit.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/afxkit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
