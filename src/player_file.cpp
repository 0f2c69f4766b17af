// Character model and motion files (see player_file.h). An index of {number, offset} entries
// heads each expanded file; offsets are from the block's start and become addresses once, when
// the file is loaded. Offsets outside the block or inside a word and node counts the blend
// cannot hold are refused with a log line. The block stays a registered image for as long as it
// is loaded, so that the draws read its lists and tables only within it.
#include "src/player_file.h"

#include "src/Kzutil/kzclaim.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/model_fix.h"
#include "src/player_motion.h"

PlayerModelSlot PlayerModelTbl[PLAYER_MODEL_MAX];
PlayerMotionSlot PlayerMotionTbl[PLAYER_MOTION_MAX];

namespace {

enum { LOADED_MAX = 64 };

// Blocks loaded here with their sizes, so that the free walks the index within bounds.
struct LoadedBlock {
    void* block;
    u32 size;
};
LoadedBlock Loaded[LOADED_MAX];

void Remember(void* block, u32 size) {
    for (LoadedBlock& l : Loaded)
        if (!l.block) {
            l = {block, size};
            return;
        }
    GameLogWarn("PlayerFile: more than %d files loaded; the extra one is freed without unregistering",
                LOADED_MAX);
}

u32 Forget(void* block) {
    for (LoadedBlock& l : Loaded)
        if (l.block == block) {
            const u32 size = l.size;
            l = {nullptr, 0};
            return size;
        }
    return 0;
}

// Turns an index offset into an address: 0 stays none; an offset whose record of `need` bytes
// does not fit in the block, or that lies inside a word (every record starts on one), is refused.
void* Address(u8* block, u32 size, u32 offset, u32 need, const char* name, s32 number) {
    if (offset == 0) return nullptr;
    if (offset >= size || need > size - offset || (offset & 3) != 0) {
        GameLogWarn("%s: entry %d points outside the file or inside a word (offset %u of %u)", name, number,
                    offset, size);
        return nullptr;
    }
    return block + offset;
}

// Entries of `entrySize` bytes before the terminator, bounded by the block.
u32 EntryCount(const u8* block, u32 size, u32 entrySize, bool shortNumber, const char* name) {
    u32 n = 0;
    for (;; n++) {
        const u32 at = n * entrySize;
        if (at + (shortNumber ? 2u : 4u) > size) {
            GameLogWarn("%s: the index has no terminator within the file", name);
            return n;
        }
        if (shortNumber) {
            const u16 v = kzSwap16(*(const u16*)(block + at));
            if (v == 0xFFFF) return n;
        } else if (*(const u32*)(block + at) == 0xFFFFFFFFu) {
            return n;
        }
        if (at + entrySize > size) {
            GameLogWarn("%s: the index runs past the end of the file", name);
            return n;
        }
    }
}

// True when p points into the block.
bool Inside(const void* p, const u8* block, u32 size) {
    return p && (const u8*)p >= block && (const u8*)p < block + size;
}

struct ModelEntry {
    s32 number;
    u32 offset; // an address once loaded
};
struct MotionEntry {
    s16 number;
    s16 nodeCount;
    u32 offset; // an address once loaded
};
static_assert(sizeof(ModelEntry) == 8 && sizeof(MotionEntry) == 8);

} // namespace

void PlayerFileTablesReset() {
    for (s32 i = 0; i < PLAYER_MODEL_MAX; i++)
        PlayerModelTbl[i] = {i, nullptr};
    for (s32 i = 0; i < PLAYER_MOTION_MAX; i++)
        PlayerMotionTbl[i] = {(s16)i, 0, nullptr};
}

void* PlayerModelFileLoad(const char* name) {
    u32 size = 0;
    u8* block = (u8*)FilePrsLoadNewSized(name, &size);
    if (!block) return nullptr;
    const u32 n = EntryCount(block, size, sizeof(ModelEntry), false, name);
    ModelEntry* e = (ModelEntry*)block;
    ConvertImageRegister(block, size);
    ByteSwapBegin();
    for (u32 i = 0; i < n; i++) {
        e[i].number = (s32)kzSwap32((u32)e[i].number);
        e[i].offset =
            (u32)(uintptr_t)Address(block, size, kzSwap32(e[i].offset), KZS_OBJECT_CHUNK_SIZE, name, e[i].number);
    }
    for (u32 i = 0; i < n; i++) {
        KZS_OBJECT* tree = (KZS_OBJECT*)(uintptr_t)e[i].offset;
        if (e[i].number >= 0 && e[i].number < PLAYER_MODEL_MAX && !PlayerModelTbl[e[i].number].model)
            PlayerModelTbl[e[i].number].model = tree;
    }
    // Every tree of the file is relocated, registered or not (a number taken by an earlier file
    // or outside the table still gets a usable tree in this block). The trees are relocated once
    // every entry is read; a damaged tree that reaches into the index may change the entries
    // still to come, so each is taken only when it still leads into the block.
    for (u32 i = 0; i < n; i++) {
        KZS_OBJECT* tree = (KZS_OBJECT*)(uintptr_t)e[i].offset;
        if (Inside(tree, block, size)) ObjectTreeRelocate(tree, block);
    }
    // A damaged tree relocated later can overlap one relocated before it and turn its links into
    // anything: every registered tree of the block is checked again once all are done.
    for (const PlayerModelSlot& slot : PlayerModelTbl)
        if (Inside(slot.model, block, size)) ObjectTreeLinksCheck(slot.model);
    ByteSwapEnd();
    Remember(block, size);
    return block;
}

void PlayerModelFileFree(void* block) {
    if (!block) return;
    const u32 size = Forget(block);
    // Every registration that leads into the block goes (its index may have been damaged).
    for (PlayerModelSlot& slot : PlayerModelTbl)
        if (Inside(slot.model, (const u8*)block, size)) slot.model = nullptr;
    ConvertRegionRelease(block);
    FileFree(block);
}

void* PlayerMotionFileLoad(const char* name) {
    u32 size = 0;
    u8* block = (u8*)FilePrsLoadNewSized(name, &size);
    if (!block) return nullptr;
    const u32 n = EntryCount(block, size, sizeof(MotionEntry), true, name);
    MotionEntry* e = (MotionEntry*)block;
    for (u32 i = 0; i < n; i++) {
        e[i].number = (s16)kzSwap16((u16)e[i].number);
        e[i].nodeCount = (s16)kzSwap16((u16)e[i].nodeCount);
        e[i].offset = (u32)(uintptr_t)Address(block, size, kzSwap32(e[i].offset), 1, name, e[i].number);
        if (e[i].offset && (e[i].nodeCount < 0 || e[i].nodeCount > PLAYER_MOTION_NODE_MAX ||
                            e[i].offset + sizeof(KZS_MOTION) > (u32)(uintptr_t)(block + size))) {
            GameLogWarn("%s: motion %d with %d nodes refused", name, e[i].number, e[i].nodeCount);
            e[i].offset = 0;
        }
    }
    const bool ended = n * sizeof(MotionEntry) + 2 <= size;
    if (ended) *(u16*)(block + n * sizeof(MotionEntry)) = 0xFFFF;
    ConvertImageRegister(block, size);
    for (u32 i = 0; i < n; i++) {
        KZS_MOTION* m = (KZS_MOTION*)(uintptr_t)e[i].offset;
        const s32 k = e[i].number;
        if (k >= 0 && k < PLAYER_MOTION_MAX && !PlayerMotionTbl[k].motion) {
            PlayerMotionTbl[k].nodeCount = e[i].nodeCount;
            PlayerMotionTbl[k].motion = m;
        }
    }
    // Every motion of the file is relocated and converted, registered or not, once every entry
    // is read, as the models are, and each motion once (two entries may name one; the address
    // one past its start marks it as done in this pass).
    ByteSwapBegin();
    // The index (with its end mark) is the loader's: claimed before any motion is converted, so
    // that no motion laid over it turns its entries again.
    ConvertStep(block, (u32)(n * sizeof(MotionEntry) + (ended ? 2 : 0)), CONVERT_UNIT_WORDS);
    for (u32 i = 0; i < n; i++) {
        KZS_MOTION* m = (KZS_MOTION*)(uintptr_t)e[i].offset;
        const s16 nodes = e[i].nodeCount;
        if (!Inside(m, block, size) || nodes < 0 || nodes > PLAYER_MOTION_NODE_MAX ||
            (u8*)m + sizeof(KZS_MOTION) > block + size || ByteSwapSeen((u8*)m + 1))
            continue;
        MotionRelocate(m, block, nodes);
        ByteSwapMotion(m);
    }
    ByteSwapEnd();
    Remember(block, size);
    return block;
}

void PlayerMotionFileFree(void* block) {
    if (!block) return;
    const u32 size = Forget(block);
    for (PlayerMotionSlot& slot : PlayerMotionTbl)
        if (Inside(slot.motion, (const u8*)block, size)) {
            slot.motion = nullptr;
            slot.nodeCount = 0;
        }
    ConvertRegionRelease(block);
    FileFree(block);
}

s32 PlayerMotionFrameCount(const PlayerMotionCtrl* ctrl, s32 entry) {
    if (!ctrl || !ctrl->entries || entry < 0) return 0;
    const s32 k = ctrl->entries[entry].motion;
    if (k < 0 || k >= PLAYER_MOTION_MAX || !PlayerMotionTbl[k].motion) return 0;
    return (s32)PlayerMotionTbl[k].motion->frameCount;
}
