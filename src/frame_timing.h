// The frame's timing step: the counters the game's rules read (the real frame count, the HUD's
// frame counter) advance by the logic steps of the frame, and the frame-time figures are taken.
// FrameRun runs it once a frame after the game-mode step; scenario fixtures that run the game-mode
// machine themselves run it too, so the game sees frames pass as in the program.
#pragma once

void FrameTimingAdvance();
