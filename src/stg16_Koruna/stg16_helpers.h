// Small routines shared by the canyon's objects (stage 16), some asked by other stages too: the
// two-level test (the canyon is split at the height 600), a screen projection and an on-screen
// test for effects, the treasure hunter's attack test, uniform-scale model draws and the
// slight vibration of the wind.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_CHUNK_MODEL;

// The height that splits the canyon: y >= 600 is the upper area.
constexpr f32 STG16_LEVEL_SPLIT = 600.0f;

// 1 when no player is on the point's side of the split (player 1, and in two-player play also
// player 2, on the other side); else 0. Objects delete themselves while it answers 1.
s32 Stg16OtherLevel(const KZS_VECTOR* point);
// Projects a view-space point onto the 640-wide screen of the current field of view: out x =
// -(x / -z) k, out y = k y / -z with k = 320 / tan(fov / 2). A z of exactly 0 becomes 0.001 in
// the caller's point first. 1 when the point lies in front of the camera (z < 0).
s32 ScreenProject(KZS_VECTOR* point, f32* outX, f32* outY);
// 1 when the world point, taken through the current matrix, projects in front at a depth between
// 15 and 450 and inside |x| < 280, -200 <= y < 160.
s32 Stg16PointInView(const KZS_VECTOR* point);
// 1 when the task (or the player it belongs to: its parent, a kind-5 object's player, a player
// task itself) is a treasure hunter (base character 4, 5, 15 or 16) in action 59 or 71 to 78.
s32 HunterAttackCheck(const Task* task);
// The model under a uniform scale s (culling radius x s for the draw); the matrix is not pushed.
void DrawModelUniformScale(KZS_CHUNK_MODEL* model, f32 s);
// The same through a tinted copy of its materials unless argb is 0xFFFFFFFF.
void DrawModelUniformScaleTint(u32 argb, KZS_CHUNK_MODEL* model, f32 s);
// "VibSlightExec_stg16" for the player: three 20-frame pulses of strength 2, 20 frames apart.
Task* VibSlightStart16(s32 player);
