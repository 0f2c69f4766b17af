// Stage 32's big meteor (see o_md_meteobig.h).
#include "src/stg32_Castiv/o_md_meteobig.h"
#include "src/stage_draw.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/rendertex.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg32_Castiv/o_md_meteo.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"

namespace stg32 {
namespace {
// The meteor's body, glow and core and its two debris models come from the data module; the
// collision sphere and the burst take the body's bounding radius (30 while it is missing).
constexpr f32 kRadius = 30.0f;
// The radius here is the fixed 30; the body's own radius comes in through Radius(), which Burst
// uses.
const ColliShape kShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, kRadius, 0, 0, 0, {0, 0, 0}};
DataExportCache g_body, g_glow, g_core, g_debrisA, g_debrisB, g_tex;

KZS_OBJECT* Tree(DataExportCache* cache, const char* name) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "stage 32 big meteor"));
}
KZS_CHUNK_MODEL* Model(KZS_OBJECT* tree) {
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}
KZS_CHUNK_MODEL* Body() {
    return Model(Tree(&g_body, "object_stg32_meteobig"));
}
constexpr const char* kListName = "texlist_stg32_meteobig";
KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_tex, kListName, "stage 32 big meteor"));
}
// The meteor's list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_tex, kListName, "stage 32 big meteor");
}
f32 Radius() {
    const KZS_CHUNK_MODEL* body = Body();
    return body ? body->radius : kRadius;
}
// The physics flag that makes MeteoBigExec burst the meteor.
constexpr u32 kPhysBreak = 0x80;

// The slot holds the render texture record that MeteoBigCreate stores; null before that and after
// MeteoBigDestroy.
RenderTexRec* Work(const Task* t) {
    return t ? SlotAs<RenderTexRec*>(t->work16) : nullptr;
}

// The velocity is the first vector of the work64 block. Hits reads it from the hitting task as
// well as from the meteor; a task without the block counts as standing still.
KZS_VECTOR Velocity(const Task* t) {
    KZS_VECTOR v{};
    if (t && t->work64) std::memcpy(&v, t->work64, sizeof v);
    return v;
}

// Without a work64 block the new velocity is dropped.
void VelocitySet(Task* t, const KZS_VECTOR& v) {
    if (t->work64) std::memcpy(t->work64, &v, sizeof v);
}

using kzvec::Len;

void Burst(Task* task) {
    const TaskData1* d = task->data1;
    const f32 radius = Radius();
    void* debrisA = Model(Tree(&g_debrisA, "object_stg32_meteobig_debrisa"));
    void* debrisB = Model(Tree(&g_debrisB, "object_stg32_meteobig_debrisb"));
    for (s32 i = 0; i < METEOBIG_PIECES; i++) {
        // The pieces are graded evenly, not at random: the first starts at half the radius with
        // speed 1, one halfway through at 0.75 of it with speed 1.75. The first five, which take
        // the other debris model, are thus the innermost and slowest.
        const f32 h = (f32)i / (f32)METEOBIG_PIECES;
        MeteorPieceAdd(&d->pos, (h + 1.0f) * radius * 0.5f, 1.5f * h + 1.0f, 0.0f, i < 5 ? debrisB : debrisA, List(),
                       0x82000);
    }
    ExplosionAdd(&d->pos, 8.0f * radius);
    SeStartAt(6, &d->pos, nullptr, 0, 0);
    // Only the routine is switched here, so the caller must return without touching the meteor's
    // physics again.
    task->exec = TaskRelease;
}

// The hits of this frame, last to first: the first player attack pushes (when its speed is over
// 0.3 and it is not falling steeply); without any, a first hit that is not a player's asks for
// a break.
void Hits(Task* task) {
    TaskData1* d = task->data1;
    const ColliInfo* ci = d->colli;
    if (!ci) return;
    s32 n = ColliHitCount(task);
    // The clamp keeps the loop inside the hits array.
    if (n > COLLI_HIT_MAX) n = COLLI_HIT_MAX;
    Task* first = nullptr;
    for (s32 i = n - 1; i >= 0; i--) {
        Task* other = ci->hits[i].other;
        if (!other || ci->hits[i].otherShape == 255) continue;
        // The loop runs downward, so this ends as the usable hit with the lowest index.
        first = other;
        if (PlayerHitIsAttack(task, other) != 1) continue;
        const KZS_VECTOR v = Velocity(other);
        const f32 l = Len(v);
        // The lower limit on the speed also keeps the division by l below away from zero.
        if (l > 0.3f && v.y >= -0.5f) {
            KZS_VECTOR mv = Velocity(task);
            // The push is 3 units along the attacker's motion plus 1.3 upward, added to what the
            // meteor already has: an attacker moving at (2, 0, 0) adds (3, 1.3, 0).
            mv = {mv.x + v.x * 3.0f / l, mv.y + v.y * 3.0f / l + 1.3f, mv.z + v.z * 3.0f / l};
            VelocitySet(task, mv);
            SeStart(4, task, 0, 0);
        }
        // An attack ends the search even when it was too slow to push, so no break is asked for on
        // that frame.
        return;
    }
    // A player who merely touches the meteor does not break it. MeteoBigExec tests index before it
    // calls Hits, so the burst comes on the next call.
    if (first && first != PlayerTaskTbl[0] && first != PlayerTaskTbl[1]) d->index = 1;
}
} // namespace

void MeteoBigCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // Each player present must be at least METEOBIG_CLEAR away, compared in squares. Until then
    // the task keeps this routine and nothing has been changed.
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        if (!p) continue;
        const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
        if (dx * dx + dy * dy + dz * dz < (f32)(METEOBIG_CLEAR * METEOBIG_CLEAR)) return; // again next frame
    }
    auto* w = static_cast<RenderTexRec*>(MEM_CALLOC(1, sizeof(RenderTexRec)));
    // A failed allocation also leaves the routine as it is, since exec is replaced only
    // afterwards.
    if (!w) return;
    SlotSet(task->work16, w);
    task->exec = MeteoBigExec;
    task->disp = MeteoBigDisplay;
    task->dispExtra = MeteoBigLightDisplay;
    task->dest = MeteoBigDestroy;
    RenderTexCreate(0, nullptr, w, 64);
    // This comes after all the early returns, so waiting frames do not lift the meteor again and
    // again.
    d->pos.y += 5.0f;
    d->index = 0;
    ColliAttach(task, &kShape, 1, 9);
    if (ComObjPhys* p = ComObjPhysAttach(task)) {
        p->probeOffset.y = 0.0f;
        p->headHeight = 75.0f;
        p->wallRadius = 50.0f;
        p->footOffset = -25.0f;
        p->ledgeDrop = 150.0f;
        // The floor bounce of 0.5 and the permission to rest are set on the physics block, which
        // may be missing; the meteor then keeps its other routines.
        p->floorBounce = 0.5f;
        p->physFlags |= COMOBJ_MAY_REST;
    }
    d->status &= (u16)~0x40u;
}

void MeteoBigExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const ComObjPhys* p = ComObjPhysOf(task);
    // Both break requests stem from earlier work, the physics flag or index set by Hits. They are
    // tested first so that a bursting meteor takes no further hits or physics step.
    if ((p && (p->physFlags & kPhysBreak)) || d->index) {
        Burst(task);
        return;
    }
    Hits(task);
    // The sound is kept up only while the meteor moves faster than 0.5 a frame.
    if (Len(Velocity(task)) > 0.5f) SeKeepOwned(5, d, &d->pos, 1, 0, 15);
    // The step follows Hits, so a push stored there is already in the velocity when the physics
    // runs.
    ComObjPhysStep(task);
}

void MeteoBigDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* body = Body();
    // Leaving before the light is changed means no light has to be restored on this path.
    if (!body) return;
    StageLightSet(3);
    // The body, its glow and its core draw with the meteor's list alone.
    const bool listed = ListSet();
    if (kzPushMatrix()) {
        JunglePlacedMatrix(d, kzMatrixStack.current, true);
        if (listed) kzDrawModel(body);
        // The glow shares the body's matrix and blinks between its full colours and a dark tint.
        if (KZS_CHUNK_MODEL* glow = Model(Tree(&g_glow, "object_stg32_meteobig_glow")); listed && glow)
            ModelDrawTinted(ArgbLerp(0xFFFFFFFFu, 0xFF101010u, FrameBlinkFactor(10, 14, 3)), glow);
        KZS_OBJECT* core = Tree(&g_core, "object_stg32_meteobig_core");
        // The core has a place and angles of its own within the meteor, so they are applied on a
        // second matrix, and the inner pop must match only this push.
        if (listed && core && core->model && kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, core->pos[0], core->pos[1], core->pos[2]);
            kzRotateZ(kzMatrixStack.current, core->ang[2]);
            kzRotateY(kzMatrixStack.current, core->ang[1]);
            kzRotateX(kzMatrixStack.current, core->ang[0]);
            // The sine runs from -1 to 1; adding 1 and halving gives a blend from 0 to 1, so a
            // sine of 0 lies midway between the full and the dark tint.
            ModelDrawTinted(ArgbLerp(0xFFFFFFFFu, 0xFF101010u, (kzSin(FrameTurn(512)) + 1.0f) * 0.5f), Model(core));
            kzPopMatrix();
        }
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}

void MeteoBigLightDisplay(Task* task) {
    RenderTexRec* w = Work(task);
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* body = Body();
    // All that is needed is checked before RenderTexBegin, so each begin is matched by the end
    // below.
    if (!w || !w->texture || !body) return;
    RenderTexBegin(w, 2.8f, 1.0f, 0.0f, &d->pos);
    if (kzPushMatrix()) {
        // Only the position is applied, not the meteor's spin, and the body is drawn in solid
        // black into the texture.
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        ModelDrawSolid(0xFF000000u, body);
        kzPopMatrix();
    }
    RenderTexEnd();
    // The light takes its texture slot and matrix from the record, so it is added after the
    // drawing into that texture is finished.
    PointLightAdd(&d->pos, 2, 90.0f, &w->slot, (u32)(uintptr_t)w, &w->texMatrix);
}

void MeteoBigDestroy(Task* task) {
    // The physics is freed only while the task still has its collision data.
    if (task->data1 && task->data1->colli) ComObjPhysFree(task);
    if (RenderTexRec* w = Work(task)) {
        // The texture is released before the record that holds it is freed, and the cleared slot
        // makes Work return null from then on.
        RenderTexRelease(w);
        MEM_FREE(w);
        SlotSet(task->work16, static_cast<RenderTexRec*>(nullptr));
    }
}
} // namespace stg32
