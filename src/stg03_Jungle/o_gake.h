// GAKE: a stretch of cliff edge of stage 3 in six pieces. When a player enters its trigger
// sphere (radius |P1| about a point 520 above the placement) the pieces, one after another on a
// fixed schedule, shake for 90 frames and then sink to their resting depth, carrying the players
// on them, with rumble for players close by. Mission 4 takes the faster schedule B, rotation x
// bit 0 the short schedule C. Each piece is a child task and a dynamic land entry.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 { GAKE_PIECES = 6, GAKE_SHAKE = 90 };

struct GakePiece {
    f32 drop;   // current depth offset (negative downwards)
    f32 offset; // shake or wobble added to the drop
    f32 speed;  // change of drop a frame
    s32 frame;  // frames since the piece started
};
static_assert(sizeof(GakePiece) == 16);

struct GakeWork {
    KZS_OBJECT nodes[GAKE_PIECES];
    GakePiece pieces[GAKE_PIECES];
};

struct GakeRow {
    f32 start;  // initial drop
    f32 depth;  // resting depth
    f32 speed;  // terminal speed (negative)
    s32 begin;  // start frame
};
// The three schedules: A as a rule, B in mission 4, C with rotation x bit 0.
extern const GakeRow GakeSchedules[3][GAKE_PIECES];

void GakeCreate(Task* task);
void GakeExec(Task* task);
void GakeDestroy(Task* task);
void GakePieceSetup(Task* task);
void GakePieceExec(Task* task);
void GakePieceDisplay(Task* task);
void GakePieceDestroy(Task* task);
GakeWork* GakeWorkOf(const Task* task);
// The schedule of a cliff: 2 with rotation x bit 0, else 1 in mission 4, else 0.
s32 GakeScheduleOf(const Task* cliff);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* GakeTextureLists[];
