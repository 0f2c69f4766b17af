// Camera files and placements: loads the stage's camera pack or its separate camera-set and
// camera-line files into fixed regions, converts them from console byte order once per pass,
// and sets or releases the placed cameras as the screens' players enter and leave their areas.
#include "src/Camera/camera_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"

// Set records live in one buffer split into three regions, region 0 shared by the screens and
// regions 1 and 2 for one screen each, and line networks live in two buffers of their own.
// CameraFilesLoad empties them all, fills them from the pack or from separate files, then converts
// and checks what it read, so the area tests and the placement code work on native values.
// CameraPlacementScan then compares the players' positions with the records and links each record
// it sets to its camera slot. CameraPlacementLeave follows that link back to decide when the slot
// is released.
enum : u32 {
    CAMERA_SET_TOTAL_BYTES = CAMERA_SET_COMMON_BYTES + 2 * CAMERA_SET_CHAR_BYTES,
    // Header plus at most two set blobs and two line blobs.
    CAMERA_PACK_BYTES = CAMERA_PACK_HEADER_BYTES + 2 * (CAMERA_SET_COMMON_BYTES + CAMERA_LINE_BYTES),
};

// The byte buffers are read through record pointers, so they need the 4-byte alignment of the
// records' widest fields.
alignas(4) static u8 CameraSetBuf[CAMERA_SET_TOTAL_BYTES];
alignas(4) static u8 CameraPackBuf[CAMERA_PACK_BYTES];
alignas(4) u8 CameraLineBuf[2][CAMERA_LINE_BYTES];
s32 CameraLineSize[2] = {-1, -1};

// The regions lie back to back in CameraSetBuf, and the fourth pointer marks only the end of
// region 2, so it must not be used as a region.
CameraSetRecord* CameraSetRegion[CAMERA_SET_REGIONS + 1] = {
    reinterpret_cast<CameraSetRecord*>(CameraSetBuf),
    reinterpret_cast<CameraSetRecord*>(CameraSetBuf + CAMERA_SET_COMMON_BYTES),
    reinterpret_cast<CameraSetRecord*>(CameraSetBuf + CAMERA_SET_COMMON_BYTES + CAMERA_SET_CHAR_BYTES),
    reinterpret_cast<CameraSetRecord*>(CameraSetBuf + CAMERA_SET_TOTAL_BYTES),
};

static const u32 CameraRegionBytes[CAMERA_SET_REGIONS] = {CAMERA_SET_COMMON_BYTES, CAMERA_SET_CHAR_BYTES,
                                                          CAMERA_SET_CHAR_BYTES};

// Character letters of the per-character files, by character id.
static const char* const CameraCharLetter[11] = {"S", "T", "M", "E", "K", "B", "A", "L", "_", "Z", "Z"};

// Number of whole records of a region.
static s32 RegionCount(s32 region) {
    // The division rounds down, so the bytes after the last whole record are never used: 65536 /
    // 152 gives 431 records in region 0, and 16384 / 152 gives 107 in each of the others.
    return (s32)(CameraRegionBytes[region] / sizeof(CameraSetRecord));
}

// A word already seen in this pass is left alone, because a second swap would put it back in file
// order. The copy through v avoids reading a float field through an integer pointer.
static void SwapWord(void* p) {
    if (ByteSwapSeen(p)) return;
    u32 v;
    std::memcpy(&v, p, 4);
    v = kzSwap32(v);
    std::memcpy(p, &v, 4);
}

static void SwapHalf(void* p) {
    if (ByteSwapSeen(p)) return;
    u16 v;
    std::memcpy(&v, p, 2);
    v = kzSwap16(v);
    std::memcpy(p, &v, 2);
}

// Every field of a set record is four bytes wide, so the whole record can be swapped word by word
// without regard to its fields. Empty records are swapped too, which leaves zeros as zeros. A
// field of another width would need its own handling here.
void CameraSetSwap(s32 region) {
    if (region < 0 || region >= CAMERA_SET_REGIONS) return;
    u8* base = reinterpret_cast<u8*>(CameraSetRegion[region]);
    const s32 n = RegionCount(region);
    for (s32 i = 0; i < n; i++)
        for (u32 w = 0; w < sizeof(CameraSetRecord); w += 4)
            SwapWord(base + i * sizeof(CameraSetRecord) + w);
}

// A size of -1 means that nothing was loaded. Larger sizes are cut to the buffer, and an empty or
// one-record buffer gives a count below one, so nothing is swapped. With 480 bytes there are 10
// records, of which the first 9 are converted.
void CameraLineSwap(void* buffer, s32 size) {
    if (!buffer || size == -1) return;
    if (size > (s32)CAMERA_LINE_BYTES) size = CAMERA_LINE_BYTES;
    const s32 n = size / (s32)sizeof(CameraLineRecord) - 1; //! the terminator record stays as stored
    u8* base = static_cast<u8*>(buffer);
    for (s32 i = 0; i < n; i++) {
        u8* r = base + i * sizeof(CameraLineRecord);
        // The first 32 bytes are eight words: point, capture, camPos and spare.
        for (u32 w = 0; w < 32; w += 4)
            SwapWord(r + w);
        // Seven halfwords follow, the six links and next. The last two bytes, active and offset,
        // are single bytes and have no order to change.
        for (u32 h = 32; h < 46; h += 2)
            SwapHalf(r + h);
    }
}

// Empties records whose mode or level the camera stack cannot take.
static void CheckRegion(s32 region, const char* name) {
    CameraSetRecord* r = CameraSetRegion[region];
    const s32 n = RegionCount(region);
    s32 bad = 0;
    for (s32 i = 0; i < n; i++) {
        // Mode 0 already means empty, so such a record is not counted as bad whatever its other
        // fields hold.
        if (r[i].mode == 0) continue;
        if (r[i].mode < 0 || r[i].mode >= CAMERA_MODE_COUNT || r[i].level < 0 ||
            r[i].level >= CAMERA_LEVELS || r[i].adjust < 0 || r[i].adjust >= CAMERA_ADJUST_COUNT) {
            // Clearing the mode alone is enough to disable the record, and in region 0 it also
            // makes the place available to CameraSetFreeEntry.
            r[i].mode = 0;
            bad++;
        }
    }
    if (bad)
        GameLogRefuse(name,
                      "CameraFilesLoad: %s: %d records with a mode, adjust or level out of range skipped",
                      name, bad);
}

// The bytes of whole records in a file of `size` bytes; a file that ends inside a record (cut
// short) is named once and its partial record left out.
static s32 WholeRecords(const char* name, s32 size, u32 recordBytes) {
    // Zero and negative sizes pass through unchanged. For set records of 152 bytes, a 500-byte
    // file has 44 bytes over and is cut to 456, which is three records.
    if (size <= 0 || size % (s32)recordBytes == 0) return size;
    GameLogRefuse(name,
                  "CameraFilesLoad: %s ends inside a record (%d bytes, records of %u); the partial record is "
                  "left out",
                  name, size, recordBytes);
    return size - size % (s32)recordBytes;
}

// Reads a set file into a region and converts it; a missing file leaves the region empty.
static void LoadSetFile(const char* name, s32 region) {
    s32 size = 0;
    if (FileLoadWhole(name, &size, CameraSetRegion[region], CameraRegionBytes[region]) != 0) return;
    const s32 whole = WholeRecords(name, size, sizeof(CameraSetRecord));
    // The cut-off tail is zeroed before the swap, otherwise the partial record could be taken for
    // a real one with a valid mode.
    if (whole < size) std::memset(reinterpret_cast<u8*>(CameraSetRegion[region]) + whole, 0, (size_t)(size - whole));
    CameraSetSwap(region);
    CheckRegion(region, name);
}

// Any failed read is recorded as size -1, which CameraLineSwap skips. The size stored for later
// users counts whole records only, and it still includes the terminator.
static void LoadLineFile(const char* name, s32 buffer) {
    s32 size = -1;
    if (FileLoadWhole(name, &size, CameraLineBuf[buffer], CAMERA_LINE_BYTES) != 0) size = -1;
    if (size > 0) {
        const s32 whole = WholeRecords(name, size, sizeof(CameraLineRecord));
        std::memset(static_cast<u8*>(CameraLineBuf[buffer]) + whole, 0, (size_t)(size - whole));
        size = whole;
    }
    CameraLineSize[buffer] = size;
    CameraLineSwap(CameraLineBuf[buffer], size);
}

// Returns null for an id outside the table, and the callers then skip that character's file and
// leave its region empty.
static const char* CharLetter(s32 character) {
    if (character < 0 || character >= 11) {
        GameLogRefuse("camera files", "CameraFilesLoad: character %d has no camera files", character);
        return nullptr;
    }
    return CameraCharLetter[character];
}

static bool Player2Present() {
    return PlayerWorkTbl[1] && PlayerWorkTbl[1]->baseChar != -1;
}

// Building the value from single bytes gives the same result on any host and needs no alignment.
// The pack header is read this way and so takes no part in the swap pass.
static u32 ReadBE32(const u8* p) {
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}

// Reads and expands the pack. Returns the expanded length, -1 when there is no usable pack.
static s32 LoadPack(const char* name) {
    s32 size = 0;
    if (FileLoadWhole(name, &size, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) != 0) return -1;
    const s32 len = PrsExpand(FileWorkBuffer, (u32)size, CameraPackBuf, CAMERA_PACK_BYTES);
    // The signed comparison also catches a negative length, so a caller that gets a length can
    // read the whole header.
    if (len < (s32)CAMERA_PACK_HEADER_BYTES) {
        GameLogRefuse(name, "CameraFilesLoad: %s is shorter than its header or corrupt", name);
        return -1;
    }
    return len;
}

// The header is a blob count followed by seven sizes, 4 + 7 * 4 = 32 bytes, and the blobs follow
// it in the order of their sizes. One set blob and one line blob are taken from it.
static void LoadFromPack(s32 len) {
    u32 count = ReadBE32(CameraPackBuf);
    if (count > 7) {
        GameLogRefuse("camera files", "CameraFilesLoad: pack names %u blobs, only 7 exist", count);
        count = 7;
    }
    u32 sizes[7];
    // Sizes beyond the count are forced to zero, so leftover header bytes are never taken for a
    // blob.
    for (u32 i = 0; i < 7; i++)
        sizes[i] = i < count ? ReadBE32(CameraPackBuf + 4 + 4 * i) : 0;
    u64 at = CAMERA_PACK_HEADER_BYTES; // wide: blob sizes come from the file
    u32 blob = 0;
    // These demo kinds use the second pair of blobs when the pack has more than three. The offset
    // moves past the first two, and with a count of 4, blob becomes 2 and count becomes 2.
    if ((DemoKind == 1 || DemoKind == 3) && count > 3) {
        at += (u64)sizes[0] + sizes[1];
        blob = 2;
        count -= 2;
    }
    // A blob must lie inside the pack and fit its destination.
    auto blobOk = [&](u32 size, u32 capacity) {
        // The size is checked against the destination and the end against the expanded length,
        // before any copying. A failure ends the whole load from the pack, but blobs copied
        // earlier stay in place.
        if (size <= capacity && at + size <= (u64)len) return true;
        GameLogRefuse("camera files", "CameraFilesLoad: camera pack blob %u (%u bytes) does not fit", blob,
                      size);
        return false;
    };
    if (sizes[blob] != 0 && count > 0) {
        if (!blobOk(sizes[blob], CAMERA_SET_COMMON_BYTES)) return;
        std::memcpy(CameraSetRegion[0], CameraPackBuf + at, sizes[blob]);
        CameraSetSwap(0);
        CheckRegion(0, "camera pack");
        at += sizes[blob];
        blob++;
        count--;
    }
    if (sizes[blob] != 0 && count > 0) {
        if (!blobOk(sizes[blob], CAMERA_LINE_BYTES)) return;
        // Each buffer gets its own copy of the same network, and each copy is converted separately
        // because the swap works in place.
        for (s32 b = 0; b < 2; b++) {
            std::memcpy(CameraLineBuf[b], CameraPackBuf + at, sizes[blob]);
            CameraLineSize[b] = (s32)sizes[blob];
            CameraLineSwap(CameraLineBuf[b], (s32)sizes[blob]);
        }
        count--;
    }
}

void CameraFilesLoad() {
    // Everything is emptied first, so a file that is missing or short leaves empty records and not
    // those of the previous stage.
    std::memset(CameraSetBuf, 0, sizeof(CameraSetBuf));
    std::memset(CameraLineBuf, 0, sizeof(CameraLineBuf));
    CameraLineSize[0] = CameraLineSize[1] = -1;
    // The swap pass must be open before the first file is converted and stay open until the last
    // one, since the swap helpers ask it which addresses are done.
    ByteSwapBegin();
    char name[64];
    std::snprintf(name, sizeof(name), "stg%02dcam.prs", (s32)StageNumber);
    const s32 packLen = LoadPack(name);
    if (packLen >= 0) {
        LoadFromPack(packLen);
        // With a pack, the character files are read only outside two-player mode; otherwise
        // regions 1 and 2 stay empty.
        if (TwoPlayerMode == 0) {
            if (const char* l1 = CharLetter(Player1Char)) {
                std::snprintf(name, sizeof(name), "camset%04d%s.bin", (s32)StageNumber, l1);
                LoadSetFile(name, 1);
            }
            if (Player2Present()) {
                if (const char* l2 = CharLetter(Player2Char)) {
                    std::snprintf(name, sizeof(name), "camset%04d%s.bin", (s32)StageNumber, l2);
                    LoadSetFile(name, 2);
                }
            }
        }
    } else {
        // The demo suffix comes after the character letter: stage 5 with character 0 reads
        // camset0005SD.bin in a demo of these kinds and camset0005S.bin otherwise.
        const char* suffix = (DemoKind == 1 || DemoKind == 3) ? "D" : "";
        std::snprintf(name, sizeof(name), "camset%04d%s.bin", (s32)StageNumber, suffix);
        LoadSetFile(name, 0);
        if (const char* l1 = CharLetter(Player1Char)) {
            std::snprintf(name, sizeof(name), "camset%04d%s%s.bin", (s32)StageNumber, l1, suffix);
            LoadSetFile(name, 1);
        }
        if (Player2Present()) {
            if (const char* l2 = CharLetter(Player2Char)) {
                std::snprintf(name, sizeof(name), "camset%04d%s%s.bin", (s32)StageNumber, l2, suffix);
                LoadSetFile(name, 2);
            }
        }
        std::snprintf(name, sizeof(name), "camlin%04d%s.bin", (s32)StageNumber, suffix);
        LoadLineFile(name, 0);
        if (Player2Present()) LoadLineFile(name, 1);
    }
    ByteSwapEnd();
    CameraSetClearAdded();
}

// Only region 0 is searched, and the entry is not reserved: until its mode is set, the next call
// returns the same one. Null means that the region is full.
CameraSetRecord* CameraSetFreeEntry() {
    CameraSetRecord* r = CameraSetRegion[0];
    for (s32 i = 0; i < RegionCount(0); i++)
        if (r[i].mode == 0) return &r[i];
    return nullptr;
}

// The caller's ten words are in native order and must match the record's layout from area onward:
// area, centre, three angles and size.
CameraSetRecord* CameraSetAddCollision(const s32* words10) {
    if (!words10) return nullptr;
    CameraSetRecord* r = CameraSetFreeEntry();
    if (!r) {
        GameLogWarn("CameraSetAddCollision: no free camera-set record");
        return nullptr;
    }
    std::memset(r, 0, sizeof(*r));
    r->mode = CAMERA_COLLISION;
    r->adjust = 0;
    // Level 1 together with the collision mode is the mark by which CameraSetClearAdded finds
    // these records again.
    r->level = 1;
    std::memcpy(&r->area, words10, 10 * sizeof(s32));
    return r;
}

// The mark is all that is tested, so a collision record read from a file with level 1 is emptied
// as well, and CameraFilesLoad runs this after loading.
void CameraSetClearAdded() {
    for (s32 region = 0; region < CAMERA_SET_REGIONS; region++) {
        CameraSetRecord* r = CameraSetRegion[region];
        for (s32 i = 0; i < RegionCount(region); i++)
            if (r[i].mode == CAMERA_COLLISION && r[i].level == 1) r[i].mode = 0;
    }
}

// ---- Area tests ----

static f32 Dist2(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Inverse of the area's frame (centre, then rotations about Z, X and Y).
void CameraAreaFrame(const CameraSetRecord* r, KZS_MATRIX* frame, KZS_MATRIX* inv) {
    // Starts from the identity, with the translation applied first so that the rotations turn
    // about the area's centre. Changing the order would move or tilt every rotated box and gate.
    KZS_MATRIX m = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    kzTranslate(&m, r->centre.x, r->centre.y, r->centre.z);
    if (r->ang[2]) kzRotateZ(&m, r->ang[2]);
    if (r->ang[0]) kzRotateX(&m, r->ang[0]);
    if (r->ang[1]) kzRotateY(&m, r->ang[1]);
    if (frame) *frame = m;
    if (inv) kzInvertMatrix(&m, inv);
}

static void AreaInverse(const CameraSetRecord* r, KZS_MATRIX* inv) {
    CameraAreaFrame(r, nullptr, inv);
}

s32 CameraSetRegionCount(s32 region) {
    if (region < 0 || region >= CAMERA_SET_REGIONS || !CameraSetRegion[region]) return 0;
    return RegionCount(region);
}

// size.z is already squared, so no root is needed. For a radius of 50 it holds 2500, and a player
// exactly 50 away is outside because the comparison is strict.
s32 CameraAreaSphere(const CameraSetRecord* r, const KZS_VECTOR* p) {
    if (!r || !p) return 0;
    return Dist2(*p, r->centre) < r->size.z ? 1 : 0;
}

s32 CameraAreaBox(const CameraSetRecord* r, const KZS_VECTOR* p) {
    if (!r || !p) return 0;
    const KZS_VECTOR& s = r->size;
    // No point of the box is further from the centre than its half diagonal, so this skips the
    // matrix work for distant players. Half extents of 10, 20 and 20 give 900, a reach of 30.
    if (s.x * s.x + s.y * s.y + s.z * s.z < Dist2(r->centre, *p)) return 0;
    KZS_MATRIX inv;
    AreaInverse(r, &inv);
    KZS_VECTOR local;
    kzCalcPoint(&inv, &local, p, 0);
    return (fabsf(local.x) <= s.x && fabsf(local.y) <= s.y && fabsf(local.z) <= s.z) ? 1 : 0;
}

// Tests whether the move from prev to p passes through a flat rectangle in the local plane z = 0,
// in either direction. The end of the move must also lie within the rectangle's half diagonal of
// the centre.
s32 CameraAreaGate(const CameraSetRecord* r, const KZS_VECTOR* prev, const KZS_VECTOR* p) {
    if (!r || !prev || !p) return 0;
    const KZS_VECTOR& s = r->size;
    if (s.x * s.x + s.y * s.y < Dist2(r->centre, *p)) return 0;
    KZS_MATRIX inv;
    AreaInverse(r, &inv);
    KZS_VECTOR a, b;
    kzCalcPoint(&inv, &a, prev, 0);
    kzCalcPoint(&inv, &b, p, 0);
    // Both ends strictly on one side means no crossing. An end exactly on the plane counts as
    // touching it and goes on to the width and height test.
    if ((a.z < 0.0f && b.z < 0.0f) || (a.z > 0.0f && b.z > 0.0f)) return 0;
    const KZS_LINE line = {a, {b.x - a.x, b.y - a.y, b.z - a.z}};
    const KZS_PLANE plane = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    KZS_VECTOR hit = a;
    kzLinePlaneIntersect(&hit, &line, &plane);
    return (fabsf(hit.x) <= s.x && fabsf(hit.y) <= s.y) ? 1 : 0;
}

// ---- Placements ----

void CameraPlacementRegion(s32 region, s32 s) {
    if (region < 0 || region >= CAMERA_SET_REGIONS || s < 0 || s >= CAMERA_SCREEN_MAX) return;
    const TaskData1* d = s < PLAYER_MAX ? PlayerData1Tbl[s] : nullptr;
    if (!d) return;
    const s32 t = CameraScreens[s].top;
    // The record of the top slot is noted before the loop, so the camera already running is not
    // set again on every scan while the player stays in its area.
    const void* active = CameraScreens[s].modes[t].link;
    CameraSetRecord* r = CameraSetRegion[region];
    for (s32 i = 0; i < RegionCount(region); i++) {
        CameraSetRecord* rec = &r[i];
        const s32 mode = rec->mode;
        // Collision volumes share the regions with the placements but are not cameras, so they
        // must not reach the mode stack.
        if (mode <= 0 || mode >= CAMERA_MODE_COUNT || mode == CAMERA_COLLISION || mode == CAMERA_COLLI_LR)
            continue;
        if (rec == active) continue;
        s32 hit = 0;
        switch (rec->area) {
        case CAMERA_AREA_SPHERE:
            hit = CameraAreaSphere(rec, &d->pos);
            break;
        case CAMERA_AREA_GATE: {
            // Seeded with the current position, so that prev holds a defined point before the
            // history is asked for the previous one.
            KZS_VECTOR prev = d->pos;
            PlayerHistoryGet(s, &prev, nullptr, 1);
            hit = CameraAreaGate(rec, &prev, &d->pos);
            break;
        }
        case CAMERA_AREA_BOX:
            hit = CameraAreaBox(rec, &d->pos);
            break;
        default:
            break;
        }
        if (!hit) continue;
        CameraSlot* slot = CameraSetModeParam(s, rec->level, mode, rec->area);
        if (!slot) continue;
        // The link is what CameraPlacementLeave uses to find the area again and what the active
        // test above compares. Without a slot, neither the link nor the adjust is set.
        slot->link = rec;
        CameraSetAdjust(s, rec->level, rec->adjust);
    }
}

void CameraPlacementScan() {
    const s32 count = CameraScreenCount < CAMERA_SCREEN_MAX ? CameraScreenCount : CAMERA_SCREEN_MAX;
    for (s32 s = 0; s < count; s++) {
        CameraPlacementRegion(0, s);
        // Screen 0 also reads region 1 and screen 1 region 2; a further screen has only the common
        // region.
        if (s + 1 < CAMERA_SET_REGIONS) CameraPlacementRegion(s + 1, s);
    }
}

// Works down from the top of the stack, so one call can release several levels when the player has
// left nested areas. It stops at the first camera whose area still holds the player, and level 0
// is never released.
void CameraPlacementLeave(s32 s) {
    if (s < 0 || s >= CAMERA_SCREEN_MAX) return;
    const TaskData1* d = s < PLAYER_MAX ? PlayerData1Tbl[s] : nullptr;
    if (!d) return;
    CameraScreen& cs = CameraScreens[s];
    while (cs.top > 0) {
        const CameraSlot& slot = cs.modes[cs.top];
        const CameraSetRecord* rec = static_cast<const CameraSetRecord*>(slot.link);
        // A slot without a record was not set by a placement, so it stays, along with everything
        // below it.
        if (!rec) return;
        s32 inside;
        // Only spheres and boxes have an inside to leave. A camera set by a gate ends the walk and
        // is not released here.
        if (slot.param == CAMERA_AREA_SPHERE)
            inside = CameraAreaSphere(rec, &d->pos);
        else if (slot.param == CAMERA_AREA_BOX)
            inside = CameraAreaBox(rec, &d->pos);
        else
            return;
        if (inside) return;
        CameraReleaseLevel(s, cs.top);
    }
}
