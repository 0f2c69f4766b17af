// Shared objects loaded at run time (the external data module) and their exports by name.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

struct Module;

// Loads the shared object at path, mapped like every file path (platform/fs.h) to a full path:
// a bare name is never searched for on the library path. Null when the file is missing, is not
// a whole shared object of this word size (its headers, segment and section tables and segments
// must lie within the file; checked before the system loader maps it), has a dynamic symbol of
// process-wide (GNU unique) binding, which would be shared with other modules and keep the module
// mapped for good (refused the same way), or does not load (the
// reason goes to the debug output in one line). Recorded ("module.load <mapped path>").
Module* ModuleLoad(const std::string& path);
// The address of the export of that name, or null when the module or the name is missing.
void* ModuleSymbol(Module* module, const char* name);
// One address range the loaded module occupies (a loaded segment, its bytes past the file's
// included).
struct ModuleSpan {
    const void* base;
    size_t size;
};
// The loaded segments of the module, lowest first; empty for a null module or when the system
// cannot tell them.
std::vector<ModuleSpan> ModuleSpans(Module* module);
// Unloads the module and frees its record.
void ModuleUnload(Module* module);

} // namespace plat
