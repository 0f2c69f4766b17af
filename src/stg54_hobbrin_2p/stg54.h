// Stage 54, the two-player arena on the stone halls' ground: its module on the stage frame (stage
// 28's objects and motions, the battle music, the land areas by camera, the chimney and fire
// displays and four invisible walls with camera entries) and SHIP, a large ship that rocks on
// its looping motion and, placed with an even scale z, carries players on its deck.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct StageFrame;
struct KZS_CHUNK_MODEL;
struct KZS_MOTION;
struct KZS_OBJECT;
struct SetObjList;
struct Task;

namespace stg54 {
enum : s32 {
    OBJECT_COUNT = 73,
    TYPE_SHIP = 70,
    SHIP_ENGINE_SE = 10,
    COLI_WALLS = 4,
};
} // namespace stg54

extern SetObjList Stage54Objects;
extern void* Stage54SetBlock;

void Stage54Prolog();
void Stage54Init();
void Stage54Free();
void Stage54FirstFrame(Task* task);

// The land area bit of a camera at (x, z).
s32 Stage54AreaOf(f32 x, f32 z);
void Stage54BgClip(Task* task);
void Stage54ChimneyDisplay(Task* task);
void Stage54FireDisplay(Task* task);
// The fires at the data module's fire points ("object_stg54_fire_points", "object_stg54_fire").
void Stage54FirePoints();
// The fire model as a billboard at each child of the point tree within 1000 of the screen's
// camera and in front of it, its texture cell at (frame - 5 i) mod 16: the fires drawn.
s32 Stage54FirePointsDraw(const KZS_OBJECT* points, KZS_CHUNK_MODEL* fire);
void Stage54ColiFree(Task* task);

void ShipCreate(Task* task);
void ShipExec(Task* task);
void ShipDisplay(Task* task);
// The ship's engine volume at distance d from the nearer player: 85 up to 750, -25 at 1500;
// false from 1500 on (the sound is not refreshed).
bool ShipVolume(f32 d, s32* volume);
// The motion frame (the task's last word).
f32 ShipFrame(const Task* task);
// The x angle the deck takes from the tree posed by the motion at the frame (0 without either).
KZS_ANGLE ShipRockAngle(const KZS_OBJECT* tree, const KZS_MOTION* motion, f32 frame);

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage54Frame;
