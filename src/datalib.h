// External data module: the fixed console data (land tables, texture lists, model trees,
// motion and parameter tables) lives in a shared module loaded once at start-up; game code
// fetches each data object by its export name.
#pragma once
#include "src/gametypes.h"

// The record handed to the loading job.
struct DataLibraryJob {
    const char* name; // the module's name below "./resource/"
    s32 result;       // 1 when the job loaded the module, 0 until then
};
static_assert(sizeof(DataLibraryJob) == 8);

// The module's name below "./resource/".
extern const char DataLibraryName[];

// Loads the data module on the worker thread (behind the loading screen NowLoadingMode
// chooses), unloading a module loaded before; 1 when loaded, 0 when not.
s32 LoadDataLibrary();
// The job routine: takes a DataLibraryJob.
void DataLibraryLoadJob(void* job);
// Unloads the module (game shutdown); lookups then give null.
void DataLibraryUnload();
// The export of that name, or null when the module or the name is missing.
void* GetDataExport(const char* name);

// Copies path into destination (capacity bytes) with every '/' and '\' turned into '\' and
// runs of separators collapsed into one; returns destination. A path that does not fit gives
// an empty text (with a log line), which opens nothing.
char* PathNormalizeCopy(const char* path, char* destination, u32 capacity);
