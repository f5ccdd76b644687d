/* The C header compiles with every warning an error, as C89 and as C99
   (this file is compiled once for each), and its types and entries are
   usable from such code. */
#include <tolvaric/tolvaric.h>

long tolvaric_header_check(void);

long tolvaric_header_check(void) {
    tolvaric_font_record record;
    record.value[0] = TOLVARIC_SUCCESS;
    return record.value[0] + (tolvaric_bitmap_width((const tolvaric_bitmap*)0) == 0 ? 0 : 1);
}
