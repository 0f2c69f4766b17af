// Stage 34's background: the machinery (tunnels, beams, walls, lights, wheels, water) drawn as
// animated models of the data module, area by area along the course as LandAreaMask (the area
// word BgClip writes) allows; the task "BgExec" animates the swinging wall, refills the flicker
// table and plays the machinery's hum; the invisible electric volumes "DenkiColi" on the nodes of
// some of these models take part in collision only while their area is active.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;

extern f32 FlickerTable[8]; // each in [0, 1), refilled every frame
extern s32 SwingState;      // 0 waiting, 1 turning
extern s32 SwingCounter;    // frames
extern s32 SwingAngle;      // the wall's Z rotation (16-bit units)
extern s32 SwingStep;       // the turn being made
extern s32 SwingBase;       // the angle at the start of the turn

// Clears the swing state (the stage's first frame).
void Stage34BgReset();
// "BgExec" (level 1): exec BgExec, display Stg34BgExecDraw, first further display
// BgExecDrawBeams.
Task* BgExecCreate();
void BgExec(Task* task);
void Stg34BgExecDraw(Task* task);
void BgExecDrawBeams(Task* task);
// One step of the swinging wall with the random draw r in [0, 1) (used when a turn starts).
void Stage34SwingStep(f32 r);
// Light schedule A at t = frame mod 420 for node i: the alpha to draw it with (255 plainly),
// or -1 when the node is not drawn.
s32 Stage34LightAlphaA(s32 t, s32 node);
// Light schedule B at frame f for node i: 1 when drawn.
s32 Stage34LightShownB(s32 f, s32 node);

// The electric volumes: one "DenkiColi" task (level 2) per child node of the model's object
// (at most DENKI_NODE_MAX), at the node's position with the column shape; the wheel form with
// the wheel shape and the mask 0x70; the one slab at (-510, -500, -2502.5) with the mask 0x60.
enum : s32 { DENKI_NODE_MAX = 256 };
s32 DenkiColiCreate(const KZS_OBJECT* object, u32 mask);
s32 DenkiColiWheelCreate(const KZS_OBJECT* object);
Task* DenkiColiSingleCreate();
// Enlists the volume while LandAreaMask shares a bit with its mask (the task's last word).
void DenkiColi(Task* task);
// The stage's first-frame set-up of the volumes from the data module's models.
void Stage34DenkiColiSetUp();
// The Wendrel stage's twin of the cell draw: the cell set on the model, the model drawn at every
// child node of the object.
void NodeChainDrawCellModel(const KZS_OBJECT* object, KZS_CHUNK_MODEL* model, s32 cell);
// Model i (0 to 29) of the electric flip-book ("sUn5Denki"); null without it.
KZS_CHUNK_MODEL* Stage34DenkiFlip(s32 i);
