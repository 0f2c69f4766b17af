// The ground spot of the Wendrel walker stages 35 and 36: a soft, pulsing disc of light on the
// floor under player 1 that tilts with the floor's slope. The stage's BgExec task places it
// (GroundSpotUpdate) and its background display draws it (GroundSpotDraw). The record lives in
// the BgExec task's user word; the task's common record keeps the target intensity in its y
// scale and the shown intensity in its x scale.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct Task;
struct SetPieceExports;

struct GroundSpotRecord {
    f32 pos[3];   // centre of player 1's first collision shape when last placed
    u32 mode;     // 2 once placed
    s32 tiltX;    // KZS_ANGLE about x (slope along z)
    s32 tiltZ;    // KZS_ANGLE about z (slope along x)
    f32 floor;    // mean floor height under the spot
};
static_assert(sizeof(GroundSpotRecord) == 28);
static_assert(offsetof(GroundSpotRecord, floor) == 24);

// What the placement reads of one probe: its floor, and the wall between the player and it.
struct GroundSpotProbe {
    u32 floorFound;
    u32 floorFlags; // the floor's attribute word
    f32 floor;
    u32 wallFound;
    f32 wall; // the wall's coordinate on the probe's axis
};

enum : u32 { GROUNDSPOT_FREEZE_ATTR = 0x800 };

// The record of a BgExec task, or null.
GroundSpotRecord* GroundSpotOf(const Task* task);
// The placement from the four probes P0 (x + 15), P1 (x - 15), P2 (z + 15), P3 (z - 15) around
// the point: 1 and the record written, or 0 and the record untouched.
s32 GroundSpotPlace(GroundSpotRecord* record, const GroundSpotProbe probes[4], f32 x, f32 y, f32 z);
// The intensity step of a frame: target 0.8 + 0.1 (1 + sin(frame x 640)) into the y scale, the
// x scale a fifth of the way toward it.
void GroundSpotPulse(Task* task, u32 frame);
// Each frame while the stage's update mask matches: the record made on first use, the land
// probed around player 1, the spot placed and pulsed.
void GroundSpotUpdate(Task* task);
// Draws the spot (when the record exists and player 1 exists) with the second texture of the
// land texture list, export landTexList of the display's exports (a missing list is said once
// per loaded data module). Nothing without a record or player 1.
void GroundSpotDraw(Task* task, const SetPieceExports& exports, s32 landTexList);
// The destructor's part: the record freed and the user word cleared.
void GroundSpotFree(Task* task);
