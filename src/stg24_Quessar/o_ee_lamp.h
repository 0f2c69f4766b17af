// Lamps and security cameras of the engine stage (the cameras may also be placed by the dark
// base): L_ORANGE blinks, L_BLUE scrolls a glow; CAMV moves up and down, CAMH sweeps along its
// own x axis. A shot at a camera's head breaks it off (one piece, 20 points); a broken camera
// stays broken across culling. LampBlinkLevel is the 20-step lamp curve that CAMH and the dark
// base's objects use.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_MESH_MODEL;
struct KZS_TEXTURE_LIST;

enum : u8 { CAMERA_WORKING = 0, CAMERA_BROKEN = 1 };
enum : s32 { CAMERA_POINTS = 20 };

// The lamp curve at step n (r = n mod 20): 1, 2/3, 1/3, thirteen 0s, 1/3, 2/3, 1, 1; clamped to
// 0..1 (negative r give 1).
f32 LampBlinkLevel(s32 n);

void LampOrangeCreate(Task* task);
void LampBlueCreate(Task* task);
void LampOrangeDraw(Task* task);
void LampBlueDraw(Task* task);
void CamVCreate(Task* task);
void CamHCreate(Task* task);
void CamVExec(Task* task);
void CamHExec(Task* task);
void CamDraw(Task* task);
// The camera set-up shared with the dark base's cameras: its exec (CamVExec or CamHExec by
// sweep), the given display and the destructor CamEnd (src/stg27_Nimbrel/camend.h).
void CamSetup(Task* task, bool sweep, TaskRoutine disp);
// The head a broken camera throws off and the texture list it is drawn with: the model its own
// display draws as the head (sweep: CAMH's, else CAMV's).
struct CamHead {
    KZS_MESH_MODEL* model;
    KZS_TEXTURE_LIST* list;
};
using CamHeadSource = CamHead (*)(bool sweep);
// CamVExec and CamHExec with the head of another stage's display.
void CamExecWith(Task* task, bool sweep, CamHeadSource head);
