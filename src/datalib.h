// External data module: data objects fetched by export name.
#pragma once
#include "src/gametypes.h"

// Loads the data module on the worker thread; 1 when loaded, 0 when not.
s32 LoadDataLibrary();
// The export of that name, or null when the module or the name is missing.
void* GetDataExport(const char* name);
