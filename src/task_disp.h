// Task display passes: once per frame, after the logic steps, every task is drawn through the
// display routines of its record: the special pass first, then per screen the main pass, the
// depth-sorted (or late-listed) third pass, the second, fourth and fifth passes, with the
// full-screen fade between them.
#pragma once
#include "src/task.h"

// Which display slot a walk reads.
enum TaskDispSlot : s32 {
    TASK_DISP = 0,
    TASK_DISP2,
    TASK_DISP3,
    TASK_DISP4,
    TASK_DISP5,
    TASK_DISP_EXTRA,
};

// 1 hides levels 2-5 on screen 0, 2 on screen 1, 3 on every screen; other values hide nothing.
extern u8 ObjectLevelsHidden;
// While nonzero TaskDrawSplitScreens draws the first screen only.
extern u8 SplitDrawSingle;
// Set while the special pass runs: the shader manager's mode lock, so that every shader mode a
// draw of the pass asks for binds the pass's own (the silhouette and shadow-texture program).
extern u8& TaskDrawExtraActive;

// Runs one display slot over the ring starting at first, each task's children right after it.
void TaskDisplayRing(Task* first, s32 slot);
void TaskDrawRingSorted(Task* first);
void TaskDrawExtra();
void TaskDrawPasses();
void TaskDrawScreen();
void TaskDrawSplitScreens();
// One bit for each screen TaskDrawSplitScreens draws in a frame: every screen of the camera
// (1, 2 or 4), or screen 0 alone while SplitDrawSingle holds. An object that marks the screens
// that did not show it is unseen when every bit of this mask is marked.
u32 TaskScreensDrawnMask();
// 1 when ObjectLevelsHidden hides the current screen (CameraCurScreen): the passes skip levels
// 2-5 there, and every display that hides with them (stage backgrounds, skies, water, weather
// effects, the land) asks this same test. Value 3 hides every screen, screens 2 and 3 of a
// four-screen frame included.
s32 TaskLevelsHiddenHere();
