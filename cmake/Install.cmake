include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS tolvaric EXPORT TolvaricTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/tolvaric DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TOLVARIC_MINGW_RUNTIME_PATHS)
  install(FILES ${TOLVARIC_MINGW_RUNTIME_PATHS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(TOLVARIC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tolvaric)
install(EXPORT TolvaricTargets NAMESPACE tolvaric:: DESTINATION ${TOLVARIC_CMAKE_DIR})
configure_package_config_file(cmake/TolvaricConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TolvaricConfig.cmake INSTALL_DESTINATION ${TOLVARIC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TolvaricConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TolvaricConfig.cmake ${PROJECT_BINARY_DIR}/TolvaricConfigVersion.cmake
  DESTINATION ${TOLVARIC_CMAKE_DIR})
