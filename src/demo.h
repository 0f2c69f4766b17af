// Demo files: recorded controller input of players 1 and 2, one record per logic step, played
// back while a stage runs normally (the title screen's demos) or recorded from play. The
// records live in the demo buffer at the top of the module area (pad.h: PadDemoFrame,
// PadDemoBuffer); the controller reading copies them each logic step.
#pragma once
#include "src/gametypes.h"

struct PadDemoFrame;
using DemoRecord = PadDemoFrame;

// Loads "demo%02d%s.bin", else "demo%02d%s.prs" ("_2p" in two-player play) into the demo buffer
// and converts all its records from big-endian; a stage with neither keeps the buffer as it was.
void DemoLoad();
// Converts one record from big-endian in place (words converted already in an open conversion
// pass are left).
void DemoRecordSwap(DemoRecord* record);
// Writes GameFrameCount + 1 records (at most the buffer's) from the demo buffer to the file;
// "Open file %s error." goes to the debug output when it does not open.
void DemoWrite(const char* fileName);
// Writes the recording of a stage as "gd_PC\demo%02d_2p.bin".
void DemoWriteStage(s32 stage);

// The press-start picture of demo play: for Japanese and English text the "PRESSSTART" texture
// archive, for the other languages the title's localised picture. The session start loads it,
// the play frame draws it while a demo plays (blinking every 64 frames, fog off) and the session
// end releases it.
void DemoPressStartLoad();
void DemoPressStartRelease();
void DemoPressStartDraw();
