// The Wendrel set pieces (see ef_wd_setpiece.h).
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/uvanim.h"

// Looks up stage data by export index and draws the pieces made from it, keeping a count of pieces
// shown and a list of data already reported missing. SetPieceMachinesDraw opens a display: it
// clears the count, collects the panel nodes, then passes each to SetPieceUvDraw, which tests the
// area, counts and draws. Because the clearing comes first, pieces counted before that call in the
// same frame are lost from the count.
s32 SetPieceShownCount = 0;

namespace {
const char* g_noted[8];
s32 g_notedCount = 0;
} // namespace

// Name and cache are paired by n, which is not range-checked; it has to lie within the tables of
// e.
void* SetPieceExport(const SetPieceExports& e, s32 n) {
    return DataExportOnce(&e.caches[n], e.names[n], e.user);
}

KZS_OBJECT* SetPieceObject(const SetPieceExports& e, s32 n) {
    return static_cast<KZS_OBJECT*>(SetPieceExport(e, n));
}

const KZS_MOTION* SetPieceMotion(const SetPieceExports& e, s32 n) {
    return static_cast<const KZS_MOTION*>(SetPieceExport(e, n));
}

KZS_CHUNK_MODEL* SetPieceModel(const SetPieceExports& e, s32 n) {
    return DataChunkModelOnce(&e.caches[n], e.names[n], e.user);
}

bool SetPieceTexList(const SetPieceExports& e, s32 n) {
    return DataTextureListSetOnce(&e.caches[n], e.names[n], e.user);
}

// The room left is tested before each step, so no link is followed once out is full. Clearing the
// rest lets callers index all n places.
s32 SetPieceChainNodes(const KZS_OBJECT* root, KZS_OBJECT** out, s32 n) {
    s32 found = 0;
    // The chain is read only within its data (a link out of it or round a loop ends it).
    for (const KZS_OBJECT* node = found < n ? DataChildFirst(root, "set piece list") : nullptr; node;
         node = found < n ? DataSiblingNext(node, (u32)found, "set piece list") : nullptr)
        out[found++] = const_cast<KZS_OBJECT*>(node);
    for (s32 i = found; i < n; i++)
        out[i] = nullptr;
    return found;
}

s32 SetPieceTextureCell(u32 frame) {
    const s32 c = (s32)((frame / 2) & 7);
    return c >= 5 ? 8 - c : c;
}

bool SetPieceShown(u32 area) {
    if (!(area & (u32)LandAreaMask[0])) return false;
    SetPieceShownCount++;
    return true;
}

void SetPieceMissing(const char* what) {
    // Compares addresses, not text, so callers should pass string literals; the same wording at
    // another address counts as new. After eight notes, further ones are dropped silently.
    for (s32 i = 0; i < g_notedCount; i++)
        if (g_noted[i] == what) return;
    if (g_notedCount >= 8) return;
    g_noted[g_notedCount++] = what;
    GameLogWarn("set piece: no %s in the stage data; drawn as nothing", what);
}

void SetPieceFrameBegin() {
    SetPieceShownCount = 0;
}

// Emptying the notes lets missing data be reported again in the next stage.
void SetPieceStageBegin() {
    g_notedCount = 0;
    SetPieceShownCount = 0;
}

s32 SetPieceMotionFrames(const KZS_MOTION* motion) {
    if (!motion || motion->frameCount < 1) return 1;
    if (motion->frameCount <= (u32)SET_PIECE_MOTION_FRAMES_MAX) return (s32)motion->frameCount;
    // Kept for the whole run; SetPieceStageBegin does not reset it.
    static bool warned = false;
    if (!warned) {
        warned = true;
        GameLogWarn("set piece: a motion of %u frames is played as %d frames", (unsigned)motion->frameCount,
                    (int)SET_PIECE_MOTION_FRAMES_MAX);
    }
    return SET_PIECE_MOTION_FRAMES_MAX;
}

void SetPieceMachinesDraw(const SetPieceExports& e, s32 list, s32 uvs, s32 texList, const u32* areas,
                          KZS_OBJECT** nodes, s32 n, u32 time) {
    SetPieceFrameBegin();
    const s32 cell = SetPieceTextureCell((u32)GameFrameCount);
    SetPieceChainNodes(SetPieceObject(e, list), nodes, n);
    const auto* records = static_cast<const UvAnim* const*>(SetPieceExport(e, uvs));
    // The records past the table's segment are none.
    const u32 held = DataTableRows(records, &n, sizeof *records, "set piece UV records");
    // Without the textures no panel is drawn or counted, though nodes has already been filled.
    if (!SetPieceTexList(e, texList)) return;
    for (s32 i = 0; i < n; i++)
        SetPieceUvDraw(areas[i], nodes[i], (u32)i < held ? records[i] : nullptr, cell, time);
}

// For a motion of 30 frames steps is 80, so phase 100 becomes 20 and gives frame 7.5. The highest
// result is 79 x 0.375 = 29.625, still below the motion's end.
f32 SetPieceWaveFrame(f32 phase, s32 steps) {
    if (steps < 1) steps = 1;
    s32 whole = kzFloatToInt(phase) % steps;
    // The remainder keeps the sign of the phase; -5 with 80 steps becomes 75.
    if (whole < 0) whole += steps;
    return (f32)whole * 0.375f;
}

// The result says the area matched, not that something was drawn: a missing model or a failed
// matrix push still returns 1, in step with SetPieceShownCount.
s32 SetPieceUvDraw(u32 area, KZS_OBJECT* node, const UvAnim* uv, s32 cell, u32 time) {
    if (!SetPieceShown(area)) return 0;
    KZS_CHUNK_MODEL* model = node ? static_cast<KZS_CHUNK_MODEL*>(node->model) : nullptr;
    if (!model) {
        SetPieceMissing("machine panel");
        return 1;
    }
    ModelTextureNumberSet(model, cell);
    if (!kzPushMatrix()) return 1;
    NodeTransform(node);
    UvAnimApply(uv, model, time);
    kzDrawModel(model);
    kzPopMatrix();
    return 1;
}

// Neither tests an area nor counts the piece; that is left to the caller.
void SetPieceGlowDraw(KZS_OBJECT* node, s32 cell) {
    KZS_CHUNK_MODEL* model = node ? static_cast<KZS_CHUNK_MODEL*>(node->model) : nullptr;
    if (!model) {
        SetPieceMissing("glow tank");
        return;
    }
    ModelTextureNumberSet(model, cell);
    if (!kzPushMatrix()) return;
    NodeTransform(node);
    DrawModelConstColour(0x80FFFFFFu, model);
    kzPopMatrix();
}

void SetPieceGlowMotionDraw(KZS_OBJECT* object, const KZS_MOTION* motion, const KZS_MOTION* shape, f32 frame,
                            u32 tint) {
    if (!object || !motion) {
        SetPieceMissing("posed piece");
        // This path returns before ConstColourBegin, so the zeroed colour stays set after the
        // call.
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    if (!kzPushMatrix()) return;
    // The constant-colour state is saved here and put back by ConstColourEnd, so the tint does not
    // carry over to later draws; an early return between the two would break that.
    const ConstColourState kept = ConstColourBegin();
    NodeTransform(object);
    DrawShapeMotionTinted(tint, object, motion, shape, frame);
    ConstColourEnd(kept);
    kzPopMatrix();
}
