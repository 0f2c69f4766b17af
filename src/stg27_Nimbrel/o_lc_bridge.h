// The dark base's dynamite bridge: the engine stage's bridge section (its record, collision and
// display), run by this stage's own rules. Once the last charge of its group has gone off it
// breaks away: its collision children go at once, so nothing solid stays where it stood, and the
// piece tumbles down until it is out of the stage. Charges placed again restore it.
#pragma once

struct Task;

// BRIDGE_DYNA of the dark base: the engine stage's bridge set-up with this exec.
void LcBridgeDynaCreate(Task* task);
void LcBridgeDynaExec(Task* task);
