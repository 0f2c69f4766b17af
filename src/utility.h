// Small helpers of the game code: 16-bit angle arithmetic, angles between directions, float
// stepping and wrapping, places in data-sized cycles, the node list of a model tree, save and restore of the library's
// draw-control words, a bounded small formatter and the processing-load meter.
#pragma once
#include <cstdarg>

#include "src/Kzutil/kztypes.h"

struct KZS_OBJECT;

// ---- Angles ----
// target when the signed 16-bit difference target - current lies in -maxStep..maxStep;
// otherwise current moved by maxStep toward it, as an unsigned 16-bit angle.
KZS_ANGLE AngleApproach(KZS_ANGLE current, KZS_ANGLE target, KZS_ANGLE maxStep);
// The signed 16-bit a - b.
s32 AngleDiff(KZS_ANGLE a, KZS_ANGLE b);
// |signed 16-bit a - b|, 0 to 32768.
s32 AngleDistance(KZS_ANGLE a, KZS_ANGLE b);
// Angle between the unit vectors a and b, 0..0x8000; with a reference normal (may be null)
// for which normal . (a x b) is positive, 0x10000 minus that angle.
KZS_ANGLE VecAngleBetween(const KZS_VECTOR* normal, const KZS_VECTOR* a, const KZS_VECTOR* b);
// out[1] := direction angle about y of v, out[2] := its elevation angle; with w, w's two angles
// are subtracted. out[0] is not written.
void VecDirectionAngles(const KZS_VECTOR* v, const KZS_VECTOR* w, KZS_ANGLE* out);

// ---- Floats ----
// target when within step of current, otherwise current moved by step toward target.
f32 FloatApproach(f32 current, f32 target, f32 step);
// a - b floor(a / b), with the sign of b; 0 when b is 0.
f32 FloatWrap(f32 a, f32 b);

// ---- Cycles ----
// The place of count in a cycle of period steps (count mod period, never negative), for periods
// worked out from data (motion frame counts, table sizes, placement values): the caller builds
// the period in 64 bits so that it cannot wrap, and a period of 0 or less gives 0.
s64 CyclePlace(s64 count, s64 period);

// ---- Model trees ----
// Lists the nodes of a tree depth-first (node, child subtree, sibling chain). The caller puts
// the root in list[0] and sets *counter to 0; returns the node count. The list holds
// capacity entries: a tree with more nodes is listed up to capacity (with a log line).
s32 ObjectTreeListNodes(KZS_OBJECT** list, s32* counter, s32 capacity);

// ---- Draw-control words ----
void DrawCtrlSave();
void DrawCtrlRestore();
void DrawCtrlSet(u32 bits);
void DrawCtrlClear(u32 bits);
// The two render-state words an effect's draw adds bits to: the draw-control word and the
// current texture-attribute word. RenderWordsRestore gives both back as they were.
struct RenderWordsKept {
    u32 ctrl, attribute;
};
RenderWordsKept RenderWordsAdd(u32 ctrlBits, u32 attributeBits);
void RenderWordsRestore(const RenderWordsKept& kept);
void StripMasksSave();
void StripMasksRestore();
void StripMasksSet(u32 andBits, u32 orBits);

// ---- Formatting ----
// Writes the decimal digits of value backwards, the last just before end; returns the first
// digit. No terminator.
char* DecimalDigitsBackward(char* end, u32 value);
// Small formatter over 32-bit arguments: "%[-+0][width](d|u|x|X|c|s)"; any other letter
// prints nothing but still takes an argument. Writes at most capacity bytes including the
// terminator (capacity 0: nothing); returns the length written. args holds argCount words;
// conversions beyond them print nothing.
s32 MiniFormat(char* destination, u32 capacity, const char* format, const u32* args, s32 argCount);
// MiniFormat over the arguments that follow (numbers as 32-bit words, 's' as a string).
s32 MiniSprintf(char* destination, u32 capacity, const char* format, ...);

// ---- Processing-load meter (thousandths of a frame) ----
extern s32 TickCounter;   // processing tick counter; cleared at every frame start
extern u32 TickRate;      // ticks per second of that counter; 0 when unknown
extern s32 FrameLoadMark; // the mark of FrameLoadSinceMark; cleared at every frame start
extern s32 FrameLoadDisplayMark;
extern s32 FrameLoadTotal;
extern s32 FrameLoadDisplay;
s32 FrameLoadSinceStart();
s32 FrameLoadSinceMark();
s32 FrameLoadSinceDisplay();
void FrameDisplayMark();
