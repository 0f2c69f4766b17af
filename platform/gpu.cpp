// The process's 3D device accessor.
#include "platform/gpu.h"
