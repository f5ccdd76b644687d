# cpack: a zip of each Windows build (the DLLs, the mingw and MSVC import
# libraries, the headers, the runtime DLLs, the tool), named by its
# architecture, a .deb of the Linux one (library, headers, CMake and
# pkg-config files, the tool).
#   cmake --preset zip && cmake --build --preset zip && (cd build/zip && cpack)        # -win32.zip
#   cmake --preset zip64 && cmake --build --preset zip64 && (cd build/zip64 && cpack)  # -win64.zip
#   cmake --preset deb && cmake --build --preset deb && (cd build/deb && cpack)
set(CPACK_PACKAGE_NAME tolvaric)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Tolvaric developers <tolvaric@invalid>")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES OFF)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME tolvaric-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME tolvaric-${PROJECT_VERSION}-win64)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A shlibs file, and the trigger that runs ldconfig on install.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()
include(CPack)
