// The one export macro of the library, and the one place outside platform/
// that looks at the target system.
#ifndef TOLVARIC_EXPORT_H
#define TOLVARIC_EXPORT_H

#if defined(_WIN32)
#  if defined(TOLVARIC_BUILDING)
#    define TOLVARIC_API __declspec(dllexport)
#  else
#    define TOLVARIC_API __declspec(dllimport)
#  endif
// Other exported headers test this, never _WIN32 itself.
#  define TOLVARIC_WIN32 1
#elif defined(__GNUC__)
#  define TOLVARIC_API __attribute__((visibility("default")))
#  define TOLVARIC_WIN32 0
#else
#  define TOLVARIC_API
#  define TOLVARIC_WIN32 0
#endif

#endif
