// Cameo cat MUKKA: the pose table, the initialisation from the SET record, the posing loop and
// the display.
#include "src/Enemy/Mukka/e_mukka.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {
// Places a cat that loops one of 24 poses chosen by its SET record. MukkaExec first calls
// MukkaInit, which creates the work, fills in the motion keys and requests the pose; later calls
// step the motion and enlist the collision, and MukkaDisp draws the result. The motion table,
// keys, model and textures are shared by all cats, while the pose and its progress belong to each
// one. Two-player mode or either hide flag removes the cat before anything else is done.
KZS_TEXTURE_NAME g_texNames[4];

// Frame counts of the 24 motions (entry 1 the shortest, entry 11 the longest).
const u32 kFrames[MUKKA_POSE_COUNT] = {60, 17, 80, 90, 60, 60, 40, 50, 60, 30, 60, 120,
                                       60, 70, 30, 30, 60, 60, 60, 90, 90, 60, 60, 60};
// Filled in two stages: the MotionTable constructor sets the frame counts with null keys, and
// MukkaInit supplies the keys. The table entries point into this array.
KZS_MOTION g_motionData[MUKKA_POSE_COUNT];
// The cat's model tree from the data module.
DataExportCache g_model;

// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[24] = {
    "motion_enemy_mukka_0",  "motion_enemy_mukka_1",  "motion_enemy_mukka_2",  "motion_enemy_mukka_3",
    "motion_enemy_mukka_4",  "motion_enemy_mukka_5",  "motion_enemy_mukka_6",  "motion_enemy_mukka_7",
    "motion_enemy_mukka_8",  "motion_enemy_mukka_9",  "motion_enemy_mukka_10", "motion_enemy_mukka_11",
    "motion_enemy_mukka_12", "motion_enemy_mukka_13", "motion_enemy_mukka_14", "motion_enemy_mukka_15",
    "motion_enemy_mukka_16", "motion_enemy_mukka_17", "motion_enemy_mukka_18", "motion_enemy_mukka_19",
    "motion_enemy_mukka_20", "motion_enemy_mukka_21", "motion_enemy_mukka_22", "motion_enemy_mukka_23"};
DataExportTable<24> g_motionKeys = {kMotionKeysNames, "E MUKKA"};
struct Pose {
    const char* label;
    f32 speed;
};
const Pose kPoses[MUKKA_POSE_COUNT] = {
    {"< ENEMY MUKKA NORMAL >", 0.5f},        {"< ENEMY MUKKA SHAKE >", 0.5f},
    {"< ENEMY MUKKA DANCE >", 0.5f},         {"< ENEMY MUKKA FISH >", 0.3f},
    {"< ENEMY MUKKA LOOK ROD >", 0.3f},      {"< ENEMY MUKKA SASURI >", 0.3f},
    {"< ENEMY MUKKA UTUBUSE >", 0.3f},       {"< ENEMY MUKKA YATTA- >", 0.5f},
    {"< ENEMY MUKKA MAENARAE >", 0.3f},      {"< ENEMY MUKKA KOSHIFURI >", 1.0f},
    {"< ENEMY MUKKA BYEBYE >", 0.5f},        {"< ENEMY MUKKA MUNEPORI >", 0.5f},
    {"< ENEMY MUKKA SHIRIPORI >", 0.5f},     {"< ENEMY MUKKA ACHI- >", 0.3f},
    {"< ENEMY MUKKA WATAFUTA >", 1.0f},      {"< ENEMY MUKKA RUN >", 1.0f},
    {"< ENEMY MUKKA MIAGE >", 0.3f},         {"< ENEMY MUKKA MISAGE >", 0.3f},
    {"< ENEMY MUKKA AOMUKE >", 0.3f},        {"< ENEMY MUKKA TURI >", 0.3f},
    {"< ENEMY MUKKA YOKOMUKI TURI >", 0.3f}, {"< ENEMY MUKKA TAKAITAKAI >", 0.5f},
    {"< ENEMY MUKKA ???? >", 0.3f},          {"< ENEMY MUKKA CHEAP >", 0.3f},
};

// Joins frame counts and speeds into one looping entry per pose. The loop fills every entry alike,
// and the two exceptions must come after it or they would be overwritten.
struct MotionTable {
    EnemyMotionEntry e[MUKKA_POSE_COUNT];
    MotionTable() {
        for (s32 i = 0; i < MUKKA_POSE_COUNT; i++) {
            g_motionData[i] = {nullptr, kFrames[i], 0, 0};
            e[i] = {&g_motionData[i], EMOT_LOOP, 0, (s8)i, 0, 1.0f, kPoses[i].speed};
        }
        // Only the motion is swapped; entry 19 keeps its own number and speed.
        e[19].motion = &g_motionData[3];                             // the fishing motion again
        // The whole entry is replaced because the speed changes too, from 0.3 in kPoses to 0.
        e[23] = {&g_motionData[0], EMOT_LOOP, 0, 23, 0, 1.0f, 0.0f}; // a still frame
    }
};
const MotionTable g_table;

void Leave(Task* task) {
    SetObjectRetireNoRespawn(task);
}
} // namespace

u8 CameoHideA = 0;
u8 CameoHideB = 0;
KZS_TEXTURE_LIST MukkaTexList = {g_texNames, 4};
Task* MukkaTexHolder = nullptr;
const EnemyMotionEntry* const MukkaMotions = g_table.e;

// Gives null for a number outside 0 to 23.
const char* MukkaPoseLabel(s32 pose) {
    return pose >= 0 && pose < MUKKA_POSE_COUNT ? kPoses[pose].label : nullptr;
}

void MukkaExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // Tested ahead of the set-up, so a cat that must not appear never gets its work, model or
    // textures.
    if (CameoHideA == 1 || TwoPlayerMode || CameoHideB) {
        Leave(task);
        return;
    }
    // The distance test waits until the set-up has been done.
    if (d->action != MUKKA_INIT && SetObjectCullFarSet(task)) return;
    EnemyWork* w = EnemyWorkOf(task);
    switch (d->action) {
    case MUKKA_INIT:
        // If MukkaInit gets no work it leaves the action alone, so the set-up is tried again on
        // the next call.
        MukkaInit(task, d);
        return;
    case MUKKA_POSING:
    case MUKKA_POSING_SHAKE:
        if (!TimeStopMask) d->timer++;
        // A time stop freezes the timer and the pose, but the cat is still enlisted for collision
        // below.
        if (!TimeStopMask && w) {
            EnemyPositionSave(w, d);
            EnemyMotionStep(&w->motion);
        }
        break;
    case MUKKA_LEAVE:
        // Leaving takes two calls: this one still enlists the collision, and the next retires the
        // object.
        d->action = MUKKA_GONE;
        break;
    case MUKKA_GONE:
        Leave(task);
        return;
    default:
        break;
    }
    ColliEnlist(task);
}

void MukkaInit(Task* task, TaskData1* d) {
    EnemyWork* w = EnemyWorkNew(task);
    if (!w) return;
    // The record's scale.x carries the pose number, not a size, and MukkaDisp applies no scale.
    // Numbers outside 0 to 23 become pose 0.
    s32 pose = SetParamInt(d->scale.x);
    if (pose < 0 || pose >= MUKKA_POSE_COUNT) pose = 0;
    d->index = (u8)pose;
    w->home = d->pos;
    w->motion.table = MukkaMotions;
    // Must run before the first EnemyMotionStep, since the keys are null until then.
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    w->motion.object = EnemyModelTree(&g_model, "object_enemy_mukka", "E MUKKA");
    if (pose == 1) {
        // Pose 1 gets an action of its own, though MukkaExec treats both posing actions alike.
        d->action = MUKKA_POSING_SHAKE;
        w->motion.req = 1;
    } else {
        d->action = MUKKA_POSING;
        // Pose 23 plays entry 6 in place of its still frame, while index keeps 23.
        w->motion.req = (s8)(pose == 23 ? 6 : pose);
    }
    // Stepped once here so that the cat has a pose for its first display, even if time is stopped
    // and MukkaExec does not step it.
    EnemyMotionStep(&w->motion);
    w->spotSize = 12.0f;
    w->spotStretch = 1.2f;
    task->disp = MukkaDisp;
    task->dest = EnemyTaskDestructor;
    // Only the cat that finds no holder loads the textures and sets the light; later ones share
    // them.
    if (!MukkaTexHolder) {
        EnemyTexLoad(&MukkaTexHolder, "E_MUKKATEX", &MukkaTexList);
        // The load may leave the holder null, so it is tested before its destructor is set.
        if (MukkaTexHolder) MukkaTexHolder->dest = MukkaTexRelease;
        kzSetTextureList(&MukkaTexList);
        StageLightSet(2);
        kzUpdateFog();
    }
}

void MukkaDisp(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    // The matrix is pushed only after the other tests pass, so each early return leaves the stack
    // as it was.
    if (!d || !w || !EnemyTexReady(&MukkaTexList) || !kzPushMatrix()) return;
    kzSetTextureList(&MukkaTexList);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    // The model is turned 0x4000 beyond the heading. At -0x4000 the sum is 0 and the rotation can
    // be left out.
    if (d->ang[1] != -0x4000) kzRotateY(m, d->ang[1] + 0x4000);
    EnemyMotionDraw(&w->motion);
    kzPopMatrix();
}

void MukkaTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
