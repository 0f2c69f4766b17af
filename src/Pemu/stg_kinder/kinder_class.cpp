// The kindergarten's classroom (see the header).
#include "src/Pemu/stg_kinder/kinder_class.h"

#include <cstring>

#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/Pemu/stg_kinder/kinder_shop.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/task.h"

// Runs a room where creatures take a seat, learn the lesson of the day and are collected once
// enough play time has passed. KinderClassExec allocates the shared KinderClass work and fills the
// seats from the saved classroom record; a child task then runs the state machine in
// KinderClassStep, which MenuStep, Enrol and Graduate steer through state, wait and returnState. A
// student is held in three places that must agree: the seats array, the classroom record and the
// seat byte in its save slot. To leave, the step sets the leave field and the room task answers
// with a room request.
const u8 LessonOfTheDay[CLASS_DAYS] = {20, 0, 30, 5, 8, 20, 1, 12, 30, 3, 11, 20, 10, 2, 30, 6, 9, 20, 4, 7, 30};
KinderClassWork* KinderClass = nullptr;

s32 LessonOfTheDayAt(u32 playTime) {
    // Whole days of play time index the table, wrapping after 21 days. A play time of 250000 gives
    // day 2 (250000 / 108000), whose entry is 30.
    return LessonOfTheDay[(playTime / CLASS_DAY_FRAMES) % CLASS_DAYS];
}

s32 LessonCodeValid(s32 code) {
    // A code from 20 or 30 upwards carries its variant in the last digit, so 23 is group 20,
    // variant 3. Codes below 20 are the group itself.
    return (code >= 0 && code <= 12) || (code >= 20 && code <= 24) || (code >= 30 && code <= 34);
}

// Reads one bit per lesson from the four lesson bytes of the slot. The variant output is written
// just when a group 20 or 30 lesson is still open, so callers preset it. A null slot counts as not
// learned.
s32 LessonLearnedTestSlot(const PemuSlot* slot, s32 group, s32* variant) {
    if (!slot) return 0;
    if (group >= 0 && group <= 4) return (slot->lessons[1] >> group) & 1;
    // Groups 5 to 12 fill the eight bits of lessons[3], so group 10 is bit 5. Groups 13 and 14
    // have no bit there and read as not learned.
    if (group >= 5 && group <= 14) return group - 5 < 8 ? (slot->lessons[3] >> (group - 5)) & 1 : 0;
    if (group == 20 || group == 30) {
        const u8 bits = group == 20 ? slot->lessons[2] : slot->lessons[0];
        // The lowest clear bit wins: with bits 00011 the variant is 2. The group counts as learned
        // once all five bits are set.
        for (s32 v = 0; v < 5; v++)
            if (!((bits >> v) & 1)) {
                if (variant) *variant = v;
                return 0;
            }
        return 1;
    }
    return 0;
}

s32 LessonLearnedTest(Task* pemu, s32 group, s32* variant) {
    return LessonLearnedTestSlot(pemu && pemu->data1 ? PemuSlotOf(pemu) : nullptr, group, variant);
}

// Must use the same byte and bit layout as LessonLearnedTestSlot. Bits are only added, so setting
// a lesson twice changes nothing; groups 13 to 19 and variants outside 0 to 4 are ignored.
void LessonLearnedSetSlot(PemuSlot* slot, s32 group, s32 variant) {
    if (!slot || group < 0) return;
    if (group <= 4) {
        slot->lessons[1] = static_cast<u8>(slot->lessons[1] | 1 << group);
    } else if (group <= 12) {
        slot->lessons[3] = static_cast<u8>(slot->lessons[3] | 1 << (group - 5));
    } else if ((group == 20 || group == 30) && variant >= 0 && variant < 5) {
        u8& bits = group == 20 ? slot->lessons[2] : slot->lessons[0];
        bits = static_cast<u8>(bits | 1 << variant);
    }
}

void LessonLearnedSet(Task* pemu, s32 group, s32 variant) {
    LessonLearnedSetSlot(pemu && pemu->data1 ? PemuSlotOf(pemu) : nullptr, group, variant);
}

// Writes the byte by which PemuSeatSlot finds a student again. Seats 0 to 3 mean in class;
// Graduate writes 255, which matches no seat. Null tasks are accepted, so callers can pass empty
// seats.
void PemuSeatSet(Task* pemu, s32 seat) {
    if (pemu && pemu->data1 && PemuSlotOf(pemu)) PemuSlotOf(pemu)->kinderChoice = static_cast<u8>(seat);
}

PemuSlot* PemuSeatSlot(s32 seat) {
    for (PemuSlot& s : GardenRecordCurrent()->slots)
        if (s.kind >= 2 && s.kinderChoice == seat) return &s;
    return nullptr;
}

// Recreates a student's task from its save slot. The result is null when no slot carries the seat
// number, so a seat counted in the record can still have no creature.
Task* PemuFromSeat(s32 seat) {
    PemuSlot* s = PemuSeatSlot(seat);
    if (!s) return nullptr;
    const f32 at[3] = {0.0f, 0.0f, 0.0f};
    return CreatePemu(s, 0, nullptr, at, 0);
}

void ClassroomRecordCheck(ClassroomRecord* r) {
    // A count above four would index past the seat arrays, so the whole class is emptied rather
    // than cut to four.
    if (r->count > CLASS_SEATS) {
        GameLogWarn("kindergarten: %d students recorded, emptied", r->count);
        r->count = 0;
    }
    for (s32 i = 0; i < CLASS_SEATS; i++) {
        // Codes beyond the count are not tested, since an empty seat may hold 255, the value
        // ClassroomSeatRemove leaves there.
        if (i < r->count && !LessonCodeValid(r->lessons[i])) {
            GameLogWarn("kindergarten: seat %d has lesson code %d, made lesson 0", i, r->lessons[i]);
            r->lessons[i] = 0;
        }
        r->finished[i] &= 1;
    }
}

// Closes the gap in the three parallel arrays together, so each index keeps describing one
// student. With lessons 3, 7, 20 and seat 0 removed, they become 7, 20.
void ClassroomSeatRemove(ClassroomRecord* r, s32 seat) {
    if (seat < 0 || seat >= CLASS_SEATS) return;
    for (s32 i = seat; i + 1 < CLASS_SEATS; i++) {
        r->lessons[i] = r->lessons[i + 1];
        r->start[i] = r->start[i + 1];
        r->finished[i] = r->finished[i + 1];
    }
    r->lessons[CLASS_SEATS - 1] = 255;
    r->start[CLASS_SEATS - 1] = 0;
    r->finished[CLASS_SEATS - 1] = 0;
    if (r->count > 0) r->count--;
}

s32 ClassroomSeatFinished(ClassroomRecord* r, s32 seat, u32 now) {
    if (r->finished[seat] & 1) return 1;
    // The unsigned difference read as signed turns negative when the start lies ahead of the play
    // time, as with a record from a later point in play. The lesson then restarts from now.
    const s32 elapsed = static_cast<s32>(now - r->start[seat]);
    if (elapsed < 0) {
        r->start[seat] = now;
        return 0;
    }
    // Strictly more than 36000 frames must pass: started at 1000, a lesson is unfinished at 37000
    // and finished at 37001. The flag is stored, so later calls skip the time test.
    if (elapsed > CLASS_LESSON_FRAMES) {
        r->finished[seat] |= 1;
        return 1;
    }
    return 0;
}

namespace {
const char* const kSongs[6] = {"pemu_k_sing_hero1.adx", "pemu_k_sing_hero2.adx", "pemu_k_sing_hero3.adx",
                               "pemu_k_sing_dark1.adx", "pemu_k_sing_dark2.adx", "pemu_k_sing_dark3.adx"};
// Places for the four classmates made in KinderClassBuild. Students are not placed from this
// table.
constexpr f32 kSeatPos[CLASS_SEATS][3] = {{-18, 0, 8}, {10, 0, 12}, {-7, 0, -6}, {-2, 0, 6}};
constexpr s32 kClassmateMotions[13] = {311, 325, 340, 355, 349, 389, 387, 391, 92, 573, 289, 472, 88};

// Puts a creature under script control by clearing seven other flag bits first. Used for students
// and classmates alike; a null task is skipped.
void ClassPosture(Task* pemu) {
    if (!pemu || !pemu->data1) return;
    PemuWork* w = PemuWorkOf(pemu);
    w->flags &= ~(0x8u | 0x2u | 0x10u | 0x20u | 0x200u | 0x80000u | 0x20000u);
    w->flags |= PEMU_FLAG_SCRIPT;
}

s32 LessonNameMsg(s32 group) {
    // Plain groups have consecutive messages, so group 7 gives 106. Groups 20 and 30 have one name
    // each whatever the variant, and -1 stands for no name.
    if (group >= 0 && group <= 12) return 99 + group;
    return group == 20 ? 114 : group == 30 ? 115 : -1;
}

void ClassmatesStep(KinderClassWork* w);

void BoxClose(KinderClassWork* w) {
    KinderPieceRetire(&w->box);
}

// A box of a kindergarten message (or a literal text): kind 0 text, 1 yes/no, 2 OK.
void Box(KinderClassWork* w, s32 message, const char* text, s32 kind, s32 frames) {
    // Closing first keeps w->box the one open box, as the new piece overwrites the pointer.
    BoxClose(w);
    KinderMsgNote(message);
    const KinderPanel p = {120.0f, 130.0f, -1.0f, 0xFFFFFFE0u, 400.0f, kind ? 200.0f : 150.0f, 0, {}, {}};
    w->box = KinderBoxCreate(w->room, 0, &p);
    if (!w->box) return;
    KinderLabel l = {};
    l.flags = static_cast<u8>(KINDER_LABEL_CENTRED | (text ? KINDER_LABEL_LITERAL : 0));
    l.message = message;
    l.text = text;
    l.colour = 0xFF000000u;
    l.x = 320.0f;
    l.y = 190.0f;
    l.scale = 1.0f;
    KinderLabelCreate(w->box, &l);
    // Answer 0 is the left button, YES, so a confirm without moving accepts. The buttons get the
    // address of this byte, and state 3 changes it with left and right.
    w->boxAnswer = 0;
    if (kind == 1) {
        const char* yes = TextLanguage == 5 ? "S\xCC" : "YES";
        for (s32 i = 0; i < 2; i++) {
            const KinderPanel b = {180.0f + 170.0f * i, 260.0f, -1.01f, 0xDCDCDCFFu, 110.0f, 32.0f, KINDER_PANEL_SELECTABLE, {}, {}};
            KinderButtonWithLabel(static_cast<u8>(i), &b, 0xFFFF6A00u, &w->boxAnswer, w->box, i ? "NO" : yes, nullptr);
        }
    } else if (kind == 2) {
        const KinderPanel b = {265.0f, 260.0f, -1.01f, 0xDCDCDCFFu, 110.0f, 32.0f, KINDER_PANEL_SELECTABLE, {}, {}};
        KinderButtonWithLabel(0, &b, 0xFFFF6A00u, &w->boxAnswer, w->box, "OK", nullptr);
    }
    // The calling state counts this down. State 2 ignores the pad until it reaches zero, while
    // state 3 accepts an answer at once.
    w->wait = static_cast<u16>(frames);
}

void ListClose(KinderClassWork* w) {
    KinderPieceRetire(&w->list);
}

// The student list: a panel with one row per student, a button lit while the list cursor is on
// it, the student's name and the name of the lesson it learns.
constexpr f32 kListX = 40.0f, kListY = 110.0f, kListWidth = 220.0f, kListRow = 44.0f;

f32 ListRowTop(s32 row) {
    // Buttons and both text lines take their height from here, so they stay aligned. Row 2 starts
    // at 110 + 4 + 88 = 202.
    return kListY + 4.0f + kListRow * static_cast<f32>(row);
}

void ListNamesDisplay(Task*) {
    const KinderClassWork* w = KinderClass;
    if (!w) return;
    for (s32 i = 0; i < w->students && i < CLASS_SEATS; i++) {
        Task* pemu = w->seats[i].pemu;
        // Names are looked up at each draw, since the seats may change; a seat without a creature
        // draws no name.
        const PemuSlot* slot = pemu && pemu->data1 ? PemuSlotOf(pemu) : nullptr;
        if (slot) PemuNameDraw(-1, kListX + 16.0f, ListRowTop(i) + 5.0f, 16.0f, 16.0f, 0xFF000000u, slot->name, 0);
    }
}

void ListOpen(KinderClassWork* w) {
    if (w->list) return;
    const s32 rows = w->students < CLASS_SEATS ? w->students : CLASS_SEATS;
    // The extra 8 is the 4 above the first row plus 4 below the last. Three rows give a height of
    // 140.
    const KinderPanel p = {kListX, kListY, -1.0f, 0xFFFFFFC0u, kListWidth, kListRow * static_cast<f32>(rows) + 8.0f, 0,
                           {}, {}};
    w->list = KinderPanelCreate(w->room, &p, nullptr);
    if (!w->list) return;
    for (s32 i = 0; i < rows; i++) {
        const KinderPanel row = {kListX + 4.0f, ListRowTop(i), -1.01f, 0xDCDCDCFFu, kListWidth - 8.0f, kListRow - 4.0f,
                                 KINDER_PANEL_SELECTABLE, {}, {}};
        // All rows share listCursor, and 255 lights none of them because no row has that index.
        KinderButtonCreate(w->list, static_cast<u8>(i), &row, 0xFFFF6A00u, &w->listCursor);
        KinderLabel l = {};
        l.message = LessonNameMsg(w->seats[i].group);
        l.colour = 0xFF000000u;
        l.x = kListX + 16.0f;
        l.y = ListRowTop(i) + 22.0f;
        l.scale = 0.8f;
        KinderLabelCreate(w->list, &l);
    }
    // The names are drawn by a display callback on a child of the list, so its step function has
    // nothing to do.
    if (Task* names = TaskSpawnChild(0, [](Task*) {}, w->list)) names->disp = ListNamesDisplay;
}

// Ends a finished lesson for the seat under the list cursor. The reference s points into the seats
// array, so everything that needs this student has to come before the shift below.
void Graduate(KinderClassWork* w) {
    const s32 seat = w->listCursor;
    KinderSeat& s = w->seats[seat];
    char* sentence = KinderMsgJoin(95, 0);
    char* text = nullptr;
    // The lesson name is inserted into message 95. If joining or inserting fails, the box shows
    // message 95 as it stands; the graduation goes on either way.
    if (sentence && KinderMsgInsert(sentence, KinderMsgText(LessonNameMsg(s.group), 0), &text)) {
        Box(w, 95, text, 0, 30);
        MEM_FREE(text);
    } else {
        Box(w, 95, nullptr, 0, 30);
    }
    if (sentence) MEM_FREE(sentence);
    LessonLearnedSet(s.pemu, s.group, s.variant);
    PemuSeatSet(s.pemu, 255);
    GardenObjectsStore();
    KinderSe(4101);
    // One creature can be brought at a time. If that place is taken, or something is carried from
    // the garden, the graduate's task is retired; its slot was already released from the seat
    // above. Otherwise it becomes the brought creature.
    if (w->brought || GardenCarriedCategory != -1) {
        KinderMsgBarSet(135);
        if (s.pemu) TaskRetire(s.pemu);
    } else {
        w->brought = s.pemu;
    }
    for (s32 i = seat; i + 1 < CLASS_SEATS; i++)
        w->seats[i] = w->seats[i + 1];
    w->seats[CLASS_SEATS - 1] = {-1, -1, 0, nullptr};
    // The students behind move down a seat, and so do their seat bytes: the room finds each
    // student by its seat at the next visit, and one left on its old seat beyond the count would
    // stay in class, out of every garden, for good.
    for (s32 i = seat; i < CLASS_SEATS; i++)
        PemuSeatSet(w->seats[i].pemu, i);
    // The record shifts the same way as the seats array, and the student count is then taken from
    // it, so the two cannot drift apart.
    ClassroomSeatRemove(w->record, seat);
    w->students = w->record->count;
    GardenObjectsStore();
    w->listCursor = 255;
    // The list still shows the old rows. MenuStep opens a new one when its wait runs out after the
    // box is dismissed.
    ListClose(w);
    w->returnState = 1;
    w->state = 2;
}

// Seats the brought creature behind the last student. The caller has already checked that it is a
// fitting creature, that a seat is free and that the lesson is not yet learned.
void Enrol(KinderClassWork* w) {
    const s32 seat = w->students;
    if (seat < 0 || seat >= CLASS_SEATS) return;
    s32 variant = 0;
    // Called here for the variant alone: the first one still open in group 20 or 30.
    LessonLearnedTest(w->brought, w->day, &variant);
    KinderSeat& s = w->seats[seat];
    s = {w->day, w->day == 20 || w->day == 30 ? variant : 0, 0, w->brought};
    ClassPosture(w->brought);
    ClassroomRecord* r = w->record;
    // Group and variant are packed into one code, 20 and 2 into 22, which KinderClassBuild splits
    // again at the next visit.
    r->lessons[seat] = static_cast<u8>(w->day == 20 || w->day == 30 ? w->day + variant : w->day);
    // This is the play time read when the room opened, the same reading the finish test uses, so a
    // lesson counts from the moment of entering.
    r->start[seat] = w->playTime;
    r->finished[seat] = 0;
    PemuSeatSet(w->brought, seat);
    // The player has to let go before the creature belongs to a seat. The drop runs while held
    // still points to it, then the pointer and the status bit are cleared.
    if (PlayerWorkTbl[0] && PlayerWorkTbl[0]->held == w->brought && PlayerData1Tbl[0]) {
        PlayerDropHeld(0, PlayerData1Tbl[0]);
        PlayerWorkTbl[0]->held = nullptr;
        PlayerData1Tbl[0]->status &= static_cast<u16>(~0x800u);
    }
    // Left set, the seated creature would also be taken as the brought one when the room is built
    // again.
    if (KinderHeldPemu == w->brought) KinderHeldPemu = nullptr;
    w->students++;
    r->count = static_cast<u8>(w->students);
    w->brought = nullptr;
    // State 5 shows this box after a pause of 20 frames.
    w->pendingBox = 85;
    KinderSe(4101);
    GardenObjectsStore();
    ListClose(w);
    w->wait = 20;
    w->state = 5;
}

void MenuStep(KinderClassWork* w) {
    const u32 press = PadPress[0];
    if (w->wait > 0) {
        // The list opens on the frame the wait reaches zero, so a state that returns to the menu
        // sets a wait above zero to bring the list back.
        if (--w->wait == 0 && w->students > 0 && !w->list) ListOpen(w);
        return;
    }
    static constexpr s32 kExplain[3] = {66, 83, 0};
    u8& cursor = w->menu.cursor;
    if (press & (KINDER_PAD_UP | KINDER_PAD_DOWN)) {
        if ((press & KINDER_PAD_UP) && cursor > 0) cursor--;
        if ((press & KINDER_PAD_DOWN) && cursor < 2) cursor++;
        KinderMsgBarSet(kExplain[cursor]);
        KinderSe(KINDER_SE_MOVE);
        return;
    }
    const bool cancel = (press & KINDER_PAD_CANCEL) != 0;
    // A first cancel just moves the cursor to the exit entry. A second one, with the cursor
    // already there, counts as confirming it.
    if (cancel && cursor != 2) {
        cursor = 2;
        KinderMsgBarSet(0);
        KinderSe(KINDER_SE_CANCEL);
        w->wait = 5;
        return;
    }
    if (!cancel && !(press & KINDER_PAD_CONFIRM)) return;
    // These tell the shared box states what to do next: entry says what a yes means, previous
    // where a no returns to, and returnState where a dismissed box returns to.
    w->entry = cursor;
    w->previous = 1;
    w->returnState = 1;
    if (cursor == 0) {
        s32 variant = 0;
        // With no creature, or one of kind 1, the refusal goes to the message bar alone and the
        // menu state stays.
        if (!w->brought || PemuSlotOf(w->brought)->kind == 1) {
            KinderMsgBarSet(121);
            KinderSe(KINDER_SE_REFUSE);
        } else if (w->students >= CLASS_SEATS) {
            Box(w, 81, nullptr, 2, 20);
            KinderMsgBarSet(80);
            KinderSe(KINDER_SE_CANCEL);
            // A full class is reported before the lesson test, so the player hears of it even when
            // the creature already knows the lesson.
            w->state = 2;
        } else if (LessonLearnedTest(w->brought, w->day, &variant)) {
            const s32 g = w->day;
            Box(w, g <= 4 ? 72 : g <= 14 ? 76 : g == 20 ? 78 : 74, nullptr, 0, 20);
            KinderSe(KINDER_SE_REFUSE);
            w->state = 2;
        } else {
            Box(w, 68, nullptr, 1, 20);
            KinderSe(KINDER_SE_CONFIRM);
            w->state = 3;
        }
    } else if (cursor == 1) {
        if (w->students == 0) return;
        Box(w, 88, nullptr, 1, 20);
        KinderSe(KINDER_SE_CONFIRM);
        w->state = 3;
    } else {
        KinderMsgBarSet(-1);
        w->wait = 60;
        KinderSe(4138);
        w->state = 7;
    }
}

void KinderClassStep(Task* task) {
    KinderClassWork* w = KinderClass;
    // Stops a step task that does not belong to the current work.
    if (!w || w->step != task) return;
    if (w->songCounter != 255) {
        const s32 st = AdxStatusToState(MusicStatus());
        if (st != 0 && st != 5) {
            // The counter measures frames in a row with music state 0 or 5; any other state
            // restarts it. On the tenth a random song starts. The value 255 switches this off, as
            // leaving does.
            w->songCounter = 0;
        } else if (++w->songCounter == 10) {
            MusicPlayNow(kSongs[static_cast<s32>(6.0f * PemuRand()) % 6]);
        }
    }
    // Music handling stands above this test, so it goes on during a time stop while classmates,
    // waits and input pause.
    if (TimeStopMask) return;
    ClassmatesStep(w);
    const u32 press = PadPress[0];
    switch (w->state) {
    // The first step builds the fixed pieces once, then hands over to the menu state.
    case 0: {
        KinderMsgBarCreate(w->room);
        // The heading on its blue panel, the lesson of the day on a light plate.
        const KinderPanel heading = {32.0f, 32.0f, -1.0f, 0x3252C4FFu, 300.0f, 34.0f, 0, {}, {}};
        const KinderPanel plate = {32.0f, 70.0f, -1.0f, 0xFFFFFFE0u, 300.0f, 32.0f, 0, {}, {}};
        KinderPanelCreate(w->room, &heading, nullptr);
        KinderPanelCreate(w->room, &plate, nullptr);
        KinderLabel l = {};
        l.message = 118;
        l.colour = 0xFFFFFFFFu;
        l.x = 40.0f;
        l.y = 40.0f;
        l.scale = 1.0f;
        KinderLabelCreate(w->room, &l);
        l.message = LessonNameMsg(w->day);
        l.colour = 0xFF000000u;
        l.x = 40.0f;
        l.y = 76.0f;
        KinderLabelCreate(w->room, &l);
        const char* captions[3] = {KinderMsgText(126, 0), KinderMsgText(127, 0), TextLanguage == 5 ? "ESCI" : "EXIT"};
        KinderMenuOpen(&w->menu, w->room, 3, captions, 500.0f, 150.0f, 44.0f, 0xFFFF6A00u);
        KinderMsgBarSet(65);
        w->wait = 20;
        w->state = 1;
        break;
    }
    case 1:
        MenuStep(w);
        break;
    case 2:
        if (w->wait > 0) {
            w->wait--;
            break;
        }
        if (!(press & (KINDER_PAD_CONFIRM | KINDER_PAD_CANCEL))) break;
        BoxClose(w);
        w->wait = 20;
        // Box calls do not restore the bar, so its list prompt is set again when the box returns
        // to the list.
        if (w->returnState == 4) KinderMsgBarSet(91);
        w->state = w->returnState;
        KinderSe(KINDER_SE_CONFIRM);
        break;
    case 3:
        if (w->wait > 0) w->wait--;
        if (press & KINDER_PAD_LEFT) w->boxAnswer = 0;
        if (press & KINDER_PAD_RIGHT) w->boxAnswer = 1;
        // Cancel acts as a no whichever button is lit.
        if ((press & KINDER_PAD_CANCEL) || ((press & KINDER_PAD_CONFIRM) && w->boxAnswer == 1)) {
            BoxClose(w);
            w->wait = 20;
            KinderSe(KINDER_SE_CANCEL);
            w->state = w->previous;
        } else if (press & KINDER_PAD_CONFIRM) {
            BoxClose(w);
            if (w->entry == 1) {
                KinderMsgBarSet(91);
                KinderSe(KINDER_SE_CONFIRM);
                w->listCursor = 255;
                ListOpen(w);
                w->state = 4;
            } else {
                Enrol(w);
            }
        }
        break;
    case 4:
        if (w->wait > 0) {
            w->wait--;
            break;
        }
        if (press & KINDER_PAD_UP) {
            // From 255 the first press of up or down lands on row 0. After that the cursor stops
            // at both ends instead of wrapping.
            w->listCursor = w->listCursor == 255 ? 0 : w->listCursor > 0 ? w->listCursor - 1 : 0;
            KinderSe(KINDER_SE_MOVE);
        } else if (press & KINDER_PAD_DOWN) {
            w->listCursor = w->listCursor == 255 ? 0 : w->listCursor + 1 < w->students ? w->listCursor + 1 : w->listCursor;
            KinderSe(KINDER_SE_MOVE);
        } else if (press & KINDER_PAD_CANCEL) {
            w->listCursor = 255;
            w->wait = 20;
            KinderSe(KINDER_SE_CANCEL);
            w->state = 1;
        } else if ((press & KINDER_PAD_CONFIRM) && w->listCursor < w->students) {
            if (!w->seats[w->listCursor].finished) {
                Box(w, 93, nullptr, 2, 20);
                KinderSe(KINDER_SE_REFUSE);
                w->returnState = 4;
                w->state = 2;
            } else {
                Graduate(w);
            }
        }
        break;
    case 5:
        if (w->wait > 0) {
            w->wait--;
            break;
        }
        if (w->pendingBox >= 0) {
            Box(w, w->pendingBox, nullptr, 0, 30);
            w->pendingBox = -1;
        }
        w->returnState = 1;
        w->state = 2;
        break;
    case 7:
        // Confirm cuts the 60-frame pause short.
        if (w->wait > 0 && !(press & KINDER_PAD_CONFIRM)) {
            w->wait--;
            break;
        }
        // The creature passes to KinderHeldPemu, which outlives this room. Clearing brought leaves
        // it with a single owner.
        KinderHeldPemu = w->brought;
        w->brought = nullptr;
        // No case handles state 8, so the step idles here until the room is torn down.
        w->state = 8;
        MusicStop();
        MusicSelect("pemu_k_m.adx");
        MusicStart();
        w->songCounter = 255;
        w->leave = 6;
        break;
    default:
        break;
    }
}

// Every classmate blends to another motion of the list after 60 to 100 seconds.
void ClassmatesStep(KinderClassWork* w) {
    for (s32 i = 0; i < CLASS_SEATS; i++) {
        Task* mate = w->classmates[i];
        // An empty place is skipped before its timer is touched. The new timer runs 3600 frames
        // plus up to 2400 more.
        if (!mate || --w->mateTimers[i] > 0) continue;
        PemuMotionTo(mate, kClassmateMotions[static_cast<s32>(13.0f * PemuRand()) % 13], 30);
        w->mateTimers[i] = static_cast<s32>((60.0f + 40.0f * PemuRand()) * 60.0f);
    }
}

void KinderClassBuild(KinderClassWork* w) {
    KinderServiceBegin(0.0f, 10.0f, 45.0f);
    w->brought = KinderHeldPemu;
    w->record = &ShopBlockCurrent()->classroom;
    // Has to run before the count and codes are read below, as they index the seats and choose the
    // lesson groups.
    ClassroomRecordCheck(w->record);
    // Read once per visit. The lesson of the day and the finished flags therefore stay fixed while
    // the room is open.
    w->playTime = SaveImageBuf.playFramesTotal;
    w->day = static_cast<u8>(LessonOfTheDayAt(w->playTime));
    w->students = w->record->count;
    w->listCursor = 255;
    w->pendingBox = -1;
    for (s32 i = 0; i < CLASS_SEATS; i++) {
        KinderSeat& s = w->seats[i];
        if (i >= w->students) {
            s = {-1, -1, 0, nullptr};
            continue;
        }
        const s32 code = w->record->lessons[i];
        // Code 34 becomes group 30, variant 4; code 7 stays group 7, variant 0.
        s.group = code < 20 ? code : code / 10 * 10;
        s.variant = code < 20 ? 0 : code % 10;
        s.pemu = PemuFromSeat(i);
        ClassPosture(s.pemu);
        s.finished = static_cast<u8>(ClassroomSeatFinished(w->record, i, w->playTime));
    }
    for (s32 i = 0; i < CLASS_SEATS; i++) {
        const s32 yaw = static_cast<s32>(16384.0f * PemuRand()) - 8192;
        Task* mate = CreatePemu(nullptr, 0, nullptr, kSeatPos[i], yaw);
        ClassPosture(mate);
        w->classmates[i] = mate;
        // A timer of 1 runs out in the ClassmatesStep call below, so each classmate starts with a
        // random motion.
        w->mateTimers[i] = 1;
    }
    ClassmatesStep(w);
    w->step = TaskSpawnChild(TASK_DATA1, KinderClassStep, w->room);
}

void Destruct(Task* task) {
    KinderClassWork* w = KinderClass;
    if (!w || w->room != task) return;
    // The brought creature goes back into the kindergarten's hands only while the kindergarten
    // goes on: when it ends (its master is released first) the creature's task ends with it.
    if (w->brought && !KinderHeldPemu && KinderMaster) KinderHeldPemu = w->brought;
    // Only the tasks go. The slots keep their seat bytes, from which the next visit recreates the
    // students.
    for (KinderSeat& s : w->seats)
        if (s.pemu) TaskRetire(s.pemu);
    for (Task*& m : w->classmates)
        if (m) TaskRetire(m);
    KinderServiceEnd();
    MEM_FREE(w);
    // The step and the name display both test this pointer, so they stop once it is null.
    KinderClass = nullptr;
}
} // namespace

void KinderClassExec(Task* task) {
    if (!KinderClass) {
        auto* w = static_cast<KinderClassWork*>(MEM_ALLOC(sizeof(KinderClassWork)));
        if (!w) return;
        // Zero is the starting point of the state machine: state 0, no wait, no box and no list.
        std::memset(w, 0, sizeof *w);
        w->room = task;
        // Set before the build, because the step task spawned there finds its work through this
        // pointer.
        KinderClass = w;
        task->dest = Destruct;
        KinderClassBuild(w);
    }
    KinderClassWork* w = KinderClass;
    if (w->room != task) return;
    // Moving leave from 6 to 7 makes the corridor request happen once, though this function runs
    // again.
    if (w->leave == 6) {
        KinderRoomRequest(KINDER_CORRIDOR, 3);
        w->leave = 7;
    }
}
