// Capturing bullet: flight, the capture test, holding a player, popping, and the fragments.
#include "src/Enemy/Capt/e_capt.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/fall_step.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
const char kFile[] = "e_capt";
KZS_TEXTURE_NAME g_texNames[1] = {{"ENEMY5", 0, nullptr}};

const ColliShape kCaptShape = {
    12, COLLI_FORM_SPHERE, 0x70, 0x20, 0x808000, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// The player a touching task stands for: its parent's, the index of a player-owned object, or
// its own; -1 when it is no player.
s32 PlayerOfToucher(Task* t) {
    if (!t) return -1;
    // Only one step up is taken, so an attack object counts as its parent's player. Kind 5 is
    // looked at only when the toucher has no parent.
    if (t->parent) {
        t = t->parent;
    } else if (t->data1 && t->data1->kind == 5) {
        const s32 p = t->data1->index;
        return p < PLAYER_MAX && PlayerData1Tbl[p] ? p : -1;
    }
    // Kinds 1 to 4 are the ones accepted as a player body; any other kind gives -1.
    if (!t->data1 || t->data1->kind < 1 || t->data1->kind > 4) return -1;
    return TaskPlayerNumber(t);
}

// Starts the pop: scale.x becomes the sphere's size, shrinking from 1, and scale.y its material
// offset, falling from 0 to -1. The shape is disabled so that a popping capsule can no longer
// catch anyone.
void Pop(Task* task, TaskData1* d, const EnemyWork* w) {
    d->scale.x = 1.0f;
    d->scale.y = 0.0f;
    d->action = CAPT_POPPING;
    ColliShapeDisable(task, 0);
    const f32 len = EnemyVecLength(&w->vel);
    // The sphere is moved 3 units on along the flight, whatever the speed: a velocity of (0, 0,
    // 0.5) adds 3 * 0.5 / 0.5 = 3 to z. A zero velocity is skipped, as it would divide by zero.
    if (len > 0.0f) {
        d->pos.x += 3.0f * w->vel.x / len;
        d->pos.y += 3.0f * w->vel.y / len;
        d->pos.z += 3.0f * w->vel.z / len;
    }
}

// Decides what a contact means: a player is caught, another toucher pops the capsule if one of the
// status bits in 0xd is set, and otherwise the flight goes on.
void CaptureTest(Task* task, TaskData1* d, const EnemyWork* w) {
    if (!d->colli || !(d->colli->flags & COLLI_HIT)) return;
    Task* toucher = d->colli->lastOther ? d->colli->lastOther->owner : nullptr;
    const s32 p = PlayerOfToucher(toucher);
    if (p < 0 || p >= PLAYER_MAX) {
        if (d->status & 0xd) Pop(task, d, w);
        return;
    }
    TaskData1* pd = PlayerData1Tbl[p];
    // Holding checks the player's action from the next frame on and breaks the bubble unless it is
    // CAPT_PLAYER_ACTION, so this request has to have taken effect by then.
    if (pd) PlayerRequest(p, CAPT_REQUEST, 0);
    d->action = CAPT_HOLDING;
    // From here on index names the held player, which is how Holding finds it again.
    d->index = (u8)p;
    if (task->parent && task->parent->data1) task->parent->data1->status |= CAPT_FIRER_CAUGHT;
    if (!pd) return;
    // The player's position is the fallback; the centre of its first collision shape replaces it
    // when there is one.
    d->pos = pd->pos;
    if (pd->colli && pd->colli->shapes && pd->colli->shapeCount > 0)
        ColliShapeWorldCenter(pd, &pd->colli->shapes[0], &d->pos);
    const PlayerWork* pw = PlayerWorkTbl[p];
    //! Characters the bubble was never sized for are enclosed at the ordinary size.
    d->scale.x =
        pw && (pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER) ? 3.0f : 1.0f;
    for (s32 i = 0; i < 3; i++)
        d->ang[i] = pd->ang[i];
    VibStart(p, 7, 0, 3);
}

void Flying(Task* task, TaskData1* d, EnemyWork* w) {
    const bool stop = TimeStopMask != 0;
    if (d->timer > 5) {
        CaptureTest(task, d, w);
        // A capture or a pop ends the flight step at once; going on to the land test could turn a
        // fresh capture into a pop.
        if (d->action != CAPT_FLYING) return;
    }
    if (!stop) EnemyShotMove(d, w);
    EnemyLandSteps(w, d);
    // A ceiling is not among the tested flags, so only floor and wall pop the capsule.
    if (w->flags & (ENEMY_ON_FLOOR | ENEMY_WALL)) {
        Pop(task, d, w);
        return;
    }
    if (!stop) d->ang[2] += 0x1400;
}

// Keeps the bubble on the player until the player leaves the captured action or is gone, then
// scatters the fragments at the bubble's last place. Time stop does not pause it.
void Holding(TaskData1* d, EnemyWork* w) {
    const s32 p = d->index;
    const TaskData1* pd = p < PLAYER_MAX ? PlayerData1Tbl[p] : nullptr;
    if (!pd || pd->action != CAPT_PLAYER_ACTION) {
        d->action = CAPT_DONE;
        CapturePiecesSpawn(&d->pos, d->ang);
        return;
    }
    // The body centre: the centre of the player's first collision shape.
    d->pos = pd->pos;
    if (pd->colli && pd->colli->shapes && pd->colli->shapeCount > 0)
        ColliShapeWorldCenter(pd, &pd->colli->shapes[0], &d->pos);
    for (s32 i = 0; i < 3; i++)
        d->ang[i] = pd->ang[i];
    // The sine is added to the size each frame, so the size itself swings. With 0x400 a frame a
    // cycle takes 64 frames; from phase 0 and size 1.0 it swells to about 1.4 and returns.
    d->scale.x += 0.02f * std::sin(kzAngleToRadians(w->word0));
    w->word0 += 0x400;
}

void Place(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateByAngles(d->ang, 1); // y, x, z
}

// A model scaled as it is drawn is culled by the size it is drawn at.
void DrawScaled(f32 sx, f32 sy, f32 sz, KZS_CHUNK_MODEL* model) {
    const KZS_VECTOR scale = {sx, sy, sz};
    DrawModelScaled(&scale, model);
}
} // namespace

KZS_TEXTURE_LIST CaptTexList = {g_texNames, 1};
Task* CaptTexHolder = nullptr;
KZS_CHUNK_MODEL* CaptModel(s32 i) {
    static const char* const kNames[4] = {"object_enemy_capt_capsule", "object_enemy_capt_bubble",
                                          "object_enemy_capt_sphere", "object_enemy_capt_fragment"};
    static DataExportTable<4> models = {kNames, "capturing bullet"};
    return i >= 0 && i < 4 ? models.RootModel(i) : nullptr;
}

void CaptureTexturesLoad() {
    EnemyTexLoad(&CaptTexHolder, "E_CAPTEX", &CaptTexList);
}

void EnemyCaptureBulletCreate(Task* parent, const KZS_VECTOR* position, const KZS_VECTOR* velocity) {
    if (!position || !velocity) return;
    Task* task = EnemyShotTask(parent, EnemyCaptureBulletExec, "EnemyCapturingBulletExecutor");
    if (!task) return;
    TaskData1* d = task->data1;
    d->pos = *position;
    EnemyWork* w = EnemyShotSetup(task, &kCaptShape, 40.0f, velocity);
    if (!w) return;
    d->scale.x = d->scale.y = 1.0f;
    // No bounce and no turning at walls: the first floor or wall contact is meant to end the
    // flight in Flying.
    w->wallBounce = 0.0f;
    w->floorBounce = 0.0f;
    w->wallTurn = 0;
    task->dest = EnemyTaskDestructor;
    task->disp = EnemyCaptureBulletDisp;
    CaptureTexturesLoad();
    SeStartAt(0x4000, position, nullptr, 0, 15);
}

void EnemyCaptureBulletExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w) return;
    // Tells EnemyShotFrameEnd whether the capsule goes on. It stays true on the frame a flight
    // turns into a hold or a pop, because the new action still has to run.
    bool live = true;
    switch (d->action) {
    case CAPT_FLYING:
        Flying(task, d, w);
        break;
    case CAPT_HOLDING:
        Holding(d, w);
        live = d->action == CAPT_HOLDING;
        if (live) SeKeepOwned(0x4007, d, &d->pos, 1, 10, 3);
        break;
    case CAPT_POPPING:
        if (!TimeStopMask) {
            // Size and material offset change at the same 0.02 a frame, so the sphere shrinks to
            // nothing just as it fades out, after about 50 frames.
            d->scale.x = FloatApproach(d->scale.x, 0.0f, 0.02f);
            d->scale.y = FloatApproach(d->scale.y, -1.0f, 0.02f);
            if (d->scale.y <= -1.0f) d->action = CAPT_DONE;
        }
        live = d->action == CAPT_POPPING;
        break;
    default:
        live = false;
        break;
    }
    EnemyShotFrameEnd(task, d, live);
}

void EnemyCaptureBulletDisp(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !EnemyTexReady(&CaptTexList)) return;
    kzSetTextureList(&CaptTexList);
    if (!kzPushMatrix()) return;
    Place(d);
    if (d->action == CAPT_FLYING) {
        kzDrawModel(CaptModel(0));
    } else if (d->action == CAPT_HOLDING) {
        const f32 s = d->scale.x;
        // The bubble keeps its height of 2 while its depth shrinks as its width grows: width 1
        // gives depth 1, width 3 gives 1 / sqrt(3), about 0.58. A width of zero or less would
        // break the root, so depth 1 is used.
        DrawScaled(s, 2.0f, s > 0.0f ? 1.0f / std::sqrt(s) : 1.0f, CaptModel(1));
    } else {
        ConstMaterialSet(d->scale.y, 0.0f, 0.0f, 0.0f);
        DrawScaled(d->scale.x, d->scale.x, d->scale.x, CaptModel(2));
        // The offset is put back to zero so that it does not carry over to models drawn later.
        ConstMaterialSet(0.0f, 0.0f, 0.0f, 0.0f);
    }
    kzPopMatrix();
}

void CapturePiecesSpawn(const KZS_VECTOR* point, const KZS_ANGLE* rotation) {
    if (!point || !rotation) return;
    KZS_ANGLE turn = 0;
    for (s32 i = 0; i < 8; i++) {
        Task* t = EnemyLinkedTaskNew(CapturePieceExec, "EnemyCapturingBulletPiecesExecutor",
                                     sizeof(CaptPiece), kFile);
        // When a task cannot be made the rest are given up; the fragments already made live on.
        if (!t) return;
        auto* p = reinterpret_cast<CaptPiece*>(t->work16);
        // An eighth of a turn for each fragment, so the eight directions go once round: 0x2000 for
        // the first, 0x10000, a full turn, for the last.
        turn += 0x2000;
        const f32 r1 = EffectRandom();
        const f32 r2 = EffectRandom();
        const KZS_VECTOR local = {0.4f + 0.6f * r1, -0.6f + 0.4f * r2, 0.0f};
        // The local vector turned by the rotation (y, then x, then z) and the further turns.
        KZS_MATRIX m = kzUnitMatrix;
        kzRotateY(&m, rotation[1]);
        kzRotateX(&m, rotation[0]);
        kzRotateZ(&m, rotation[2]);
        kzRotateY(&m, turn);
        kzCalcPoint(&m, &p->vel, &local, 1);
        p->pos = {point->x + local.x, point->y + local.y, point->z + local.z};
        p->scale = 0.8f + 0.4f * EffectRandom();
        p->alpha = 1.0f;
        t->disp = CapturePieceDisp;
    }
}

void CapturePieceExec(Task* task) {
    CaptPiece* p = reinterpret_cast<CaptPiece*>(task->work16);
    if (!p || TimeStopMask) return;
    FallStep(&p->pos, &p->vel, 0.04f);
    // Alpha runs from 1.0 to -1.0 in about 40 frames and alone decides the end. A fragment of
    // scale 0.8 has shrunk to nothing after 32 frames, while one of 1.2 is still at 0.2 when it
    // retires.
    p->scale = FloatApproach(p->scale, 0.0f, 0.025f);
    p->alpha = FloatApproach(p->alpha, -1.0f, 0.05f);
    if (p->alpha <= -1.0f) TaskRetire(task);
}

void CapturePieceDisp(Task* task) {
    const CaptPiece* p = reinterpret_cast<const CaptPiece*>(task->work16);
    if (!p || !EnemyTexReady(&CaptTexList)) return;
    ConstMaterialSet(p->alpha, 0.0f, 0.0f, 0.0f);
    kzSetTextureList(&CaptTexList);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, p->pos.x, p->pos.y, p->pos.z);
        DrawScaled(p->scale, p->scale, p->scale, CaptModel(3));
        kzPopMatrix();
    }
    // Outside the push test, so the offset is cleared even when the push failed and nothing was
    // drawn.
    ConstMaterialSet(0.0f, 0.0f, 0.0f, 0.0f);
}
