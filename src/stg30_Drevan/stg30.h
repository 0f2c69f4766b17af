// Stage 30, the space run: long descents, grind rails, rockets, meteors, burning debris and the
// descent tube near the end. The stage has no exec of its own: its per-frame work (meteor rain
// around the camera, the tube's debris, rumble, sounds and fog) runs in the background task
// "BgExec".
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct StageFrame;
struct SetObjList;
struct Task;
struct FogRecord;
struct TaskData1;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

namespace stg30 {
enum : s32 {
    OBJECT_COUNT = 87,
    TUBE_FOG_MAX = 30,   // the tube fog counter (byte 3 of the background task's record)
    TUBE_COOLDOWN = 80,  // frames between two entry bursts
    TUBE_BURST_MAX = 15, // no tube burst while this many live
    METEOR_LIFETIME = 100,
};
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_GLIND = 65,
    TYPE_GLINDRB = 66,
    TYPE_METEO_MOVE = 67,
    TYPE_METEO_SET = 68,
    TYPE_FRSTAGE = 69,
    TYPE_GLIND_B = 70,
    TYPE_STROCKET = 71,
    TYPE_SIGNEND = 72,
    TYPE_RINGKAZ = 74,
    TYPE_LIGHTBAR = 78,
    TYPE_SE_TUNNEL = 85,
    TYPE_BURST = 76,
};
// The descent tube's axis, from its mouth A down to B.
extern const KZS_VECTOR TubeA;
extern const KZS_VECTOR TubeB;
extern FogRecord FogA;
extern FogRecord FogB;
extern FogRecord FogNeutral;
extern Task* BgTask;

void BgExec(Task* task);
void Stage30BgDisplay(Task* task);
void Stage30BgSkyOnly(Task* task);
void Stage30BgDestroy(Task* task);
// The falling meteors of the rain ("ObjectMeteoFall_stg30").
void MeteoFallStart(Task* task);
void MeteoFallExec(Task* task);
void MeteoFallDisplay(Task* task);
// The trail of a falling meteor: the spark size (base + spread x a random 0..1) and the two colours
// the spark goes between over the meteor's second half of life.
struct MeteoFallTrail {
    f32 sparkBase;
    f32 sparkSpread;
    u32 colourYoung;
    u32 colourOld;
};
// One frame of a falling meteor: it moves by its velocity (the common record's scale), drops a
// spark of its trail behind it four frames in five, tumbles, ages, and ends after its lifetime.
void MeteoFallStep(Task* task, const MeteoFallTrail& trail);
// A falling meteor's model at its position, turned Y then X by its angles, with its texture list
// (stage 32's rain draws its own model through it); nothing without the model.
void MeteoFallModelDraw(const TaskData1* d, KZS_OBJECT* model, KZS_TEXTURE_LIST* list);
} // namespace stg30

extern SetObjList Stage30Objects;
extern void* Stage30SetBlock;

void Stage30Prolog();
void Stage30Init();
void Stage30Free();

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage30Frame;
