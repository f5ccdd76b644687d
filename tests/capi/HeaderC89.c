/* The C header compiles as C89 with every warning an error, and its types
   and entries are usable from such code. */
#include <tolvaric/tolvaric.h>

long tolvaric_header_check_c89(void);

long tolvaric_header_check_c89(void) {
    tolvaric_font_record record;
    record.value[0] = TOLVARIC_SUCCESS;
    return record.value[0] + (tolvaric_bitmap_width((const tolvaric_bitmap*)0) == 0 ? 0 : 1);
}
