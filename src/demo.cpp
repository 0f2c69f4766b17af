// Demo files. Minimal stand-in until demo playback is built: no demo data is loaded.
#include "src/demo.h"

void DemoLoad() {}
