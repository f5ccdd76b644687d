#include "low/Low.h"
#include "side/Side.h"
#include "../outside/Out.h"
#include "missing.h"
#include "Mid.h"
#include <immintrin.h>
