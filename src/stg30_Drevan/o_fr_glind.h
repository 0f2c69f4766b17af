// The grind-rail pieces of stage 30 placed from the SET file: "GLIND" and "GLIND_B" are a curved
// rail with a solid model (GLIND_B has a second collision model on a child), "GLINDRB" a straight
// rail of three lengths (model only). Each piece turns its template path to its SET position and
// rotation and hands the world path to a feet-rail controller child, which lets a running player
// land on it and slide along it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/datalib.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct PathData;

namespace stg30 {
enum : s32 {
    RAIL_CURVED = 0,      // index byte of GLIND
    RAIL_CURVED_B = 1,    // index byte of GLIND_B
    RAIL_LAMP_STEP = 640, // GLINDRB lamp phase a frame
};
// The curved template (13 points) and the three straight ones (kind = scale x mod 3).
extern const PathData RailCurvedTemplate;
extern const PathData RailStraightTemplates[3];

struct RailPieceWork {
    KZS_VECTOR centre; // the model's world centre
    f32 radius;        // and its bounding radius
};

// The template turned by rotation Z, Y, X and moved to pos, in a new path (free with
// RailPiecePathFree); null when it cannot be allocated. With continuity the point angles are
// kept free of half-turn jumps: a point whose X angle differs from the previous one's by more
// than 0x3000 gets the pair (x - 0x8000, 0x8000 - y), one whose Y angle does the pair
// (0x8000 - x, y - 0x8000), and that flip holds for the points after it.
PathData* RailPiecePathBuild(const KZS_VECTOR* pos, const s32 rot[3], const PathData* tmpl, bool continuity);
void RailPiecePathFree(PathData* path);
// The world path of a piece (GLIND, GLIND_B or GLINDRB), or null.
PathData* RailPiecePathOf(const Task* task);
// The GLINDRB kind of a SET scale x: ((int)x as unsigned) mod 3.
s32 RailStraightKind(f32 scaleX);

// Hands a world path to a new feet-rail controller child of task (a zeroed controller record
// holding the path); the child is released again when that record cannot be had.
void RailPieceControllerSpawn(Task* task, PathData* path);

void RailPieceCreate(Task* task);  // "GLIND"
void RailPieceCreateB(Task* task); // "GLIND_B"
void RailPieceExec(Task* task);
void RailPieceDisplay(Task* task);
void RailPieceDestroy(Task* task);
void RailPieceBInit(Task* task);
void RailPieceBExec(Task* task);
void RailPieceBDestroy(Task* task);
RailPieceWork* RailPieceWorkOf(const Task* task);

void RailBCreate(Task* task); // "GLINDRB"
void RailBExec(Task* task);
void RailBDisplay(Task* task);
void RailBDestroy(Task* task);
// A straight rail of kind k = RailStraightKind(scale x) at its SET place: the rail model, its
// light strip scrolled by (trunc(scale y) x frame) mod 512 and its lamp pulsing with the timer
// word. look holds, for kinds 0-2, the rails (0-2), strips (3-5), lamps (6-8) and lists (9-11).
void RailStraightDraw(const TaskData1* d, DataExportTable<12>* look);
} // namespace stg30
