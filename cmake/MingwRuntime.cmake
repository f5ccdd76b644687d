# The C++ runtime is linked dynamically so that an exception thrown in the
# DLL (std::bad_alloc) can reach the caller; its DLLs go beside ours.
set(TOLVARIC_MINGW_RUNTIME_DLLS libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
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
