// SHIP: a large ship of the scenery, posed every frame by its looping motion, with an engine
// sound that follows player 1's distance. Parameter 1 is the size (uniform scale p1 + 1),
// parameter 2 the motion speed ((p2 + 1) x 0.667 frames a frame, so -1 freezes it and below -1
// it runs backwards), parameter 3 the kind (|p3| mod 2: one of two ships); rotation y the
// heading. No collision.
#pragma once
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_MOTION;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

void Stage28ShipCreate(Task* task);
void Stage28ShipExec(Task* task);
void Stage28ShipDisplay(Task* task);
// The engine volume at distance d from player 1 (85 up to 1500, falling to -25 at 3500); false
// from 3500 on, where the sound is not refreshed.
bool ShipEngineVolume(f32 d, s32* volume);
// The same rule for any pair of distances: 85 up to nearD, -25 at farD; false from farD on.
bool ShipEngineVolumeIn(f32 d, f32 nearD, f32 farD, s32* volume);
// One step of a ship's looping motion: frame + (rate + 1) x 0.667, past the last frame back to
// 0, below 0 on to the last frame (rate -1 stands still).
f32 ShipFrameStep(f32 frame, f32 rate, s32 frameCount);
// A ship drawn at its place, turned by its heading and scaled by scale x + 1, its tree posed by
// the motion at the frame (the root's model, when it has one, culled by its radius times the
// scale).
void ShipDraw(const TaskData1* d, f32 frame, KZS_OBJECT* tree, const KZS_MOTION* motion, KZS_TEXTURE_LIST* tex);
// The motion of a kind (0 or 1).
KZS_MOTION* ShipMotion(s32 kind);
