// Stage 44's circuit movers: the circuit arithmetic (closed circuits whose point index wraps, so a
// mover never leaves its circuit), the placement of a mover on its circuit, the carry of the
// players standing on a mover, and the mad boxes: two solid boxes 180 apart on a small circuit
// that players ride, the second carrying a hunt piece. The trucks (o_ms_truck) share all of this.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;
struct PathData;

// The work record of a mover, in its task's 64-byte-record slot.
struct MoverWork {
    KZS_OBJECT node; // the registered collision node
    f32 fraction;    // place within the segment
    s32 segment;     // 0..count-1
    f32 speed;       // distance per frame
    u8 registered;   // 1 while the node is in the dynamic collision list
    u8 pad[3];
};

enum : s32 {
    MADBOX_SPACING = 180,
    MADBOX_NEAR = 400,  // the hum, and the hunt piece comes forward
    MADBOX_STAND = 100, // status bit 0x100
    MOVER_PIECE = 0xFF, // byte 3 of the hunt piece a mover carries
};

// The box's tree of mesh models ("meshobject_stg44_madbox"), its texture list
// ("texlist_stg44_madbox") and collision model ("object_stg44_cl_madbox") are the data module's (a
// missing one is logged once: without the model nothing is drawn, without the collision model the
// box is not solid).

// Walks a form-1 circuit by distance (backward when negative) from (segment, fraction); point
// indices wrap, so it never reports an end: the result is always 0. Out: the point, the segment's
// chord (may be null) and the two point angles interpolated.
s32 Stage44PathAdvance(const PathData* circuit, KZS_VECTOR* point, s32* segment, f32* fraction, f32 distance,
                       KZS_VECTOR* chord, s32* angle1, s32* angle2);
MoverWork* MoverWorkOf(const Task* task);
const PathData* MoverCircuit(const Task* task);
// Whether the mover's circuit can be ridden (form 1 with points, at least two). A mover whose
// circuit cannot waits in its first exec, neither drawn nor solid, and is not placed.
bool MoverCircuitUsable(const Task* task);
// The mad box's placement: chord 20, only the heading follows the circuit.
s32 MadBoxPlace(Task* task, f32 distance, KZS_VECTOR* direction);
// The truck's placement: chord 30, the point angles as X and Z angles, 0.3 smoothing while moving.
s32 TruckPlace(Task* task, f32 distance, KZS_VECTOR* direction);
// Registers the mover's copy of a collision template at its place; without a template (the data
// module lacks it) nothing is registered and the mover is not solid.
void MoverNodeRegister(Task* task, const KZS_OBJECT* tmpl);
// The carry of a frame: the carried piece placed at the matrix point, the node's new angles (by
// the EulerA rule when eulerA, else EulerB), each existing player's carry entry, the node moved
// and status bit 0x100 while a player is within standRadius.
void MoverCarryUpdate(Task* task, const KZS_VECTOR* pieceOffset, bool eulerA, f32 standRadius);
// The hunt piece a mover carries: brought forward (action 4, index 3 -> 1) near a player.
void MoverPieceWake(Task* task);
void MoverFree(Task* task);

void MadBoxInit(Task* box);
void MadBoxExec(Task* box);
void MadBoxDisplay(Task* box);
// The special pass: the box's silhouette into its 64 x 64 render texture, which lights its
// surroundings as a point light of kind 2 (range 90).
void MadBoxTexturePass(Task* box);
void MadBoxFree(Task* box);
