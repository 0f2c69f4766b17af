// Demo files. Minimal stand-in until demo playback and recording are built: no demo data is
// loaded and nothing is written.
#include "src/demo.h"

void DemoLoad() {}
void DemoWrite(s32) {}
