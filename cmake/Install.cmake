include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS tolvaric tolvaric_image EXPORT TolvaricTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/tolvaric DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TOLVARIC_MINGW_RUNTIME_PATHS)
  install(FILES ${TOLVARIC_MINGW_RUNTIME_PATHS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TOLVARIC_MSVC_IMPORT_FILES)
  install(FILES ${TOLVARIC_MSVC_IMPORT_FILES} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(WIN32 AND CMAKE_STRIP)
  # A release ships its DLLs and programs without debug sections (the
  # runtime's copies carry 20 MB of them); symbols and exports stay. The
  # tool is installed before this rule runs.
  install(CODE "
    if(CMAKE_INSTALL_CONFIG_NAME MATCHES \"^(Release|MinSizeRel)$\")
      file(GLOB _binaries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*.dll\"
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*.exe\")
      foreach(_binary IN LISTS _binaries)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${_binary}\")
      endforeach()
    endif()")
endif()

set(TOLVARIC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tolvaric)
install(EXPORT TolvaricTargets NAMESPACE tolvaric:: DESTINATION ${TOLVARIC_CMAKE_DIR})
configure_package_config_file(cmake/TolvaricConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TolvaricConfig.cmake INSTALL_DESTINATION ${TOLVARIC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TolvaricConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TolvaricConfig.cmake ${PROJECT_BINARY_DIR}/TolvaricConfigVersion.cmake
  DESTINATION ${TOLVARIC_CMAKE_DIR})

# pkg-config. An unpacked zip may lie anywhere, so there the prefix is
# where the file lies; elsewhere it is the prefix installed to, known only
# at install time (`cmake --install --prefix DIR`), so that a system
# package names its own, which pkg-config then leaves out of the flags (an
# explicit -I/usr/include breaks C++).
set(_pcs ${PROJECT_BINARY_DIR}/tolvaric.pc ${PROJECT_BINARY_DIR}/tolvaric_image.pc)
if(WIN32)
  file(RELATIVE_PATH _up ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" _up "${_up}")
  set(TOLVARIC_PC_PREFIX "\${pcfiledir}/${_up}")
  configure_file(cmake/tolvaric.pc.in ${PROJECT_BINARY_DIR}/tolvaric.pc @ONLY)
  configure_file(cmake/tolvaric_image.pc.in ${PROJECT_BINARY_DIR}/tolvaric_image.pc @ONLY)
  install(FILES ${_pcs} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
else()
  set(TOLVARIC_PC_PREFIX "@TOLVARIC_PC_PREFIX@")  # filled in at install time
  configure_file(cmake/tolvaric.pc.in ${PROJECT_BINARY_DIR}/pc/tolvaric.pc.in @ONLY)
  configure_file(cmake/tolvaric_image.pc.in ${PROJECT_BINARY_DIR}/pc/tolvaric_image.pc.in @ONLY)
  install(CODE "
    set(TOLVARIC_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    foreach(pc tolvaric tolvaric_image)
      configure_file(\"${PROJECT_BINARY_DIR}/pc/\${pc}.pc.in\" \"${PROJECT_BINARY_DIR}/\${pc}.pc\" @ONLY)
    endforeach()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
         FILES ${_pcs})")
endif()

include(cmake/Packaging.cmake)
