// Shared objects through dlopen, always from a full path.
#include "platform/module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/fs.h"
#include "platform/record.h"
#include "platform/system.h"

namespace plat {

struct Module {
    void* handle;
    std::string path;
};

Module* ModuleLoad(const std::string& path) {
    if (path.empty()) return nullptr;
    std::string mapped = fs::MapPath(path);
    struct stat info {};
    if (stat(mapped.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Record("module.missing " + mapped);
        return nullptr;
    }
    void* handle = dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        DebugOutput("module: cannot load ");
        DebugOutput(mapped.c_str());
        DebugOutput(": ");
        DebugOutput(why ? why : "unknown error");
        DebugOutput("\n");
        Record("module.failed " + mapped);
        return nullptr;
    }
    Record("module.load " + mapped);
    return new Module{handle, mapped};
}

void* ModuleSymbol(Module* module, const char* name) {
    if (!module || !name || !*name) return nullptr;
    return dlsym(module->handle, name);
}

void ModuleUnload(Module* module) {
    if (!module) return;
    dlclose(module->handle);
    Record("module.unload " + module->path);
    delete module;
}

} // namespace plat
