# The C++ runtime is linked dynamically so that an exception thrown in the
# DLL (std::bad_alloc) can reach the caller; its DLLs go beside ours.
# The 32-bit runtime unwinds with DWARF tables, the 64-bit one with SEH.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_unwinder libgcc_s_dw2-1.dll)
else()
  set(_unwinder libgcc_s_seh-1.dll)
endif()
set(TOLVARIC_MINGW_RUNTIME_DLLS libstdc++-6.dll ${_unwinder} libwinpthread-1.dll)
set(TOLVARIC_MINGW_RUNTIME_PATHS "")
foreach(dll IN LISTS TOLVARIC_MINGW_RUNTIME_DLLS)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "mingw runtime ${dll} not found (got '${path}')")
  endif()
  list(APPEND TOLVARIC_MINGW_RUNTIME_PATHS "${path}")
  file(COPY "${path}" DESTINATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endforeach()
