// The set pieces of the Wendrel walker stages 35 and 36: machine panels with scrolling and
// frame-cycled textures, glowing tanks, spinning parts, wave elements and screw machines that
// the stages' background displays draw. A piece belongs to areas and is drawn only while
// LandAreaMask shares a bit with its mask; everything it shows is a function of GameFrameCount.
// The models, nodes, motions, texture lists and UV records come from the data module by name: a
// piece without them is counted but draws nothing (logged once per loaded module).
#pragma once
#include "src/datalib.h"
#include "src/gametypes.h"
#include "src/play_counters.h"

struct KZS_OBJECT;
struct KZS_MOTION;
struct UvAnim;

// The data module's exports one display reads: its names (literals) and a cache for each.
struct SetPieceExports {
    const char* const* names;
    DataExportCache* caches;
    const char* user;
};
void* SetPieceExport(const SetPieceExports& e, s32 n);
// Export n as an object tree, a motion, the root model of a tree.
KZS_OBJECT* SetPieceObject(const SetPieceExports& e, s32 n);
const KZS_MOTION* SetPieceMotion(const SetPieceExports& e, s32 n);
KZS_CHUNK_MODEL* SetPieceModel(const SetPieceExports& e, s32 n);
// Export n made the current texture list when it holds its textures; false without it or them,
// and the group it serves then draws nothing (it would take whatever list an earlier display left
// current, or come out untextured).
bool SetPieceTexList(const SetPieceExports& e, s32 n);
// The nodes of a placed list (the child chain of root) into out[0 .. n - 1], in chain order; the
// places the chain does not reach are null. Returns the nodes found.
s32 SetPieceChainNodes(const KZS_OBJECT* root, KZS_OBJECT** out, s32 n);

// One UV piece: its areas, node and UV animation record.
struct SetPieceUv {
    u32 area;
    KZS_OBJECT* node;
    const UvAnim* uv;
};
static_assert(sizeof(SetPieceUv) == 12);

// Pieces whose area matched in the last background display (set pieces, rings, lamp sets and
// machines, each placement once).
extern s32 SetPieceShownCount;

// The machine texture cell of a frame: (frame / 2) AND 7, 8 - c from 5 on (0 1 2 3 4 3 2 1).
s32 SetPieceTextureCell(u32 frame);
// Whether a piece of these areas shows now; counts it when it does.
bool SetPieceShown(u32 area);
// Logs once per stage start that a piece's data is missing.
void SetPieceMissing(const char* what);
// Clears the shown count and the missing-data notes (each display and each stage start).
void SetPieceFrameBegin();
void SetPieceStageBegin();

// A UV piece: texture cell into the model's first texture chunk, node transform, UV animation at
// time, drawn. Only when area matches (then 1).
s32 SetPieceUvDraw(u32 area, KZS_OBJECT* node, const UvAnim* uv, s32 cell, u32 time);
// Stage 35's glow piece: texture (frame / 2) mod 13, node transform, constant colour 0x80FFFFFF.
void SetPieceGlowDraw(KZS_OBJECT* node, s32 cell);
// An object tree posed by its motion and shape motion at a frame in the constant-colour state,
// tinted. A null object or motion draws nothing.
void SetPieceGlowMotionDraw(KZS_OBJECT* object, const KZS_MOTION* motion, const KZS_MOTION* shape, f32 frame,
                            u32 tint);
// Frames of a motion (at least 1; 1 without a motion). A damaged length above the cap is played
// as the cap (said once), so that twice it and the wave steps stay within an s32 and no modulus
// derived from it is zero.
inline constexpr s32 SET_PIECE_MOTION_FRAMES_MAX = 0x100000;
s32 SetPieceMotionFrames(const KZS_MOTION* motion);

// The machine panels that open a background display: begins the frame, gathers the n panels of
// the placed list (export `list`) with their areas and UV records (export `uvs`: n pointers, a
// null one or none: no UV animation) and draws each under texture list
// `texList` with the frame's texture cell and its UV animation at time.
void SetPieceMachinesDraw(const SetPieceExports& e, s32 list, s32 uvs, s32 texList, const u32* areas,
                          KZS_OBJECT** nodes, s32 n, u32 time);

// The wave elements' cycle over a motion of n frames: played at 0.375 a frame, so over
// steps = n / 0.375 (at least 1) frames of the game; two rows (k = 0 and 1, at y offset 62k - 31)
// of two phases each (q = k and k + 2, q n / 1.5 frames on). draw(yOffset, phase, steps) runs for
// each, row by row, with phase = GameFrameCount + q n / 1.5, the frame count taken modulo the
// steps first (the cycle is the same, and a count of any size, also one wrapped past the top of an
// s32, gives a small phase that a float holds exactly); SetPieceWaveFrame turns a phase (or a
// phase moved on) into the motion frame.
f32 SetPieceWaveFrame(f32 phase, s32 steps);
template <class Draw> void SetPieceWaves(const KZS_MOTION* motion, Draw draw) {
    const s32 n = SetPieceMotionFrames(motion);
    s32 steps = (s32)((f32)n / 0.375f);
    if (steps < 1) steps = 1;
    const f32 frame = (f32)((u32)GameFrameCount % (u32)steps);
    for (s32 k = 0; k < 2; k++)
        for (s32 q = k; q <= k + 2; q += 2)
            draw(62.0f * (f32)k - 31.0f, frame + (f32)q * (f32)n / 1.5f, steps);
}
