// Stage 44's remaining parts: LINE, a band of light rising 150 from its place while it fades and
// starting again (the phase runs scale x x 0.01 a frame from its start phase, scale z, and goes
// back to 0 above 1); PIC, a small object players lift, carry and throw, whose attack sphere hurts
// enemies and objects only while it is loose (three looks by trunc(scale x) mod 3); FENCE, a solid
// fence with a light band scrolling trunc(scale x) a frame; STAGE and STAGE_F, solid floor pieces.
// Models, templates and texture lists are stage data: a missing one draws nothing (a floor piece
// without its template is not solid).
#pragma once
#include "src/gametypes.h"

struct Task;

// (Other stages have routines of the same names.)
namespace stg44 {
enum : s32 {
    LINE_RISE = 150,
    PIC_VALUE = 768,
};

// The band ("mesh_stg44_lightline"), PIC ("mesh_stg44_pic", lists "texlist_stg44_pic0" to 2), the
// fence and its light band ("mesh_stg44_fence", "_fence_light"), the floor piece ("mesh_stg44_floor")
// with their lists, and the floor's two collision models ("object_stg44_cl_floor", "_cl_floor_solid")
// are the data module's; a missing model draws nothing.

void LightLineInit(Task* task);
void LightLineExec(Task* task);
void LightLineDisplay(Task* task);
void PicInit(Task* task);
// The holdable set-up of a PIC: value 768, the cull test on, its own exec and display.
void PicSetup(Task* task);
void PicExec(Task* task);
void PicDisplay(Task* task);
s32 PicVariant(f32 scaleX);
void FenceInit(Task* task);
void FenceDisplay(Task* task);
// The fence light's texture offset at a frame.
u16 FenceScroll(f32 scaleX, s32 frame);
void Stage44PieceInit(Task* task);
} // namespace stg44
