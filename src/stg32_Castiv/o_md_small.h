// Stage 32's remaining objects: posts and fences with pulsing lamps, the marker, the running
// light line, the drilling hammer, the platforms whose solid parts exist only near a player, the
// bar, the air container, the flickering light sprite and the bomb that flies up and explodes.
// Their models, templates and texture lists are stage data; where those are missing the objects
// draw nothing and our own blocks stand for their land.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

namespace stg32 {
enum : s32 {
    BORING_TOP = 160,
    BORING_REST = 51, // frames at the bottom (bounces counted) before the hammer is lifted
    STAGE_PLAT_NEAR = 300,
};
void PoleCreate(Task* task);
void FenceCreate(Task* task);
void DmarkCreate(Task* task);
void BlineCreate(Task* task);
// The light's offset along the line at a frame: step |y| + 0.1, positions (int)(|x| / step), at
// least one (a line shorter than a step keeps its light at the start).
f32 BlineOffset(f32 scaleX, f32 scaleY, s32 frame);
void BoringCreate(Task* task);
void BoringExec(Task* task);
void StagePlatCreate(Task* task);
void StagePlatExec(Task* task);
void BarCreate(Task* task);
void AirContCreate(Task* task);
void AirContExec(Task* task);
void LightEffCreate(Task* task);
void LightEffExec(Task* task);
void HazBombCreate(Task* task);
void HazBombExec(Task* task);
} // namespace stg32

namespace stg32 {
// The liftable picture: the common liftable object (value 768, culled) drawn in one of three
// looks by ((int)scale x as unsigned) mod 3. Its nine collision shapes are stage data still to
// come: the common liftable shapes stand for them.
void PicCreate(Task* task);
void PicDisplay(Task* task);
s32 PicLook(f32 scaleX);
} // namespace stg32
