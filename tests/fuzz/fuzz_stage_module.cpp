// Fuzz target: the data module's contents as a stage reads them. At set-up every stage of kStages
// is started once on the synthetic data module, noting the exports it looks up; their records, and
// everything those reach through pointers (whole objects by the module's symbol table, and the
// blocks the module made as it loaded), are then packed into one image per stage in the module's
// order, its pointer words turned into offsets. For each input the image is laid at the end of a
// mapping at a fixed address with an unmapped guard behind it, the input's edits are applied, its
// pointer words are made addresses again, and it is served as the module's exports and segment
// (the program loads the module again through its own path); the stage is started directly, runs
// its init and a few frames and is left.
//
// A pointer word, and a zero word (which may be a null pointer), is edited as an offset that wraps
// to a word of the image (kept on a word boundary, where most records lie; a word that is not a
// pointer may still take a value off one, which the readers refuse), or, by a put whose kind has
// its top bit set, takes the value itself: a pointer
// that leads out of the module, which its readers refuse (the module's records lead only into its
// image). Every other word takes any value.
//
// The kart race and the garden, modes of their own on the same module, are played the same way
// (kModeStages): the story race up to its first race frames, the garden from its lobby into the
// neutral garden, where the creature is built.
//
// Input: byte 0 the stage (index into kStages; with byte 1's top bit set, into kModeStages), bytes
// 1-3 otherwise unused, then 12-byte edits, each three little-endian words: place (high half: a
// record of the image, low half: a word in it), kind (Edit) and value.
#include <dlfcn.h>
#include <elf.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/dll_module.h"
#include "engine/vertex_batch.h"
#include "platform/module.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Cart/ModeMain/cart_objects.h"
#include "src/Kzutil/kzpad.h"
#include "src/Pemu/pemu_main.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/stg12_kelvash/stg12.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/busy_stage.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"

namespace fuzz_stage_module {

// The stages: the busy stage (models of both kinds, motions, texture lists), stages with paths,
// motion tables, scrolled land and drawn land entries, and a plain-land stage; then the sea stage
// (its motion table), the turntable stage, stage 34 (its texture groups), the ghost boss and the
// golem (tails, texture groups, piece lists), the stages 3, 6 and 31 (hand-walked trees) and a
// walker battle with a walker (its lasers' and water skin's polygon walks).
struct StageStart {
    s32 stage, character;
};
const StageStart kStages[] = {{12, 0}, {13, 0}, {22, 0}, {26, 0}, {44, 0}, {10, 0}, {21, 0},
                              {34, 0}, {63, 0}, {64, 0}, {3, 0},  {6, 0},  {31, 0}, {20, 7}};
constexpr size_t kStageCount = sizeof kStages / sizeof kStages[0];
constexpr int kStartFrames = 30; // frames the direct start may take to run the stage's init
constexpr int kPlayFrames = 10;  // play frames after that (the fade-in's)

// ---- The module as loaded: its data segments, objects and pointer words --------------------
struct Range {
    uintptr_t start, end;
};
std::vector<Range> dataSegments; // loaded segments that are not code
std::vector<Range> atoms;        // objects (symbols, merged where they overlap) and unnamed pieces
const void* moduleBase = nullptr;

constexpr u32 kStoreSize = 1u << 20; // an object larger than this is the module's array store

bool InData(uintptr_t v) {
    for (const Range& r : dataSegments)
        if (v >= r.start && v < r.end) return true;
    return false;
}

// The atom holding v, or -1.
long AtomOf(uintptr_t v) {
    auto it = std::upper_bound(atoms.begin(), atoms.end(), v, [](uintptr_t x, const Range& r) { return x < r.start; });
    if (it == atoms.begin()) return -1;
    --it;
    return v < it->end ? (long)(it - atoms.begin()) : -1;
}

uint32_t WordAt(uintptr_t a) {
    uint32_t v;
    std::memcpy(&v, (const void*)a, 4);
    return v;
}

// Reads the module's file (found from an export's address) for its segments and object symbols,
// then cuts the data segments into atoms: the objects, and the stretches between them split at
// every address a pointer word of the module leads to.
bool MapModule(const void* anyExport) {
    Dl_info info{};
    if (!anyExport || !dladdr(anyExport, &info) || !info.dli_fname) return false;
    const uintptr_t base = (uintptr_t)info.dli_fbase;
    moduleBase = info.dli_fbase;
    FILE* f = std::fopen(info.dli_fname, "rb");
    if (!f) return false;
    std::vector<uint8_t> file;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        file.insert(file.end(), buf, buf + n);
    std::fclose(f);
    if (file.size() < sizeof(Elf32_Ehdr)) return false;
    Elf32_Ehdr h;
    std::memcpy(&h, file.data(), sizeof h);
    for (u32 i = 0; i < h.e_phnum; i++) {
        Elf32_Phdr p;
        std::memcpy(&p, file.data() + h.e_phoff + i * sizeof p, sizeof p);
        if (p.p_type == PT_LOAD && !(p.p_flags & PF_X)) dataSegments.push_back({base + p.p_vaddr, base + p.p_vaddr + p.p_memsz});
    }
    std::vector<Range> symbols;
    for (u32 i = 0; i < h.e_shnum; i++) {
        Elf32_Shdr s;
        std::memcpy(&s, file.data() + h.e_shoff + i * sizeof s, sizeof s);
        if (s.sh_type != SHT_SYMTAB) continue;
        for (u32 at = 0; at + sizeof(Elf32_Sym) <= s.sh_size; at += sizeof(Elf32_Sym)) {
            Elf32_Sym sym;
            std::memcpy(&sym, file.data() + s.sh_offset + at, sizeof sym);
            if (ELF32_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_size == 0 || sym.st_shndx == SHN_UNDEF) continue;
            // The module's store of the arrays its records point at is no record: it is cut below
            // at the addresses its pointers lead to, one piece per array.
            if (sym.st_size > kStoreSize) continue;
            const uintptr_t a = base + sym.st_value;
            if (InData(a)) symbols.push_back({a, a + sym.st_size});
        }
    }
    std::sort(symbols.begin(), symbols.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<Range> merged;
    for (const Range& r : symbols) {
        if (!merged.empty() && r.start < merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    // Every address a pointer word leads to, and the stretches between objects cut there.
    std::vector<uintptr_t> cuts;
    for (const Range& seg : dataSegments) {
        cuts.push_back(seg.start);
        for (uintptr_t a = (seg.start + 3) & ~(uintptr_t)3; a + 4 <= seg.end; a += 4) {
            const uint32_t v = WordAt(a);
            if (InData(v)) cuts.push_back(v);
        }
    }
    for (const Range& r : merged)
        cuts.push_back(r.end);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    atoms = merged;
    for (size_t i = 0; i < cuts.size(); i++) {
        const uintptr_t c = cuts[i];
        if (!InData(c)) continue;
        auto it = std::upper_bound(merged.begin(), merged.end(), c, [](uintptr_t x, const Range& r) { return x < r.start; });
        if (it != merged.begin() && c < std::prev(it)->end) continue; // inside an object
        uintptr_t end = it != merged.end() ? it->start : ~(uintptr_t)0;
        if (i + 1 < cuts.size()) end = std::min(end, cuts[i + 1]);
        for (const Range& seg : dataSegments)
            if (c >= seg.start && c < seg.end) end = std::min(end, seg.end);
        if (end > c) atoms.push_back({c, end});
    }
    std::sort(atoms.begin(), atoms.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    return !atoms.empty();
}

// ---- Blocks the module allocated as it loaded (its shapes' arrays) ---------------------------
extern "C" int __sanitizer_get_ownership(const volatile void* p) __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));

std::vector<Range> writable; // the process's writable mappings, read once
std::map<uintptr_t, uintptr_t> heapBlocks; // start -> end of each block found

// The anonymous writable mappings, where the C library's heaps lie (stacks and files' data left
// out).
void ReadMappings() {
    writable.clear();
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (!f) return;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long a = 0, b = 0;
        char perms[8] = {};
        int name = 0;
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &a, &b, perms, &name) < 3) continue;
        const char* rest = line + name;
        const bool anonymous = name == 0 || *rest == '\n' || *rest == '\0' || std::strncmp(rest, "[heap]", 6) == 0;
        if (perms[0] == 'r' && perms[1] == 'w' && anonymous) writable.push_back({(uintptr_t)a, (uintptr_t)b});
    }
    std::fclose(f);
}

const Range* MappingOf(uintptr_t a) {
    for (const Range& r : writable)
        if (a >= r.start && a < r.end) return &r;
    return nullptr;
}

// Bytes of the heap block that starts at p, or 0 when p starts none: the sanitizer's allocator
// tells; else the C library's block header, read only within p's mapping.
size_t HeapBlockSize(uintptr_t p) {
    if (p == 0 || p % 8) return 0;
    if (__sanitizer_get_ownership)
        return __sanitizer_get_ownership((const void*)p) ? __sanitizer_get_allocated_size((const void*)p) : 0;
    const Range* m = MappingOf(p - 8);
    if (!m) return 0;
    const uint32_t field = WordAt(p - 4);
    const uintptr_t chunk = field & ~(uintptr_t)7;
    if (chunk < 16 || chunk > m->end - (p - 8)) return 0;
    if (field & 2) return chunk - 8; // a block of its own mapping
    const uintptr_t next = p - 8 + chunk;
    if (m->end - next < 8 || !(WordAt(next + 4) & 1)) return 0; // the next block says this one is free
    return chunk - 4;
}

bool InModule(uintptr_t v) {
    Dl_info info{};
    return dladdr((const void*)v, &info) != 0 && info.dli_fbase == moduleBase;
}

// The piece holding v: a module object or a heap block the module made (found now if new); false
// for anything else (code, null, numbers).
bool PieceOf(uintptr_t v, Range* out) {
    const long a = AtomOf(v);
    if (a >= 0) {
        *out = atoms[a];
        return true;
    }
    if (v < 4096 || InData(v) || InModule(v) || !MappingOf(v)) return false;
    auto it = heapBlocks.upper_bound(v);
    if (it != heapBlocks.begin() && v < std::prev(it)->second) {
        *out = {std::prev(it)->first, std::prev(it)->second};
        return true;
    }
    const size_t n = HeapBlockSize(v);
    if (n == 0 || n > ~v || (it != heapBlocks.end() && v + n > it->first)) return false;
    heapBlocks[v] = v + n;
    *out = {v, v + n};
    return true;
}

// ---- One stage's image ----------------------------------------------------------------------
// The image in offset form: a pointer word holds 1 + the offset it leads to, a null one 0.
struct StageImage {
    std::vector<uint8_t> bytes;          // a multiple of 16 long
    std::vector<uint8_t> pointerish;     // per word: a pointer or zero (read as a null pointer)
    u32 pointers = 0;                    // pointer words
    std::vector<Range> records;          // [start, end) byte offsets of each piece in the image
    std::map<std::string, u32> exports; // looked-up name -> byte offset
};
StageImage images[kStageCount];

std::vector<std::string> lookedUp; // names asked for during the recording start

void* RecordingSymbol(const char* name) {
    void* p = plat::ModuleSymbol(DataDll->handle, name);
    if (p && name) lookedUp.push_back(name);
    return p;
}
int RealSpans(const void** bases, unsigned* sizes, int capacity) {
    int n = 0;
    for (const plat::ModuleSpan& s : plat::ModuleSpans(DataDll->handle))
        if (n < capacity) {
            bases[n] = s.base;
            sizes[n++] = (unsigned)s.size;
        }
    return n;
}
const DllExportSource recording = {RecordingSymbol, RealSpans};

void BuildImage(StageImage& img, const std::vector<std::string>& names) {
    std::map<uintptr_t, uintptr_t> in; // pieces taken: start -> end
    std::vector<Range> todo;
    std::map<std::string, uintptr_t> found;
    auto take = [&](uintptr_t v) {
        Range r;
        if (!PieceOf(v, &r) || in.count(r.start)) return;
        in[r.start] = r.end;
        todo.push_back(r);
    };
    for (const std::string& name : names) {
        void* p = plat::ModuleSymbol(DataDll->handle, name.c_str());
        if (AtomOf((uintptr_t)p) < 0) continue;
        found[name] = (uintptr_t)p;
        take((uintptr_t)p);
    }
    while (!todo.empty()) {
        const Range r = todo.back();
        todo.pop_back();
        for (uintptr_t w = (r.start + 3) & ~(uintptr_t)3; w + 4 <= r.end; w += 4)
            take(WordAt(w));
    }
    // Laid out in address order: neighbours stay neighbours, others keep their alignment.
    std::map<uintptr_t, u32> offset;
    u32 at = 0;
    uintptr_t lastEnd = 0;
    for (const auto& [start, end] : in) {
        if (start != lastEnd)
            while (at % 16 != start % 16)
                at++;
        offset[start] = at;
        img.records.push_back({at, at + (u32)(end - start)});
        at += (u32)(end - start);
        lastEnd = end;
    }
    // The offset of the address v in the image, or -1 when it lies in no piece taken.
    auto place = [&](uintptr_t v) -> long {
        auto it = in.upper_bound(v);
        if (it == in.begin() || v >= std::prev(it)->second) return -1;
        --it;
        return (long)(offset[it->first] + (v - it->first));
    };
    img.bytes.assign((at + 15) & ~15u, 0);
    img.pointerish.assign(img.bytes.size() / 4, 1);
    for (const auto& [start, end] : in) {
        std::memcpy(img.bytes.data() + offset[start], (const void*)start, end - start);
        for (uintptr_t w = (start + 3) & ~(uintptr_t)3; w + 4 <= end; w += 4) {
            const u32 at = (u32)(offset[start] + (w - start));
            const long t = place(WordAt(w));
            if (t >= 0) {
                const uint32_t v = (uint32_t)t + 1;
                std::memcpy(img.bytes.data() + at, &v, 4);
                img.pointers++;
            } else if (WordAt(w) != 0) {
                img.pointerish[at / 4] = 0;
            }
        }
    }
    for (const auto& [name, p] : found)
        img.exports[name] = (u32)place(p);
}

// ---- Serving an image -----------------------------------------------------------------------
// The image lies at the end of a mapping of the process's own, at a fixed address where it can be
// had (pointer values, and so every input, are then the same from run to run), followed by an
// unmapped guard: a read past its end faults.
constexpr uintptr_t kImageArea = 0x68000000u;
constexpr size_t kGuard = 1u << 20;
uint8_t* area = nullptr;  // the mapping's writable part
size_t areaSize = 0;
const StageImage* served = nullptr;
uint8_t* block = nullptr; // the image being served

void MapArea(size_t largest) {
    areaSize = (largest + 4095) & ~(size_t)4095;
    void* p = mmap((void*)kImageArea, areaSize + kGuard, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) p = mmap(nullptr, areaSize + kGuard, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || mprotect(p, areaSize, PROT_READ | PROT_WRITE) != 0) {
        std::fprintf(stderr, "fuzz stage_module: no room for the images\n");
        std::abort();
    }
    if ((uintptr_t)p != kImageArea)
        std::fprintf(stderr, "fuzz stage_module: the images lie at %p, not at their fixed place: pointer values differ from run to run\n", p);
    area = (uint8_t*)p;
}

void* ServedSymbol(const char* name) {
    if (!served || !name) return nullptr;
    auto it = served->exports.find(name);
    return it == served->exports.end() ? nullptr : block + it->second;
}
int ServedSpans(const void** bases, unsigned* sizes, int capacity) {
    if (!block || capacity < 1) return 0;
    bases[0] = block;
    sizes[0] = (unsigned)served->bytes.size();
    return 1;
}
const DllExportSource serving = {ServedSymbol, ServedSpans};

// ---- Edits ----------------------------------------------------------------------------------
const uint32_t kFloats[] = {
    0x7FC00000u, 0xFFC00000u, 0x7F800000u, 0xFF800000u, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x4F800000u, // NaN, inf, max, 2^32
    0xCF000001u, 0x5F000000u, 0x00000001u, 0x80000000u, 0x3F800000u, 0x4B800000u, 0x7149F2CAu, // -2^31-, 2^63, tiny
};

const uint32_t kWords[] = {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u, 0xFFFFu};

void Put32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

std::vector<uint8_t> raw; // per word of the image served: a pointer word put as a value, not an offset

// One edit of the image in offset form: its pointer words are edited as offsets.
void Edit(const StageImage& img, uint32_t place, uint32_t kind, uint32_t value) {
    const u32 size = (u32)img.bytes.size();
    if (img.records.empty()) return;
    const Range& rec = img.records[(place >> 16) % img.records.size()];
    const u32 words = (u32)((rec.end - rec.start) / 4);
    if (words == 0) return;
    const u32 off = (u32)rec.start + ((place & 0xFFFF) % words) * 4;
    const bool pointer = img.pointerish[off / 4];
    uint8_t* p = block + off;
    uint32_t w;
    std::memcpy(&w, p, 4);
    // A place in the image: as an offset in a pointer word, else as the address itself.
    auto at = [&](u32 offset) { return pointer ? offset + 1 : (uint32_t)(uintptr_t)(block + offset); };
    raw[off / 4] = 0; // a later edit of the word takes it as an offset again
    switch (kind % 9) {
    case 0:
        Put32(p, value);
        if (pointer && (kind & 0x80000000u)) raw[off / 4] = 1;
        break;
    case 1: Put32(p, w ^ value); break;
    case 2: Put32(p, w + value); break;
    case 3: Put32(p, at(value % (size + 1))); break; // anywhere in the image, its end included
    case 4: { // the start of a record, a little off
        const Range& to = img.records[value % img.records.size()];
        Put32(p, at((u32)to.start + ((value >> 24) & 7)));
        break;
    }
    case 5: Put32(p, kFloats[value % (sizeof kFloats / 4)]); break;
    case 6: { // a halfword
        const uint16_t h = (uint16_t)value;
        std::memcpy(p + ((value >> 31) ? 2 : 0), &h, 2);
        break;
    }
    case 7: p[(value >> 30) & 3] = (uint8_t)value; break;
    default: Put32(p, kWords[value % (sizeof kWords / 4)]); break;
    }
}

// The image of the stage laid at the area's end and edited; its pointer words then made addresses
// (an edited one wraps to a word of the image, its end included).
void Lay(const StageImage& img, const uint8_t* data, size_t size) {
    const u32 n = (u32)img.bytes.size();
    std::memset(area, 0, areaSize);
    block = area + areaSize - n;
    std::memcpy(block, img.bytes.data(), n);
    raw.assign(n / 4, 0);
    for (size_t at = 4; at + 12 <= size; at += 12) {
        size_t a = at;
        const uint32_t place = FuzzTakeWord(data, size, &a);
        const uint32_t kind = FuzzTakeWord(data, size, &a);
        const uint32_t value = FuzzTakeWord(data, size, &a);
        Edit(img, place, kind, value);
    }
    for (u32 i = 0; i < n / 4; i++) {
        if (!img.pointerish[i] || raw[i]) continue;
        uint32_t v;
        std::memcpy(&v, block + 4 * i, 4);
        if (v != 0) Put32(block + 4 * i, (uint32_t)(uintptr_t)(block + (((v - 1) % (n + 1)) & ~3u)));
    }
}

// ---- Playing --------------------------------------------------------------------------------
ResourceFolder* folder = nullptr;
ScriptedPads* pads = nullptr;

void Frame() {
    kzReadPads();
    GameModeStep();
    GameFrameEnd();
    VertexBatchReset();
}

// What the stage start made, left again as the program leaves it.
void Leave() {
    ModuleEnd();
    TaskReleaseAll();
    StageSessionEnd();
    DataLibraryUnload();
    GameShutdown();
    DirectStart = {0, 0, 0};
}

// The stage started directly on the module the program has loaded, played and left again.
void Play(const StageStart& start) {
    GameModeInit();
    LoadDataLibrary();
    GameModeState = GM_START;
    Progress.currentStory = 0;
    DemoKind = 0;
    TwoPlayerMode = 0;
    StageLoopState = 0;
    DirectStart = {start.stage, start.character, 0};
    // Up to the stage's init (the fade-in's first frame), then play frames.
    for (int i = 0; i < kStartFrames && StageLoopState != 7; i++)
        Frame();
    for (int i = 0; i < kPlayFrames && StageLoopState == 7; i++)
        Frame();
    Leave();
}

// ---- The kart race and the garden -----------------------------------------------------------
const s32 kModeStages[] = {70, 90};
constexpr size_t kModeCount = sizeof kModeStages / sizeof kModeStages[0];
constexpr int kModeStartFrames = 600; // frames the race or a garden area may take to open
StageImage modeImages[kModeCount];

// The story race's layout (its restart point, the gate and a ring ahead) and the garden's save.
void ModeFixtureWrite(s32 stage) {
    StageFixture f;
    f.stage = stage;
    f.dataModule = false;
    if (stage == 70) {
        f.objectList = &KartObjectList;
        f.setFirst = "setCartPibbo_hd.bin";
        f.setSecond = "setCartMini_u.bin";
        f.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, -50.0f}, {0, 0, 0}, "RESTART_OBJ"},
                        {0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, "GATE"},
                        {0, {0, 0, 0}, {30.0f, 6.0f, -125.0f}, {0, 0, 0}, "CART RING"}};
    }
    StageFixtureWrite(*folder, f);
}

// One creature in the neutral garden, whose body is built from the shape rows: written before
// every visit, so that each starts from the same save.
void GardenSaveWrite() {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    GardenSaveFileWrite(*folder, r);
}

template <class Done>
bool RunUntil(Done done) {
    for (int i = 0; i < kModeStartFrames; i++) {
        if (done()) return true;
        Frame();
    }
    return done();
}

void PlayMode(s32 stage) {
    GameModeInit();
    LoadDataLibrary();
    GameModeState = GM_START;
    Progress.currentStory = 0;
    DemoKind = 0;
    TwoPlayerMode = 0;
    StageLoopState = 0;
    bool open = false;
    if (stage == 70) {
        KartMenuCourse = 0;
        DirectStart = {70, 0, 4};
        open = RunUntil([] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && KartTasks[0]; });
    } else {
        GardenSaveWrite();
        DirectStart = {90, 0, 0};
        // The lobby, then the neutral garden through the stage loop's area hook.
        open = RunUntil([] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && GardenArea == 7; });
        if (open && GardenHooks[8]) {
            GardenHooks[8](1);
            open = RunUntil([] { return StageLoopState == 16 && GardenArea == 1 && TaskCountByName("PEMU") >= 1; });
        }
    }
    for (int i = 0; open && i < kPlayFrames; i++)
        Frame();
    Leave();
}

void SetUp() {
    folder = FuzzResourceFolder();
    for (size_t i = 0; i < kStageCount; i++) {
        StageFixture stage;
        stage.stage = kStages[i].stage;
        stage.dataModule = i == 0;
        if (kStages[i].stage == 12) BusyStagePlay(stage, kBusyBlock);
        StageFixtureWrite(*folder, stage);
    }
    for (s32 stage : kModeStages)
        ModeFixtureWrite(stage);
    pads = new ScriptedPads();
    pads->Start();
    std::vector<std::string> names[kStageCount], modeNames[kModeCount];
    auto record = [](std::vector<std::string>& into, auto play) {
        lookedUp.clear();
        DllExportOverride = &recording;
        play();
        DllExportOverride = nullptr;
        std::sort(lookedUp.begin(), lookedUp.end());
        lookedUp.erase(std::unique(lookedUp.begin(), lookedUp.end()), lookedUp.end());
        into = lookedUp;
    };
    for (size_t i = 0; i < kStageCount; i++)
        record(names[i], [i] { Play(kStages[i]); });
    for (size_t i = 0; i < kModeCount; i++)
        record(modeNames[i], [i] { PlayMode(kModeStages[i]); });
    // The module afresh (the recording runs may have left their marks in its records), held loaded
    // for the process's life: the blocks it made as it loaded stay, and the program's own loads of
    // it from now on find it loaded.
    static void* held = dlopen((folder->Folder().Path() + "/resource/gd_PC/DLL/Win32/Data_DLL.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!held) {
        std::fprintf(stderr, "fuzz stage_module: the data module cannot be loaded\n");
        std::abort();
    }
    GameModeInit();
    LoadDataLibrary();
    ReadMappings();
    if (!MapModule(GetDataExport("objLandTable0012"))) {
        std::fprintf(stderr, "fuzz stage_module: the data module's layout cannot be read\n");
        std::abort();
    }
    size_t largest = 0;
    for (size_t i = 0; i < kStageCount; i++) {
        BuildImage(images[i], names[i]);
        std::fprintf(stderr, "fuzz stage_module: stage %d: %u exports, %u records, %u bytes, %u pointers\n",
                     kStages[i].stage, (unsigned)images[i].exports.size(), (unsigned)images[i].records.size(),
                     (unsigned)images[i].bytes.size(), images[i].pointers);
        largest = std::max(largest, images[i].bytes.size());
    }
    for (size_t i = 0; i < kModeCount; i++) {
        BuildImage(modeImages[i], modeNames[i]);
        std::fprintf(stderr, "fuzz stage_module: mode %d: %u exports, %u records, %u bytes, %u pointers\n",
                     kModeStages[i], (unsigned)modeImages[i].exports.size(), (unsigned)modeImages[i].records.size(),
                     (unsigned)modeImages[i].bytes.size(), modeImages[i].pointers);
        largest = std::max(largest, modeImages[i].bytes.size());
    }
    MapArea(largest);
    DataLibraryUnload();
    GameShutdown();
}

int FuzzOne(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (size >= 2 && (data[1] & 0x80)) {
        const size_t which = data[0] % kModeCount;
        Lay(modeImages[which], data, size);
        served = &modeImages[which];
        DllExportOverride = &serving;
        PlayMode(kModeStages[which]);
        DllExportOverride = nullptr;
        served = nullptr;
        block = nullptr;
        return 0;
    }
    const size_t which = data[0] % kStageCount;
    const StageImage& img = images[which];
    Lay(img, data, size);
    served = &img;
    DllExportOverride = &serving;
    Play(kStages[which]);
    DllExportOverride = nullptr;
    served = nullptr;
    block = nullptr;
    return 0;
}

FuzzTargetRegistrar registrar({"stage_module", FuzzOne, SetUp});

} // namespace fuzz_stage_module
