#if defined(_WIN32)
#include <unistd.h>
#endif
#include <vector>
#include "high/High.h"
