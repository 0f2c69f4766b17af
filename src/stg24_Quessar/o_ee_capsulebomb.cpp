// Capsule bombs (see o_ee_capsulebomb.h).
#include "src/stg24_Quessar/o_ee_capsulebomb.h"

#include <cmath>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_shakerad.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg24_Quessar/o_ee_tank.h"
#include "src/stg27_Nimbrel/o_dmgcol.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The halves, the inner model, the shell pieces, the end caps and their texture lists come from
// the data module (a missing one is not drawn).
enum : s32 {
    M_UPPER,
    M_LOWER,
    M_SHELL,
    // CapsuleBombDraw reaches the caps as M_CAP_TOP + i, so top and bottom must stay next to each
    // other in this order.
    M_CAP_TOP,
    M_CAP_BOTTOM,
    M_INNER,
    M_TEX_A,
    M_TEX_B,
    M_TEX_C,
    M_TEX_D,
    M_COUNT
};
// Same order as the M_ values. Lists A and B dress the shell pieces, C the two halves, D the core
// and the end caps.
const char* const kModelNames[M_COUNT] = {"mesh_stg24_capsule_upper",      "mesh_stg24_capsule_lower",
                                          "mesh_stg24_capsule_shell",      "meshobject_stg24_capsule_cap_top",
                                          "meshobject_stg24_capsule_cap_bottom", "object_stg24_capsule_inner",
                                          "texlist_stg24_capsule_shell_a", "texlist_stg24_capsule_shell_b",
                                          "texlist_stg24_capsule_halves",  "texlist_stg24_capsule"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 24 capsule bombs"};

// The first shape belongs to the capsule itself. The two spheres are in world space, and
// CapsuleBombSetup puts their centres at the ends of the visible travel.
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0, 0, 0}, 5.0f, 15.0f, 0, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, COLLI_ATTR_WORLD, {0, 0, 0}, 5.0f, 0, 0, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, COLLI_ATTR_WORLD, {0, 0, 0}, 15.0f, 0, 0, 0, {0, 0, 0}}};

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// The start height, saved in scale.z by CapsuleBombSetup because pos.y changes with the travel.
f32 Base(const TaskData1* d) {
    return d->scale.z;
}

// Never negative, so b + a is the upper end and b - a the lower one whatever the sign in the SET
// data.
f32 Half(const TaskData1* d) {
    return std::fabs(SetParamFloat(d->scale.y));
}

// The hit part is taken to be the first child; null means that it has been released or was not
// created.
Task* HitPart(Task* task) {
    return task->child;
}

// Throws the shell off as 8 columns, 0x2000 (45 degrees) apart, of 5 pieces each. The rows sit at
// -7.5, -4.5, -1.5, 1.5 and 4.5 around the centre on a radius of 10. The ground height is read
// once at the capsule and used for all 40 pieces.
void Shell(TaskData1* d, u32 flags) {
    KZS_MESH_MODEL* shell = g_models.Mesh(M_SHELL);
    if (!shell) return;
    const f32 h = LandGetGroundHeight(d->pos.x, d->pos.y, d->pos.z, nullptr);
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    for (s32 i = 0; i < 8; i++) {
        const f32 s = kzSin((KZS_ANGLE)(i * 0x2000)), c = kzCos((KZS_ANGLE)(i * 0x2000));
        for (s32 j = 0; j < 5; j++) {
            const KZS_VECTOR local = {10.0f * s, 3.0f * (f32)j - 7.5f, 10.0f * c};
            KZS_VECTOR at;
            kzCalcPoint(&m, &at, &local, 0);
            const f32 uy = Random01();
            // Outward, with a rise set by the row: the lowest starts at -1 and the highest at 1,
            // plus up to 0.3 at random.
            const KZS_VECTOR dir = {s, (f32)(j - 2) * 0.5f + 0.3f * uy, c};
            KZS_VECTOR v;
            kzCalcPoint(&m, &v, &dir, 1);
            // A separate factor of 0.8 to 2.3 on each axis bends the flight away from the straight
            // outward line.
            v.x *= 1.5f * Random01() + 0.8f;
            v.y *= 1.5f * Random01() + 0.8f;
            v.z *= 1.5f * Random01() + 0.8f;
            const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)(d->ang[1] + i * 0x2000), 0};
            // Neighbouring pieces alternate between the two lists like a chessboard.
            KZS_TEXTURE_LIST* list = g_models.ListLoaded(((i + j) & 1) ? M_TEX_B : M_TEX_A);
            CrashPieceAdd(&at, ang, shell, list, h, nullptr, &v, flags);
        }
    }
}
} // namespace

const CapsuleRules CapsuleRules24 = {3, 1, 0, 0, 0x1011, 0x15, 0, 0x22000};
// With one shape the setup places no range spheres. This is the rule set that feeds the stage
// light.
const CapsuleRules CapsuleRules27 = {1, 0, 1, 1, 0x1011, 11, 80, 0x22000};
// The hit sound of -1 fails the test in CapsuleBombStep, so the shell breaks silently.
const CapsuleRules CapsuleRules34 = {3, 0, 0, 1, -1, 11, 0, 0x2000};

// Shared by the stages' creators. The rules passed here must be the ones the exec passes to
// CapsuleBombStep, since shapes and hit part handling both depend on them.
void CapsuleBombSetup(Task* task, const CapsuleRules* rules, TaskRoutine exec) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    task->disp = CapsuleBombDraw;
    task->exec = exec;
    task->dest = CapsuleBombFree;
    ExplosionTexLoad();
    // Has to be stored before Base is read below and before the first move changes pos.y.
    d->scale.z = d->pos.y;
    // A capsule back exploded has no shell to hit: it takes its hit part as an armed capsule does.
    const bool spent = SetObjectUserByte(task) != 0;
    if (!spent) HitPartCreate(task, &d->pos);
    if (ColliAttach(task, kShapes, rules->shapeCount, 4) && d->colli && d->colli->shapes && rules->shapeCount == 3) {
        const f32 a = Half(d), b = Base(d);
        // With b = 100 and a = 50 the spheres go to heights 150 and 50. The radius is recalculated
        // afterwards because the centres have moved.
        d->colli->shapes[1].centre = {d->pos.x, b + a, d->pos.z};
        d->colli->shapes[2].centre = {d->pos.x, b - a, d->pos.z};
        ColliCalcRadius(task);
    }
    if (spent) d->action = CAPSULE_EXPLODED;
    d->byte3 = spent ? 1 : 0;
}

void CapsuleBombCreate(Task* task) {
    CapsuleBombSetup(task, &CapsuleRules24, CapsuleBombExec);
}

void CapsuleBombExec(Task* task) {
    CapsuleBombStep(task, &CapsuleRules24);
}

// Runs the state first and the travel second. Breaking and exploded capsules return in between,
// while one that rearms in this frame goes straight on to the travel.
void CapsuleBombStep(Task* task, const CapsuleRules* rules) {
    TaskData1* d = task->data1;
    if (SetObjectCullFarSet(task)) return;
    const f32 a = Half(d), b = Base(d);
    const s32 wait = d->ang[0] & 0xFF;
    // A nonzero index means hit; it is cleared at the rearm. The timer restarts here and the fuse
    // below already counts this same frame, so the blast comes in the 22nd frame with was at 21.
    if (d->action == CAPSULE_TRAVEL && d->index) {
        d->action = CAPSULE_BREAKING;
        d->timer = 0;
        if (rules->hitSound >= 0) SeStart((SeId)rules->hitSound, nullptr, 0, 0);
        Shell(d, rules->pieceFlags);
    } else if (d->action == CAPSULE_TRAVEL && rules->endRelease && !HitPart(task) && d->timer == 0) {
        // While the capsule waits at an end its timer is above 0, so no new part appears until the
        // wrap has set it back to 0.
        HitPartCreate(task, &d->pos);
    }
    if (d->action == CAPSULE_BREAKING) {
        const s16 was = d->timer;
        d->timer = (s16)(was + 1);
        if (was > CAPSULE_FUSE) {
            SeStart((SeId)rules->blastSound, nullptr, 0, rules->blastVolume);
            d->action = CAPSULE_EXPLODED;
            d->timer = 0;
            CreateExplosion(&d->pos, 3);
            DmgColCreate(&d->pos);
            ExplosionAdd(&d->pos, 80.0f);
            ShakeRadStart(&d->pos, 300.0f, 5.0f);
            if (rules->vibrate) TaVibStart(5, 4, 10, 60);
            if (rules->darkBase) stg27::FlashAccum += 0.3f; // the dark base lights up
        }
    } else if (d->action == CAPSULE_EXPLODED) {
        const s16 was = d->timer;
        d->timer = (s16)(was + 1);
        if (was > CAPSULE_REARM) {
            d->index = 0;
            d->byte3 = 0;
            d->timer = 0;
            d->action = CAPSULE_TRAVEL;
            // The lower wrap point for both directions. For a falling capsule this is the far end,
            // so it first waits there and then reappears at the top.
            d->pos.y = b - a - (f32)CAPSULE_MARGIN;
        } else if (d->timer == 10 && !d->byte3) {
            ShakeRadStart(&d->pos, 350.0f, 10.0f);
            if (rules->darkBase) stg27::FlashAccum += 3.0f;
        }
    }
    if (d->action != CAPSULE_TRAVEL) {
        if (rules->endRelease) ColliEnlist(task);
        return;
    }

    // The turning points lie 20 beyond the visible travel: with b = 100 and a = 50 a rising
    // capsule runs from 30 to 170.
    const f32 span = a + (f32)CAPSULE_MARGIN;
    const f32 speed = SetParamFloat(d->scale.x);
    // A speed of 0 counts as down and leaves an armed capsule at its start height.
    const bool up = speed > 0.0f;
    const f32 far = up ? b + span : b - span, other = up ? b - span : b + span;
    Task* part = HitPart(task);
    bool atEnd = false;
    // The test comes before the step, so a step may overshoot the far end; the waiting branch sets
    // the height back to it in the next frame. A wait of W holds the capsule there for W + 1
    // frames, the timer running from 0 to W.
    if (up ? d->pos.y < far : d->pos.y > far) {
        d->pos.y += speed;
    } else if (d->timer > wait) {
        d->pos.y = other; // it reappears at the other end
        d->timer = 0;
    } else {
        d->pos.y = far;
        d->timer++;
        atEnd = true;
    }
    if (rules->endRelease) {
        // The part is released through its own exec and may still be the child until that has run,
        // which is why the test below looks for TaskRelease.
        if (atEnd && part) part->exec = TaskRelease;
    } else if (up ? d->pos.y >= far - 20.0f : d->pos.y <= far + 20.0f) {
        if (part) part->exec = TaskRelease;
    } else if (!part && d->timer == 0 && !d->index) {
        HitPartCreate(task, &d->pos);
    }
    // Read again because a part may just have been created. Only y follows, since the travel is
    // vertical.
    part = HitPart(task);
    if (part && part->exec != TaskRelease && part->data1) part->data1->pos.y = d->pos.y;
    ColliEnlist(task);
}

// Called back from the late list that CapsuleBombDraw fills, so it draws with the matrix in force
// then and sets none itself.
void CapsuleCoreDraw(Task*) {
    if (KZS_CHUNK_MODEL* inner = g_models.RootModel(M_INNER)) kzDrawModel(inner);
}

void CapsuleBombDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!ViewDepthInRange(&d->pos, 50.0f, 500.0f) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    // Kept so that halves, core and caps can each start from the view again instead of adding to
    // one another's moves.
    const KZS_MATRIX base = *m;
    const f32 a = Half(d), b = Base(d);
    KZS_MESH_MODEL* upper = g_models.Mesh(M_UPPER);
    KZS_MESH_MODEL* lower = g_models.Mesh(M_LOWER);
    if (d->action == CAPSULE_BREAKING && g_models.SetList(M_TEX_C)) {
        // The halves start 9.5 above and below the centre and close in with the square of the
        // time: at timer 10 k is 0.25 and they are 7.125 away, at 20 they meet. The clamp covers
        // timer 21.
        f32 k = ((f32)d->timer / 20.0f) * ((f32)d->timer / 20.0f);
        k = std::fmin(std::fmax(k, 0.0f), 1.0f);
        const f32 o = (1.0f - k) * 9.5f;
        for (s32 half = 0; half < 2; half++) {
            *m = base;
            kzTranslate(m, d->pos.x, d->pos.y + (half ? -o : o), d->pos.z);
            if (d->ang[1]) kzRotateY(m, d->ang[1]);
            if (KZS_MESH_MODEL* model = half ? lower : upper) LateDrawModel(model);
        }
    } else if (d->action == CAPSULE_EXPLODED && d->timer < 30 && !d->byte3 && g_models.SetList(M_TEX_C)) {
        // The fading halves keep the halves' list of the fuse.
        const u32 colour = ArgbLerp(0x00FF1010u, 0xFFFFFFFFu, 1.0f - (f32)d->timer / 30.0f);
        *m = base;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        // Both halves stay at the centre, where the fuse brought them together, and go from opaque
        // white to transparent red over 30 frames.
        if (upper) LateDrawModelParam(upper, colour);
        if (lower) LateDrawModelParam(lower, colour);
    }
    // The core and the end caps draw with the capsule's own list only.
    const bool ownList = g_models.SetList(M_TEX_D);
    const KZS_CHUNK_MODEL* inner = g_models.RootModel(M_INNER);
    if (ownList && inner && (d->action == CAPSULE_TRAVEL || (d->action == CAPSULE_BREAKING && d->timer == 0))) {
        *m = base;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        // 224 units a frame make one turn in about 293 frames. Adding the yaw sets capsules of
        // different headings out of step.
        const KZS_ANGLE spin = (KZS_ANGLE)((224u * (u32)GameFrameCount + (u32)d->ang[1]) & 0xFFFFu);
        if (spin) kzRotateY(m, spin);
        // The centre in the core's own frame: the late list's sphere test and depth sort take it
        // through the current matrix themselves.
        const KZS_VECTOR centre = {inner->center[0], inner->center[1], inner->center[2]};
        LateDrawAddTask(&centre, task, CapsuleCoreDraw, inner->radius + 15.0f);
    }
    // The caps hang on the base height and not on pos.y, so they stay at the shaft's ends in every
    // state of the capsule.
    if (d->ang[0] & 0x100) {
        // Each end cap is a tree: the cap (turned by its node's x angle) over its glow, whose
        // texture steps through 13 pictures from the tenth, two frames each.
        const f32 ends[2] = {b + a, b - a};
        for (s32 i = 0; i < 2; i++) {
            const KZS_OBJECT* cap = g_models.Object(M_CAP_TOP + i);
            if (!cap || !ownList) continue;
            *m = base;
            kzTranslate(m, d->pos.x, ends[i], d->pos.z);
            if (d->ang[1]) kzRotateY(m, d->ang[1]);
            if (cap->ang[0]) kzRotateX(m, cap->ang[0]);
            if (cap->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(cap->model));
            // The glow only where the cap's link leads within the data module.
            const KZS_OBJECT* glow = DataChildFirst(cap, "capsule bomb cap");
            if (!glow || !glow->model) continue;
            auto* glowModel = static_cast<KZS_MESH_MODEL*>(glow->model);
            MeshModelTextureNumberSet(glowModel, 9 + ClockStep(GameFrameCount, 2, 13));
            kzTranslate(m, 0.0f, glow->pos[1], 0.0f);
            LateDrawModel(glowModel);
        }
    }
    kzPopMatrix();
}

// CapsuleBombSetup reads this byte when the object is created again. A capsule freed during its
// fuse leaves 0 and so comes back whole.
void CapsuleBombFree(Task* task) {
    // The byte follows the state it leaves in: a capsule that rearmed since it came back exploded
    // comes back armed.
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->action == CAPSULE_EXPLODED ? 1 : 0;
}
