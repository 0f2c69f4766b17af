// The kindergarten's classroom: four seats, the lesson of the day, enrolment of the brought
// creature and, once its lesson is finished, graduation, which writes the learned lesson into its
// save slot. The classroom record is the first part of the garden record's shop block.
#pragma once
#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/gametypes.h"

struct Task;
struct ClassroomRecord;
struct PemuSlot;

enum : s32 {
    CLASS_SEATS = 4,
    CLASS_LESSON_FRAMES = 36000, // a lesson is finished once more than this much play time passed
    CLASS_DAY_FRAMES = 108000,   // the lesson of the day changes this often
    CLASS_DAYS = 21,
};
extern const u8 LessonOfTheDay[CLASS_DAYS];
// The lesson group of the day for a play time.
s32 LessonOfTheDayAt(u32 playTime);
// 1 when a lesson code is one the classroom knows (0-12, 20-24, 30-34).
s32 LessonCodeValid(s32 code);
// 1 when learned; for groups 20 and 30 the first unlearned variant is stored (1: all five).
s32 LessonLearnedTest(Task* pemu, s32 group, s32* variant);
s32 LessonLearnedTestSlot(const PemuSlot* slot, s32 group, s32* variant);
void LessonLearnedSet(Task* pemu, s32 group, s32 variant);
void LessonLearnedSetSlot(PemuSlot* slot, s32 group, s32 variant);
void PemuSeatSet(Task* pemu, s32 seat);
// The slot of the current garden seated there (kind 2 or more), or null.
PemuSlot* PemuSeatSlot(s32 seat);
Task* PemuFromSeat(s32 seat);
// Range-checks the record (count 0..4, lesson codes, finished flags); bad seats are emptied.
void ClassroomRecordCheck(ClassroomRecord* r);
// Removes a seat; later seats move down and the last is cleared.
void ClassroomSeatRemove(ClassroomRecord* r, s32 seat);
// The finish test of a seat when the room opens (1 finished).
s32 ClassroomSeatFinished(ClassroomRecord* r, s32 seat, u32 now);

struct KinderSeat {
    s32 group, variant;
    u8 finished;
    Task* pemu;
};

struct KinderClassWork {
    u8 state, sub, previous, returnState;
    u8 cursor, entry, day, answer;
    u8 listCursor;
    u8 leave;
    u16 wait;
    s32 pendingBox;
    u32 playTime;
    KinderSeat seats[CLASS_SEATS];
    s32 students;
    Task* brought;
    Task* box;
    Task* list;
    ClassroomRecord* record;
    s32 songCounter;
    Task* room;
    Task* step;
    Task* classmates[CLASS_SEATS];
    s32 mateTimers[CLASS_SEATS];
    KinderMenu menu;
    u8 boxAnswer;
};
extern KinderClassWork* KinderClass;
