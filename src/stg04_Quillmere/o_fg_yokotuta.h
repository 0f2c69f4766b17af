// Stage 4's swing vines YOKOTUTA ("YOKOTUTA") and TATETUTA ("TATETUTA", o_fg_tatetuta): a vine on
// which a player hangs and swings until the swing passes 100 degrees, when he is flung off. A catch
// kicks the swing by |P3| x 10 degrees a frame; while held the swing gains |P3| a frame (30 % or
// 20 % of it below 15 degrees) and keeps 99 % of its speed; with P3 = 0 the player hangs until he
// misses, the stage is cleared or he leaves by his own action. Released, the swing falls back by
// 10 % a frame. YOKOTUTA swings sideways about its own upright axis (408.5 long along -x),
// TATETUTA forwards and up about a horizontal axis (206.5 long along -y).
// SET: position = hanging point, rotation y turns the object, rotation z tilts the vine's frame,
// rotation x turns the swing plane (TATETUTA) or tilts the swing axis (YOKOTUTA), P1 = aspect of
// the swing ellipse, P2 = speed added to the throw, P3 = swing drive. TaskData1: action 0 create /
// 1 run, index = holder, byte 3 = fixed-length flag (cleared at creation), timer = idle sway
// (YOKOTUTA). Task last word: byte 0 the time-stop mask at the catch. Two collision children
// stand 13 to either side of the resting end.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 { SWINGVINE_YOKO = 0, SWINGVINE_TATE = 1, SWINGVINE_WAIT = 30 };

struct SwingVineWork {
    KZS_VECTOR tip;
    KZS_VECTOR restTip; // the tip at swing 0
    KZS_ANGLE swing;    // 0 at rest
    KZS_ANGLE tipPitch, tipRoll;
    s32 hold;         // -1 while held, else frames since creation or release
    f32 swingSpeed;   // degrees a frame
    f32 lengthFactor; // length on the swing ellipse
    KZS_ANGLE drawn;  // swing angle on the ellipse
};
static_assert(sizeof(SwingVineWork) == 52);

void YokoTutaExec(Task* task);
void TateTutaExec(Task* task);
// The object-list routine and exec of either kind.
void SwingVineRun(Task* task, s32 kind);
SwingVineWork* SwingVineWorkOf(const Task* task);
// The swing's geometry of either kind (length factor, drawn angle, tip and, for TATETUTA, the
// end's pitch and roll) from the current swing.
void SwingVineGeometry(Task* task, s32 kind);
void SwingVineDestroy(Task* task);
// The vines' named texture list (null-terminated), bound by the stage to its archives.
struct KZS_TEXTURE_LIST;
extern KZS_TEXTURE_LIST* FgYokoTutaTextureLists[];
