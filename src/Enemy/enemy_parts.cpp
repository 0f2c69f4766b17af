// Enemy break-up and the enemy ball: parts that spin, bounce and fade, debris bits that fall,
// and the ball a grabbed enemy turns into.
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
const char kEnemyFile[] = "enemy";
// Angle units per degree: 65536 / 360.
constexpr f32 kDegToAngle = 182.04445f;
constexpr s16 kPieceLife = 120;

// Callers rely on a range of 0 to 1, as in Rand() - 0.5f for a spread around zero.
f32 Rand() {
    return EffectRandom();
}

EnemyPiece* PieceOf(Task* task) {
    return task ? reinterpret_cast<EnemyPiece*>(task->work16) : nullptr;
}

// The model and texture list are shared with the enemy that broke up, so the pointers are dropped
// and nothing is freed through them. The piece must not be used after this call.
void PieceEnd(Task* task, EnemyPiece* p) {
    p->model = nullptr;
    p->texList = nullptr;
    TaskRelease(task);
}

void PieceMoveBounce(EnemyPiece* p) {
    p->vel.y -= 0.06f;
    // The ground is looked up on every tenth step only. The spawners start phase at k % 10, which
    // spreads the lookups of one burst over different frames.
    if (++p->phase >= 10) {
        p->phase = 0;
        const f32 ground = LandGetGroundHeight(p->pos.x, p->pos.y + 4.0f, p->pos.z, nullptr);
        // Only a falling piece bounces; without the sign test one that is already rising near the
        // ground would be driven back down. A fall of -1.0 becomes a rise of 0.8.
        if (p->vel.y < 0.0f && std::fabs(p->pos.y - ground) <= 1.0f) p->vel.y *= -0.8f;
    }
    for (s32 i = 0; i < 3; i++)
        p->ang[i] += p->spin[i];
    p->pos.x += p->vel.x;
    p->pos.y += p->vel.y;
    p->pos.z += p->vel.z;
}

// No ground lookup here: debris drops straight through the land until its life runs out.
void PieceMoveFall(EnemyPiece* p) {
    for (s32 i = 0; i < 3; i++)
        p->ang[i] += p->spin[i];
    p->vel.y -= 0.09f;
    p->pos.x += p->vel.x;
    p->pos.y += p->vel.y;
    p->pos.z += p->vel.z;
}

void PieceDraw(const EnemyPiece* p, bool centred, bool fading) {
    // A piece of an enemy whose list did not load is not drawn, as the enemy was not.
    if (!p->model || (p->texList && !EnemyTexReady(p->texList)) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, p->pos.x, p->pos.y, p->pos.z);
    kzRotateZ(m, p->ang[2]);
    kzRotateX(m, p->ang[0]);
    kzRotateY(m, p->ang[1]);
    // Applied after the rotations, so the part spins about its own centre, and that centre sits at
    // pos.
    if (centred) kzTranslate(m, -p->model->center[0], -p->model->center[1], -p->model->center[2]);
    if (p->texList) kzSetTextureList(p->texList);
    if (fading) {
        // Both values are global, so they are saved and put back; otherwise later models would be
        // drawn with this piece's fading colour.
        const u32 saved = DrawCtrlFlags;
        const KzColourF colour = ConstMaterialColour;
        DrawCtrlFlags |= DRAWCTRL_CONST_MATERIAL;
        // The first component carries the fade: age 255 gives 1.0, and EnemyPieceExec takes 10 off
        // per step.
        ConstMaterialColour = {(f32)p->age / 255.0f, 1.0f, 1.0f, 1.0f};
        kzDrawModel(p->model);
        DrawCtrlFlags = saved;
        ConstMaterialColour = colour;
    } else {
        kzDrawModel(p->model);
    }
    kzPopMatrix();
}
} // namespace

KZS_CHUNK_MODEL* EnemyDebrisModel(s32 i) {
    // One cache for each model, static so that what it holds outlasts the call. Any index other
    // than 0 selects the second model.
    static DataExportCache cache[2];
    return i == 0 ? DataChunkModelOnce(&cache[0], "object_enemy_debris0", "enemy debris")
                  : DataChunkModelOnce(&cache[1], "object_enemy_debris1", "enemy debris");
}

KZS_OBJECT* EnemyModelTree(DataExportCache* cache, const char* name, const char* user) {
    return DataTreeOnce(cache, name, user);
}

KZS_OBJECT* EnemyEffectBall() {
    static DataExportCache cache;
    return EnemyModelTree(&cache, "object_primitive_ball", "enemy effect");
}

KZS_OBJECT* EnemyEffectBlock() {
    static DataExportCache cache;
    return EnemyModelTree(&cache, "object_primitive_block", "enemy effect");
}

namespace {
// The node n of the subtree at node in tree order, counting down *n as nodes pass.
KZS_OBJECT* TreeWalk(KZS_OBJECT* node, s32* n) {
    for (; node; node = node->sibling) {
        // The counter is shared through the pointer by all levels of the recursion, so nodes
        // passed in a child branch count for the siblings after it. For a first child A with child
        // B and a sibling C, n = 1 finds B and n = 2 finds C.
        if ((*n)-- == 0) return node;
        if (KZS_OBJECT* found = TreeWalk(node->child, n)) return found;
    }
    return nullptr;
}
} // namespace

KZS_OBJECT* EnemyTreeNode(KZS_OBJECT* root, s32 n) {
    if (!root || n < 0) return nullptr;
    if (n == 0) return root;
    // The root itself uses up number 0. The walk starts at its child, so the root's own siblings
    // are never reached.
    n -= 1;
    return TreeWalk(root->child, &n);
}

// Closes the gaps, because EnemyBreakApart stops at the first null: {a, null, b} becomes {a, b,
// null}. The out array needs room for n + 1 pointers.
void EnemyPartsGather(KZS_CHUNK_MODEL** out, KZS_CHUNK_MODEL* const* models, s32 n) {
    s32 k = 0;
    for (s32 i = 0; i < n; i++)
        if (models[i]) out[k++] = models[i];
    out[k] = nullptr;
}

Task* EnemyLinkedTaskNew(TaskRoutine exec, const char* name, u32 size, const char* file, bool retire) {
    Task* task = TaskNewLinked(3, exec, name);
    if (!task) return nullptr;
    // The record comes zeroed, and the spawners depend on it: age starts at 0, and angles or
    // scales that are not given stay 0.
    void* record = MemCallocG(1, size, file, 0);
    if (!record) {
        // The caller chooses how the half-made task is given up, by retiring or by releasing it.
        if (retire)
            TaskRetire(task);
        else
            TaskRelease(task);
        return nullptr;
    }
    task->work16 = static_cast<TaskWork16*>(record);
    return task;
}

Task* EnemyPieceNew(TaskRoutine exec) {
    return EnemyLinkedTaskNew(exec, "exec", sizeof(EnemyPiece), kEnemyFile);
}

// Throws one spinning piece per model, up to the null that ends the list, then a burst of debris.
// A null list still gives the debris.
void EnemyBreakApart(TaskData1* data1, KZS_CHUNK_MODEL* const* models, KZS_TEXTURE_LIST* texList) {
    if (!data1) return;
    for (s32 k = 0; models && models[k]; k++) {
        Task* t = EnemyPieceNew(EnemyPieceExec);
        // When no task or memory is left, only this part is lost and the rest still fly.
        if (!t) continue;
        t->disp = EnemyPieceDisp;
        EnemyPiece* p = PieceOf(t);
        // State 2 keeps moving through the time stop it was born in, while state 0 waits for a
        // stop to end. EnemyPieceExec keeps that difference when fading starts, as 3 and 1.
        p->state = TimeStopMask ? 2 : 0;
        p->pos = data1->pos;
        const f32 vx = (Rand() - 0.5f) * 2.0f;
        // Always upwards, from 0.9 to 2.9, while the sideways speeds spread from -1 to 1.
        const f32 vy = Rand() * 2.0f + 0.9f;
        const f32 vz = (Rand() - 0.5f) * 2.0f;
        p->vel = {vx, vy, vz};
        for (s32 i = 0; i < 3; i++)
            p->ang[i] = data1->ang[i];
        p->phase = (u8)(k % 10);
        p->model = models[k];
        p->texList = texList;
        for (s32 i = 0; i < 3; i++)
            p->spin[i] = (KZS_ANGLE)((0.5f - Rand()) * 20.0f * kDegToAngle);
    }
    // Two-player mode gets a quarter of the debris.
    EnemyDebrisSpawn(TwoPlayerMode ? 16 : 64, data1->ang, &data1->pos);
}

void EnemyDebrisSpawn(s32 n, const KZS_ANGLE* angles, const KZS_VECTOR* point) {
    if (!point) return;
    for (s32 k = 0; k < n; k++) {
        Task* t = EnemyPieceNew(EnemyDebrisExec);
        if (!t) continue;
        t->disp = EnemyDebrisDisp;
        EnemyPiece* p = PieceOf(t);
        // Stricter than for the parts: only bit 2 of the mask lets debris move during the stop.
        // Under any other bit it hangs at the point until the stop ends.
        p->state = (TimeStopMask & 2) ? 2 : 0;
        p->pos = *point;
        const f32 vx = (Rand() - 0.5f) * 3.0f;
        const f32 vy = Rand() * 3.0f + 0.1f;
        const f32 vz = (Rand() - 0.5f) * 3.0f;
        p->vel = {vx, vy, vz};
        if (angles)
            for (s32 i = 0; i < 3; i++)
                p->ang[i] = angles[i];
        p->phase = (u8)(k % 10);
        p->model = EnemyDebrisModel(Rand() < 0.5f ? 0 : 1);
        for (s32 i = 0; i < 3; i++)
            p->spin[i] = (KZS_ANGLE)((Rand() + 1.0f) * 50.0f * kDegToAngle);
    }
}

// Runs a piece through flight and fade. Age first counts up to kPieceLife, then jumps to 255 and
// serves as the opacity while it counts down.
void EnemyPieceExec(Task* task) {
    EnemyPiece* p = PieceOf(task);
    if (!p) return;
    switch (p->state) {
    case 0:
    case 2:
        if (p->state == 0 && TimeStopMask) return;
        if (p->age >= kPieceLife) {
            p->age = 255;
            p->state = p->state == 2 ? 3 : 1;
        } else {
            p->age++;
        }
        PieceMoveBounce(p);
        // One chance in ten on every fourth step, and only in flight, since the fading branch does
        // not come here.
        if (p->age % 4 == 0 && Rand() > 0.9f) SparkSpawn(&p->pos, &p->vel, 5.0f);
        return;
    default:
        if (p->state == 1 && TimeStopMask) return;
        // From 255 the age falls to 5 in 25 steps; the next step ends the piece. Testing before
        // subtracting keeps it from going below zero.
        if (p->age >= 10) {
            p->age -= 10;
            PieceMoveBounce(p);
        } else {
            PieceEnd(task, p);
        }
        return;
    }
}

void EnemyDebrisExec(Task* task) {
    EnemyPiece* p = PieceOf(task);
    if (!p) return;
    if (p->state == 0 && TimeStopMask) return;
    // Debris moves on 119 steps and is removed on the 120th, with no fade.
    if (++p->age < kPieceLife)
        PieceMoveFall(p);
    else
        PieceEnd(task, p);
}

void EnemyPieceDisp(Task* task) {
    const EnemyPiece* p = PieceOf(task);
    // States 1 and 3 are the two fading ones, with and without waiting for a time stop.
    if (p) PieceDraw(p, true, p->state == 1 || p->state == 3);
}

void EnemyDebrisDisp(Task* task) {
    const EnemyPiece* p = PieceOf(task);
    if (p) PieceDraw(p, false, false);
}

namespace {
// ColliAttach in EnemyBallCreate is given the count 2, which has to follow this table.
const ColliShape kBallShapes[2] = {
    {0, COLLI_FORM_CYLINDER, 0, 0, 0, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, 2.0f, 0.0f}, 0.2f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

EnemyBallWork* BallOf(Task* task) {
    // The ball's record hangs on work64, whereas pieces use work16, so the two accessors must not
    // be swapped.
    return task ? reinterpret_cast<EnemyBallWork*>(task->work64) : nullptr;
}
} // namespace

// Needs a player number in range whose data and work records both exist; otherwise, or when memory
// runs out, it returns null and leaves the player untouched.
Task* EnemyBallCreate(s32 player, KZS_OBJECT* object, KZS_TEXTURE_LIST* texList,
                      const KZS_VECTOR* targetScale, const KZS_VECTOR* offset) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerData1Tbl[player] || !PlayerWorkTbl[player])
        return nullptr;
    Task* task = TaskNewLinked(2, EnemyBallExec, "EnemyBallExec");
    if (!task) return nullptr;
    task->data1 = TaskData1New();
    void* record = MemCallocG(1, sizeof(EnemyBallWork), kEnemyFile, 0);
    if (!task->data1 || !record) {
        // The record is not attached to the task yet, so releasing the task would not reach it and
        // it is freed by hand. Once work64 holds it, the later failure path releases only the
        // task.
        if (record) MemFreeG(record, kEnemyFile, 0);
        TaskRelease(task);
        return nullptr;
    }
    task->work64 = static_cast<TaskWork64*>(record);
    if (!ColliAttach(task, kBallShapes, 2, 4)) {
        TaskRelease(task);
        return nullptr;
    }
    EnemyBallWork* w = BallOf(task);
    w->object = object;
    w->texList = texList;
    if (targetScale) w->targetScale = *targetScale;
    if (offset) w->offset = *offset;
    TaskData1* d = task->data1;
    //! A held object rides at the player's position: the hold point is the player's own.
    d->pos = PlayerData1Tbl[player]->pos;
    // The enemy model starts at full size, and EnemyBallExec eases it towards targetScale.
    d->scale = {1.0f, 1.0f, 1.0f};
    PlayerWork* pw = PlayerWorkTbl[player];
    // A player already holding something keeps it; the ball is still made but not put in hand.
    if (!pw->held) {
        TaskData1* pd = PlayerData1Tbl[player];
        pd->index = 26;
        pd->status |= PLST_REQUEST;
        pw->held = task;
        // The hold request hands the grabbing object over as the held one: the ball is that
        // object, or the request would leave the player holding nothing.
        pw->grabber = task;
    }
    ColliSetAttrKind(d, 10);
    task->disp = EnemyBallDisp;
    return task;
}

void EnemyBallExec(Task* task) {
    // A true result ends the step before any of the task's records are read.
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    EnemyBallWork* w = BallOf(task);
    if (!d || !w) return;
    // Either of the two status bits ends the ball. The spark comes before TaskRetire because it
    // reads the ball's position and velocity.
    if (d->status & 0x9) {
        SparkSpawn(&d->pos, &w->vel, 2.0f);
        TaskRetire(task);
        return;
    }
    ObjectGravityMove(task);
    d->scale.x = FloatApproach(d->scale.x, w->targetScale.x, 0.01f);
    d->scale.y = FloatApproach(d->scale.y, w->targetScale.y, 0.01f);
    d->scale.z = FloatApproach(d->scale.z, w->targetScale.z, 0.01f);
    // A full turn takes 128 steps, 65536 / 512.
    d->ang[1] += 512;
}

void EnemyBallDisp(Task* task) {
    TaskData1* d = task->data1;
    EnemyBallWork* w = BallOf(task);
    if (!d || !w) return;
    KZS_ANGLE tilt[3] = {0, 0, 0};
    for (s32 i = 0; i < 4; i++) {
        // Finds the player holding this ball, if there is one, so that the shell leans with that
        // player about x and z. A loose ball stays upright.
        if (PlayerWorkTbl[i] && PlayerData1Tbl[i] && PlayerWorkTbl[i]->held == task) {
            tilt[0] = PlayerData1Tbl[i]->ang[0];
            tilt[2] = PlayerData1Tbl[i]->ang[2];
            break;
        }
    }
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 2.5f, d->pos.z};
    const f32 scale[3] = {2.5f, 2.5f, 2.5f};
    DrawObjectTransformed(&at, tilt, scale, EnemyEffectBall());
    // Returning here still leaves the shell drawn; only the enemy model inside is skipped.
    if (!w->object || (w->texList && !EnemyTexReady(w->texList)) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    kzScale(d->scale.x, d->scale.y, d->scale.z);
    // Comes after the turn and scale, so the offset turns and shrinks together with the model.
    kzTranslate(m, w->offset.x, w->offset.y, w->offset.z);
    if (w->texList) kzSetTextureList(w->texList);
    kzDrawObjectCallback(w->object, kzChunkNodeDraw);
    kzPopMatrix();
}

// Plays out an enemy's destruction once: collision shape off, parts and debris thrown, score
// given, defeat recorded, and the ball made if the enemy was grabbed as one.
void EnemyDestroyedBreakUp(Task* task, TaskData1* d, EnemyWork* w, u8 action, s32 points,
                           const EnemyBreakUp* b) {
    if (!task || !d || !w || !b) return;
    d->action = action;
    ColliShapeDisable(task, 0);
    d->timer = 0;
    // Keeps the place where the enemy was destroyed.
    w->home = d->pos;
    EnemyBreakApart(d, b->parts, b->texList);
    // A hit by a spinning player doubles the score: 100 points become 200.
    EnemyDestroyedScore(PlayerHitBySpin(task) ? points * 2 : points);
    EnemyDefeat(d, w);
    // The flags and holder are read after EnemyDefeat, so both must still be valid then. The
    // holder is passed on as the player number, which EnemyBallCreate checks.
    if ((w->flags & ENEMY_BALL) && b->ball)
        EnemyBallCreate(w->holder, b->ballModel, b->texList, &b->ballScale, &b->ballOffset);
}
