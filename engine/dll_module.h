// Loader of dynamic libraries (the external data module) and lookup of their exports.
#pragma once
#include <string>

namespace plat {
struct Module;
}

struct DllModule {
    plat::Module* handle = nullptr; // null when not loaded
    std::string path;               // the path of the last load
};

// The data module the program loaded, or null; DllSymbol looks names up in it.
extern DllModule* DataDll;

// Makes a module record, stores it in *out and loads the library at path into it (the caller
// tests the handle).
void DataDllLoad(DllModule** out, const char* path);
// Loads the library at path (a full path after mapping, never searched for); stores the path.
// False for an empty path or when it does not load.
bool DllModuleLoad(const char* path, DllModule* module);
// Unloads the library and frees the record.
void DllModuleRelease(DllModule* module);
// The address ranges of the loaded data module's segments: up to capacity of them go to bases
// and sizes, lowest first; returns how many were written (0 when none is loaded).
int DllDataSpans(const void** bases, unsigned* sizes, int capacity);
// The export of that name in the loaded data module, or null when none is loaded or the name
// is missing.
void* DllSymbol(const char* name);

// Test seam: a data module's exports served from memory of the test's own. While set (and a module
// is loaded), DllSymbol answers through symbol and DllDataSpans through spans (its own capacity
// contract) in place of the loaded module. Null (the default): the loaded module answers.
struct DllExportSource {
    void* (*symbol)(const char* name);
    int (*spans)(const void** bases, unsigned* sizes, int capacity);
};
extern const DllExportSource* DllExportOverride;
