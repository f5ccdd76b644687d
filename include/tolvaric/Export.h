/* The export macros of the library, and the one place outside platform/
   that looks at the target system. Valid C89, C99 and C++, so that the C
   header and the C headers of libraries built on this one use them too:

     TOLVARIC_DLL_EXPORT, TOLVARIC_DLL_IMPORT  what a library's own macro
                                    becomes while it is built, and for callers
     TOLVARIC_API                   this library's macro (TOLVARIC_BUILDING
                                    is defined while it is built)
     TOLVARIC_CALL                  the calling convention of every C entry:
                                    __cdecl on Windows, whatever the caller's
                                    compiler defaults to
     TOLVARIC_WIN32                 1 on Windows; other headers test this,
                                    never _WIN32 itself */
#ifndef TOLVARIC_EXPORT_H
#define TOLVARIC_EXPORT_H

#if defined(__cplusplus)
/* mingw exports the type information of std::bad_alloc and std::exception
   from a DLL when a dllexport class with virtual members is defined before
   <new> is seen; seen first, they stay the runtime's own. */
#  include <new>
#endif

#if defined(_WIN32)
#  define TOLVARIC_DLL_EXPORT __declspec(dllexport)
#  define TOLVARIC_DLL_IMPORT __declspec(dllimport)
#  define TOLVARIC_CALL __cdecl
#  define TOLVARIC_WIN32 1
#elif defined(__GNUC__)
#  define TOLVARIC_DLL_EXPORT __attribute__((visibility("default")))
#  define TOLVARIC_DLL_IMPORT __attribute__((visibility("default")))
#  define TOLVARIC_CALL
#  define TOLVARIC_WIN32 0
#else
#  define TOLVARIC_DLL_EXPORT
#  define TOLVARIC_DLL_IMPORT
#  define TOLVARIC_CALL
#  define TOLVARIC_WIN32 0
#endif

#if defined(TOLVARIC_BUILDING)
#  define TOLVARIC_API TOLVARIC_DLL_EXPORT
#else
#  define TOLVARIC_API TOLVARIC_DLL_IMPORT
#endif

#endif
