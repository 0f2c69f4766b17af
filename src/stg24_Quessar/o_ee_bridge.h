// Bridge pieces of the engine stage (also placed by the dark base): BRIDGE, a solid section, and
// BRIDGE_DYNA, the same section held by dynamite: once all charges of its group (angle x low
// byte) are gone it is thrown off with sparks and a random tumble and flies on for as long as it
// lives, even if the charges come back.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;

enum : u8 { BRIDGE_IN_PLACE = 0, BRIDGE_FLYING = 1, BRIDGE_GONE = 2 }; // gone: the dark base's piece fell out

// The bridge record (in the 64-byte-record slot).
struct BridgeWork {
    KZS_OBJECT node;
    KZS_VECTOR offset;
    KZS_VECTOR velocity;
    s32 ang[3];
    s32 spin[3];
};
static_assert(sizeof(BridgeWork) == 104);

void BridgeCreate24(Task* task);
void BridgeDynaCreate(Task* task);
void BridgeDynaExec(Task* task);
// The bridge at its place; a flying piece moved by its offset and tumbled about its pivot; a
// piece that is gone draws nothing.
void BridgeDraw(Task* task);
// Pushes the matrix a bridge piece draws at (its place and heading; a flying piece moved by its
// offset and tumbled about its pivot); false, nothing pushed, for a piece that is gone.
bool BridgePush(const Task* task);
// The two dynamic-collision children under the bridge: its deck node and its railing node.
void BridgeColliChildrenCreate(Task* task);
// The destructors of the plain and the held piece.
void BridgeFree(Task* task);
void BridgeDynaFree(Task* task);
BridgeWork* BridgeWorkOf(const Task* task);
// The break's launch, shared by the stages' bridges: sparks at the pivot and the piece's start
// velocity (up the bridge's own up, plus -1..1 at random on each axis); the spin is each stage's.
void BridgeBreakLaunch(Task* task, BridgeWork* w);
