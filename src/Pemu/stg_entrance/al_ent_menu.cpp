// The race entrance menu: camera flight, menu manager and flow, ticker bar, dim overlay and the
// race entrants on the elevator.
#include "src/Pemu/stg_entrance/al_ent_menu.h"

#include <cstring>
#include <initializer_list>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/OBJECT/ef_message.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_entrance_obj.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_menu_se.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/menu/al_select_menu.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"

// Flies the camera into the race entrance, then runs its menu through race type, entrant and
// course choice until the race is started or the player leaves. EntranceCameraFlight calls
// EntranceMenuStart when it arrives, which makes the manager task and the shared EntranceMenu
// work. EntranceMenuExec steps by its action byte; the ticker bar and dim overlay are its child
// tasks and report running fades through the work's busy flag. Each step waits for that flag to
// drop before it takes input. A decided course places the entrants on the elevator, and
// EntrantsWalkOff later sends them to their start points.
EntranceMenuWork* EntranceMenu = nullptr;
s32 RaceStarting = 0;
// Indexed like PemuSelectResult and kStartPoints. An entry stays null when its slot is empty or
// its task could not be created.
Task* EntrantTasks[8] = {};
EntranceFlight EntranceFlightState = {};

namespace {
// Besides these two, the steps test raw direction bits: 0x10 and 0x20 lower and raise the row,
// 0x40 and 0x80 lower and raise the column.
constexpr u32 PAD_DECIDE = 0x4;
constexpr u32 PAD_BACK = 0x2;
// Number of levels per course, 0 to 12. It caps what RaceLevelsWon and RaceLevelEntered return, so
// a saved byte that is too large cannot point past a course's last level.
constexpr s32 kCourseLevels[13] = {3, 3, 3, 3, 5, 5, 5, 5, 5, 5, 12, 4, 4};

// Layout as used here: bytes 0-5 the state of each race type, 6-18 the level entered per course,
// 19-31 the level won per course, then from byte 32 ten best records of 56 bytes.
u8* Progress() {
    return GardenRecordCurrent()->raceBlock;
}

void MoveSound(s16 frames = 50) {
    SeKeep(AL_SE_MENU_MOVE, nullptr, 0, 0, frames);
}

// The race type names this menu's choice only once the race-type list is left; before that it
// holds the last race's (a multi-player race of an earlier visit), which takes no second player.
bool SecondPlayer() {
    const bool chosen = EntranceMenu && EntranceMenu->stage > 0;
    return GardenEntryMode == 1 || (chosen && RaceType == 5);
}

u32 MovePress() {
    return PadPress[0] | (SecondPlayer() ? PadPress[1] : 0u);
}

// Player 2's buttons come from its own pad record: the garden is one-player play, whose
// per-player record of player 2 stays idle.
u32 ButtonPress(bool both) {
    return PlayerPad[0].press | (both && SecondPlayer() ? PortPad[1]->press : 0u);
}

// Moves by step without overshooting the goal. It compares plain numbers and does not wrap at a
// full turn, so both angles must lie on the same side of the wrap.
s32 ApproachAngle(s32 from, s32 to, s32 step) {
    if (from < to) return from + step < to ? from + step : to;
    return from - step > to ? from - step : to;
}

// ---- Ticker bar ----
MsgCanvas* g_tickerText = nullptr;
u16 g_tickerWidth = 0;

TickerBarWork* TickerOf(Task* t) {
    return t ? reinterpret_cast<TickerBarWork*>(t->work56) : nullptr;
}

// Zeroes the width along with the canvas, so the scroll test in state 4 stays valid when the next
// message turns out to be empty.
void TickerTextFree() {
    if (g_tickerText) {
        MsgCanvasFree(g_tickerText);
        g_tickerText = nullptr;
    }
    g_tickerWidth = 0;
}

f32 VisibleRight() {
    return 640.0f;
}

// States: 0 waits, 1 fades the band in, 2 waits for a message, 3 builds the text, 4 scrolls it, 5
// fades it out. After the last two it returns to 3, which moves on to the next entry.
void TickerExec(Task* task) {
    TickerBarWork* w = TickerOf(task);
    EntranceMenuWork* m = EntranceMenu;
    if (!w) return;
    switch (w->state) {
    case 0:
        if (--w->pause <= 0) w->state = 1;
        break;
    case 1:
        if (m) m->busy = 1;
        // The test at 247 keeps the byte from wrapping: 247 still gets 7 added and gives 254, and
        // the next frame sets 255.
        if (w->bandAlpha > 247) {
            w->bandAlpha = 255;
            w->state = 2;
        } else {
            w->bandAlpha = static_cast<u8>(w->bandAlpha + 7);
        }
        break;
    case 2:
        if (w->cursor >= 0) w->state = 3;
        break;
    case 3:
        TickerTextFree();
        if (w->cursor < 0) {
            w->state = 2;
            break;
        }
        // TickerBarSet raises skip with the cursor already on the new entry, so the step forward
        // is left out once. Otherwise the cursor advances and wraps, and a single entry repeats.
        if (!w->skip) {
            ++w->cursor;
            if (w->cursor >= w->count) w->cursor = 0;
        }
        {
            // Consecutive message numbers are strung together: first 53 with joined 2 gives
            // messages 53 and 54 as one text. The length passed to strncat leaves room for the
            // terminator, so a long text is cut at 511 characters.
            const auto& e = w->entries[w->cursor < 4 ? w->cursor : 0];
            char joined[512];
            joined[0] = 0;
            for (s32 i = 0; i < e.joined && e.first >= 0; ++i) {
                const char* part = AreaMessageGet(e.first + i);
                if (part) std::strncat(joined, part, sizeof joined - std::strlen(joined) - 1);
            }
            u16 height = 0;
            if (joined[0]) g_tickerText = AreaMessageCanvas(joined, &g_tickerWidth, &height);
        }
        w->textAlpha = 255;
        w->pauseScroll = 10;
        w->skip = 0;
        w->textX = VisibleRight();
        w->state = 4;
        break;
    case 4:
        if (w->skip) {
            w->state = 5;
            break;
        }
        if (w->pauseScroll > 0) {
            --w->pauseScroll;
            break;
        }
        w->textX -= m ? m->scrollSpeed : 2.5f;
        // The text has to leave the screen entirely. With a width of 200 at speed 2.5 it travels
        // just over 870 units from x 640, which takes 349 frames.
        if (w->textX + static_cast<f32>(g_tickerWidth) < -30.0f) w->state = 3;
        break;
    default:
        // From 255 the text is gone after 13 frames, then state 3 replaces it. This path is taken
        // when a new message interrupts one that is still scrolling.
        w->textAlpha = static_cast<s16>(w->textAlpha - 20);
        if (w->textAlpha <= 0) {
            w->textAlpha = 0;
            w->state = 3;
        }
        break;
    }
}

void TickerDisplay(Task* task) {
    const TickerBarWork* w = TickerOf(task);
    if (!w) return;
    const u32 band = static_cast<u32>(w->bandAlpha) << 24;
    const KzScreenColVertex quad[4] = {
        {0.0f, 413.0f, 0.0f, band}, {640.0f, 413.0f, 0.0f, band}, {0.0f, 445.0f, 0.0f, band}, {640.0f, 445.0f, 0.0f, band}};
    kzDrawPolygon2D(1, 4, quad);
    // During the ten frames of pauseScroll nothing is drawn. The state test also keeps a text
    // hidden until state 3 has set its position and alpha.
    if (g_tickerText && w->cursor >= 0 && w->pauseScroll == 0 && w->state >= 4)
    {
        const s32 alpha = w->textAlpha < 0 ? 0 : (w->textAlpha > 255 ? 255 : w->textAlpha);
        const u32 white = (static_cast<u32>(alpha) << 24) | 0xFFFFFFu;
        MsgCanvasDraw(g_tickerText, &white, w->textX, 417.0f, 1.0f, 1.0f);
    }
    ButtonHintsDraw(0xFFFFFFFFu, 1, 1, RaceStarting ? 0 : 1);
}

void TickerDestruct(Task* task) {
    TickerTextFree();
    if (EntranceMenu && EntranceMenu->ticker == task) EntranceMenu->ticker = nullptr;
}

// ---- Dim overlay ----
void DimExec(Task* task) {
    EntranceMenuWork* m = EntranceMenu;
    TaskData1* d = task->data1;
    if (!d) return;
    s16& alpha = d->timer;
    if (m && m->choice == ENT_CHOICE_STARTING) {
        alpha = static_cast<s16>(alpha - 8);
        if (alpha < 8) TaskRetire(task);
    } else if (alpha < 104) {
        alpha = static_cast<s16>(alpha + 7 > 104 ? 104 : alpha + 7);
        if (m) m->busy = 1;
    }
}

void DimDisplay(Task* task) {
    if (!task->data1) return;
    const u32 c = static_cast<u32>(task->data1->timer < 0 ? 0 : task->data1->timer) << 24;
    for (const f32 top : {0.0f, 317.0f}) {
        const f32 bottom = top == 0.0f ? 317.0f : 700.0f;
        const KzScreenColVertex quad[4] = {
            {0.0f, top, 0.0f, c}, {640.0f, top, 0.0f, c}, {0.0f, bottom, 0.0f, c}, {640.0f, bottom, 0.0f, c}};
        kzDrawPolygon2D(1, 4, quad);
    }
}

void DimDestruct(Task* task) {
    if (EntranceMenu && EntranceMenu->dim == task) EntranceMenu->dim = nullptr;
}

// ---- Menu flow ----
void Leave(Task* task) {
    TaskRetire(task);
    if (GardenEntryMode == 1) {
        GardenVisitEnd(); // the garden is saved as the visit ends
    } else {
        GardenAreaChangeRequest(GARDEN_AREA_NEUT);
        SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
    }
}

// Rows 0 to exitRow - 1 are the race types and exitRow is the way out, so the cursor wraps over
// exitRow + 1 rows. Back first jumps to the exit row; a second press there leaves.
void RaceKindStep(Task* task, EntranceMenuWork* m) {
    TaskData1* d = task->data1;
    const u32 move = MovePress();
    if (move & 0x10) {
        m->row = m->row == 0 ? m->exitRow : m->row - 1;
        MoveSound();
    }
    if (move & 0x20) {
        m->row = m->row >= m->exitRow ? 0 : m->row + 1;
        MoveSound();
    }
    const u32 press = ButtonPress(true);
    if (press & PAD_DECIDE) {
        if (m->row == m->exitRow) {
            Leave(task);
            return;
        }
        m->choice = ENT_CHOICE_DECIDED;
        m->busy = 1;
        SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        d->action = 4;
    } else if (press & PAD_BACK) {
        if (m->row == m->exitRow) {
            Leave(task);
            return;
        }
        m->row = m->exitRow;
        MoveSound();
    }
}

// RaceCourseIndex and RaceLevel must be set before this call, because raise records them in the
// save block. Both outcomes go on to action 20; choice tells action 21 which one it was.
void CourseDecideOrBack(Task* task, EntranceMenuWork* m, u32 press, bool raise) {
    if (press & PAD_DECIDE) {
        m->choice = ENT_CHOICE_DECIDED;
        m->busy = 1;
        SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        if (raise) RaceLevelRaise(Progress(), RaceCourseIndex, RaceLevel);
        task->data1->action = 20;
    } else if (press & PAD_BACK) {
        m->choice = ENT_CHOICE_CANCELLED;
        m->busy = 1;
        SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
        task->data1->action = 20;
    }
}

// State 17: the two columns of the multi-player race.
void ColumnsStep(Task* task, EntranceMenuWork* m) {
    const u32 move = MovePress();
    const s32 count[2] = {m->leftCount, m->rightCount};
    // A sideways move keeps the row, so it is refused when the other column has no such row. With
    // 4 rows left and 2 right, row 3 cannot cross over.
    if (move & 0x40 && m->column == 1 && count[0] > 0 && m->row < count[0]) {
        m->column = 0;
        MoveSound(5);
    }
    if (move & 0x80 && m->column == 0 && count[1] > 0 && m->row < count[1]) {
        m->column = 1;
        MoveSound(5);
    }
    const s32 last = count[m->column] - 1;
    if (move & 0x10 && m->row > 0) {
        m->row = m->row > last ? last : m->row - 1;
        MoveSound(m->column == 0 ? 5 : 50);
    }
    if (move & 0x20 && m->row < last) {
        ++m->row;
        MoveSound(m->column == 0 ? 5 : 50);
    }
    // The right column lists only the jewel courses entered before: its rows skip the others.
    const s32 course = m->column == 0 ? m->row : RaceColumnCourse(m->row);
    // A negative answer from RaceColumnCourse becomes course 0, so the shared index is never
    // negative here.
    RaceCourseIndex = static_cast<s8>(course >= 0 ? course : 0);
    RaceLevel = 0;
    CourseDecideOrBack(task, m, move, false);
}

// State 18: the beginner and jewel lists, a row per course and a column per level.
void ListStep(Task* task, EntranceMenuWork* m) {
    const u32 move = MovePress();
    if (move & 0x40 && m->column > 0) {
        --m->column;
        MoveSound();
    }
    if (move & 0x80 && m->column < m->levelCount - 1) {
        ++m->column;
        MoveSound();
    }
    if (m->itemCount > 0) {
        if (move & 0x10) {
            m->row = m->row <= 0 ? m->itemCount - 1 : m->row - 1;
            MoveSound();
        }
        if (move & 0x20) {
            m->row = m->row >= m->itemCount - 1 ? 0 : m->row + 1;
            MoveSound();
        }
    }
    // The jewel courses follow the four beginner courses, so row 0 of race type 1 is course 4.
    RaceCourseIndex = static_cast<s8>(RaceType == 1 ? m->row + 4 : m->row);
    // The number of levels won is also the index of the next open level: with one won, columns 0
    // and 1 can be chosen. The clamp matters after a row change, when the new course may have
    // fewer levels open than the old one.
    const s32 open = RaceLevelsWon(RaceCourseIndex);
    if (m->column > open) m->column = open;
    RaceLevel = static_cast<s8>(m->column);
    CourseDecideOrBack(task, m, ButtonPress(false), true);
}

// State 19: the level grid of four columns.
void GridStep(Task* task, EntranceMenuWork* m) {
    const s32 course = RaceType == 2 ? 10 : (RaceType == 3 ? 11 : 12);
    const s32 won = RaceLevelsWon(course);
    const s32 full = won / 4;
    const s32 part = won % 4;
    const s32 rows = CourseGridRows(course);
    const auto open = [&](s32 row, s32 column) {
        return row < full || (row == full && column <= part);
    };
    const u32 move = MovePress();
    if (move & 0x40 && m->column > 0) {
        --m->column;
        MoveSound();
    }
    if (move & 0x80 && m->column < (m->row < full ? 3 : part)) {
        ++m->column;
        MoveSound();
    }
    if (move & 0x10 && m->row > 0) {
        --m->row;
        MoveSound();
    }
    if (move & 0x20) {
        // Down needs the same column to be open in the next row. If it is not, the cursor returns
        // to row 0 from the last open or the last row, and otherwise stays where it is.
        if (m->row + 1 < rows && open(m->row + 1, m->column)) {
            ++m->row;
            MoveSound();
        } else if (m->row == full || m->row == rows - 1) {
            m->row = 0;
            MoveSound();
        }
    }
    RaceCourseIndex = static_cast<s8>(course);
    RaceLevel = static_cast<s8>(m->row * 4 + m->column);
    CourseDecideOrBack(task, m, ButtonPress(false), true);
}

// The cursor and counts are reset before the list is opened, and rowLimit is taken from the counts
// afterwards, so this order must be kept.
void CourseSetUp(EntranceMenuWork* m) {
    m->stage = 2;
    m->column = 0;
    m->row = 0;
    SelectSubBarCreate(30);
    RaceLevel = 0;
    switch (RaceType) {
    case 0:
    case 1:
        m->itemCount = 0;
        m->levelCount = RaceType == 0 ? 3 : 5;
        RaceCourseIndex = static_cast<s8>(RaceType == 0 ? 0 : 4);
        CourseSelectOpen(m->manager);
        m->rowLimit = m->itemCount;
        break;
    case 2:
    case 3:
    case 4:
        // Race types 2, 3 and 4 have a single course each: 10, 11 and 12, the same numbers
        // GridStep picks.
        RaceCourseIndex = static_cast<s8>(8 + RaceType);
        CourseSelectOpen(m->manager);
        m->rowLimit = CourseGridRows(RaceCourseIndex);
        break;
    default:
        RaceCourseIndex = 0;
        RaceCourseColumnsOpen(m->manager);
        m->rowLimit = m->leftCount > m->rightCount ? m->leftCount : m->rightCount;
        break;
    }
    InfoWindowOpen(m->manager);
}

// TickerBarSet always writes joined as 1, so the real count has to be stored after it.
void TickerEntry(s32 first, u8 joined) {
    TickerBarSet(first);
    if (TickerBarWork* w = TickerBarWorkGet()) w->entries[0].joined = joined;
}
} // namespace

// ---- Progress ----
const u8* RaceCourseBestGet(s32 course) {
    if (course < 0 || course > 9) return nullptr;
    const u8* rec = Progress() + 32 + 56 * course;
    return rec[0] ? rec : nullptr;
}

// Writes nine bytes: three pairs of digits with 26 between them and a closing 0. Digits are 16
// plus their value, so 1 minute, 5 seconds and 30 frames give 16 17 26 16 21 26 21 16 0. A time of
// all zeros shows 13 for each digit.
void RaceTimeGlyphs(u8 minutes, u8 seconds, u8 frames, u8* out) {
    const bool none = minutes == 0 && seconds == 0 && frames == 0;
    // Frames are sixtieths of a second: 30 become 50 hundredths and 59 become 98.
    const s32 hundredths = frames * 100 / 60;
    const s32 parts[3] = {minutes, seconds, hundredths > 99 ? 99 : hundredths};
    for (s32 i = 0; i < 3; ++i) {
        const s32 v = parts[i] > 99 ? 99 : parts[i];
        out[i * 3] = static_cast<u8>(none ? 13 : 16 + v / 10);
        out[i * 3 + 1] = static_cast<u8>(none ? 13 : 16 + v % 10);
        if (i < 2) out[i * 3 + 2] = 26;
    }
    out[8] = 0;
}

// Values 1 to 3 count as open and are returned as they are; anything else, including an unknown
// type, gives 0.
s32 RaceKindOpen(s32 type) {
    if (type < 0 || type > 5) return 0;
    const s8 v = static_cast<s8>(Progress()[type]);
    return v >= 1 && v <= 3 ? v : 0;
}

// The byte holds the highest level index won, -1 for none, so one is added to make a count: 1
// means two levels won. The result runs from 0 to the course's level count.
s32 RaceLevelsWon(s32 course) {
    if (course < 0 || course > 12) return 0;
    const s32 v = static_cast<s8>(Progress()[19 + course]);
    if (v < -1) return 0;
    return v + 1 > kCourseLevels[course] ? kCourseLevels[course] : v + 1;
}

// Unlike RaceLevelsWon this returns an index, -1 for none, capped at the last level of the course.
s32 RaceLevelEntered(s32 course) {
    if (course < 0 || course > 12) return -1;
    const s32 v = static_cast<s8>(Progress()[6 + course]);
    if (v < -1) return -1;
    return v >= kCourseLevels[course] ? kCourseLevels[course] - 1 : v;
}

// ---- Camera flight ----
void EntranceCameraFlightStart() {
    EntranceFlight& f = EntranceFlightState;
    f = {};
    f.y = 8.0f;
    f.z = 124.0f;
    f.pitch = 728;
}

// Runs once per frame. The camera rises, speeds up towards negative z, then eases into its resting
// place at y 11.5, z -33. Pitch is in units of 65536 to a turn, so 728 is about 4 degrees and 546
// about 3.
void EntranceCameraFlight(CameraScreen*, CameraSlot*) {
    EntranceFlight& f = EntranceFlightState;
    ++f.frames;
    // The flight is cut short in the two-player entry, on return from a race, or by the decide
    // button after frame 61. The values set below already meet the test in phase 4, so the menu
    // starts in the same frame.
    const bool skip = f.phase < 5 && (GardenEntryMode != 0 || GardenAreaPrevious == GARDEN_AREA_RACE ||
                                      (f.frames > 61 && (PlayerPad[0].press & PAD_DECIDE)));
    if (skip) f.phase = 4, f.y = 11.5f, f.z = -33.0f, f.pitch = 546;
    switch (f.phase) {
    case 0:
        f.phase = 1;
        break;
    case 1:
        f.y += 0.1f;
        f.pitch = ApproachAngle(f.pitch, 0, 4);
        if (f.y > 24.0f) f.phase = 2;
        break;
    case 2:
        f.zSpeed -= 0.033f;
        if (f.zSpeed < -1.0f) f.zSpeed = -1.0f;
        f.z += f.zSpeed;
        f.pitch = ApproachAngle(f.pitch, 0, 2);
        if (f.z < -15.0f) {
            // Chosen so that phase 3 begins at the present speed: at speed -1 and z -15.5 the
            // factor is 1 / 17.5, and distance times factor gives 1 again. z lies just below -15
            // here, so the divisor is not zero.
            f.zFactor = -f.zSpeed / (f.z + 33.0f);
            f.phase = 3;
        }
        break;
    case 3:
        f.zSpeed = (-f.z - 33.0f) * f.zFactor;
        f.z += f.zSpeed - 0.01f;
        if (f.z < -32.9f) f.z = -33.0f;
        if (f.ySpeed > -0.4f) {
            f.ySpeed -= 0.01f;
            if (f.ySpeed <= -0.4f) {
                f.ySpeed = -0.4f;
            }
        }
        f.y += f.ySpeed - 0.02f;
        if (f.y < 11.5f) f.y = 11.5f;
        f.pitch = ApproachAngle(f.pitch, 546, 10);
        if (f.ySpeed <= -0.4f) {
            // The same trick for the height: the easing in phase 4 starts at the 0.4 a frame
            // already reached. The cap at 1 stops it from overshooting when little height is left.
            f.yFactor = f.y > 11.5f ? 0.4f / (f.y - 11.5f) : 1.0f;
            if (f.yFactor > 1.0f) f.yFactor = 1.0f;
            f.phase = 4;
        }
        break;
    case 4: {
        f.z += (-33.0f - f.z) * f.zFactor;
        if (f.z < -32.99f) f.z = -33.0f;
        f.y += (11.5f - f.y) * f.yFactor;
        if (f.y < 11.51f) f.y = 11.5f;
        f.pitch = ApproachAngle(f.pitch, 546, 14);
        // Exact comparison works because both values are snapped to their goals when they come
        // within about a hundredth. Easing alone might never reach them.
        if (f.z == -33.0f && f.y == 11.5f) {
            f.pitch = 546;
            f.phase = 5;
            EntranceMenuStart();
        }
        break;
    }
    default:
        break;
    }
    CameraWork.pos = {0.0f, f.y, f.z};
    CameraWork.target = {0.0f, f.y - 100.0f * kzSin(f.pitch), f.z - 100.0f * kzCos(f.pitch)};
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.ang[2] = 0;
}

// ---- Menu ----
s32 EntranceMenuStart() {
    if (EntranceMenu) return 0;
    auto* m = static_cast<EntranceMenuWork*>(MEM_ALLOC(276));
    if (!m) return 0;
    std::memset(m, 0, 276);
    Task* t = TaskSpawn(TASK_DATA1, 2, EntranceMenuExec, "AL_EntranceMenuManagerExecutor");
    if (!t) {
        MEM_FREE(m);
        return 0;
    }
    EntranceMenu = m;
    t->dest = EntranceMenuDestruct;
    m->manager = t;
    m->columns = 1;
    m->scrollSpeed = 2.5f;
    u8* p = Progress();
    bool beginnerDone = true;
    for (s32 c = 0; c < 4; ++c)
        beginnerDone = beginnerDone && RaceLevelsWon(c) >= 3;
    // Winning all three levels of courses 0 to 3 opens race types 1 and 2; types 3 and 4 also need
    // both garden tests. Only a 0 is raised, so a type already marked 3 keeps its mark.
    if (beginnerDone) {
        for (s32 k : {1, 2})
            if (p[k] == 0) p[k] = 2;
        if (GardenOpenTest(0x30) && GardenOpenTest(0xC0))
            for (s32 k : {3, 4})
                if (p[k] == 0) p[k] = 2;
    }
    // Counted after the types above were opened, so new ones get a row in this same visit. With
    // types 0, 1 and 2 open the exit is row 3.
    if (GardenEntryMode == 0) {
        for (s32 k = 0; k < 5; ++k)
            if (RaceKindOpen(k)) ++m->exitRow;
    } else {
        m->exitRow = GardenEntryMode == 1 ? 1 : 0;
    }
    return 1;
}

void EntranceMenuDestruct(Task* task) {
    // The ticker and dim destructors write into the menu work, so the children are released before
    // it is freed.
    TaskReleaseChildren(task);
    if (EntranceMenu && EntranceMenu->manager == task) {
        MEM_FREE(EntranceMenu);
        EntranceMenu = nullptr;
    }
}

void EntranceMenuExec(Task* task) {
    EntranceMenuWork* m = EntranceMenu;
    TaskData1* d = task->data1;
    if (!m || !d) return;
    m->prevColumn = m->column;
    m->prevRow = m->row;
    // busy is read here and cleared at the end of the function, so a child must raise it again
    // each frame while it is fading. States that set it and return skip the clearing, which makes
    // the next state wait at least one more run.
    const bool busy = m->busy != 0;
    switch (d->action) {
    case 0:
        TickerBarStart();
        MenuDimStart();
        d->action = 1;
        break;
    case 1:
        m->stage = 0;
        m->row = 0;
        m->column = 0;
        SelectTitleBarCreate();
        RaceKindListOpen(task);
        PemuSelectListBuild(0);
        m->busy = 1;
        d->action = 2;
        return;
    case 2:
        if (!busy) d->action = 3;
        break;
    case 3:
        RaceKindStep(task, m);
        // RaceKindStep may have left the menu, in which case m can no longer be used.
        if (!EntranceMenu) return;
        break;
    case 4:
        if (!busy) {
            m->choice = ENT_CHOICE_NONE;
            d->action = 5;
        }
        break;
    case 5:
        m->stage = 1;
        SelectTitleBarCreate();
        SelectSubBarCreate(20);
        PemuSelectMenuOpen(RaceType == 5 ? PEMU_SELECT_PORTS : PEMU_SELECT_ONE_RACE);
        PemuSelectListBuild(RaceType == 3 ? 1 : (RaceType == 4 ? 2 : 0));
        m->scrollSpeed = 2.5f;
        TickerEntry(27, 1);
        d->action = 12;
        break;
    case 12:
        if (PemuSelectState == PEMU_SELECT_CLOSING) {
            // The outcome is stored while the select menu is still closing; state 13 then waits
            // for its final state before moving on.
            m->choice = PemuSelect && PemuSelect->result == PEMU_SELECT_CANCELLED ? ENT_CHOICE_CANCELLED
                                                                                   : ENT_CHOICE_DECIDED;
            m->busy = 1;
            d->action = 13;
            return;
        }
        break;
    case 13:
        if (busy) break;
        if (PemuSelectState == PEMU_SELECT_CANCELLED) {
            m->choice = ENT_CHOICE_NONE;
            d->action = 1;
        } else if (PemuSelectState == PEMU_SELECT_CHOSEN) {
            m->choice = ENT_CHOICE_NONE;
            m->busy = 0;
            d->action = 15;
        }
        break;
    case 15:
        CourseSetUp(m);
        m->busy = 1;
        d->action = 16;
        return;
    case 16:
        // Types 2 to 4 use the level grid, type 5 the two columns, types 0 and 1 the list.
        if (!busy) d->action = RaceType >= 2 && RaceType <= 4 ? 19 : (RaceType == 5 ? 17 : 18);
        break;
    case 17:
        ColumnsStep(task, m);
        break;
    case 18:
        ListStep(task, m);
        break;
    case 19:
        GridStep(task, m);
        break;
    case 20:
        m->busy = 1;
        // Marks the race type as 3 once its course list has been shown, even if the player backed
        // out of it.
        if (RaceType <= 5) Progress()[RaceType] = 3;
        d->action = 21;
        return;
    case 21:
        if (busy) break;
        if (m->choice == ENT_CHOICE_DECIDED) {
            RaceStarting = 1;
            EntrantsPlace();
            EntranceElevatorStart();
            m->scrollSpeed = 2.5f;
            TickerEntry(53, 2);
            m->choice = ENT_CHOICE_STARTING;
            m->frames = 0;
            d->action = 22;
        } else {
            // Backing out of the course list returns to the entrant selection, not to the race
            // types.
            m->choice = ENT_CHOICE_NONE;
            m->busy = 0;
            d->action = 5;
        }
        break;
    case 22:
        // The counter holds back the start for 32 frames, so the press that decided the course
        // cannot start the race as well.
        if (++m->frames >= 32 && (ButtonPress(true) & PAD_DECIDE)) RaceStartNow();
        break;
    default:
        break;
    }
    if (EntranceMenu) EntranceMenu->busy = 0;
}

// ---- Ticker bar ----
const MsgCanvas* TickerBarText(u16* width) {
    if (width) *width = g_tickerText ? g_tickerWidth : 0;
    return g_tickerText;
}

TickerBarWork* TickerBarWorkGet() {
    return EntranceMenu ? TickerOf(EntranceMenu->ticker) : nullptr;
}

void TickerBarStart() {
    EntranceMenuWork* m = EntranceMenu;
    if (!m || m->ticker) return;
    Task* t = TaskSpawnChild(TASK_WORK56, TickerExec, m->manager);
    if (!t) return;
    TickerBarWork* w = TickerOf(t);
    w->pause = 150;
    // A cursor of -1 means no message: the band fades in after 150 frames and then waits in state
    // 2 until TickerBarSet supplies one.
    w->cursor = -1;
    for (auto& e : w->entries)
        e = {-1, 1};
    t->disp = TickerDisplay;
    t->dest = TickerDestruct;
    m->ticker = t;
}

// Replaces all entries with one message, limited to 127 because the entry stores a signed byte. A
// negative number empties the bar. skip makes a scrolling text fade out early.
void TickerBarSet(s32 message) {
    TickerBarWork* w = TickerBarWorkGet();
    if (!w) return;
    w->entries[0] = {static_cast<s8>(message < 0 ? -1 : (message > 127 ? 127 : message)), 1};
    w->count = 1;
    w->cursor = message < 0 ? -1 : 0;
    w->skip = 1;
    if (EntranceMenu) EntranceMenu->scrollSpeed = 2.5f;
}

// Adds to the rotation without disturbing the running text. A fifth entry or a number outside 0 to
// 127 is ignored.
void TickerBarAdd(s32 message) {
    TickerBarWork* w = TickerBarWorkGet();
    if (!w || w->count >= 4 || message < 0 || message > 127) return;
    w->entries[w->count++] = {static_cast<s8>(message), 1};
}

void MenuDimStart() {
    EntranceMenuWork* m = EntranceMenu;
    if (!m || m->dim) return;
    Task* t = TaskSpawnChild(TASK_DATA1, DimExec, m->manager);
    if (!t) return;
    t->disp = DimDisplay;
    t->dest = DimDestruct;
    m->dim = t;
}

// ---- Race entrants on the elevator ----
namespace {
const KZS_VECTOR kStartPoints[8] = {{-30.0f, 0.0f, -105.0f}, {-26.0f, 0.0f, -117.0f}, {-18.0f, 0.0f, -126.0f},
                                    {-6.0f, 0.0f, -132.0f},  {6.0f, 0.0f, -132.0f},   {18.0f, 0.0f, -126.0f},
                                    {26.0f, 0.0f, -117.0f},  {30.0f, 0.0f, -105.0f}};
}

// Starts the standing motion once; bhvState keeps later frames from restarting it.
s32 EntrantStandBehavior(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 1, 15);
        w->bhvState = 1;
    }
    return 0;
}

void EntrantsPlace() {
    if (RaceType != 5) RaceEntrantsSetup(); // entries 1-7: the opponents (null below kind 2)
    std::memset(EntrantTasks, 0, sizeof EntrantTasks);
    for (s32 k = 0; k < 8; ++k) {
        PemuSlot* s = PemuSelectResult[k];
        if (!s) continue;
        // Each entrant gets a random spot in a ring 1 to 9 units around x 0, z -75, and a random
        // facing. Spots are not checked against each other.
        const f32 dist = 1.0f + 8.0f * PemuRand();
        const s32 a = static_cast<s32>(PemuRand() * 65536.0f);
        const f32 at[3] = {kzSin(a) * dist, -16.0f, kzCos(a) * dist - 75.0f};
        Task* t = CreatePemu(s, 1, nullptr, at, static_cast<s32>(PemuRand() * 65536.0f));
        if (!t) continue;
        EntrantTasks[k] = t;
        PemuBehaviorSet(t, EntrantStandBehavior, 0);
        // The goal is stored now but used only when EntrantsWalkOff queues the walk.
        if (MoveWork* mv = MoveWorkOf(t)) mv->goal = kStartPoints[k];
        PemuWork* w = PemuWorkOf(t);
        w->flags |= 0x2000u;
        w->flags &= ~0x20u;
    }
}

// Needs the goals set by EntrantsPlace. The first call sets turning to the goal as the behavior,
// and the appended ones follow in order: walk there, then turn around.
void EntrantsWalkOff() {
    for (Task* t : EntrantTasks) {
        if (!t) continue;
        PemuBehaviorSet(t, PemuBhvTurnToGoal, 0);
        PemuBehaviorAppend(t, PemuBhvWalkToGoal);
        PemuBehaviorAppend(t, PemuBhvTurnAroundB);
    }
}
