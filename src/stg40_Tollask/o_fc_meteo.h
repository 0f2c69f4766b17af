// Stage 40's rocks: the distant meteors that streak down around the camera as scenery
// ("ObjectMeteoFall_stg40", spawned by the background task), and three SET objects: FIREBALL, a
// glowing rock that bursts into debris when a player touches it or 61 frames after a player came
// near, and never comes back; METEO_MOVE (also METEO_MOVE_F), a spinning rock players collide
// with harmlessly; METEO_SET, a fixed rock that hurts players (attack level 2).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_CHUNK_MODEL;
struct KZS_TEXTURE_LIST;

enum : s32 {
    METEOR_LIFE = 100,
    FIREBALL_COUNTDOWN = 60, // a running countdown bursts the fireball once it exceeds this
    FIREBALL_PIECES = 20,
    FIREBALL_BIG_PIECES = 5,
    FIREBALL_BURST = 1, // action byte after bursting
};


// The spawner of the background task: with probability 0.1 a frame (none during a time stop or
// without screen 0's camera) a meteor far out around a camera.
Task* MeteorSpawn();
void MeteorStart(Task* task);
void MeteorExec(Task* task);
void MeteorDisplay(Task* task);
// Orange turning red over the second half of the life.
u32 MeteorColour(s32 age, s32 life);

// The burst of a fire mine (stages 40 and 44): 20 pieces flying out from its sphere of radius 32,
// the first five of models[0] (large), the rest of models[1], each flying 1 + 2f along its
// direction with lift added upward; after each piece, when pieceSound is not negative, that sound
// at the place (volume -45).
void FireMineBurst(const KZS_VECTOR* at, KZS_CHUNK_MODEL* const models[2], KZS_TEXTURE_LIST* const lists[2],
                   s32 pieceSound, f32 lift);
// One frame of a fire mine before its burst: 1 when it must burst now (a player body touched it or
// its fuse ran past 60); else it enlists its collision, counts a running fuse on or lights it when
// a player comes within scale x + 30, turns and sheds a spark now and then (nothing of that during
// a time stop when pauseInTimeStop), and gives 0. The spark's direction takes one random number
// for its three components, or with freshDraws one for each.
s32 FireMineFuse(Task* task, bool pauseInTimeStop, bool freshDraws);
// The cull test of a fire mine (stages 40, 42 and 44): only one whose fuse is idle is culled; a
// lit one bursts on its fuse whatever the players' distance (culled, it came back unlit).
bool FireMineCull(Task* task);
// The mine's model (stages 40, 42 and 44) turned by z, y, x at its place, pulsing red while the
// fuse runs.
void FireMineDraw(const TaskData1* d, KZS_CHUNK_MODEL* model);
void Stage40FireballCreate(Task* task);
void Stage40FireballExec(Task* task);
void Stage40FireballDisplay(Task* task);
void MeteoMoveCreate(Task* task);
void MeteoMoveExec(Task* task);
void MeteoSetCreate(Task* task);
void MeteoDisplay(Task* task);
// The rock sphere's radius: 0.7 of the model's radius, 10 more for models 0 and 3.
f32 MeteoRadius(s32 model);
