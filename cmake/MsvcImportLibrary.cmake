# An import library that MSVC's linker takes, tolvaric.lib, beside mingw's
# libtolvaric.dll.a: made from a .def that lists the C entries (MSVC code
# cannot use the g++ classes), which the link of the DLL writes out.
option(TOLVARIC_MSVC_IMPORT_LIBRARY "Make tolvaric.lib for MSVC callers (needs llvm-dlltool)" ON)
if(NOT TOLVARIC_MSVC_IMPORT_LIBRARY)
  return()
endif()
find_program(TOLVARIC_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_machine i386)
else()
  set(_machine i386:x86-64)
endif()
set(_dir ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY})
target_link_options(tolvaric PRIVATE "-Wl,--output-def,${_dir}/tolvaric-all.def")
add_custom_command(TARGET tolvaric POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DIN=${_dir}/tolvaric-all.def -DOUT=${_dir}/tolvaric.def
          -P ${PROJECT_SOURCE_DIR}/cmake/CEntriesDef.cmake
  COMMAND ${TOLVARIC_LLVM_DLLTOOL} -m ${_machine} -d ${_dir}/tolvaric.def -l ${_dir}/tolvaric.lib
  BYPRODUCTS ${_dir}/tolvaric.def ${_dir}/tolvaric.lib
  COMMENT "Import library for MSVC callers: tolvaric.lib"
  VERBATIM)
set(TOLVARIC_MSVC_IMPORT_FILES ${_dir}/tolvaric.lib ${_dir}/tolvaric.def)
