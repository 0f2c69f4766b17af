// Pause menu drawing and options: the minimal stand-in (see pause_menu.h).
#include "src/pause_menu.h"

#include "src/OBJECT/ef_message.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"

void PauseMenuSetup() {}
void PauseMenuRelease() {}
void PauseMenuDraw() {}

void MsgBoxDraw() {
    if (!MsgBoxCanvas) return;
    MsgCanvasDrawPanelAtDepth(MsgBoxCanvas, -1.0f);
}

void PauseOptionsOpen() {}
void PauseOptionsDraw() {}
// The options close at once.
void PauseOptionsStep() {
    StageLoopState = 37;
}
void PauseOptionsClose(s32) {}
