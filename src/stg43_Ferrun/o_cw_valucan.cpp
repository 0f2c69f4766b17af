// Stage 43's turret, lock-on targets and indicator (see o_cw_valucan.h).
#include "src/stg43_Ferrun/o_cw_valucan.h"

#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/wobble.h"

namespace {
// The turret's recoil after a hit: a stiffer wobble than the gas tanks'.
constexpr WobbleRules kVulcanRecoil = {{0.87f, 0.85f, 0.87f}, {0.53f, 0.52f, 0.58f}};

// The models, texture lists, piece trees and the turret's collision template come from the data
// module by name (a missing one is logged once: it is not drawn or thrown, and without the template
// the turret has no land slot). Lock-on targets and indicators come in two looks ([0] and [1]).
enum : s32 {
    // Entries with two looks take two slots, and the code reaches the second by adding 0 or 1 to
    // the base: X_LOCK_RING is 7, so look 1 of the ring is 8. kNames must keep this exact order,
    // with look 0 before look 1.
    X_TEMPLATE,
    X_BODY,
    X_LAMP,
    X_PARTS,
    L_TURRET,
    X_LOCK_BODY,
    X_LOCK_RING = X_LOCK_BODY + 2,
    X_LOCK_PANELS = X_LOCK_RING + 2,
    L_LOCK = X_LOCK_PANELS + 2,
    X_IND_PANEL = L_LOCK + 2,
    X_IND_SHEET = X_IND_PANEL + 2,
    L_IND = X_IND_SHEET + 2,
    X_COUNT = L_IND + 2
};
const char* const kNames[X_COUNT] = {
    "object_stg43_cl_vulcan",      "mesh_stg43_vulcan_body",      "mesh_stg43_vulcan_lamp",
    "object_stg43_vulcan_parts",   "texlist_stg43_vulcan",        "mesh_stg43_lockon0_body",
    "mesh_stg43_lockon1_body",     "mesh_stg43_lockon0_ring",     "mesh_stg43_lockon1_ring",
    "object_stg43_lockon0_panels", "object_stg43_lockon1_panels", "texlist_stg43_lockon0",
    "texlist_stg43_lockon1",       "mesh_stg43_indicator0_panel", "mesh_stg43_indicator1_panel",
    "mesh_stg43_indicator0_sheet", "mesh_stg43_indicator1_sheet", "texlist_stg43_indicator0",
    "texlist_stg43_indicator1",
};
DataExportCache g_cache[X_COUNT] = {};
void* Ex(s32 n) {
    return DataExportOnce(&g_cache[n], kNames[n], "stage 43 turret");
}
KZS_MESH_MODEL* Mesh(s32 n) {
    return static_cast<KZS_MESH_MODEL*>(Ex(n));
}
KZS_TEXTURE_LIST* List(s32 n) {
    return static_cast<KZS_TEXTURE_LIST*>(Ex(n));
}
// Makes list n current; false, with the list left as it was, where the data module lacks it.
bool UseList(s32 n) {
    return DataTextureListSetOnce(&g_cache[n], kNames[n], "stage 43 turret");
}
const ColliShape kTurretShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 70.0f, 0.0f}, 60.0f, 70.0f, 0,
                                 0, {0, 0, 0}};
const ColliShape kPartShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 15.0f, 0.0f, 0,
                               0, {0, 0, 0}};

f32 Rand() {
    // Draws from 0 to 32767 give a value from 0 to just under 1.
    return (f32)GameRandom() / 32768.0f;
}

void Spend(Task* task) {
    SetObjectRetireOrRelease(task);
}

s32 TwoParts(const TaskData1* d) {
    // Chooses both the look and the number of hit parts. The result is added to the enum bases, so
    // anything above 1 would run into the next entry's slots.
    return SetParamFloat(d->scale.y) >= 1.0f ? 1 : 0;
}
} // namespace

// The turret's record is its 64-byte one: its 56-byte record is the carry record that the player
// core reads from every land owner a player stands on, and stays clear.
VulcanWork* VulcanWorkOf(const Task* task) {
    static_assert(sizeof(VulcanWork) <= sizeof(TaskWork64));
    // The result is null for a null task and also for a task that has no record yet, so callers
    // test it before use.
    return task ? reinterpret_cast<VulcanWork*>(task->work64) : nullptr;
}

void VulcanInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // The record must exist before the routines are installed, since exec and display read it. The
    // test also keeps a repeated init from taking a second record.
    if (!task->work64) {
        task->work64 = TaskWork64New();
        if (!task->work64) return; // tried again at the next exec
    }
    StageObjectStart(task, VulcanExec, VulcanDisplay, VulcanFree);
    const KZS_ANGLE ang[3] = {0, task->data1->ang[1], 0};
    const auto* tmpl = static_cast<const KZS_OBJECT*>(Ex(X_TEMPLATE));
    // Without a usable template the turret still starts and can be hit; it merely holds no land,
    // which VulcanFree allows for.
    if (tmpl && tmpl->model)
        DynLandTake(task, tmpl, 3u, nullptr, ang,
                    1u | LandSizeClass(ComObjLandRadius(tmpl) + 15.0f));
    ColliAttach(task, &kTurretShape, 1, 4);
}

void VulcanExec(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    VulcanWork* w = VulcanWorkOf(task);
    if (!w) return;
    ComObjNearBit(d, &d->pos, 80.0f);
    const ColliHit* hit = d->colli ? ColliHitByAttack(task) : nullptr;
    // byte3 is the cooldown and must be back at 0 before another hit counts. It is set here and
    // lowered below in the same frame, so with a cooldown of N the next hit can count N frames
    // after this one.
    if (hit && hit->other && d->byte3 == 0) {
        // The hit adds to the velocity instead of setting the offset, so WobbleStep below produces
        // the movement, and a hit during an earlier recoil builds on it.
        w->recoilVel.y += 2.0f;
        w->flash = 1.0f;
        d->timer++;
        d->byte3 = VULCAN_COOLDOWN;
        ComObjSePlay(2, &d->pos);
    }
    if (d->byte3 > 0) d->byte3--;
    WobbleStep(&w->recoil, &w->recoilVel, kVulcanRecoil);
    // The flash fades by a factor, not a fixed step: from 1.0 it is down to about half after 27
    // frames.
    w->flash *= 0.975f;
    // timer counts the accepted hits, not frames. The check comes after the hit code, so the last
    // hit breaks the turret in the same frame.
    if (d->timer >= VULCAN_HITS) {
        const KZS_VECTOR up = {0.0f, 1.5f, 0.0f};
        CrashPart parts[9] = {};
        const s32 n =
            CrashPartsFromTree(static_cast<const KZS_OBJECT*>(Ex(X_PARTS)), List(L_TURRET), parts, 9);
        // A missing parts tree only means that no pieces fly; the sound, the points and the
        // removal below still happen.
        if (n > 0)
            CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.8f, 0.5f, &up, d->pos.y - 10000.0f, 0x2000);
        ComObjSePlay(3, &d->pos);
        ScoreAdd(VULCAN_POINTS);
        Spend(task);
        // Returning here keeps the spent turret from being enlisted for collision below, and its
        // points from being added twice in this call.
        return;
    }
    ColliEnlist(task);
}

void VulcanDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const VulcanWork* w = VulcanWorkOf(task);
    KZS_MESH_MODEL* const body = Mesh(X_BODY);
    KZS_MESH_MODEL* const lamp = Mesh(X_LAMP);
    if (!w || !UseList(L_TURRET) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    // Applied after the heading, so the recoil follows the turret's own axes. The vertical part is
    // always turned downward: an offset of 3 or of -3 both sink the body by 3, and it never lifts
    // off its base.
    kzTranslate(m, w->recoil.x, -std::fabs(w->recoil.y), w->recoil.z);
    if (body) {
        // After the first hit the fading value stays above zero for a very long time, so this
        // branch goes on being used with an ever weaker tint.
        if (w->flash > 0.0f)
            LateDrawModelParam(body, ArgbLerp(0xFFFFFFFFu, 0xFFFF5050u, w->flash));
        else
            LateDrawModel(body);
    }
    if (lamp)
        LateDrawModelParam(
            lamp, ArgbLerp(0xFFFFFFFFu, 0xFF303030u, (kzSin(FrameAngle(GameFrameCount, 640)) + 1.0f) * 0.5f));
    kzPopMatrix();
}

void VulcanFree(Task* task) {
    // The slot is missing when init found no template, so it is tested before the release.
    if (DynLandSlot(task)) DynLandRelease(task);
}

f32 LockonBob(const Task* task, s32 frame) {
    const TaskData1* d = task->data1;
    // The low 12 bits of ang[2] are the angle step and scale X is the height of the bob: an ang[2]
    // of 0x1300 gives a step of 0x300, or 768. The result depends only on the frame number, so it
    // cannot drift.
    return kzSin(FrameAngle(frame, d->ang[2] & 0xFFF)) * SetParamFloat(d->scale.x);
}

void LockonInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, LockonExec, LockonDisplay);
    // The last argument tells the two parts apart: LockonExec keeps the part whose byte3 is 1 at
    // +10 on X and the other at -10, matching the places given here.
    if (TwoParts(d)) {
        const KZS_VECTOR right = {d->pos.x + 10.0f, d->pos.y, d->pos.z};
        const KZS_VECTOR left = {d->pos.x - 10.0f, d->pos.y, d->pos.z};
        HitPartCreateEx(task, &kPartShape, &right, 1);
        HitPartCreateEx(task, &kPartShape, &left, 0);
    } else {
        HitPartCreateEx(task, &kPartShape, &d->pos, 0);
    }
}

void LockonExec(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    SeKeepOwned(18, task, &d->pos, 1, 0, 30);
    const s32 v = TwoParts(d);
    // The hit parts are the target's children, and the target counts as destroyed once none is
    // left. Nothing here removes them, and init creates them so that the first exec does not end
    // the target at once.
    if (!task->child) {
        // Seven panels of the look's panel tree: four of the first mode, three of the second.
        static const s32 kGroup[2] = {4, 3};
        CrashPart panels[7] = {};
        const s32 count = CrashPartsFromTree(static_cast<const KZS_OBJECT*>(Ex(X_LOCK_PANELS + v)),
                                             List(L_LOCK + v), panels, 7);
        // n runs on through both groups, so panels 0-3 take the first mode and 4-6 the second. It
        // also stops at the number found: with 5 panels the groups get 4 and 1, and with none the
        // target is still scored and removed.
        s32 n = 0;
        for (s32 g = 0; g < 2; g++)
            for (s32 i = 0; i < kGroup[g] && n < count; i++, n++) {
                const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
                CrashPanelAdd(&d->pos, g, &one, d->ang[1], 0.7f + 1.2f * Rand(), d->pos.y - 10000.0f,
                              panels[n].model, List(L_LOCK + v), 0x2000);
            }
        ScoreAdd(LOCKON_POINTS);
        Spend(task);
        return;
    }
    // byte3 holds the index seen in the previous frame, so the sound plays once for each change
    // and not on every frame.
    if (d->index != d->byte3) ComObjSePlay(7, &d->pos);
    d->byte3 = d->index;
    const f32 off = LockonBob(task, GameFrameCount);
    Task* c = task->child;
    // The children form a ring, so the walk ends on coming back to the first one, or on a null
    // link. The test above guarantees at least one child, which the do loop relies on.
    do {
        if (c->data1) {
            const f32 dx = v ? (c->data1->byte3 == 1 ? 10.0f : -10.0f) : 0.0f;
            // Each part is placed afresh from the target's resting position, which itself never
            // moves with the bob. The side offset is along the world's X axis and ignores the
            // heading.
            c->data1->pos = {d->pos.x + dx, d->pos.y + off, d->pos.z};
        }
        c = c->next;
    } while (c && c != task->child);
    // scale Z is used as storage for this frame's bob, so that LockonDisplay draws the model at
    // the same height as its hit parts; a value placed there beforehand is overwritten.
    d->scale.z = off;
}

void LockonDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = TwoParts(d);
    KZS_MESH_MODEL* const body = Mesh(X_LOCK_BODY + v);
    KZS_MESH_MODEL* const ring = Mesh(X_LOCK_RING + v);
    if (!UseList(L_LOCK + v) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + d->scale.z, d->pos.z);
    kzRotateY(m, d->ang[1]);
    if (body) LateDrawModel(body);
    // The spin comes after the body is drawn and so turns only the ring.
    kzRotateZ(m, FrameAngle(GameFrameCount, 562));
    if (ring) LateDrawModel(ring);
    kzPopMatrix();
}

void IndctrInit(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, IndctrDisplay);
}

void IndctrDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The look is chosen by scale X here, not by scale Y as TwoParts does for the lock-on targets.
    const s32 v = SetParamFloat(d->scale.x) >= 1.0f ? 1 : 0;
    KZS_MESH_MODEL* const panel = Mesh(X_IND_PANEL + v);
    KZS_MESH_MODEL* const sheet = Mesh(X_IND_SHEET + v);
    if (!UseList(L_IND + v) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (panel) LateDrawModel(panel);
    // The sheet's scroll steps by 16 and repeats every 32 frames: frame 31 gives 496, frame 32
    // gives 0 and frame 33 gives 16. The product is unsigned, and since 512 divides 2 to the 32nd
    // its wrap causes no jump.
    if (sheet)
        LateDrawModelParam2(sheet, 0, (u16)(((u32)GameFrameCount * 16u) % 512u));
    kzPopMatrix();
}
