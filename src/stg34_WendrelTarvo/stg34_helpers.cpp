// Stage 34's shared helpers (see stg34_helpers.h).
#include "src/stg34_WendrelTarvo/stg34_helpers.h"

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "src/vibration.h"

// Runs a pulsed vibration task, tests whether a given player touches a task's collision shape,
// sounds the ambient hum, and draws models under a constant colour or a tint. The constant-colour
// draws set global draw state in ConstColourBegin and hand the saved part to ConstColourEnd, so
// the two calls must be paired. The tinted tree draw passes its tint to a per-node callback
// through two file-level variables, which hold the right values only while the tree is being
// walked.
Task* VibSlightCreate() {
    return VibSlightStartNamed("VibSlightExec", 0, 30);
}

Task* VibSlightStartNamed(const char* name, s32 player, s32 interval) {
    Task* t = StageTaskCreate(2, VibSlightExec, name);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->byte3 = (u8)player;
    d->timer = 2;
    d->ang[0] = 20;
    d->ang[1] = interval;
    d->ang[2] = 3;
    t->userWord = 0;
    return t;
}

void VibSlightExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) {
        task->exec = TaskRelease;
        return;
    }
    // A zero or negative interval becomes 1, which keeps the modulo and the division below
    // defined.
    const u32 interval = d->ang[1] > 0 ? (u32)d->ang[1] : 1u;
    if (task->userWord % interval == 0) VibStart(d->byte3, d->ang[0], 0, d->timer);
    task->userWord++;
    // The count has already advanced here: with interval 30 and 3 pulses, pulses start at counts
    // 0, 30 and 60, and release is set when the count reaches 90. A pulse count of 0 or less still
    // gives one pulse, because count 0 starts one before this test.
    if (task->userWord / interval >= (u32)(d->ang[2] > 0 ? d->ang[2] : 0)) task->exec = TaskRelease;
}

s32 ColliTouchedByPlayer(Task* task, s32 player) {
    if (!task || !task->data1 || !task->data1->colli) return 0;
    const ColliInfo* ci = task->data1->colli;
    for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
        const ColliHit& h = ci->hits[i];
        if (h.otherShape == 255 || (s8)h.ownShape != 0 || !h.other) continue;
        if (TaskPlayerNumber(h.other) == player) return 1;
    }
    return 0;
}

void WendrelAmbientSound(Task* task, bool hall) {
    if (hall) {
        SeKeep(0x13, task, 1, -20, 10);
        return;
    }
    // This address serves only as a key distinct from the task's own, so the two hums are held
    // separately; it is not dereferenced here.
    void* key = reinterpret_cast<u8*>(task) + 1;
    const s8 vol = WendrelHumVolume((u32)GameFrameCount);
    SeKeep(0x15, key, 1, vol, 10);
    SeSetVolume(key, 0x15, vol);
}

s8 WendrelHumVolume(u32 frame) {
    // One swell every 480 frames (136.53333 angle units a frame): the phase is taken within the
    // period, so a stage played for days does not turn a frame count past what an integer holds.
    return (s8)(s32)(kzSin((KZS_ANGLE)(s32)((f32)(frame % 480u) * 136.53333f)) * 20.0f + 10.0f);
}

namespace {
constexpr u32 kConstColourFlags = 0x8810;

bool MaterialHead(const KZS_CHUNK_MODEL* model) {
    const u32* chunk = model ? static_cast<const u32*>(model->vertexChunks) : nullptr;
    return kzChunkModelListHeld(model, chunk) && kzVertexListRoom(chunk) >= 1 &&
           (chunk[0] & 0xFF) == MATERIAL_CHUNK_TYPE;
}

// The tint the node routine of a tinted tree applies, and the one model it applies it to (the
// tree's first node's).
u32 g_nodeTint = 0xFFFFFFFFu;
const KZS_CHUNK_MODEL* g_tintedModel = nullptr;

s32 TintedNodeDraw(void* m) {
    auto* model = static_cast<KZS_CHUNK_MODEL*>(m);
    // Nodes are matched by model pointer, so another node sharing the first node's model is tinted
    // as well.
    if (!model || model != g_tintedModel || g_nodeTint == 0xFFFFFFFFu || !MaterialHead(model) ||
        !MaterialChunkTint(g_nodeTint, static_cast<const u32*>(model->vertexChunks)))
        return kzDrawModelNode(model);
    // The model points at the tinted copy only during this draw; without the swap back it would go
    // on using the scratch buffer.
    void* kept = model->vertexChunks;
    model->vertexChunks = MaterialScratch;
    const s32 r = kzDrawModelNode(model);
    model->vertexChunks = kept;
    return r;
}
} // namespace

ConstColourState ConstColourBegin() {
    const ConstColourState kept = {DrawCtrlFlags, StripFlagAndMask, StripFlagOrMask};
    DrawCtrlFlags = (kept.flags & ~0x220u) | kConstColourFlags;
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = 0xB00;
    KzChunkBlendBits = 0x900u;
    KzChunkStateDirty |= 8u;
    return kept;
}

// The blend bits are not part of the kept state: 0x2500 is written whatever was there before, so a
// caller using another blend must set it again.
void ConstColourEnd(const ConstColourState& kept) {
    DrawCtrlFlags = kept.flags;
    StripFlagAndMask = kept.andMask;
    StripFlagOrMask = kept.orMask;
    KzChunkBlendBits = 0x2500u;
    KzChunkStateDirty |= 8u;
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
}

void DrawModelColourRGBA(KZS_CHUNK_MODEL* model, f32 a, f32 r, f32 g, f32 b) {
    ConstMaterialColour = {a, r, g, b};
    DrawModelConstColour(0xFFFFFFFFu, model);
}

void DrawModelConstColour(u32 tint, KZS_CHUNK_MODEL* model) {
    if (!model) {
        // The caller's colour is cleared on this path too, so it cannot carry over into a later
        // draw.
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    const ConstColourState kept = ConstColourBegin();
    if (tint != 0xFFFFFFFFu && MaterialHead(model))
        ModelDrawTinted(tint, model);
    else
        kzDrawModel(model);
    ConstColourEnd(kept);
}

void DrawShapeMotionTinted(u32 tint, KZS_OBJECT* object, const KZS_MOTION* motion, const KZS_MOTION* shape,
                           f32 frame) {
    if (!object || !motion) return;
    const u32 keptTint = g_nodeTint;
    const KZS_CHUNK_MODEL* keptModel = g_tintedModel;
    g_nodeTint = tint;
    // If the first node has no model this is null, and the callback then tints nothing.
    g_tintedModel = static_cast<const KZS_CHUNK_MODEL*>(object->model);
    kzDrawShapeMotion(motion, shape, object, frame, TintedNodeDraw, 0);
    g_nodeTint = keptTint;
    g_tintedModel = keptModel;
}

void MatrixScaleUniform(f32 s) {
    kzScale(s, s, s);
}
