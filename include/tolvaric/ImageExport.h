/* The export macro of the picture library (tolvaric::image), a shared
   library of its own built on the core: TOLVARIC_IMAGE_API, from the
   core's TOLVARIC_DLL_EXPORT and TOLVARIC_DLL_IMPORT (TOLVARIC_IMAGE_BUILDING
   is defined while it is built). Valid C89, C99 and C++. */
#ifndef TOLVARIC_IMAGEEXPORT_H
#define TOLVARIC_IMAGEEXPORT_H

#include "tolvaric/Export.h"

#if defined(TOLVARIC_IMAGE_BUILDING)
#  define TOLVARIC_IMAGE_API TOLVARIC_DLL_EXPORT
#else
#  define TOLVARIC_IMAGE_API TOLVARIC_DLL_IMPORT
#endif

#endif
