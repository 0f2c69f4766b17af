// Shared objects through dlopen, always from a full path.
#include "platform/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fs.h"
#include "platform/record.h"
#include "platform/system.h"

namespace plat {

struct Module {
    void* handle;
    std::string path;
};

namespace {

#if UINTPTR_MAX > 0xFFFFFFFFu
using ElfHeader = Elf64_Ehdr;
using ElfSegment = Elf64_Phdr;
using ElfSection = Elf64_Shdr;
using ElfSymbol = Elf64_Sym;
constexpr unsigned char SymbolBinding(unsigned char info) { return ELF64_ST_BIND(info); }
constexpr unsigned char kElfClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ElfSegment = Elf32_Phdr;
using ElfSection = Elf32_Shdr;
using ElfSymbol = Elf32_Sym;
constexpr unsigned char SymbolBinding(unsigned char info) { return ELF32_ST_BIND(info); }
constexpr unsigned char kElfClass = ELFCLASS32;
#endif

// Why the module's dynamic symbols cannot be loaded, or null. A symbol of process-wide (GNU
// unique) binding is shared by every object that defines the name: a second module's references
// bind to the first module's copy, and the system keeps such a module mapped for good, so a module
// rewritten at its path and loaded again reads stale or cut pages. Such a module is refused.
// The section table has been checked to lie within the file.
const char* UniqueSymbolFault(const std::vector<unsigned char>& bytes, const ElfHeader& h, std::string& why) {
    const uint64_t size = bytes.size();
    for (uint32_t i = 0; i < h.e_shnum; ++i) {
        ElfSection sec;
        std::memcpy(&sec, bytes.data() + h.e_shoff + (uint64_t)i * sizeof sec, sizeof sec);
        if (sec.sh_type != SHT_DYNSYM) continue;
        if ((uint64_t)sec.sh_offset + (uint64_t)sec.sh_size > size) return "its symbol table lies past the end of the file";
        ElfSection names{};
        if (sec.sh_link < h.e_shnum)
            std::memcpy(&names, bytes.data() + h.e_shoff + (uint64_t)sec.sh_link * sizeof names, sizeof names);
        const bool namesWithin = sec.sh_link < h.e_shnum && (uint64_t)names.sh_offset + names.sh_size <= size;
        for (uint64_t at = 0; at + sizeof(ElfSymbol) <= sec.sh_size; at += sizeof(ElfSymbol)) {
            ElfSymbol sym;
            std::memcpy(&sym, bytes.data() + sec.sh_offset + at, sizeof sym);
            if (SymbolBinding(sym.st_info) != STB_GNU_UNIQUE) continue;
            std::string name = "?";
            if (namesWithin && sym.st_name < names.sh_size) {
                const char* first = reinterpret_cast<const char*>(bytes.data() + names.sh_offset + sym.st_name);
                name.assign(first, strnlen(first, names.sh_size - sym.st_name));
            }
            why = "its symbol \"" + name +
                  "\" has process-wide (GNU unique) binding: other modules would share its copy and it could never be unloaded";
            return why.c_str();
        }
    }
    return nullptr;
}

// Why a shared object cannot be handed to the system loader, or null when its headers, segment
// table, section table and every segment's bytes lie within the file and no dynamic symbol has
// process-wide binding (a composed reason is kept in why). The system loader maps the file and
// reads past a short one's end (the program dies of a bus error inside it).
const char* ElfFileFault(const std::string& path, std::string& why) {
    // One buffer of the file's size, filled in one read: growing it piece by piece would leave a
    // trail of ever larger blocks behind for a module of many megabytes.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "it cannot be read";
    struct stat info {};
    if (fstat(fileno(f), &info) != 0 || info.st_size < 0 || (uint64_t)info.st_size > SIZE_MAX / 2) {
        std::fclose(f);
        return "its size cannot be read";
    }
    std::vector<unsigned char> bytes((size_t)info.st_size);
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(got); // a file cut short since the size was taken is judged by what was read
    const uint64_t size = bytes.size();
    ElfHeader h;
    if (size < sizeof h) return "it is shorter than its header";
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) return "it is not a shared object";
    if (h.e_ident[EI_CLASS] != kElfClass) return "it is built for another word size";
    if (h.e_type != ET_DYN) return "it is not a shared object";
    if (h.e_phnum == 0 || h.e_phentsize != sizeof(ElfSegment)) return "its segment table is malformed";
    if ((uint64_t)h.e_phoff + (uint64_t)h.e_phnum * sizeof(ElfSegment) > size)
        return "its segment table lies past the end of the file";
    if (h.e_shnum != 0 && (h.e_shentsize != sizeof(ElfSection) ||
                           (uint64_t)h.e_shoff + (uint64_t)h.e_shnum * sizeof(ElfSection) > size))
        return "its section table lies past the end of the file";
    for (uint32_t i = 0; i < h.e_phnum; ++i) {
        ElfSegment seg;
        std::memcpy(&seg, bytes.data() + h.e_phoff + (uint64_t)i * sizeof seg, sizeof seg);
        if (seg.p_type == PT_NULL) continue;
        if ((uint64_t)seg.p_offset + (uint64_t)seg.p_filesz > size) return "a segment lies past the end of the file";
        if (seg.p_type == PT_LOAD && seg.p_filesz > seg.p_memsz) return "a segment is larger on file than in memory";
    }
    return UniqueSymbolFault(bytes, h, why);
}

} // namespace

Module* ModuleLoad(const std::string& path) {
    if (path.empty()) return nullptr;
    std::string mapped = fs::MapPath(path);
    struct stat info {};
    if (stat(mapped.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Record("module.missing " + mapped);
        return nullptr;
    }
    std::string why;
    if (const char* fault = ElfFileFault(mapped, why)) {
        DebugOutput(("module: " + mapped + " is not loaded: " + fault + "\n").c_str());
        Record("module.failed " + mapped);
        return nullptr;
    }
    void* handle = dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        DebugOutput(("module: cannot load " + mapped + ": " + (why ? why : "unknown error") + "\n").c_str());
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

std::vector<ModuleSpan> ModuleSpans(Module* module) {
    std::vector<ModuleSpan> spans;
    if (!module) return spans;
    struct link_map* map = nullptr;
    if (dlinfo(module->handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return spans;
    struct Search {
        ElfW(Addr) base;
        std::vector<ModuleSpan>* out;
    } search{map->l_addr, &spans};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            Search* s = static_cast<Search*>(data);
            if (info->dlpi_addr != s->base) return 0;
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& seg = info->dlpi_phdr[i];
                if (seg.p_type == PT_LOAD && seg.p_memsz > 0)
                    s->out->push_back(
                        {reinterpret_cast<const void*>(info->dlpi_addr + seg.p_vaddr), seg.p_memsz});
            }
            return 1;
        },
        &search);
    return spans;
}

void ModuleUnload(Module* module) {
    if (!module) return;
    dlclose(module->handle);
    Record("module.unload " + module->path);
    delete module;
}

} // namespace plat
