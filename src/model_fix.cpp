// Model and motion file fix-up: offsets rebased on the file image, fields swapped through the
// conversion pass's gate (each claimed as a unit of its kind), node records finished by the
// object-tree converter.
#include "src/model_fix.h"

#include <cstring>

#include "src/Kzutil/kzclaim.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzword.h"
#include "src/gamelog.h"

namespace {

enum { RELOCATE_DEPTH_MAX = 64, RELOCATE_CHAIN_MAX = 65536 };

// Words are read and written byte-wise (a damaged file may put a record on any address).
using kzword::Rd32;
using kzword::Wr32;

// A field swapped once in the pass, claimed as a unit of its kind; a pointer field that another
// step holds (whole or in part) is taken as null.
void Swap32(void* p, ConvertUnitKind kind = CONVERT_UNIT_WORD) {
    const s32 step = ConvertStep(p, 4, kind);
    if (step == CONVERT_STEP_NOW) Wr32(p, kzSwap32(Rd32(p)));
    if (step == CONVERT_STEP_REFUSED && kind == CONVERT_UNIT_POINTER) Wr32(p, 0);
}
void SwapPtr(void* p) {
    Swap32(p, CONVERT_UNIT_POINTER);
}
void Swap16(void* p) {
    if (ConvertStep(p, 2, CONVERT_UNIT_HALF) == CONVERT_STEP_NOW) kzword::Wr16(p, kzword::Be16(p));
}

// A field is an offset when it is nonzero and not above the base address.
inline bool IsOffset(u32 v, const void* base) {
    return v != 0 && v <= (u32)(uintptr_t)base;
}

// Names the routine in the log lines of the shared steps.
constexpr const char* kTreeRoutine = "ObjectTreeRelocate";
constexpr const char* kMotionRoutine = "MotionRelocate";

// base + offset when it lies inside the image, else null with a log line naming the routine `who`.
// Every record of a file starts on a word: an offset into the middle of one is damage and taken as
// null as well.
u32 Rebase(u32 off, void* base, const char* who) {
    if (off < ConvertRoomFrom(base) && (off & 3) == 0) return (u32)(uintptr_t)((u8*)base + off);
    GameLogWarn("%s: offset 0x%08X lies beyond the file image or inside a word; taken as null", who, off);
    return 0;
}

// Relocates the field at p when it holds an offset; true when it now points into the image.
bool RelocateField(void* p, void* base, const char* who) {
    u32 v = Rd32(p);
    if (!IsOffset(v, base)) {
        // Above the base: relocated earlier (a shared record), which leads into the image; a
        // value that leads nowhere in it is damage.
        if (v != 0 && !ConvertSpanValid((const void*)(uintptr_t)v, 4)) {
            GameLogWarn("%s: field 0x%08X leads outside the file image; taken as null", who, v);
            Wr32(p, 0);
        }
        return false;
    }
    Wr32(p, Rebase(v, base, who));
    return Rd32(p) != 0;
}

void RelocateChain(KZS_OBJECT* node, void* base, s32 depth) {
    if (depth > RELOCATE_DEPTH_MAX) {
        GameLogWarn("ObjectTreeRelocate: tree deeper than %d levels; rest left alone", RELOCATE_DEPTH_MAX);
        return;
    }
    for (s32 n = 0; node; n++) {
        if (n >= RELOCATE_CHAIN_MAX) {
            GameLogWarn("ObjectTreeRelocate: sibling chain too long; rest left alone");
            return;
        }
        if (!ConvertSpanValid(node, KZS_OBJECT_CHUNK_SIZE)) {
            GameLogWarn("ObjectTreeRelocate: node at %p lies outside the file image", (void*)node);
            return;
        }
        SwapPtr(&node->model);
        SwapPtr(&node->child);
        SwapPtr(&node->sibling);
        if (RelocateField(&node->model, base, kTreeRoutine)) {
            KZS_CHUNK_MODEL* model = (KZS_CHUNK_MODEL*)node->model;
            if (ConvertSpanValid(model, sizeof(KZS_CHUNK_MODEL))) {
                SwapPtr(&model->vertexChunks);
                SwapPtr(&model->polygonChunks);
                //! the list pointers are rebased by the offset rule too, so a model shared
                // by two nodes is not rebased twice
                RelocateField(&model->vertexChunks, base, kTreeRoutine);
                RelocateField(&model->polygonChunks, base, kTreeRoutine);
                if (model->vertexChunks) ByteSwapVertexChunks(model->vertexChunks);
                if (model->polygonChunks) ByteSwapPolygonChunks(model->polygonChunks);
            } else {
                GameLogWarn("ObjectTreeRelocate: model at %p lies outside the file image", (void*)model);
                node->model = nullptr;
            }
        }
        if (RelocateField(&node->child, base, kTreeRoutine)) RelocateChain(node->child, base, depth + 1);
        if (!RelocateField(&node->sibling, base, kTreeRoutine)) break;
        node = node->sibling;
    }
}

} // namespace

void ObjectTreeRelocate(KZS_OBJECT* node, void* base) {
    if (!node) return;
    //! the pointer fields swapped here must not be swapped again by the node converter, which
    // only the pass's address set prevents: without an open pass the call makes its own
    bool ownPass = ByteSwapPassDepth <= 0;
    if (ownPass) ByteSwapBegin();
    RelocateChain(node, base, 0);
    // The node's remaining fields (flags, transform) for the whole tree.
    ByteSwapObjectTree(node, base);
    if (ownPass) ByteSwapEnd();
}

static u32 BitCount(u32 v) {
    return (u32)__builtin_popcount(v);
}

void MotionRelocate(KZS_MOTION* motion, void* base, s32 nodeCount) {
    if (!motion) return;
    if (!ConvertSpanValid(motion, sizeof(KZS_MOTION)) || ((uintptr_t)motion & 3) != 0) {
        GameLogWarn("MotionRelocate: motion at %p lies outside the file image or inside a word", (void*)motion);
        return;
    }
    SwapPtr(&motion->data);
    Swap32(&motion->frameCount);
    Swap16(&motion->type);
    Swap16(&motion->channelInfo);
    u32 data = (u32)(uintptr_t)motion->data;
    if (!IsOffset(data, base)) {
        // Above the base: relocated by an earlier load; one that leads nowhere in the image is
        // damage.
        if (data != 0 && !ConvertSpanValid(motion->data, 4)) {
            GameLogWarn("MotionRelocate: node table 0x%08X lies outside the file image; the motion is left out",
                        data);
            motion->data = nullptr;
        }
        return;
    }
    data = Rebase(data, base, kMotionRoutine);
    Wr32(&motion->data, data);
    if (!data) return;

    u32 n = motion->channelInfo & 0xF;
    u32 type = motion->type;
    s32 pos[3] = {-1, -1, -1}; // P10, P20, P40
    if (type & 0x10) pos[0] = (s32)BitCount(type & 0xF);
    if (type & 0x20) pos[1] = (s32)BitCount(type & 0x1F);
    if (type & 0x40) pos[2] = (s32)BitCount(type & 0x181);

    u8* entry = (u8*)motion->data;
    u32 entrySize = 8 * n;
    if (nodeCount > 0 && n > 0 && (u32)nodeCount > ConvertRoomFrom(entry) / entrySize) {
        //! refused: its node table stays unrelocated, so the motion poses nothing
        GameLogWarn("MotionRelocate: %d nodes are more than the motion's data holds; the motion is left out",
                    nodeCount);
        motion->data = nullptr;
        return;
    }
    for (s32 node = 0; node < nodeCount && n > 0; node++, entry += entrySize) {
        u32* ptrs = (u32*)entry;
        for (u32 k = 0; k < n; k++) {
            SwapPtr(&ptrs[k]);
            if (IsOffset(ptrs[k], base)) ptrs[k] = Rebase(ptrs[k], base, kMotionRoutine);
        }
        for (u32 c = 0; c < 3; c++) {
            if (pos[c] < 0) continue;
            if ((u32)pos[c] >= n) {
                GameLogWarn("MotionRelocate: channel %d lies beyond the %u channels of a node", pos[c], n);
                continue;
            }
            u8* keys = (u8*)(uintptr_t)ptrs[pos[c]];
            if (!keys) continue;
            u32* countWord = &ptrs[n + pos[c]];
            Swap32(countWord);
            u32 count = *countWord;
            if (count > ConvertRoomFrom(keys) / 8) {
                GameLogWarn("MotionRelocate: %u keys run past the file image; left alone", count);
                continue;
            }
            for (u32 i = 0; i < count; i++, keys += 8) {
                Swap32(keys + 4, c < 2 ? CONVERT_UNIT_POINTER : CONVERT_UNIT_WORD);
                Swap32(keys);
                if (c < 2) RelocateField(keys + 4, base, kMotionRoutine);
            }
        }
    }
    //! a negative node count is not stored (it would fill the channel-info word)
    if ((motion->channelInfo & 0xFF00) == 0 && nodeCount >= 0 && nodeCount <= 4095)
        motion->channelInfo = (u16)(motion->channelInfo | (nodeCount << 4));
}
