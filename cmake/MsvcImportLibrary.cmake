# Import libraries that MSVC's linker takes, tolvaric.lib and
# tolvaric_image.lib, beside mingw's lib*.dll.a: made from a .def that lists
# the C entries (MSVC code cannot use the g++ classes), which the link of
# each DLL writes out. For x86 or x64, as the build is.
option(TOLVARIC_MSVC_IMPORT_LIBRARY "Make tolvaric.lib and tolvaric_image.lib for MSVC callers (needs llvm-dlltool)" ON)
if(NOT TOLVARIC_MSVC_IMPORT_LIBRARY)
  return()
endif()
find_program(TOLVARIC_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_machine i386)
else()
  set(_machine i386:x86-64)
endif()
set(TOLVARIC_MSVC_MACHINE ${_machine})
# Called where each DLL is made (a POST_BUILD step must be in its folder).
function(tolvaric_msvc_import_library target)
  set(dir ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY})
  target_link_options(${target} PRIVATE "-Wl,--output-def,${dir}/${target}-all.def")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DIN=${dir}/${target}-all.def -DOUT=${dir}/${target}.def -DLIBRARY=${target}.dll
            -P ${PROJECT_SOURCE_DIR}/cmake/CEntriesDef.cmake
    COMMAND ${TOLVARIC_LLVM_DLLTOOL} -m ${TOLVARIC_MSVC_MACHINE} -d ${dir}/${target}.def -l ${dir}/${target}.lib
    BYPRODUCTS ${dir}/${target}.def ${dir}/${target}.lib
    COMMENT "Import library for MSVC callers: ${target}.lib"
    VERBATIM)
endfunction()
tolvaric_msvc_import_library(tolvaric)
set(TOLVARIC_MSVC_IMPORT_FILES "")
foreach(_target IN ITEMS tolvaric tolvaric_image)
  list(APPEND TOLVARIC_MSVC_IMPORT_FILES ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${_target}.lib
       ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${_target}.def)
endforeach()
