// The messenger's texts and spoken lines: the stage table ("mh" and the four-digit stage number)
// and the system table "mhsys", the line that bosses, events and objects have spoken
// (MessengerShow) with its speaker task, and the system lines of the flying messenger.
#pragma once
#include "src/OBJECT/msg_file.h"
#include "src/task.h"

extern MsgTableEntry* MessengerStageTable;
extern s32 MessengerStageCount; // -1 when there is no table
extern MsgTableEntry* MessengerSysTable;
extern s32 MessengerSysCount; // -1 when there is no table

// Shown for an index outside a table, and for a missing stage text.
extern const char MessengerOutOfRangeText[];
extern const char MessengerNoText[];

// -1 when a table is loaded already or either table is missing (nothing stays loaded); else
// the sum of both counts.
s32 MessengerLoad(const char* stageTableName);
void MessengerFree();
// Stage text i, or null outside the table.
const char* MessengerText(s32 index);
// Kind 0: a speaker with a text-only window; kind 1: the same with a drawn window (600 frames a
// page); other kinds: null. The speaker task, or null.
Task* MessengerShow(s32 kind, Task* parent, const f32* position, s32 value, s32 index);
// A text-only window with system line index (120 frames a page).
Task* MessengerSysShow(s32 index, Task** ownerSlot);
// System line index plus a random 0-3; null while another window is open and the owner slot is
// null or empty.
Task* MessengerSysShowRandom(Task** ownerSlot, s32 index);
void MsgerDmyTaskExec(Task* task);
void MsgerDmyDestroy(Task* task);
