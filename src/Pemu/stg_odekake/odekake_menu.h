// The transporter's menu: the main menu (goodbye, leave) and the goodbye flow, where the creature
// put into the transporter machine can be released for good after two confirmations; its widgets
// (title bar, menu bars, goodbye and parameter windows) over a scrolling tiled background.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct AlGlyphList;

struct OdekakeWork {
    s32 prevMode;
    s32 mode; // 0 main menu, 1 goodbye
    s32 nextMode;
    s32 step;
    s32 timer;
    s32 busy;    // raised by animating widgets, cleared by the master every frame
    s32 leaving; // a choice was made: the widgets close
    s32 cursor;
    Task* master;
};
static_assert(sizeof(OdekakeWork) == 36);

// The used part of a creature slot, zeroed when it is released.
constexpr u32 PEMU_SLOT_USED_BYTES = 1244;

extern OdekakeWork* Odekake;            // null when no master exists
extern s32 OdekakeBarAvailable[2];      // goodbye, leave

void OdekakeMasterCreate();
void OdekakeModeSwitch();
s32 OdekakeStepGet();
void OdekakeStepSet(s32 n);
void OdekakeLeave();
s32 OdekakeBusyGet();
void OdekakeMasterExec(Task* task);

// One widget's record (in the task's 56-byte work).
enum : s16 { ODE_TITLE = 0, ODE_BAR = 1, ODE_GOODBYE = 2, ODE_PARAM = 3 };
struct OdekakeWidgetWork {
    s16 kind;
    s16 sub;   // the title's kind, a bar's item
    s32 state; // title 0-2 opening, 3 shown, 4-7 closing; bar 0-1, 2, 3-5; window 0-3, 4, 5-8
    s32 timer;
    f32 x, y;
    f32 width;
    f32 alpha;
    f32 glow; // the title's caption alpha, a bar's highlight
    s32 rows;
    s32 angle;
    s32 delay;
    s32 chosen; // a bar: it was under the cursor when the choice was made
    union {
        Task* model;          // the parameter window's creature copy
        const s32* available; // a bar's availability flag
    };
    AlGlyphList* text; // the goodbye window's text
};
static_assert(sizeof(OdekakeWidgetWork) <= 56);

Task* LargeTitleBarCreate(s32 kind, f32 x, f32 y);
Task* MainMenuBarCreate(s32 item, f32 x, f32 y, s32 delay, const s32* available);
Task* SayounaraWindowCreate(f32 x, f32 y);
// The transporter's parameter window of the creature in the machine (the select menu has its own).
Task* OdekakeParamWindowCreate(f32 x, f32 y);
Task* OdekakeBGCreate();
void OdekakeWidgetDisplay(Task* task);
void OdekakeBGDisplay(Task* task);
