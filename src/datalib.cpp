// External data module.
//! Placeholder: no module is loaded yet, so every export is missing.
#include "src/datalib.h"

s32 LoadDataLibrary() { return 0; }
void* GetDataExport(const char*) { return nullptr; }
