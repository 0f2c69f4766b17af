// GSTRAIN, stage 5's ghost train: a front car on two bogies 50 apart and a trailing car coupled
// behind it that players ride (dynamic land that carries and turns player 1). It shuttles on a
// straight track along its heading or laps one of five closed rails; it fades in and out, sways,
// leans into curves, blows smoke and throws sparks. Every train registers in TrainTable, where the
// turntable and the gate find it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct PathData;

struct TrainWork {
    KZS_OBJECT node; // the trailing car's land node
    s32 trailHeading;
    s32 lean;
    s32 refSegment;
    f32 refFraction;
    s32 trailRoll, trailPitch, frontRoll, frontPitch;
    f32 bob;
    f32 speed;
    s32 frontHeading;
    KZS_VECTOR centre;
    f32 alpha;
    u8 registered;
    u8 pad[3];
};

enum : s32 {
    TRAIN_RUNNING = 0,
    TRAIN_FADE_OUT = 1,
    TRAIN_FADE_IN = 2,
    TRAIN_PARKED = 3,
    TRAIN_TABLE_SIZE = 10,
    TRAIN_RAIL_COUNT = 5,
};

extern Task* TrainTable[TRAIN_TABLE_SIZE];
extern PathData* TrainRails[TRAIN_RAIL_COUNT];
// Takes the rails' points from the data module once per stage (a train's creation does); whether
// the four rails are there. Without them a missing export is logged once and the rails stay empty.
bool TrainRailsTake();

// The heading of the direction from b to a (low 16 bits; 0 = +z, 0x4000 = +x).
s32 RailHeading(const KZS_VECTOR* a, const KZS_VECTOR* b);
s32 RailFollow(const TaskData1* d, s32* segment, f32* fraction, f32 distance, KZS_VECTOR* out, s32* heading);
s32 LineFollow(KZS_VECTOR* out, f32* fraction, s32* segment, f32 lengthFactor, f32 distance, s32* heading);
f32 RailProgress(const TaskData1* d, s32 segment, f32 fraction);
void TrainToWorld(const TaskData1* d, KZS_VECTOR* point, s32* heading);
Task* TrainFindByTag(s32 tag);
Task* TrainNearest(const KZS_VECTOR* point, KZS_VECTOR* centre);
void TrainCouplingPoints(const Task* train, KZS_VECTOR* origin, KZS_VECTOR* coupling);
TrainWork* TrainWorkOf(const Task* task);

void TrainCreate(Task* task);
void TrainExec(Task* task);
void TrainDisplay(Task* task);
void TrainDestroy(Task* task);
void TrainChildCreate(Task* task);
void TrainChildExec(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* GhostTrainTextureLists[];
