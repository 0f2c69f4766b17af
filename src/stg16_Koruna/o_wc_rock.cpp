// The canyon's floating rocks (see o_wc_rock.h).
#include "src/stg16_Koruna/o_wc_rock.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_local.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stage_play.h"
#include "src/stg16_Koruna/o_wc_wind.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/vibration.h"
#include "src/utility.h"

namespace {
// Runs one floating rock through two states. While whole, each frame turns it, bobs it around its
// starting height and looks for a hunter's hit; the hit hands the rock's motion over to eight
// loose pieces, which then move without reference to the rock. The two matrices in the work record
// link the states: the difference between the last two poses gives each piece its starting speed.
// The task's userWord counts frames since the break, decides which of the two display routines
// draws the pieces, and ends the object.
constexpr const char* kFile = "o_wc_rock";
constexpr s8 kBreakVolume = 100; // the stage's volume of sound 7

// Each piece's starting place in the rock's own axes at size 1; Break multiplies it by the size.
// Entry i belongs to model i + 1, since model 0 is the whole rock, so the order must match
// kModelNames. Pieces 3 and 7 start at the centre.
const KZS_VECTOR kOffsets[8] = {{9.744f, -0.16f, -10.224f}, {-8.636f, 0.0f, 10.281f}, {10.064f, 0.0f, 7.987f},
                                {0.0f, 0.0f, 0.0f},         {0.0f, 6.07f, -11.182f},  {0.0f, 8.626f, 11.022f},
                                {10.281f, 8.626f, -0.698f}, {0.0f, 0.0f, 0.0f}};
// Upward acceleration per frame, by piece: about 0.028 for 0-3, 0.053 for 4-5 and 0.12 for 6-7.
// Every result is positive, so the pieces rise. With the 0.995 damping in PiecesMove the speed
// tends to 199 times this value, about 5.6 for the first group.
f32 Buoyancy(s32 i) {
    if (i < 4) return 0.06f * 0.1369f / 0.076f - 0.08f;
    if (i < 6) return 0.06f * 0.09f / 0.0405f - 0.08f;
    return 0.06f * 0.04f / 0.012f - 0.08f;
}

// The rock (0) and its eight pieces (1-8), each with its texture list, from the data module.
const char* const kModelNames[9] = {"object_stg16_rock",        "object_stg16_rock_piece1", "object_stg16_rock_piece2",
                                    "object_stg16_rock_piece3", "object_stg16_rock_piece4", "object_stg16_rock_piece5",
                                    "object_stg16_rock_piece6", "object_stg16_rock_piece7", "object_stg16_rock_piece8"};
const char* const kTexNames[9] = {"texlist_stg16_rock",        "texlist_stg16_rock_piece1", "texlist_stg16_rock_piece2",
                                  "texlist_stg16_rock_piece3", "texlist_stg16_rock_piece4", "texlist_stg16_rock_piece5",
                                  "texlist_stg16_rock_piece6", "texlist_stg16_rock_piece7", "texlist_stg16_rock_piece8"};
DataExportCache g_models[9], g_texLists[9];
KZS_CHUNK_MODEL* Model(s32 i) {
    return DataChunkModelOnce(&g_models[i], kModelNames[i], "ROCK");
}
// Binds model i's texture list; false without the model or without its list (nothing to draw:
// the model would take whatever list an earlier display left current).
bool Bind(s32 i) {
    return DataTextureListSetOnce(&g_texLists[i], kTexNames[i], "ROCK") && Model(i) != nullptr;
}

// Dividing by 32768 turns a random number from 0 to 32767 into a fraction from 0 up to, but not
// reaching, 1.
f32 Uniform() {
    return (f32)GameRandom() / 32768.0f;
}

// The size and the bob height are SET numbers: one that is not a number reads as 0.
f32 SizeOf(const TaskData1* d) {
    // A SET value of 0 is the plain size and 5 gives 1.5. Model, collision sphere, piece offsets
    // and dust share this factor, so they grow together.
    return SetParamFloat(d->scale.x) / 10.0f + 1.0f;
}

// The bob's cycle is four periods long and taken modulo in whole frames: a period is kept below
// a quarter of the integer range, so that a huge SET value cannot make the cycle wrap to zero.
s32 PeriodOf(const TaskData1* d) {
    const s32 t = SetParamInt(d->scale.z + 1.0f);
    // At the upper limit four periods are 0x7FFFFFFC, which still fits an s32. The lower limit of
    // 1 keeps the bob from dividing by zero.
    return t < 1 ? 1 : (t > ROCK_PERIOD_MAX ? ROCK_PERIOD_MAX : t);
}

// Rebuilds the pose from position and angles after keeping the old one as prevMatrix. It must run
// once per frame: a second call would make the two poses equal and Break would lose the rock's own
// motion.
void MatrixStep(Task* task, RockWork* w) {
    const TaskData1* d = task->data1;
    // On the first call there is no earlier pose to keep; RockCreate fills prevMatrix itself right
    // after.
    if (w->matrixValid) *w->prevMatrix = *w->matrix;
    KZS_MATRIX* m = w->matrix;
    *m = kzUnitMatrix;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZYX(m, d->ang[2], d->ang[1], d->ang[0]);
    w->matrixValid = 1;
}

// Sets the pieces' starting state. Float calls this before the frame's MatrixStep, so matrix still
// holds the previous frame's pose and prevMatrix the one before it.
void Break(Task* task, RockWork* w, const Task* toucher) {
    const TaskData1* d = task->data1;
    const f32 s = SizeOf(d);
    const s32 pl = TaskPlayerNumber(toucher);
    KZS_VECTOR vel = {0.0f, 0.0f, 0.0f};
    KZS_ANGLE heading = 0;
    // Without a valid player the speed and heading stay 0 and the pieces get only the rock's own
    // motion and the fixed push along z.
    if (pl >= 0 && pl < PLAYER_MAX && PlayerData1Tbl[pl] && PlayerWorkTbl[pl]) {
        const TaskData1* p = PlayerData1Tbl[pl];
        vel = PlayerWorkTbl[pl]->spd;
        VecLocalToWorld(&vel, p);
        // 10430.378 is 65536 / 2π, radians to angle units. The heading points from the rock to the
        // player, so subtracting its sine and cosine below pushes the pieces away from the player.
        heading = kzFloatToInt(std::atan2(p->pos.x - d->pos.x, p->pos.z - d->pos.z) * 10430.378f);
    }
    for (s32 i = 0; i < 8; i++) Stg16DustAround(&d->pos, &vel, (0.2f * Uniform() + 1.0f) * 30.0f * s, (0.25f * Uniform() + 1.0f) * 8.0f * s);
    for (s32 i = 0; i < 8; i++) {
        RockPiece& p = w->piece[i];
        const KZS_VECTOR local = {kOffsets[i].x * s, kOffsets[i].y * s, kOffsets[i].z * s};
        KZS_VECTOR now, before;
        kzCalcPoint(w->matrix, &now, &local, 0);
        kzCalcPoint(w->prevMatrix, &before, &local, 0);
        // Four parts add up: a burst outward from the centre, the speed this point had from the
        // rock's turning and bobbing, most of the player's speed, and the push away from the
        // player, which has no y part.
        p.vel = {0.075f * (now.x - d->pos.x) + 0.9f * (now.x - before.x) + 0.975f * vel.x - 0.25f * kzSin(heading),
                 0.075f * (now.y - d->pos.y) + 0.9f * (now.y - before.y) + 0.975f * vel.y,
                 0.075f * (now.z - d->pos.z) + 0.9f * (now.z - before.z) + 0.975f * vel.z - 0.25f * kzCos(heading)};
        // Each axis is scaled separately by 0.9 to 1.1, so the directions vary a little as well as
        // the speeds.
        p.vel.x *= 1.1f - 0.2f * Uniform();
        p.vel.y *= 1.1f - 0.2f * Uniform();
        p.vel.z *= 1.1f - 0.2f * Uniform();
        p.acc = {0.0f, 0.1f, 0.0f};
        for (s32 k = 0; k < 3; k++) {
            // A piece spins at 1.2 to 1.8 times the rock's current rate on each axis, starting
            // from the rock's angles.
            p.spin[k] = (s32)((1.2f - 0.4f * Uniform()) * 1.5f * (f32)w->spin[k]);
            p.ang[k] = d->ang[k];
        }
        p.pos = now;
    }
}

// One frame of the whole rock. The height is computed afresh from base and the frame count, so it
// cannot drift, while the angles accumulate.
void Float(Task* task, RockWork* w) {
    TaskData1* d = task->data1;
    const s32 t = w->phase + GameFrameCount;
    // The random phase sets rocks apart from one another. dd swings between 0.5 and 1.5, so the x
    // turn, for example, runs from 192 to 576 angle units a frame.
    const f32 dd = 1.0f + 0.5f * kzCos((KZS_ANGLE)(SetParamInt((f32)(t * 16) * 0.1f * w->bob) & 0xFFFF));
    w->spin[0] = (s32)(384.0f * dd);
    w->spin[1] = (s32)(32.0f * dd);
    w->spin[2] = (s32)(64.0f * dd);
    for (s32 k = 0; k < 3; k++) d->ang[k] = (KZS_ANGLE)((d->ang[k] + w->spin[k]) & 0xFFFF);
    const s32 period = PeriodOf(d);
    // The height grows with the period, which keeps the top speed of the bob the same for any
    // period. With y = 0 and a period of 60 the amplitude is 3, so the rock rises 6 units and
    // comes back in 240 frames.
    const f32 amplitude = 0.05f * (f32)period * (SetParamFloat(d->scale.y) + 1.0f);
    const s32 h = (s32)CyclePlace(t, 4 * (s64)period);
    d->pos.y = w->base.y + RockBobOffset(h, period, amplitude);
    Task* toucher = nullptr;
    if (ColliHitCount(task) > 0)
        if (const ColliHit* hit = ColliHitByPlayer(task)) toucher = hit->other;
    if (toucher && HunterAttackCheck(toucher)) {
        EnemyWork* ew = EnemyWorkOf(task);
        // The byte must be tested before the next line sets it: an entry already marked broken
        // does not count a second defeat.
        if (ew && task->setStatus && task->setStatus->userByte == 0) EnemyDefeat(d, ew);
        if (task->setStatus) task->setStatus->userByte = 1;
        d->action = ROCK_BROKEN;
        // From here userWord is the count of frames since the break, which PiecesMove and both
        // displays read.
        task->userWord = 0;
        Break(task, w, toucher);
        SeStart(7, task, 0, 0);
        SeSetVolume(task, -1, kBreakVolume);
        VibStart(TaskPlayerNumber(toucher), 15, 0, 6);
    } else {
        // Enlisted only while whole, so a broken rock takes no further part in collision through
        // this task.
        ColliEnlist(task);
    }
}

void PiecesMove(Task* task, RockWork* w) {
    for (s32 i = 0; i < 8; i++) {
        RockPiece& p = w->piece[i];
        p.acc = {0.0f, Buoyancy(i), 0.0f};
        p.vel.x = (p.vel.x + p.acc.x) * 0.995f;
        p.vel.y = (p.vel.y + p.acc.y) * 0.995f;
        p.vel.z = (p.vel.z + p.acc.z) * 0.995f;
        p.pos.x += p.vel.x;
        p.pos.y += p.vel.y;
        p.pos.z += p.vel.z;
        for (s32 k = 0; k < 3; k++) {
            p.spin[k] = (s32)((f32)p.spin[k] * 0.995f);
            p.ang[k] = (KZS_ANGLE)((p.ang[k] + p.spin[k]) & 0xFFFF);
        }
    }
    // The old value is tested, so 90 is met on the 91st call. The equality holds once, so the
    // entry is retired once.
    const u32 before = task->userWord++;
    if (before == (u32)ROCK_GONE) {
        SetObjectRetireOrRelease(task);
    }
}

// Draws the pieces from world positions, so the current matrix must not already contain the rock's
// pose; RockDraw applies that only in its whole branch.
void PiecesDraw(Task* task, RockWork* w, u32 tint) {
    const f32 s = SizeOf(task->data1);
    for (s32 i = 0; i < 8; i++) {
        const RockPiece& p = w->piece[i];
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, p.pos.x, p.pos.y, p.pos.z);
        kzRotateZYX(nullptr, p.ang[2], p.ang[1], p.ang[0]);
        if (Bind(i + 1)) DrawModelUniformScaleTint(tint, Model(i + 1), s);
        kzPopMatrix();
    }
}
} // namespace

// Four parabola arcs that meet with equal height and slope. With a period of 10 and an amplitude
// of 3: 0.75 at h = 5, 3 at 10, 6 at 20, 3 at 30. The caller must wrap h to four periods, because
// the last arc climbs again beyond that.
f32 RockBobOffset(s32 h, s32 period, f32 amplitude) {
    const f32 t = (f32)(period < 1 ? 1 : period), l = amplitude, x = (f32)h;
    if (x < t) return l * (x / t) * (x / t);
    if (x < 2.0f * t) return 2.0f * l - l * ((2.0f * t - x) / t) * ((2.0f * t - x) / t);
    if (x < 3.0f * t) return 2.0f * l - l * ((x - 2.0f * t) / t) * ((x - 2.0f * t) / t);
    return l * ((4.0f * t - x) / t) * ((4.0f * t - x) / t);
}

RockWork* RockWorkOf(const Task* task) {
    return task ? SlotAs<RockWork*>(task->work56) : nullptr;
}

// Builds the record before the routines are installed. Each allocation is tried only if the one
// before it succeeded, so a null w covers every failure; what was obtained is then freed and the
// task released.
void RockCreate(Task* task) {
    TaskData1* d = task->data1;
    auto* m0 = static_cast<KZS_MATRIX*>(MemAllocG(sizeof(KZS_MATRIX), kFile, 649));
    auto* m1 = m0 ? static_cast<KZS_MATRIX*>(MemAllocG(sizeof(KZS_MATRIX), kFile, 650)) : nullptr;
    auto* w = m1 ? static_cast<RockWork*>(MemAllocG(sizeof(RockWork), kFile, 658)) : nullptr;
    if (!w) {
        if (m1) MemFreeG(m1, kFile, 650);
        if (m0) MemFreeG(m0, kFile, 649);
        task->exec = TaskRelease;
        return;
    }
    *w = RockWork{};
    w->matrix = m0;
    w->prevMatrix = m1;
    w->base = d->pos;
    // A random 0.9 to 1.1 times the period setting. It drives only the change in turning speed;
    // the bob uses the exact period.
    w->bob = (0.9f + 0.2f * Uniform()) * (d->scale.z + 1.0f);
    w->phase = (s32)(Uniform() * 65536.0f);
    SlotSet(task->work56, w);
    StageObjectStart(task, RockExec, RockDraw, RockFree);
    task->disp2 = RockFadeDraw;
    MatrixStep(task, w);
    *w->prevMatrix = *w->matrix;
    const f32 s = SizeOf(d);
    const ColliShape sphere = {0, COLLI_FORM_SPHERE, 0x77, 0, 0x2000, {0.0f, 0.0f, 0.0f}, 30.0f * s, 0.0f, 0.0f, 0, {0, 0, 0}};
    ColliAttach(task, &sphere, 1, 4);
    // The low byte of the y rotation doubles as the enemy kind, yet the whole angle still serves
    // as the starting turn.
    const u8 kind = (u8)(d->ang[1] & 0xFF);
    d->timer = kind;
    if (kind != 255) EnemyInit(task);
    d->action = ROCK_WHOLE;
    d->index = 255;
}

void RockExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    RockWork* w = RockWorkOf(task);
    if (!w) return;
    // 255 means no request; another value left in index becomes the action at the start of the
    // next frame.
    if (d->index != 255) {
        d->action = d->index;
        d->index = 255;
    }
    if (d->action == ROCK_WHOLE)
        Float(task, w);
    else
        PiecesMove(task, w);
    // The last PiecesMove may have put the task on TaskRelease, and then nothing more is updated.
    if (task->exec == TaskRelease) return;
    MatrixStep(task, w);
    if (EnemyWork* ew = EnemyWorkOf(task)) EnemyPositionSave(ew, d);
}

void RockDraw(Task* task) {
    RockWork* w = RockWorkOf(task);
    const TaskData1* d = task->data1;
    if (!w || !w->matrixValid) return;
    // From frame 45 RockFadeDraw takes over. The two tests are exact opposites, so the pieces are
    // drawn by one routine at a time.
    if (d->action == ROCK_BROKEN && task->userWord >= (u32)ROCK_FADE_START) return;
    if (!kzPushMatrix()) return;
    if (d->action == ROCK_WHOLE) {
        kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, w->matrix);
        if (Bind(0)) DrawModelUniformScale(Model(0), SizeOf(d));
    } else {
        PiecesDraw(task, w, 0xFFFFFFFFu);
    }
    kzPopMatrix();
}

void RockFadeDraw(Task* task) {
    RockWork* w = RockWorkOf(task);
    const TaskData1* d = task->data1;
    if (!w || d->action != ROCK_BROKEN || task->userWord < (u32)ROCK_FADE_START) return;
    // Opacity falls from 1 at frame 45 to 0 at frame 90; at 68 it is 22/45, giving an alpha of
    // 124. The count can reach 91, where the value turns negative, hence the clamp before it is
    // packed into the tint.
    const f32 k = (f32)(ROCK_GONE - (s32)task->userWord) / 45.0f;
    s32 a = (s32)(k * 255.0f);
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    // These draw settings are global, so they are saved here and put back after the pieces;
    // otherwise the fade would carry over into later models.
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    const KzColourF colour = ConstMaterialColour;
    DrawCtrlFlags = (flags | 0x810u) & ~0x220u;
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = 0xA00;
    ConstMaterialColour = {k, 1.0f, 1.0f, 1.0f};
    PiecesDraw(task, w, ((u32)a << 24) | 0xFFFFFFu);
    DrawCtrlFlags = flags;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
    ConstMaterialColour = colour;
}

void RockFree(Task* task) {
    // The matrices are reached through the record, so they are freed before it. Clearing the slot
    // makes RockWorkOf return null afterwards.
    if (RockWork* w = RockWorkOf(task)) {
        MemFreeG(w->matrix, kFile, 702);
        MemFreeG(w->prevMatrix, kFile, 706);
        MemFreeG(w, kFile, 710);
        SlotSet(task->work56, static_cast<RockWork*>(nullptr));
    }
    // The enemy's bookkeeping stops the sounds its common record owns; the break sound is the
    // rock's own.
    if (EnemyWorkOf(task)) EnemyTaskDestructor(task);
    SeStopOwner(task);
}
