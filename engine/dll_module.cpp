// Loader of dynamic libraries over the platform module loader.
#include "engine/dll_module.h"

#include "platform/module.h"

DllModule* DataDll = nullptr;
const DllExportSource* DllExportOverride = nullptr;

void DataDllLoad(DllModule** out, const char* path) {
    if (!out) return;
    DllModule* module = new DllModule();
    *out = module;
    // The record is already in *out, so a failed load still leaves the caller one to release, with
    // a null handle.
    DllModuleLoad(path, module);
}

bool DllModuleLoad(const char* path, DllModule* module) {
    if (!module) return false;
    module->path = path ? path : "";
    if (module->path.empty()) return false;
    // The old library is unloaded before the new one is tried, so a failed load ends with a null
    // handle, not with the earlier module. An empty path returns before this and leaves the handle
    // alone.
    if (module->handle) plat::ModuleUnload(module->handle);
    module->handle = plat::ModuleLoad(module->path);
    return module->handle != nullptr;
}

void DllModuleRelease(DllModule* module) {
    if (!module) return;
    plat::ModuleUnload(module->handle);
    // Without this, DllSymbol and DllDataSpans would read the freed record through the global.
    if (module == DataDll) DataDll = nullptr;
    delete module;
}

void* DllSymbol(const char* name) {
    if (!DataDll || !DataDll->handle) return nullptr;
    if (DllExportOverride) return DllExportOverride->symbol(name);
    return plat::ModuleSymbol(DataDll->handle, name);
}

int DllDataSpans(const void** bases, unsigned* sizes, int capacity) {
    if (!DataDll || !DataDll->handle || !bases || !sizes) return 0;
    if (DllExportOverride) return DllExportOverride->spans(bases, sizes, capacity);
    int n = 0;
    for (const plat::ModuleSpan& span : plat::ModuleSpans(DataDll->handle)) {
        if (n >= capacity) break;
        // A span whose size does not fit 32 bits is left out whole and uses up no slot.
        if (span.size > 0xFFFFFFFFu) continue;
        bases[n] = span.base;
        sizes[n++] = (unsigned)span.size;
    }
    return n;
}
