// Stage 3's wrapping vine KARAMI ("KARAMI ", also placed by stage 19): a vine wound round an
// upright trunk. A player at its end is caught at 2.5 times his speed (4..30) and carried round
// the trunk while the vine unwinds through its wrap angle W; then its end swings up a quarter turn
// and throws him off at P3 - 3. An empty vine with a negative speed winds back down to wrap 0.
// SET: rotation x = W (low 16 bits), rotation y = heading, rotation z = bit 15 the other way round
// (every wrap angle mirrored) and the tilt amplitude (low 15 bits), P1 = trunk radius, P2 = hub
// height ((P2 + 1) x 285 + 210) and rope length, P3 = added to the throw speed. TaskData1: action
// 0 create / 1 run, byte 3 = rider. It uses the log vine's chain (o_rollingtuta_tate.h).
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct KZS_OBJECT;

struct KaramiWork {
    KZS_VECTOR hub;
    KZS_OBJECT* nodes;
    s32 nodeCount;
    KZS_ANGLE tipPitch, tipRoll;
    KZS_VECTOR tip;
    s32 hold;       // -1 while held, else frames since the release (to 30)
    KZS_ANGLE roll; // how far the unwound end has swung up
    KZS_ANGLE tilt;
    KZS_ANGLE wrap; // how far the vine has unwound
    f32 wrapChange; // degrees, last frame
    f32 speed;
};
static_assert(sizeof(KaramiWork) == 64);

KaramiWork* KaramiWorkOf(const Task* task);
// The wrap with the direction bit applied.
KZS_ANGLE KaramiSignedWrap(const Task* task);
void KaramiExec(Task* task);
void KaramiDisplay(Task* task);
