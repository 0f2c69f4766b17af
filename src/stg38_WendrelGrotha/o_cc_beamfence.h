// Stage 38's two beam fences, "BgBeamFence1OpenExec" and "BgBeamFence2OpenExec": a solid,
// harmless box and a flickering model that block a passage until their switch (1 and 3) is on;
// then a fixed camera shot of the fence for 120 frames while it fades out over 60, and the fence
// no longer blocks. Fence 1 takes player 1's control for the shot and gives the camera back as it
// was; fence 2 leaves the control alone. State in the common record's action byte, the frame
// counter in the task's user word.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;

enum : s32 {
    FENCE_CLOSED = 0,
    FENCE_SCENE = 1,
    FENCE1_RELEASE = 2, // fence 1 only; fence 2 goes from the scene straight to open (2)
    FENCE1_OPEN = 3,
    FENCE2_OPEN = 2,
    FENCE_SCENE_FRAMES = 120,
    FENCE_FADE_FRAMES = 60,
};

// The fences' model chains are the data module's ("object_stg38_beamfence1", "_beamfence2"; a
// missing one draws nothing).

Task* BeamFence1Create();
Task* BeamFence2Create();
void BgBeamFence1OpenExec(Task* task);
void BgBeamFence2OpenExec(Task* task);
void BeamFence1Display(Task* task);
void BeamFence2Display(Task* task);
// The model chain, each node plainly (tint -1 or no material chunk first) or tinted.
void BeamFenceModelDraw(const KZS_OBJECT* chain, u32 tint);
