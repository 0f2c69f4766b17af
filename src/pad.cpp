// Controller reading and the per-player input records (see pad.h).
#include "src/pad.h"

KZS_PAD* PortPad[4] = {&EmptyPad, &EmptyPad, &EmptyPad, &EmptyPad};
KZS_PAD EmptyPad;
s32 PlayerPort[4] = {-1, -1, -1, -1};
KZS_PAD PlayerPad[8];
u32 PadHeld[4];
u32 PadPress[4];
s32 PadRepeatCount[4];
PlayerStickRecord PlayerStick[8];
u8 StickPushed[8];
u8 PadJumpHeld[2], PadJumpPressed[2], PadJumpReleased[2];
u8 PadActionHeld[2], PadActionPressed[2], PadActionReleased[2];
s32 PadInputOn;
s32 PlayerPadOn[2];
s32 StickCameraRelative;

void PadReadAll() {}
void PadReadBasic() {}
void PadStickUpdate() {}
void PadDemoSync() {}
void PadButtonFlags() {}
void PadDirUpdate(s32) {}
void PadControlOn(s32) {}
void PadControlOff(s32) {}
s32 PadOnePlayerOnly() { return 0; }
s32 ResetIfRequested() { return 0; }
