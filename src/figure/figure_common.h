// Steps that several character modules share word for word: the making of a character's task
// and record and its registration and release, the building of their action-motion tables from runs of
// entries, and the start of the action-window offers whose start is the same for the hero type and the
// treasure hunter.
#pragma once
#include <array>
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/player.h"
#include "src/player_accel.h"
#include "src/player_contact.h"
#include "src/player_motion.h"
#include "src/player_move.h"

struct Task;
struct ColliShape;
struct KZS_TEXTURE_LIST;
struct TaskData1;
struct TaskWork64;
struct PlayerWork;

// A character's level-1 task running exec, with its three records and its zeroed record of size
// bytes (allocated against source and line) kept in work16, the player index, base character and
// character id written and the action and its index cleared. Null, with nothing left behind, when
// any part cannot be made.
Task* FigureTaskCreate(s32 player, TaskRoutine exec, const char* name, u32 size, const char* source, s32 line,
                       s8 baseChar, s8 charId);

// What every character variant names at creation: its base character and id, the allocation line
// of its record, and its texture archive, model file and motion file. A module's own record of a
// variant adds its fields after these.
struct FigureVariant {
    s8 baseChar, charId;
    s32 line; // allocation line of the record
    const char* tex;
    const char* model;
    const char* motion;
};

// The start of a variant's creation: a player outside 0..last is refused with the warning "<kind>
// creation: player N out of range" and nothing made; else the task as FigureTaskCreate makes it,
// with the variant's ids and allocation line. The task, or null.
Task* FigureVariantTask(const FigureVariant& v, s32 player, s32 last, const char* kind, TaskRoutine exec,
                        const char* name, u32 size, const char* source);

// Two-player play with the player's alternate-character flag set (players 0 and 1 only): the
// character's create routine makes its two-player alternate instead.
bool FigureAltCharacter(s32 player);

// Registers the character of a task made so for the player (PlayerCommonInit), gives it its
// action-motion table with the stand requested, and attaches its collision shapes with the first
// one's radius from the physics row.
void FigureRegister(Task* task, s32 player, const PlayerMotionEntry* table, const ColliShape* shapes,
                    s32 count);

// One step of the player's motion controller. A request outside the character's table of count
// entries would be read past the table's end: it plays the stand (entry 0) instead.
void FigureMotionStep(PlayerWork* pw, s32 count);

// The release steps of a character's destructor: the player unregistered (when its table entry is
// still this record) with the task's sounds stopped; a texture list released and freed against
// source and line; the model and motion file blocks freed. Each slot is left null.
void FigureUnregister(Task* task, PlayerWork* pw);
void FigureTexListFree(KZS_TEXTURE_LIST*& list, const char* source, s32 line);
// A character's lives-icon list: loaded by its names and offered to the HUD's lives rows;
// withdrawn from them and released.
void FigureIconsLoad(KZS_TEXTURE_LIST* list);
void FigureIconsRelease(KZS_TEXTURE_LIST* list);
void FigureFilesFree(void*& modelFile, void*& motionFile);

// The item of a module's row that stands at the character id's place in its row of ids (the
// lives-icon list of a variant, say); null when the id is not in the row.
template <class T, size_t N> T* FigureOfCharId(T (&items)[N], const s8 (&ids)[N], s32 charId) {
    for (size_t i = 0; i < N; i++)
        if (ids[i] == charId) return &items[i];
    return nullptr;
}

// A run of action-motion entries first..last with one play mode, chained entry, blend and step
// speed; each entry plays the motion of its own number.
struct MotionRows {
    s16 first, last;
    s16 mode;
    s16 next; // -1: the entry itself
    f32 blend, speed;
};

// Fills the entries of every run on the given model.
template <size_t N, size_t R>
constexpr void MotionRowsFill(std::array<PlayerMotionEntry, N>& t, const MotionRows (&rows)[R], s16 model) {
    for (const MotionRows& r : rows)
        for (s32 n = r.first; n <= r.last; n++)
            t[n] = {(s16)n, model, r.mode, (u8)(r.next < 0 ? n : r.next), 0, r.blend, r.speed};
}

// Starts a taken action-window offer whose start is the shared one: 19, 20, 22-24, 26, 33, 41-46,
// 48-50 (23, 44 and 50 set their action and motion and clear status bits 0x2500). 1 when the
// offer was one of them, else 0 with nothing changed.
s32 FigureWindowActStart(TaskData1* data1, PlayerWork* pw, u8 offer);

// Back to standing after a failed grip, unless the special-move pose holds the player.
void FigureStandAfterGrip(TaskData1* data1, PlayerWork* pw);
// A held object's toss straight ahead: (2, 0.8, 0) in the player's frame, turned into the world.
KZS_VECTOR FigureTossForward(const TaskData1* data1);
// The body takes the x and z angles of the move record's target.
void FigureAnglesFromTarget(TaskData1* data1, TaskWork64* work64);

// The movement rows that the hero type and the on-foot villain and fox run step for step alike:
// the stand (0), the fall (10), the stand holding an object (21), the push while holding (32) and
// the turn to a contact (44), whose treasure-hunter rows differ (the hunter runs its own first);
// the rows the treasure hunter runs alike too: the air accelerations (7, 8, 28-31), the slides
// (20, 41, 43, 49), the object orbit (22, 23), the run-on after a turn (25), the steered slides
// (26, 33), the drags (27, 38, 42, 53), the contact push (34) and the wind-up (35, whose held
// object's three floats take the motion frame times windUpScale); and the slope turn (17) of the
// hero type, the hunter and the walker (the on-foot villain and fox run their own). The walker
// runs the air rows 7, 8 and 10 from here too. 1 when the action is one of them (moved), else 0
// with nothing done.
s32 FigureMoveShared(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, f32 windUpScale);

// The world point height units up the body's axis from its position (the centre of a body shape).
KZS_VECTOR FigureBodyPoint(const TaskData1* data1, f32 height);

// Along a path: the speed straight along the heading, then the path's own move (PlayerPathMove or
// the B or C form the row names).
void FigurePathMove(TaskData1* data1, TaskWork64* work64, PlayerWork* pw,
                    void (*pathMove)(PlayerWork*, TaskData1*, TaskWork64*));

// The tail of most movement rows: the speed integrated into the velocity, the collision step and
// the speed taken back into the body's frame. FigureCollide is the last two, after a row's own
// integration.
void FigureMove(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void FigureCollide(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);

// The push row (action 14): with the push motion 19 asked for, the ground drag; else the wall
// steer and the hold check, with startSound() when the push motion has just ended; then the push
// move and FigureCollide.
template <class Sound> void FigurePushMove(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, Sound startSound) {
    if (pw->motion.request == 19) {
        PlayerGroundDrag(pw, data1, work64);
    } else {
        PlayerWallSteer(data1, work64, pw);
        PlayerHoldCheck(pw, data1);
        if (pw->motion.prev == 19) startSound();
    }
    PlayerPushMove(data1, pw, work64);
    FigureCollide(data1, work64, pw);
}

// A steered move on the ground: the heading turned by the stick, the ground acceleration, then
// FigureMove.
void FigureGroundMove(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);

// A free jump's move: the body upright, the jump assist (or, without it, the air acceleration),
// then FigureMove.
void FigureAirMove(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);

// The requests the hero type, the walker and the treasure hunter answer alike with an action and a
// motion: the airborne 4 (action 7, motion 13), 5 (the fall, 74), 6 (8, 13) and 8 (the fall, 23),
// 25 (53, 56, with the breath counter cleared) and 27 (drowned, 57). 1 when the code is one of
// them, else 0 with nothing changed.
s32 FigurePlainRequest(TaskData1* data1, PlayerWork* pw, u8 code);

// The grab request (26): the object that took hold of the player is held instead (its carried
// bit 0x8000 set, the grabber slot cleared), with the hold stand (action 21, motion 35), the
// status bits clearBits cleared and the holding bit set.
void FigureHoldGrabber(TaskData1* data1, PlayerWork* pw, u16 clearBits);

// The path-run request (1) of the walker, the treasure hunter and the on-foot modules: the run
// along a path (action 2, motion 8) from its start, the path bit set in place of bits 0x500.
void FigurePathRunStart(TaskData1* data1, PlayerWork* pw);

// The path request (17) of the walker and the treasure hunter: running (or faster than a jog),
// the path distance restarts and the path bit is set in place of bits 0x500. Always 0 (the
// request stays for the core).
s32 FigurePathRequest(TaskData1* data1, PlayerWork* pw);

// The rows the hero type, the walker and the treasure hunter run alike after their own request
// check: the flute actions 45-48 (45 and 48 stand when their motion is done, else wait in 53; 46
// and 47 stay in 47 while motion 82 or 83 plays, else stand) and the special pose (54), which
// stands on request 15 with status bits 0x2500 cleared.
void FigureFluteRule(TaskData1* data1, PlayerWork* pw);
void FigureSpecialPoseRule(TaskData1* data1, PlayerWork* pw);

// Runs a character's frame (frame(task)); with second set, in the world's second gravity set (its
// direction and two angle words) and with the first put back afterwards: the second player on the
// stages that give each player a gravity of its own.
void FigureFrameInGravity(Task* task, bool second, void (*frame)(Task*));
