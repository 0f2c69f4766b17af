// The dark base's dynamite bridge: the engine stage's bridge section (its record, collision and
// display), run by this stage's own rules. Once the last charge of its group has gone off it
// breaks away: its collision children go at once, so nothing solid stays where it stood, and the
// piece tumbles down until it is out of the stage. Charges placed again restore it.
#pragma once

struct Task;

// BRIDGE and BRIDGE_DYNA of the dark base: the engine stage's bridge set-up with this stage's
// exec and display.
void LcBridgeCreate(Task* task);
void LcBridgeDynaCreate(Task* task);
void LcBridgeDynaExec(Task* task);
// Nothing for a piece that is gone; else the bridge (moved and tumbled while it falls) with the
// draw flags 0x2400, then its glow with the fog off.
void BridgeDisp(Task* task);
void BridgeDynaDisp(Task* task);
