// Stage 34's shared helpers: the short controller vibration (also started by the wind columns of
// stages 16 and 18), the player-touch query of its volumes, and the model draws under a constant
// colour or a tint that its objects and the Wendrel stages share (the scaled tinted draw is
// DrawModelScaledTinted, src/BossCommon/boss_draw.h).
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/gametypes.h"

struct Task;

// The constant-colour glow state: draw flags without 0x220 and with 0x8810, constant alpha 255
// (strip AND mask 0xFF), source word 0xB00 (strip OR mask) and chunk blend 0x900. Its end gives the
// flags and masks back, leaves the chunk blend at 0x2500, clears the constant colour and sets the
// top bits of the current texture attribute to 0x94000000.
struct ConstColourState {
    u32 flags, andMask, orMask;
};
ConstColourState ConstColourBegin();
void ConstColourEnd(const ConstColourState& kept);
// The chunk model drawn with the library's constant material colour (alpha, red, green, blue in
// 0..1) in place of its own, in the constant-colour state.
void DrawModelColourRGBA(KZS_CHUNK_MODEL* model, f32 a, f32 r, f32 g, f32 b);
// The same state with the constant colour the caller has set; with a tint other than 0xFFFFFFFF
// and a material chunk at the head of the model's list, through a tinted copy of its materials.
// The constant colour is cleared after.
void DrawModelConstColour(u32 tint, KZS_CHUNK_MODEL* model);
// An object tree posed by a motion (and a shape motion, when given) at a frame, each node drawn by
// kzDrawModelNode; with a tint other than 0xFFFFFFFF the first node's model, when a material chunk
// heads it, is drawn through a tinted copy of its materials (the other nodes draw their own). The
// draw state is the caller's.
void DrawShapeMotionTinted(u32 tint, KZS_OBJECT* object, const KZS_MOTION* motion, const KZS_MOTION* shape, f32 frame);
// The current matrix times a uniform scale s.
void MatrixScaleUniform(f32 s);

// "VibSlightExec" (level 2) for player 1: strength 2, 20-frame pulses every 30 frames, 3 pulses.
Task* VibSlightCreate();
// The same vibration task under a name, for a player, with its own interval (the stages' twins).
Task* VibSlightStartNamed(const char* name, s32 player, s32 interval);
// The vibration task's exec. TaskData1: byte 3 player, timer strength, ang[0] pulse length,
// ang[1] interval (0 taken as 1), ang[2] pulse count; the task's last word counts frames. A pulse
// starts on every frame whose count is a multiple of the interval; the task ends when count /
// interval reaches the pulse count.
void VibSlightExec(Task* task);

// The Wendrel stages' ambient hum, unless a time stop holds (the caller tests it): in the hall
// areas (hall true) sound 19 held by the stage task at volume -20; elsewhere sound 21 held by the
// task's address + 1 at volume sin(frame x 136.533) x 20 + 10.
void WendrelAmbientSound(Task* task, bool hall);
// The hum's level at a frame: trunc(20 sin(frame x 65536 / 480) + 10), a 480-frame swell.
s8 WendrelHumVolume(u32 frame);

// 1 when a hit entry of the task's collision record on its shape 0 comes from player `player`
// (a player task or an object the player owns), else 0.
s32 ColliTouchedByPlayer(Task* task, s32 player);
