// Big-endian console data to host order, in place. Each converter visits the words of its
// record in field order, passes each unit through the one gate of the pass (Step: shared data is
// converted once, a unit over another step's unit is refused), then follows the record's pointers
// as they now stand.
//
// Memory safety: converters touch only memory inside a registered region; pointers that
// lead outside become null with a log line; lists and counts that run past their region are
// refused with a log line. Walks of trees and lists are bounded so corrupt images with loops
// end.
#include "src/Kzutil/kzconvert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzclaim.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzword.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

namespace {

struct ConvertRegion {
    u8* host; // null = unused entry
    u32 size;
    u32 console; // console address of the first byte (console buffers)
    u8 isConsole;
};
ConvertRegion Regions[CONVERT_REGION_MAX];
// One past the last entry in use: the look-ups of every draw walk no further (entries past it are
// all unused).
s32 RegionsUsed;
void RegionsUsedUpdate() {
    RegionsUsed = CONVERT_REGION_MAX;
    while (RegionsUsed > 0 && !Regions[RegionsUsed - 1].host)
        RegionsUsed--;
}
u32 ResolveOnly; // console address of the only buffer addresses resolve in, 0 for any
struct ModuleSpan {
    const u8* base;
    u32 size;
};
ModuleSpan ModuleSpans[CONVERT_MODULE_SPAN_MAX];
s32 ModuleSpanCount;
s32 ModuleSpanLast;   // the segment ConvertRoomFrom found last
u8 ModuleSpansApart;  // no two segments overlap
// The lowest segment start and the highest segment end: no segment holds or ends at an address
// outside them.
uintptr_t ModuleSpansLow, ModuleSpansHigh;

enum {
    TREE_DEPTH_MAX = 64,      // a drawable tree has at most 32 levels (the matrix stack)
    TREE_NODES_MAX = 65536,   // nodes per top-level call
    LIST_ITEMS_MAX = 1 << 20, // chunks, attributes or groups in one list
};

const ConvertRegion* RegionOf(const void* p, u32 size) {
    uintptr_t a = (uintptr_t)p;
    for (s32 i = 0; i < RegionsUsed; i++) {
        const ConvertRegion& r = Regions[i];
        if (!r.host) continue;
        uintptr_t lo = (uintptr_t)r.host;
        if (a >= lo && a - lo <= r.size && size <= r.size - (a - lo)) return &r;
    }
    return nullptr;
}

// Checks a record before it is touched; logs the refusal. Console records are aligned to their
// words: a pointer into the middle of a word is damage, refused like one outside the image.
bool SpanOkAligned(const void* p, u32 size, u32 align, const char* what) {
    if (!p) return false;
    if (((uintptr_t)p & (align - 1)) != 0) {
        GameLogRefuse(what, "convert: %s at %p is not aligned to %u bytes; left alone", what, p, align);
        return false;
    }
    if (RegionOf(p, size)) return true;
    GameLogRefuse(what, "convert: %s at %p (%u bytes) lies outside the image; left alone", what, p, size);
    return false;
}
bool SpanOk(const void* p, u32 size, const char* what) {
    return SpanOkAligned(p, size, size >= 4 ? 4 : 1, what);
}

// An array reached through a pointer word of the file must start on a word (its items are read
// as words); one that does not is damage, refused with one line.
bool WordAligned(const void* p, const char* what) {
    if (((uintptr_t)p & 3) == 0) return true;
    GameLogRefuse(what, "convert: %s at %p is not aligned to 4 bytes; left alone", what, p);
    return false;
}

// Bytes available in p's region from p on (0 when p is in none).
u32 RoomFrom(const void* p) {
    // The region that holds p (not one that ends where p starts: regions may lie side by side).
    const uintptr_t a = (uintptr_t)p;
    for (s32 i = 0; i < RegionsUsed; i++) {
        const ConvertRegion& r = Regions[i];
        if (r.host && a >= (uintptr_t)r.host && a - (uintptr_t)r.host < r.size)
            return r.size - (u32)(a - (uintptr_t)r.host);
    }
    return 0;
}

// Claim maps of the open pass: one byte per byte of a region, telling what unit lies there.
struct ClaimMap {
    const u8* host; // region the map covers; null = unused entry
    u32 size;
    u8* units;
};
ClaimMap Claims[CONVERT_REGION_MAX];
// A map's bytes: free, inside a unit, or a unit's first byte (CLAIM_START + its kind).
enum : u8 { CLAIM_FREE, CLAIM_INSIDE, CLAIM_START };

// The claim map of the region that holds [p, p + size), made on first use; null outside every
// region (or with no room for a map: the pass then runs without one).
ClaimMap* ClaimMapOf(const void* p, u32 size, u32* from) {
    const ConvertRegion* r = RegionOf(p, size);
    if (!r) return nullptr;
    ClaimMap* map = nullptr;
    ClaimMap* unused = nullptr;
    for (ClaimMap& m : Claims) {
        if (m.host == r->host && m.size == r->size) map = &m;
        if (!m.host && !unused) unused = &m;
    }
    if (!map) {
        if (!unused) return nullptr;
        u8* units = (u8*)MEM_CALLOC(r->size, 1);
        if (!units) return nullptr; //! no room for the map: the pass runs without it
        *unused = {r->host, r->size, units};
        map = unused;
    }
    *from = (u32)((const u8*)p - r->host);
    return map;
}

// The gate of every step (ConvertStep); seenTest: the pass's address set is asked too (a caller
// that asked it itself claims without).
s32 Step(const void* p, u32 size, ConvertUnitKind kind, bool seenTest) {
    if (ByteSwapPassDepth <= 0 || size == 0) return CONVERT_STEP_NOW;
    const bool seen = seenTest && ByteSwapSeen(p);
    u32 from = 0;
    ClaimMap* map = ClaimMapOf(p, size, &from);
    if (!map) return seen ? CONVERT_STEP_DONE : CONVERT_STEP_NOW;
    u8* u = map->units + from;
    if (u[0] >= CLAIM_START) {
        // The same unit again (a record shared by two others): done, when no byte runs past it.
        const u32 had = (u32)(u[0] - CLAIM_START);
        u32 i = 1;
        while (i < size && u[i] == CLAIM_INSIDE)
            i++;
        if (i == size && (had == kind || had == CONVERT_UNIT_ANY || kind == CONVERT_UNIT_ANY))
            return CONVERT_STEP_DONE;
    } else if (u[0] == CLAIM_FREE) {
        u32 i = 1;
        while (i < size && u[i] == CLAIM_FREE)
            i++;
        if (i == size) {
            //! an address seen by a step that claims nothing (a walk's mark) is done as before
            if (seen) return CONVERT_STEP_DONE;
            u[0] = (u8)(CLAIM_START + (u32)kind);
            for (i = 1; i < size; i++)
                u[i] = CLAIM_INSIDE;
            return CONVERT_STEP_NOW;
        }
    }
    GameLogRefuse("console image",
                  "convert: %u bytes at %p overlap a record converted before; left as they are", size, p);
    return CONVERT_STEP_REFUSED;
}

// Whether a unit of this kind starts at p, claimed by an earlier step of the open pass. A list is
// walked in console order to find its end before it is claimed: one met again in the pass (the
// lists of a model that two nodes share, which the relocation meets at each node) is taken as
// converted before that walk, which would misread it and could find an end in the record behind.
bool ClaimedBefore(const void* p, ConvertUnitKind kind) {
    if (ByteSwapPassDepth <= 0) return false;
    u32 from = 0;
    const ClaimMap* map = ClaimMapOf(p, 1, &from);
    return map && map->units[from] == (u8)(CLAIM_START + (u32)kind);
}

// Whether the unit of size bytes at p is converted now (it was not before, and overlaps nothing).
bool Claim(const void* p, u32 size, ConvertUnitKind kind) {
    return Step(p, size, kind, true) == CONVERT_STEP_NOW;
}

// Words are read and written byte-wise: a record the checks let through may still lie on any
// address inside its image.
using kzword::Be16;
using kzword::Be32;
using kzword::Rd16;
using kzword::Rd32;
using kzword::Wr16;
using kzword::Wr32;
inline void* At(void* rec, u32 off) {
    return (u8*)rec + off;
}

// swap32 under the pass guard; true when converted now.
bool W32(void* p) {
    if (!Claim(p, 4, CONVERT_UNIT_WORD)) return false;
    Wr32(p, kzSwap32(Rd32(p)));
    return true;
}
bool H16(void* p) {
    if (!Claim(p, 2, CONVERT_UNIT_HALF)) return false;
    Wr16(p, kzSwap16(Rd16(p)));
    return true;
}
// A frame number or key count: swapped only when it reads above 0xFFFF in host order.
bool G32(void* p) {
    if (!Claim(p, 4, CONVERT_UNIT_WORD)) return false;
    if (Rd32(p) > 0xFFFF) Wr32(p, kzSwap32(Rd32(p)));
    return true;
}
// Pointer word with a file base (null base: console address); true when converted now.
bool PtrWord(void* p, void* base) {
    const s32 step = Step(p, 4, CONVERT_UNIT_POINTER, true);
    if (step == CONVERT_STEP_DONE) return false;
    //! a word that another step converted (whole or in part) holds no pointer: taken as null
    if (step == CONVERT_STEP_REFUSED) {
        Wr32(p, 0);
        return false;
    }
    u32 v = kzSwap32(Rd32(p));
    void* host = nullptr;
    if (v != 0) {
        if (!base) {
            host = ConsoleAddressToHost(v);
        } else {
            const ConvertRegion* r = RegionOf(base, 0);
            u32 room = r ? r->size - (u32)((uintptr_t)base - (uintptr_t)r->host) : 0;
            if (v < room) {
                host = (u8*)base + v;
            } else {
                GameLogRefuse("console image", "convert: offset 0x%08X lies beyond the image; taken as null",
                              v);
            }
        }
    }
    Wr32(p, (u32)(uintptr_t)host);
    return true;
}
inline bool CPtr(void* p) {
    return PtrWord(p, nullptr);
}
inline void* PtrAt(void* rec, u32 off) {
    return (void*)(uintptr_t)Rd32(At(rec, off));
}

bool ObjectTree(KZS_OBJECT* node, void* base, bool mesh, s32 depth, s32* budget);

// The record array that the (converted) pointer word at ptrWord leads to, when its count records
// of size bytes lie inside the image on an address of their alignment; else null. A refused
// array is logged and its pointer word cleared, so that nothing reads its unconverted records.
u8* ArrayTake(void* ptrWord, s32 count, u32 size, u32 align, const char* what) {
    u8* p = (u8*)PtrAt(ptrWord, 0);
    if (!p || count <= 0) return nullptr;
    if (((uintptr_t)p & (align - 1)) != 0) {
        GameLogRefuse(what, "convert: %s at %p are not aligned to %u bytes; left out", what, (void*)p, align);
    } else if ((u32)count > RoomFrom(p) / size) {
        GameLogRefuse(what, "convert: %d %s at %p run past the image; left out", count, what, (void*)p);
    } else {
        return p;
    }
    Wr32(ptrWord, 0);
    return nullptr;
}

// The record of size bytes that the (converted) pointer word at ptrWord leads to, when it lies
// inside the image on a word; else null. A refused record is logged and cut off (its pointer word
// cleared), so that nothing reads it unconverted.
void* RecordTake(void* ptrWord, u32 size, const char* what) {
    void* p = PtrAt(ptrWord, 0);
    if (!p) return nullptr;
    if (SpanOk(p, size, what)) return p;
    Wr32(ptrWord, 0);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Region registry
// ---------------------------------------------------------------------------------------
static s32 RegionAdd(u32 console, void* host, u32 size, u8 isConsole) {
    if (!host || size == 0) return 0;
    ConvertRegion* freeSlot = nullptr;
    for (ConvertRegion& r : Regions) {
        if (r.host == host || (isConsole && r.host && r.isConsole && r.console == console)) {
            r = {(u8*)host, size, console, isConsole};
            return 1;
        }
        if (!r.host && !freeSlot) freeSlot = &r;
    }
    if (!freeSlot) {
        GameLogWarn("convert: region table full; buffer %p not registered", host);
        return 0;
    }
    *freeSlot = {(u8*)host, size, console, isConsole};
    RegionsUsedUpdate();
    return 1;
}

s32 ConsoleBufferRegister(u32 consoleAddress, void* host, u32 size) {
    if (consoleAddress == 0) return 0;
    return RegionAdd(consoleAddress, host, size, 1);
}

s32 ConvertImageRegister(void* base, u32 size) {
    return RegionAdd(0, base, size, 0);
}

s32 ConvertStep(const void* p, u32 size, ConvertUnitKind kind) {
    return Step(p, size, kind, true);
}

s32 ConvertClaim(const void* p, u32 size) {
    return Step(p, size, CONVERT_UNIT_ANY, false) == CONVERT_STEP_NOW ? 1 : 0;
}

void ConvertClaimsRelease() {
    for (ClaimMap& m : Claims) {
        if (m.units) MEM_FREE(m.units);
        m = {};
    }
}

namespace {
// A polygon list's cache chunk keeps a pointer into the list for a later model's draw; once the
// region holding it is gone, so is the cached rest (a later draw of the slot would walk freed
// memory with no bound).
void CachedListsForget(const u8* base, u32 size) {
    for (const u16*& slot : KzChunkCache) {
        const u8* p = (const u8*)slot;
        if (p && base && p >= base && (u32)(p - base) < size) slot = nullptr;
    }
}
void CachedListsForget(const ConvertRegion& r) {
    CachedListsForget(r.host, r.size);
}
} // namespace

void ConvertRegionRelease(const void* host) {
    for (ConvertRegion& r : Regions)
        if (r.host && r.host == host) {
            CachedListsForget(r);
            r = {};
        }
    // A block made later at the same address starts with no claims.
    for (ClaimMap& m : Claims)
        if (m.host && m.host == host) {
            MEM_FREE(m.units);
            m = {};
        }
    RegionsUsedUpdate();
}

void ConvertRegionReset() {
    ConvertClaimsRelease();
    for (ConvertRegion& r : Regions) {
        if (r.host) CachedListsForget(r);
        r = {};
    }
    RegionsUsed = 0;
    ResolveOnly = 0;
}

void ConvertResolveOnly(u32 consoleAddress) {
    ResolveOnly = consoleAddress;
}

void* ConsoleAddressToHost(u32 a) {
    if (a == 0) return nullptr;
    for (const ConvertRegion& r : Regions) {
        if (r.host && r.isConsole && a >= r.console && a - r.console < r.size &&
            (!ResolveOnly || r.console == ResolveOnly))
            return r.host + (a - r.console);
    }
    GameLogRefuse("console image", "convert: console address 0x%08X lies in no known buffer; taken as null",
                  a);
    return nullptr;
}

s32 ConvertSpanValid(const void* p, u32 size) {
    return p && RegionOf(p, size) ? 1 : 0;
}

u32 ConvertImageRoomFrom(const void* p) {
    return RoomFrom(p);
}

namespace {
ModuleSpan MadeBlocks[CONVERT_MADE_MAX];
s32 MadeUsed; // one past the last entry in use

u32 MadeRoomFrom(const void* p) {
    const uintptr_t a = (uintptr_t)p;
    for (s32 i = 0; i < MadeUsed; i++) {
        const uintptr_t lo = (uintptr_t)MadeBlocks[i].base;
        if (MadeBlocks[i].base && a >= lo && a - lo < MadeBlocks[i].size)
            return MadeBlocks[i].size - (u32)(a - lo);
    }
    return 0;
}
bool AtMadeEnd(const void* p) {
    for (s32 i = 0; i < MadeUsed; i++)
        if (MadeBlocks[i].base && (const u8*)p == MadeBlocks[i].base + MadeBlocks[i].size) return true;
    return false;
}
u32 ModuleRoomFrom(const void* p);
} // namespace

s32 ConvertMadeRegister(const void* p, u32 size) {
    if (!p || size == 0) return 0;
    ModuleSpan* slot = nullptr;
    for (ModuleSpan& m : MadeBlocks) {
        if (m.base == p) {
            m.size = size;
            return 1;
        }
        if (!m.base && !slot) slot = &m;
    }
    if (!slot) return 0;
    *slot = {(const u8*)p, size};
    MadeUsed = std::max(MadeUsed, (s32)(slot - MadeBlocks) + 1);
    return 1;
}

void ConvertMadeRelease(const void* p) {
    for (ModuleSpan& m : MadeBlocks)
        if (p && m.base == p) m = {};
    while (MadeUsed > 0 && !MadeBlocks[MadeUsed - 1].base)
        MadeUsed--;
}

u32 ConvertRoomFrom(const void* p) {
    if (const u32 room = RoomFrom(p)) return room;
    if (const u32 room = ModuleRoomFrom(p)) return room;
    return MadeUsed ? MadeRoomFrom(p) : 0;
}

namespace {
u32 ModuleRoomFrom(const void* p) {
    const uintptr_t a = (uintptr_t)p;
    if (a < ModuleSpansLow || a >= ModuleSpansHigh) return 0;
    // Segments apart from each other: the one found last is tried first (no other holds p then).
    if (ModuleSpansApart && ModuleSpanLast < ModuleSpanCount) {
        const ModuleSpan& s = ModuleSpans[ModuleSpanLast];
        if (a >= (uintptr_t)s.base && a - (uintptr_t)s.base < s.size) return s.size - (u32)(a - (uintptr_t)s.base);
    }
    for (s32 i = 0; i < ModuleSpanCount; i++) {
        const uintptr_t lo = (uintptr_t)ModuleSpans[i].base;
        if (a >= lo && a - lo < ModuleSpans[i].size) {
            ModuleSpanLast = i;
            return ModuleSpans[i].size - (u32)(a - lo);
        }
    }
    return 0;
}
} // namespace

// True when p lies exactly at the end of a registered region or a module segment: nothing of
// that image may be read there, yet its room reads as 0 like memory the program made.
static bool AtImageEnd(const void* p) {
    if (RegionOf(p, 0)) return true; // called only with room 0: at the region's end
    if (MadeUsed && AtMadeEnd(p)) return true;
    const uintptr_t a = (uintptr_t)p;
    if (a < ModuleSpansLow || a > ModuleSpansHigh) return false;
    for (s32 i = 0; i < ModuleSpanCount; i++)
        if (a == (uintptr_t)ModuleSpans[i].base + ModuleSpans[i].size) return true;
    return false;
}

// The program's own writable static data (from the start of its data to the end of its
// zero-filled data), as the linker marks it: where the program keeps the work lists it puts in
// place of a data module's. Its code and read-only data are no list of the program's: a damaged
// module word leading there (to a literal, say) is refused like one leading nowhere.
extern "C" const char __data_start[];
extern "C" const char _end[];
static bool InProgramStaticData(const void* p) {
    return (uintptr_t)p >= (uintptr_t)__data_start && (uintptr_t)p < (uintptr_t)_end;
}

u32 ConvertRoomHeld(const void* holder, const void* p, const char* who) {
    if (!p) return 0;
    if (const u32 room = ConvertRoomFrom(p)) return room;
    if (AtImageEnd(p)) return 0;
    if (holder && RegionOf(holder, 0)) {
        GameLogRefuse(who, "%s: %p, named by a record of a file at %p, lies in no image; not read", who, p,
                      holder);
        return 0;
    }
    // The data module's records are static data of its image: they lead only into it, or to a
    // list the program put in place of one of its own (a static work list, a registered block).
    if (holder && ModuleRoomFrom(holder) && !InProgramStaticData(p)) {
        GameLogRefuse(who,
                      "%s: %p, named by a record of the data module at %p, lies outside its image; not read",
                      who, p, holder);
        return 0;
    }
    return CONVERT_ROOM_MADE;
}

u32 ConvertCountWithin(const void* p, u32 count, u32 size, const char* who, const void* holder) {
    if (!p || count == 0 || size == 0) return count;
    const u32 room = ConvertRoomHeld(holder, p, who);
    if (room == CONVERT_ROOM_MADE) return count;
    if ((u64)count * size <= room) return count;
    const u32 fit = room / size;
    GameLogRefuse(who, "%s: %u items of %u bytes at %p run past their image; the %u within are read", who,
                  count, size, p, fit);
    return fit;
}

bool ConvertInModule(const void* p) {
    return ModuleRoomFrom(p) != 0;
}

void ConvertModuleSpansSet(const void* const* bases, const u32* sizes, s32 count) {
    // The module that goes takes the cached rests of its lists with it.
    for (s32 i = 0; i < ModuleSpanCount; i++)
        CachedListsForget(ModuleSpans[i].base, ModuleSpans[i].size);
    ModuleSpanCount = 0;
    if (!bases || !sizes || count <= 0) return;
    if (count > CONVERT_MODULE_SPAN_MAX) {
        GameLogWarn("convert: the data module has %d segments; the first %d bound its lists", count,
                    (s32)CONVERT_MODULE_SPAN_MAX);
        count = CONVERT_MODULE_SPAN_MAX;
    }
    for (s32 i = 0; i < count; i++)
        if (bases[i] && sizes[i]) ModuleSpans[ModuleSpanCount++] = {(const u8*)bases[i], sizes[i]};
    ModuleSpanLast = 0;
    ModuleSpansApart = 1;
    ModuleSpansLow = UINTPTR_MAX;
    ModuleSpansHigh = 0;
    for (s32 i = 0; i < ModuleSpanCount; i++) {
        ModuleSpansLow = std::min(ModuleSpansLow, (uintptr_t)ModuleSpans[i].base);
        ModuleSpansHigh = std::max(ModuleSpansHigh, (uintptr_t)ModuleSpans[i].base + ModuleSpans[i].size);
    }
    for (s32 i = 0; i < ModuleSpanCount; i++)
        for (s32 j = i + 1; j < ModuleSpanCount; j++) {
            const uintptr_t a = (uintptr_t)ModuleSpans[i].base, b = (uintptr_t)ModuleSpans[j].base;
            if (a < b + ModuleSpans[j].size && b < a + ModuleSpans[i].size) ModuleSpansApart = 0;
        }
}

void EndianSwapArray(const void* src, void* dst, s32 size, s32 count) {
    if (!src || !dst || size <= 0 || count <= 0) return;
    const u8* s = (const u8*)src;
    u8* d = (u8*)dst;
    for (s32 i = 0; i < count; i++, s += size, d += size) {
        if (s == d) {
            for (s32 j = 0; j < size / 2; j++) {
                u8 t = d[j];
                d[j] = d[size - 1 - j];
                d[size - 1 - j] = t;
            }
        } else {
            for (s32 j = 0; j < size; j++)
                d[j] = s[size - 1 - j];
        }
    }
}

// ---------------------------------------------------------------------------------------
// Chunk models and trees
// ---------------------------------------------------------------------------------------
namespace {
// Converts a vertex chunk list once in the pass; false when it overlaps a unit of another step
// (its model must not lead to it then).
bool VertexChunksConvert(void* list) {
    if (!list) return true;
    u32 room = RoomFrom(list) / 4;
    if (room == 0 || ((uintptr_t)list & 3) != 0) {
        SpanOk(list, 4, "vertex chunk list");
        return true;
    }
    if (ClaimedBefore(list, CONVERT_UNIT_WORDS)) return true;
    u32* w = (u32*)list;
    u32 i = 0;
    for (;;) {
        if (i >= room) {
            GameLogRefuse("console image", "convert: vertex chunk list at %p runs past its image; left alone",
                          list);
            return true;
        }
        u32 header = kzSwap32(w[i]);
        if ((header & 0xFF) == 0xFF) break;
        i += 1 + (header >> 16);
    }
    const s32 step = Step(list, 4 * (i + 1), CONVERT_UNIT_WORDS, true);
    if (step == CONVERT_STEP_NOW) EndianSwapArray(list, list, 4, (s32)(i + 1));
    return step != CONVERT_STEP_REFUSED;
}
} // namespace

void ByteSwapVertexChunks(void* list) {
    VertexChunksConvert(list);
}

void ByteSwapPolygonChunks(void* list) {
    if (!list || !SpanOkAligned(list, 2, 2, "polygon chunk list")) return;
    if (ClaimedBefore(list, CONVERT_UNIT_HALF)) return;
    u16* h = (u16*)list;
    // The whole list up to its end marker is found first; one running past its image is left
    // alone.
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, h, RoomFrom(list) / 2, "convert");
    walk.consoleOrder = 1;
    KzPolyChunk chunk;
    s32 r;
    while ((r = kzPolyChunkNext(&walk, &chunk)) > 0) {
    }
    if (r < 0) return;
    for (u32 k = 0; k <= walk.next; k++)
        H16(&h[k]);
}

void ByteSwapChunkModel(KZS_CHUNK_MODEL* model, void* base) {
    if (!model || !SpanOk(model, sizeof(KZS_CHUNK_MODEL), "chunk model")) return;
    for (u32 off = 8; off < 24; off += 4)
        W32(At(model, off));
    // A list that starts inside its word (vertex words, polygon halfwords) is refused and cut off.
    if (PtrWord(At(model, 0), base) && model->vertexChunks) {
        if (!WordAligned(model->vertexChunks, "vertex chunk list") ||
            !VertexChunksConvert(model->vertexChunks))
            model->vertexChunks = nullptr;
    }
    if (PtrWord(At(model, 4), base) && model->polygonChunks) {
        if (SpanOkAligned(model->polygonChunks, 2, 2, "polygon chunk list"))
            ByteSwapPolygonChunks(model->polygonChunks);
        else if (((uintptr_t)model->polygonChunks & 1) != 0)
            model->polygonChunks = nullptr;
    }
}

namespace {
// Converts a node, its children and its siblings. A link to a node that cannot be converted (outside
// the image, too deep, over the node budget) is cut, so that no converted node leads to one left in
// console order. False when the first node itself could not be taken.
bool ObjectTree(KZS_OBJECT* node, void* base, bool mesh, s32 depth, s32* budget) {
    if (depth > TREE_DEPTH_MAX) {
        GameLogRefuse("console image", "convert: object tree deeper than %d levels; rest left alone",
                      TREE_DEPTH_MAX);
        return false;
    }
    u32 nodeSize = mesh ? (u32)sizeof(KZS_OBJECT) : (u32)KZS_OBJECT_CHUNK_SIZE;
    KZS_OBJECT* previous = nullptr;
    while (node) {
        bool take = true;
        if (--*budget < 0) {
            if (*budget == -1)
                GameLogRefuse("console image", "convert: object tree has too many nodes; rest left alone");
            take = false;
        }
        if (take && !SpanOk(node, nodeSize, "object node")) take = false;
        if (!take) {
            if (previous) previous->sibling = nullptr;
            return previous != nullptr;
        }
        //! a node is marked as walked in this pass by the address one past its start, which is no
        // word's: a shared subtree (or a loop in a damaged image) is walked once. Its words may
        // have been converted before (the file fix-up swaps the links first); they are not again.
        if (ByteSwapSeen(At(node, 1))) return true;
        W32(At(node, 0));
        PtrWord(At(node, 4), base);
        for (u32 off = 8; off < 44; off += 4)
            W32(At(node, off));
        PtrWord(At(node, 44), base);
        PtrWord(At(node, 48), base);
        if (mesh) W32(At(node, 52));
        if (node->model) {
            if (mesh)
                ByteSwapMeshModel((KZS_MESH_MODEL*)node->model);
            else
                ByteSwapChunkModel((KZS_CHUNK_MODEL*)node->model, base);
        }
        if (node->child && !ObjectTree(node->child, base, mesh, depth + 1, budget)) node->child = nullptr;
        previous = node;
        node = node->sibling;
    }
    return true;
}
} // namespace

// Cuts every link of a converted tree that leads outside the image or into the middle of a word,
// and every model pointer and model list pointer that does: a record of another kind that overlaps
// a node or a model (damage) can be converted after it and turn its words into anything, and
// nothing that follows the tree may leave the image. The walk is bounded like the conversion's.
static void ModelListsCheck(void* model, bool mesh) {
    if (!mesh) {
        KZS_CHUNK_MODEL* m = (KZS_CHUNK_MODEL*)model;
        if (m->vertexChunks && !SpanOkAligned(m->vertexChunks, 4, 4, "vertex chunk list"))
            m->vertexChunks = nullptr;
        if (m->polygonChunks && !SpanOkAligned(m->polygonChunks, 2, 2, "polygon chunk list"))
            m->polygonChunks = nullptr;
        return;
    }
    KZS_MESH_MODEL* m = (KZS_MESH_MODEL*)model;
    if (m->vertexAttribs && !SpanOkAligned(m->vertexAttribs, 1, 4, "vertex attribute list"))
        m->vertexAttribs = nullptr;
    if (m->extra && !SpanOk(m->extra, 16, "mesh extra record")) m->extra = nullptr;
    if (m->opaqueMeshes && !SpanOk(m->opaqueMeshes, sizeof(KZS_MESH), "meshes")) {
        m->opaqueMeshes = nullptr;
        m->opaqueCount = 0;
    }
    if (m->translucentMeshes && !SpanOk(m->translucentMeshes, sizeof(KZS_MESH), "meshes")) {
        m->translucentMeshes = nullptr;
        m->translucentCount = 0;
    }
}

static void TreeLinksCheck(KZS_OBJECT* node, bool mesh, s32 depth, s32* budget) {
    const u32 nodeSize = mesh ? (u32)sizeof(KZS_OBJECT) : (u32)KZS_OBJECT_CHUNK_SIZE;
    const u32 modelSize = mesh ? (u32)sizeof(KZS_MESH_MODEL) : (u32)sizeof(KZS_CHUNK_MODEL);
    for (; node && --*budget >= 0; node = node->sibling) {
        if (node->model && !SpanOk(node->model, modelSize, "model")) node->model = nullptr;
        if (node->model) ModelListsCheck(node->model, mesh);
        if (node->child && (depth >= TREE_DEPTH_MAX || !SpanOk(node->child, nodeSize, "object node")))
            node->child = nullptr;
        if (node->sibling && !SpanOk(node->sibling, nodeSize, "object node")) node->sibling = nullptr;
        if (node->child) TreeLinksCheck(node->child, mesh, depth + 1, budget);
    }
}

void ByteSwapObjectTree(KZS_OBJECT* node, void* base) {
    s32 budget = TREE_NODES_MAX;
    if (!ObjectTree(node, base, false, 0, &budget)) return;
    ObjectTreeLinksCheck(node);
}

void ObjectTreeLinksCheck(KZS_OBJECT* node) {
    s32 budget = TREE_NODES_MAX;
    TreeLinksCheck(node, false, 0, &budget);
}

// ---------------------------------------------------------------------------------------
// Motions
// ---------------------------------------------------------------------------------------
void ByteSwapKey16(void* key) {
    if (!key || !SpanOk(key, 16, "key")) return;
    G32(key);
    for (u32 off = 4; off < 16; off += 4)
        W32(At(key, off));
}

void ByteSwapKey8(void* key) {
    if (!key || !SpanOk(key, 8, "key")) return;
    G32(key);
    W32(At(key, 4));
}

void ByteSwapMotionHeader(KZS_MOTION* motion) {
    if (!motion || !SpanOk(motion, sizeof(KZS_MOTION), "motion header")) return;
    CPtr(At(motion, 0));
    W32(At(motion, 4));
    H16(At(motion, 8));
    H16(At(motion, 10));
}

namespace {
// The keys of one channel: validated as a whole, then converted word by word; false (logged)
// when refused. kind 16: frame and three words; kind 8: frame and one word; kind 9: frame and a
// console pointer. guardFrame: the frame is a guarded word.
bool ChannelKeys(void* keys, u32 count, u32 kind, bool guardFrame) {
    u32 size = kind == 16 ? 16u : 8u;
    if (!keys || !SpanOk(keys, size, "motion keys")) return false;
    if (count > RoomFrom(keys) / size) {
        GameLogRefuse("console image", "convert: %u keys at %p run past the image; left out", count, keys);
        return false;
    }
    u8* k = (u8*)keys;
    for (u32 i = 0; i < count; i++, k += size) {
        if (guardFrame)
            G32(k);
        else
            W32(k);
        if (kind == 16) {
            for (u32 off = 4; off < 16; off += 4)
                W32(k + off);
        } else if (kind == 9) {
            CPtr(k + 4);
        } else {
            W32(k + 4);
        }
    }
    return true;
}

// A motion the converters cannot take keeps its header but loses its node table, so that no
// draw reads keys left in console order or pointer words never relocated.
void MotionRefuse(KZS_MOTION* motion, const char* why) {
    GameLogRefuse("motion", "convert: motion at %p %s; it poses nothing", (void*)motion, why);
    motion->data = nullptr;
}

// Key kind of channel ch for a motion of n channels and this type; 0 when not handled.
u32 ChannelKind(u32 n, u32 type, u32 ch, bool shapeAsPointer) {
    if ((n == 2 && type == 3) || (n == 3 && type == 7)) return 16;
    if (n == 2 && type == 0x30) return shapeAsPointer ? 9 : 8;
    if (n == 4 && type == 0x1C1) return ch < 2 ? 16 : 8;
    return 0;
}
} // namespace

void ByteSwapMotionKeys(KZS_MOTION* motion) {
    if (!motion || !SpanOk(motion, sizeof(KZS_MOTION), "motion header")) return;
    u32 n = motion->channelInfo & 0xF;
    u8* table = (u8*)motion->data;
    if (!table) return;
    if (!ChannelKind(n, motion->type, 0, true)) return MotionRefuse(motion, "has channels of no known kind");
    // A table inside a word is cut off with the one line that names it; one the header's word
    // does not lead into the image (a word another record converted first, never relocated) is
    // refused like a motion of no known kind.
    if (!WordAligned(table, "motion node table")) {
        motion->data = nullptr;
        return;
    }
    if (!RegionOf(table, 4)) return MotionRefuse(motion, "has a node table outside its image");
    u32 entrySize = 8 * n;
    u32 tableAddr = (u32)(uintptr_t)table;
    for (u8* e = table;; e += entrySize) {
        if ((void*)e == (void*)motion) break;
        // The end mark (a word holding the table's own address) may close the image.
        if (RegionOf(e, 4) && Rd32(e) == tableAddr) break;
        if (!RegionOf(e, entrySize)) {
            GameLogRefuse("console image", "convert: motion node table at %p runs past the image; walk ended",
                          table);
            break;
        }
        for (u32 ch = 0; ch < n; ch++) {
            void* ptrWord = e + 4 * ch;
            void* countWord = e + 4 * (n + ch);
            if (Rd32(ptrWord) == 0) continue;
            G32(countWord);
            CPtr(ptrWord);
            void* keys = (void*)(uintptr_t)Rd32(ptrWord);
            if (keys && !ChannelKeys(keys, Rd32(countWord), ChannelKind(n, motion->type, ch, true), false)) {
                Wr32(ptrWord, 0);
                Wr32(countWord, 0);
            }
        }
    }
}

void ByteSwapMotion(KZS_MOTION* motion) {
    if (!motion || !SpanOk(motion, sizeof(KZS_MOTION), "motion header")) return;
    u32 nodes = motion->channelInfo >> 4;
    motion->channelInfo &= 0xF;
    u32 n = motion->channelInfo;
    //! other channel kinds are left as they are: their pointers are already usable (within their
    // image), only their keys stay in console order
    if (n < 2 || n > 4 || !motion->data) return;
    if (!WordAligned(motion->data, "motion node table")) return MotionRefuse(motion, "has a misaligned node table");
    u32 entrySize = 8 * n;
    if (nodes > RoomFrom(motion->data) / entrySize) return MotionRefuse(motion, "names more nodes than its data holds");
    u8* e = (u8*)motion->data;
    for (u32 i = 0; i < nodes; i++, e += entrySize) {
        for (u32 ch = 0; ch < n; ch++) {
            void* keys = (void*)(uintptr_t)Rd32(e + 4 * ch);
            void* countWord = e + 4 * (n + ch);
            if (!keys) continue;
            G32(countWord);
            u32 kind = ChannelKind(n, motion->type, ch, false);
            if (!kind) break;
            u32 count = Rd32(countWord);
            u32 size = kind == 16 ? 16u : 8u;
            bool take = WordAligned(keys, "motion keys");
            if (take && count > RoomFrom(keys) / size) {
                GameLogRefuse("console image", "convert: %u keys at %p run past the image; left out", count,
                              keys);
                take = false;
            }
            if (!take) {
                Wr32(e + 4 * ch, 0);
                Wr32(countWord, 0);
                continue;
            }
            u8* k = (u8*)keys;
            for (u32 j = 0; j < count; j++, k += size) {
                if (kind == 16)
                    ByteSwapKey16(k);
                else if (n == 4)
                    ByteSwapKey8(k);
                else
                    G32(k); // shape keys: the vertex-data pointer is left as it is
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Mesh models
// ---------------------------------------------------------------------------------------
void ByteSwapVertexAttr(KZS_MESH_ATTR* attr) {
    if (!attr || !SpanOk(attr, sizeof(KZS_MESH_ATTR), "vertex attribute")) return;
    H16(At(attr, 2));
    W32(At(attr, 4));
    CPtr(At(attr, 8));
    W32(At(attr, 12));
    void* data = attr->data;
    if (!data) return;
    u32 bytes = (u32)attr->elementSize * attr->elementCount;
    bool halves = attr->kind >= 5 && attr->kind <= 12;
    if (!SpanOkAligned(data, bytes, halves ? 2 : 4, "vertex attribute data")) {
        attr->data = nullptr; // refused: no draw reads it
        return;
    }
    const s32 step = Step(data, bytes, halves ? CONVERT_UNIT_HALVES : CONVERT_UNIT_WORDS, true);
    if (step == CONVERT_STEP_DONE) return;
    if (step == CONVERT_STEP_REFUSED) {
        attr->data = nullptr; // overlaps another record: not drawn
        return;
    }
    if (halves)
        EndianSwapArray(data, data, 2, (s32)(bytes / 2));
    else
        EndianSwapArray(data, data, 4, (s32)(bytes / 4));
}

void ByteSwapMeshExtra(void* extra) {
    if (!extra || !SpanOk(extra, 16, "mesh extra record")) return;
    for (u32 off = 0; off < 8; off += 2)
        H16(At(extra, off));
    CPtr(At(extra, 8));
    CPtr(At(extra, 12));
}

void ByteSwapMesh(KZS_MESH* mesh) {
    if (!mesh || !SpanOk(mesh, sizeof(KZS_MESH), "mesh")) return;
    CPtr(At(mesh, 0));
    W32(At(mesh, 4));
    CPtr(At(mesh, 8));
    W32(At(mesh, 12));
    u8* p = ArrayTake(At(mesh, 0), mesh->paramCount, 8, 4, "mesh parameters");
    if (!p) {
        mesh->paramCount = 0;
        return;
    }
    u32 count = (u32)mesh->paramCount;
    for (u32 i = 0; i < count; i++, p += 8) {
        H16(p + 2);
        W32(p + 4);
    }
}

void ByteSwapMeshModel(KZS_MESH_MODEL* model) {
    if (!model || !SpanOk(model, sizeof(KZS_MESH_MODEL), "mesh model")) return;
    for (u32 off = 0; off < 16; off += 4)
        CPtr(At(model, off));
    H16(At(model, 16));
    H16(At(model, 18));
    for (u32 off = 20; off < 36; off += 4)
        W32(At(model, off));
    if (KZS_MESH_ATTR* a = model->vertexAttribs) {
        // A list that does not start inside the image on a word is refused whole; one that
        // runs out of it ends there for the draw as well (its walk is bounded by the image).
        if (!SpanOkAligned(a, 1, 4, "vertex attribute list")) model->vertexAttribs = nullptr;
        for (u32 i = 0; model->vertexAttribs && i < LIST_ITEMS_MAX; i++, a++) {
            if (!SpanOkAligned(a, 1, 4, "vertex attribute list")) break;
            if (a->kind == 0xFF) break;
            ByteSwapVertexAttr(a);
        }
    }
    if (model->extra && !SpanOk(model->extra, 16, "mesh extra record")) model->extra = nullptr;
    ByteSwapMeshExtra(model->extra);
    // A refused mesh list is not drawn: its pointer and count are cleared.
    for (u32 set = 0; set < 2; set++) {
        const u32 off = set ? 12 : 8;
        u16* count = set ? &model->translucentCount : &model->opaqueCount;
        u8* meshes = ArrayTake(At(model, off), *count, sizeof(KZS_MESH), 4, "meshes");
        if (!meshes) {
            if (!PtrAt(model, off)) *count = 0;
            continue;
        }
        for (u32 i = 0; i < *count; i++)
            ByteSwapMesh((KZS_MESH*)meshes + i);
    }
}

void ByteSwapMeshObjectTree(KZS_OBJECT* node) {
    s32 budget = TREE_NODES_MAX;
    if (!ObjectTree(node, nullptr, true, 0, &budget)) return;
    budget = TREE_NODES_MAX;
    TreeLinksCheck(node, true, 0, &budget);
}

// ---------------------------------------------------------------------------------------
// Texture lists, word pairs, id tables
// ---------------------------------------------------------------------------------------
void ByteSwapTextureName(KZS_TEXTURE_NAME* entry) {
    if (!entry || !SpanOk(entry, 12, "texture name")) return;
    CPtr(At(entry, 0));
    W32(At(entry, 4));
    W32(At(entry, 8));
}

void ByteSwapTextureList(KZS_TEXTURE_LIST* list) {
    if (!list || !SpanOk(list, 8, "texture list")) return;
    CPtr(At(list, 0));
    W32(At(list, 4));
    u32 count = Rd32(At(list, 4));
    if (!PtrAt(list, 0)) return;
    // A refused entry array leaves the list empty.
    u8* entries = ArrayTake(list, count > 0x7FFFFFFFu ? 0x7FFFFFFF : (s32)count, 12, 4, "texture list entries");
    if (!entries) {
        Wr32(At(list, 4), 0);
        return;
    }
    for (u32 i = 0; i < count; i++)
        ByteSwapTextureName((KZS_TEXTURE_NAME*)(entries + 12 * i));
}

void ByteSwapWordPair(void* pair) {
    if (!pair || !SpanOk(pair, 8, "word pair")) return;
    W32(pair);
    W32(At(pair, 4));
}

s32 ByteSwapIdEntry(void* entry, s32 wanted) {
    if (!entry || !SpanOk(entry, 12, "id entry")) return -1;
    W32(entry);
    s32 id = (s32)Rd32(entry);
    if (id < 0) return -1;
    CPtr(At(entry, 4));
    W32(At(entry, 8));
    u8* items = (u8*)PtrAt(entry, 4);
    s32 count = (s32)Rd32(At(entry, 8));
    if (items && count > 0) {
        items = ArrayTake(At(entry, 4), count, 8, 4, "id entry items");
        if (!items) Wr32(At(entry, 8), 0);
        for (s32 i = 0; items && i < count; i++) {
            W32(items + 8 * i);
            CPtr(items + 8 * i + 4);
        }
    }
    return id == wanted ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Event records
// ---------------------------------------------------------------------------------------
// Converts the tree that the (converted) pointer word at ptrWord leads to; a root the converter
// cannot take (outside the image or inside a word) is cut off there, so that no draw reads it.
static void EventTree(void* ptrWord, bool mesh = false) {
    void* tree = PtrAt(ptrWord, 0);
    if (!tree) return;
    if (!SpanOk(tree, mesh ? (u32)sizeof(KZS_OBJECT) : (u32)KZS_OBJECT_CHUNK_SIZE, "object node")) {
        Wr32(ptrWord, 0);
        return;
    }
    if (mesh)
        ByteSwapMeshObjectTree((KZS_OBJECT*)tree);
    else
        ByteSwapObjectTree((KZS_OBJECT*)tree, nullptr);
}

void ByteSwapEventRef(void* ref) {
    if (!ref || !SpanOk(ref, 8, "event ref")) return;
    CPtr(ref);
    H16(At(ref, 4));
    H16(At(ref, 6));
    if (void* pair = RecordTake(ref, 4, "event ref pair")) {
        H16(pair);
        H16(At(pair, 2));
    }
}

void ByteSwapEventRefList(void* list) {
    if (!list || !SpanOk(list, 16, "event ref list")) return;
    W32(list);
    CPtr(At(list, 4));
    W32(At(list, 8));
    CPtr(At(list, 12));
    s32 count = (s32)Rd32(At(list, 8));
    u8* refs = ArrayTake(At(list, 12), count, 8, 4, "event refs");
    if (!refs) return;
    for (s32 i = 0; i < count; i++)
        ByteSwapEventRef(refs + 8 * i);
}

void ByteSwapEventGroup(void* group) {
    if (!group || !SpanOk(group, 12, "event group")) return;
    CPtr(group);
    W32(At(group, 4));
    CPtr(At(group, 8));
    EventTree(group);
    s32 count = (s32)Rd32(At(group, 4));
    u8* ptrs = ArrayTake(At(group, 8), count, 4, 4, "event ref list pointers");
    if (!ptrs) return;
    for (s32 i = 0; i < count; i++) {
        CPtr(ptrs + 4 * i);
        if (void* list = RecordTake(ptrs + 4 * i, 16, "event ref list")) ByteSwapEventRefList(list);
    }
}

void ByteSwapEventGroupSet(void* set) {
    if (!set || !SpanOk(set, 12, "event group set")) return;
    CPtr(set);
    CPtr(At(set, 4));
    W32(At(set, 8));
    if (u8* g = (u8*)RecordTake(set, 12, "event group")) {
        for (u32 i = 0; i < LIST_ITEMS_MAX; i++, g += 12) {
            if (!SpanOk(g, 12, "event group")) break;
            if (Rd32(g + 4) == 0) break;
            ByteSwapEventGroup(g);
        }
    }
    if (void* pair = RecordTake(At(set, 4), 8, "word pair")) ByteSwapWordPair(pair);
}

void ByteSwapEventTreeSet(void* set) {
    if (!set || !SpanOk(set, 20, "event tree set")) return;
    for (u32 off = 0; off < 20; off += 4) {
        CPtr(At(set, off));
        EventTree(At(set, off));
    }
}

void ByteSwapEventTable(void* table) {
    if (!table || !SpanOk(table, 136, "event table")) return;
    for (u32 off = 0; off < 132; off += 4)
        W32(At(table, off));
    CPtr(At(table, 132));
    u8* recs = (u8*)PtrAt(table, 132);
    if (!recs) return;
    if (!SpanOk(recs, 4 * 48, "event table records")) {
        Wr32(At(table, 132), 0);
        return;
    }
    for (u32 i = 0; i < 4; i++)
        for (u32 off = 0; off < 12; off += 4)
            W32(recs + 48 * i + off);
}

void ByteSwapEventSceneExtra(void* extra) {
    if (!extra || !SpanOk(extra, 16, "event scene extra")) return;
    CPtr(extra);
    CPtr(At(extra, 4));
    W32(At(extra, 8));
    W32(At(extra, 12));
    EventTree(extra);
    if (void* pair = RecordTake(At(extra, 4), 8, "word pair")) ByteSwapWordPair(pair);
}

// An event entity's UV animation: the 28-byte record (flags, period, tick length, then the key
// times, key sets, scroll sets and index animation) and the arrays it leads to, in the forms the
// UV animation reads. An array that does not fit the image is cut off from the record.
static void EventUvAnim(void* ptrWord) {
    void* a = RecordTake(ptrWord, 28, "event UV animation");
    if (!a) return;
    const s32 step = Step(a, 4, CONVERT_UNIT_WORD, true);
    if (step == CONVERT_STEP_DONE) return; // shared with an entity converted before: done
    if (step == CONVERT_STEP_REFUSED) {
        Wr32(ptrWord, 0); // it overlaps a record converted before: left out
        return;
    }
    Wr32(a, kzSwap32(Rd32(a)));
    W32(At(a, 4));
    W32(At(a, 8));
    for (u32 off = 12; off <= 24; off += 4)
        CPtr(At(a, off));
    // Key sets: mesh count and key count, then per mesh its first index, its UV count and key
    // count x UV count pairs; the draw stops at a mesh with a negative count, and so does this.
    s32 keyCount = 0;
    if (u8* ks = ArrayTake(At(a, 16), 2, 2, 2, "UV key sets")) {
        H16(ks);
        H16(ks + 2);
        const s32 meshes = (s16)Rd16(ks);
        keyCount = (s16)Rd16(ks + 2);
        u32 room = RoomFrom(ks) / 2 - 2; // halfwords behind the two counts
        u8* p = ks + 4;
        bool fits = keyCount >= 0;
        for (s32 m = 0; fits && m < meshes; m++) {
            if (room < 2) {
                fits = false;
                break;
            }
            H16(p);
            H16(p + 2);
            const s32 uv = (s16)Rd16(p + 2);
            if (uv < 0) break;
            const u64 words = (u64)keyCount * (u64)uv * 2;
            if (words > room - 2) {
                fits = false;
                break;
            }
            for (u64 i = 0; i < words; i++)
                H16(p + 4 + 2 * i);
            p += 4 + 2 * words;
            room -= (u32)(2 + words);
        }
        if (!fits) {
            GameLogRefuse("event UV animation", "convert: UV key sets at %p run past the image; left out", ks);
            Wr32(At(a, 16), 0);
            keyCount = 0;
        }
    }
    if (u8* ss = ArrayTake(At(a, 20), 2, 2, 2, "UV scroll sets")) {
        H16(ss);
        H16(ss + 2);
        if (!Rd32(At(a, 16))) keyCount = (s16)Rd16(ss + 2);
    }
    // Key times: the lengths of the key count - 1 intervals.
    if (keyCount > 1) {
        if (u8* kt = ArrayTake(At(a, 12), keyCount - 1, 4, 4, "UV key times"))
            for (s32 i = 0; i < keyCount - 1; i++)
                W32(kt + 4 * i);
    } else {
        Wr32(At(a, 12), 0);
    }
    // Index animation: a count, then count x {index, base, length}.
    if (u8* ia = ArrayTake(At(a, 24), 1, 2, 2, "UV index animation")) {
        H16(ia);
        const s32 count = (s16)Rd16(ia);
        if (count < 0 || (u32)count > (RoomFrom(ia) / 2 - 1) / 3) {
            GameLogRefuse("event UV animation", "convert: UV index animation at %p runs past the image; left out", ia);
            Wr32(At(a, 24), 0);
        } else {
            for (s32 i = 0; i < 3 * count; i++)
                H16(ia + 2 + 2 * i);
        }
    }
}

void ByteSwapEventEntity(void* entity) {
    if (!entity || !SpanOk(entity, 44, "event entity")) return;
    CPtr(entity);
    W32(At(entity, 4));
    W32(At(entity, 8));
    CPtr(At(entity, 12));
    CPtr(At(entity, 16));
    CPtr(At(entity, 20));
    for (u32 off = 24; off < 44; off += 4)
        W32(At(entity, off));
    EventTree(entity);
    EventTree(At(entity, 12), true);
    EventTree(At(entity, 16));
    EventUvAnim(At(entity, 20));
}

void ByteSwapEventScene(void* scene) {
    if (!scene || !SpanOk(scene, 32, "event scene")) return;
    CPtr(scene);
    W32(At(scene, 4));
    CPtr(At(scene, 8));
    W32(At(scene, 12));
    CPtr(At(scene, 16));
    W32(At(scene, 20));
    bool hasExtra = Rd32(At(scene, 24)) != 0;
    if (hasExtra) CPtr(At(scene, 24));
    W32(At(scene, 28));
    s32 entities = (s32)Rd32(At(scene, 4));
    if (u8* ents = ArrayTake(scene, entities, 44, 4, "event entities"))
        for (s32 i = 0; i < entities; i++)
            ByteSwapEventEntity(ents + 44 * i);
    for (u32 off = 8; off <= 16; off += 8) {
        s32 count = (s32)Rd32(At(scene, off + 4));
        u8* words = ArrayTake(At(scene, off), count, 4, 4, "event scene words");
        if (!words) continue;
        for (s32 i = 0; i < count; i++)
            if (Rd32(words + 4 * i) != 0) W32(words + 4 * i);
    }
    if (hasExtra)
        if (void* extra = RecordTake(At(scene, 24), 16, "event scene extra")) ByteSwapEventSceneExtra(extra);
}

void ByteSwapEventHeader(void* header) {
    if (!header || !SpanOk(header, 44, "event header")) return;
    for (u32 off = 0; off < 40; off += 4) {
        if (off == 8)
            W32(At(header, off));
        else
            CPtr(At(header, off));
    }
    W32(At(header, 40));
    if (u8* trees = (u8*)RecordTake(At(header, 24), 93 * 4, "event tree array")) {
        for (u32 i = 0; i < 31; i++) {
            for (u32 g = 0; g < 3; g++) {
                u8* w = trees + 4 * (g * 31 + i);
                CPtr(w);
                EventTree(w);
            }
        }
    }
    if (void* holder = RecordTake(At(header, 28), 4, "event tree holder")) {
        if (Rd32(holder) != 0) {
            CPtr(holder);
            EventTree(holder);
        }
    }
    s32 scenes = (s32)Rd32(At(header, 8));
    //! scenes 0 to the scene count: count + 1 records
    u8* sceneArr = nullptr;
    if (scenes >= 0 && scenes < 0x7FFFFFFF) {
        sceneArr = ArrayTake(header, scenes + 1, 32, 4, "event scenes");
    } else if (scenes > 0 && PtrAt(header, 0)) {
        // count + 1 is past every s32 count and every image: refused as a list that runs past it
        GameLogRefuse("event scenes", "convert: %d event scenes at %p run past the image; left out", scenes,
                      PtrAt(header, 0));
        Wr32(header, 0);
    }
    if (sceneArr)
        for (s32 i = 0; i <= scenes; i++)
            ByteSwapEventScene(sceneArr + 32 * i);
    void* texList = RecordTake(At(header, 4), 8, "texture list");
    if (texList) ByteSwapTextureList((KZS_TEXTURE_LIST*)texList);
    // The texture sizes are counted by the file's own list: without one they are left out.
    if (PtrAt(header, 12)) {
        const s32 count = texList ? (s32)Rd32(At(texList, 4)) : 0;
        if (u8* pairs = ArrayTake(At(header, 12), count, 4, 2, "texture pairs"))
            for (s32 i = 0; i < count; i++) {
                H16(pairs + 4 * i);
                H16(pairs + 4 * i + 2);
            }
        else
            Wr32(At(header, 12), 0);
    }
    if (void* table = RecordTake(At(header, 16), 136, "event table")) ByteSwapEventTable(table);
    if (u8* sets = (u8*)RecordTake(At(header, 32), 18 * 20, "event tree sets"))
        for (u32 i = 0; i < 18; i++)
            ByteSwapEventTreeSet(sets + 20 * i);
    if (void* gs = RecordTake(At(header, 36), 12, "event group set")) ByteSwapEventGroupSet(gs);
}
