// The transporter's menu master and its two flows.
#include "src/Pemu/stg_odekake/odekake_menu.h"
#include "src/Pemu/stg_odekake/odekake_machine.h"

#include <cstring>

#include "src/Pemu/al_link.h"
#include "src/Pemu/al_menu_se.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_odekake/choice_box.h"
#include "src/adx.h"
#include "src/memmgr.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/task.h"

// Drives the transporter area's menu from one master task, with all its state in a single record.
// Mode 0 is the main menu and any other mode the goodbye flow; within a mode, step picks the
// action of the frame. A step that needs other windows to finish waits for busy to be 0, and since
// the master clears busy after each frame, it has to be set again for as long as the wait should
// last. To change mode, a flow raises leaving, waits, sets nextMode and calls OdekakeModeSwitch.
OdekakeWork* Odekake = nullptr;
s32 OdekakeBarAvailable[2] = {};

namespace {
enum : s32 { BAR_GOODBYE = 0, BAR_LEAVE = 1 };

// The record is freed only by the task that owns it; the port flag is cleared in either case.
void MasterDestruct(Task* task) {
    if (Odekake && Odekake->master == task) {
        MEM_FREE(Odekake);
        Odekake = nullptr;
    }
    if (LinkManager) LinkManager->portsOpened = 0;
}

// The transfer slot is left as it is, so the machine finds the creature there and hands it back.
void LeaveArea() {
    OdekakePlacePlayer = 1; // back at the machine
    GardenAreaChangeRequest(GardenAreaPrevious);
    SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
}

bool WarnQueueEmpty() {
    return AlMsgWindowTextsQueued(AlWarnSlots[0].window) == 0;
}

// One frame of the choice box; 1 yes, 0 no, -1 still open.
s32 ChoiceAnswer() {
    // The answer must be read before the box is closed. Closing zeroes the box, and a zeroed box
    // reads as answered yes, so asking once more after the close would give a false yes.
    const s32 yes = ChoiceBoxAnswer();
    if (yes >= 0) ChoiceBoxClose();
    return yes;
}

void MainFlow(OdekakeWork* w) {
    const u32 press = PadPress[0];
    switch (w->step) {
    case 0:
        if (ScreenFadeToColor(0, 255, 255, 255)) OdekakeStepSet(1);
        break;
    case 1:
        OdekakeBarAvailable[BAR_LEAVE] = 1;
        // Set before the bars are created, since each bar is given the address of its entry.
        OdekakeBarAvailable[BAR_GOODBYE] = LinkTransferSlot() ? 1 : 0;
        LargeTitleBarCreate(0, 650.0f, 66.0f);
        MainMenuBarCreate(BAR_GOODBYE, 320.0f, 209.0f, 38, &OdekakeBarAvailable[BAR_GOODBYE]);
        MainMenuBarCreate(BAR_LEAVE, 320.0f, 265.0f, 46, &OdekakeBarAvailable[BAR_LEAVE]);
        OdekakeStepSet(2);
        break;
    case 2:
        if (!w->busy) OdekakeStepSet(3);
        break;
    case 3:
        if (press & MENU_UP) {
            // The two bars wrap round: up from 0 goes to 1, and down from 1 goes to 0.
            w->cursor = w->cursor <= 0 ? 1 : w->cursor - 1;
            SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
        }
        if (press & MENU_DOWN) {
            w->cursor = w->cursor >= 1 ? 0 : w->cursor + 1;
            SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
        }
        if (press & MENU_CONFIRM) {
            if (w->cursor == BAR_LEAVE) {
                LeaveArea();
            } else if (OdekakeBarAvailable[BAR_GOODBYE]) {
                OdekakeLeave();
                OdekakeStepSet(4);
                // Kept until step 7 makes the switch; OdekakeStepSet does not touch it.
                w->nextMode = 1;
                SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
            } else {
                AlWarnOpen(80.0f, 120.0f, 480.0f, 94.0f);
                AlWarnShow();
                GardenWarnMessage(7);
                AlWarnWait();
                // The bar's entry was set in step 1, so the slot is looked up again here to choose
                // between the two messages.
                GardenWarnMessage(LinkTransferSlot() ? 9 : 8);
                AlWarnWait();
                OdekakeStepSet(5);
            }
        } else if (press & MENU_BACK) {
            // The first press of back only moves the cursor to the leave bar; a second one leaves.
            if (w->cursor != BAR_LEAVE) {
                w->cursor = BAR_LEAVE;
                SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
            } else {
                LeaveArea();
            }
        }
        break;
    case 4:
        if (++w->timer >= 61) OdekakeStepSet(6);
        break;
    case 5:
        if (WarnQueueEmpty()) {
            AlWarnClose();
            OdekakeStepSet(3);
        }
        break;
    case 6:
        if (!w->busy) OdekakeStepSet(7);
        break;
    case 7:
        OdekakeModeSwitch();
        break;
    default:
        break;
    }
}

// The creature in the machine is let go: its slot's used part is cleared.
void Release() {
    // Clears the slot's used bytes and leaves the rest of it alone. The pointer is dropped too, so
    // the machine's start state does not deliver an emptied slot.
    if (LinkManager) {
        if (PemuSlot* s = LinkManager->transferSlot) std::memset(s, 0, PEMU_SLOT_USED_BYTES);
        LinkManager->transferSlot = nullptr;
    }
}

void GoodbyeFlow(OdekakeWork* w) {
    const u32 press = PadPress[0];
    switch (w->step) {
    case 0:
        LargeTitleBarCreate(1, 650.0f, 66.0f);
        OdekakeParamWindowCreate(160.0f, 248.0f);
        SayounaraWindowCreate(480.0f, 248.0f);
        MusicSelect("pemu_g_iede.adx");
        MusicPlayNow("pemu_g_iede.adx");
        OdekakeStepSet(1);
        break;
    case 1:
        if (!w->busy) OdekakeStepSet(2);
        break;
    case 2:
        if (press & MENU_UP) {
            // Unlike the main menu, the cursor stops at both ends; the sound plays even when it
            // does not move.
            if (w->cursor > 0) --w->cursor;
            SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
        }
        if (press & MENU_DOWN) {
            if (w->cursor < 1) ++w->cursor;
            SeStart(AL_SE_MENU_MOVE, nullptr, 0, 0);
        }
        // Confirm on the first choice goes on to the questions. Confirm on the second, or back,
        // returns to the main menu through steps 14 to 16.
        if ((press & MENU_CONFIRM) && w->cursor == 0) {
            OdekakeStepSet(3);
            SeStart(AL_SE_MENU_DECIDE, nullptr, 0, 0);
        } else if ((press & MENU_CONFIRM) || (press & MENU_BACK)) {
            OdekakeLeave();
            OdekakeStepSet(14);
            MusicSelect("pemu_r_e.ADX");
            MusicPlayNow("pemu_r_e.ADX");
            SeStart(AL_SE_MENU_BACK, nullptr, 0, 0);
            if (!(press & MENU_CONFIRM)) MusicFadeIn(0);
        }
        break;
    case 3:
        AlWarnOpen(80.0f, 120.0f, 480.0f, 96.0f);
        AlWarnShow();
        GardenWarnMessage(40);
        AlWarnWait();
        GardenWarnMessage(41);
        OdekakeStepSet(4);
        break;
    // The question is put twice with the same code: steps 4 and 5 lead to 6, and steps 7 and 8
    // lead to 9, so step + 1 is right in both rounds.
    case 4:
    case 7:
        if (WarnQueueEmpty()) {
            ChoiceBoxOpen(80.0f, 240.0f, 120.0f);
            // ChoiceBoxOpen starts on yes. This moves it to no, so a hasty press of decide does
            // not let the creature go.
            ChoiceBoxes[0].answer = 1;
            OdekakeStepSet(w->step + 1);
        }
        break;
    case 5:
    case 8: {
        const s32 yes = ChoiceAnswer();
        // While the box is open the answer is -1, which matches neither branch, and the step
        // stays. A no in either round goes back to the choice in step 2.
        if (yes == 0) {
            AlWarnClose();
            OdekakeStepSet(2);
        } else if (yes == 1) {
            AlWarnClear();
            OdekakeStepSet(w->step + 1);
        }
        break;
    }
    case 6:
        GardenWarnMessage(42);
        AlWarnWait();
        GardenWarnMessage(43);
        OdekakeStepSet(7);
        break;
    case 9:
        // The farewell's five lines, each waiting for a button; the last wait is the window's
        // closing one (its own cursor and sound).
        for (s32 n = 44; n <= 48; ++n) {
            GardenWarnMessage(n);
            if (n < 48) AlWarnWait();
            else GardenWarnWaitButton();
        }
        OdekakeStepSet(10);
        break;
    case 10:
        if (WarnQueueEmpty()) {
            AlWarnClose();
            Release();
            OdekakePlacePlayer = 1;
            GardenAreaChangeRequest(GardenAreaPrevious);
            // No case handles step 18, so the release and the area change happen once while the
            // area closes.
            OdekakeStepSet(18);
        }
        break;
    case 14:
        if (++w->timer >= 31) OdekakeStepSet(15);
        break;
    case 15:
        if (!w->busy) OdekakeStepSet(16);
        break;
    case 16:
        // nextMode still holds the 1 that led here; without this line the switch would start the
        // goodbye flow over again.
        w->nextMode = 0;
        OdekakeModeSwitch();
        break;
    default:
        break;
    }
}
} // namespace

void OdekakeMasterExec(Task*) {
    OdekakeWork* w = Odekake;
    if (!w) return;
    if (w->mode == 0) MainFlow(w);
    else GoodbyeFlow(w);
    // Cleared after the flow has read it, so a wait ends on the first frame in which nothing has
    // set it again.
    if (Odekake) Odekake->busy = 0;
}

// The record is made before the task that uses it and freed again if the task cannot be created. A
// call with the menu already present only opens the link ports.
void OdekakeMasterCreate() {
    if (!Odekake) {
        Odekake = static_cast<OdekakeWork*>(MEM_ALLOC(sizeof(OdekakeWork)));
        if (!Odekake) return;
        std::memset(Odekake, 0, sizeof *Odekake);
        Task* t = TaskSpawn(TASK_DATA1, 2, OdekakeMasterExec, "AL_OdekakeMenuMaster");
        if (!t) {
            MEM_FREE(Odekake);
            Odekake = nullptr;
            return;
        }
        Odekake->master = t;
        t->dest = MasterDestruct;
        OdekakeBGCreate();
    }
    LinkPortsOpen();
}

void OdekakeModeSwitch() {
    OdekakeWork* w = Odekake;
    if (!w) return;
    w->prevMode = w->mode;
    w->mode = w->nextMode;
    // The new mode starts from step 0 with the cursor on its first entry and the leaving signal
    // down. nextMode is not reset.
    w->step = w->timer = w->busy = w->leaving = w->cursor = 0;
}

s32 OdekakeStepGet() {
    return Odekake ? Odekake->step : -1;
}

// Clearing the timer with the step lets the counted waits, 61 frames in the main flow and 31 in
// the goodbye flow, start from zero.
void OdekakeStepSet(s32 n) {
    if (!Odekake) return;
    Odekake->step = n;
    Odekake->timer = 0;
}

void OdekakeLeave() {
    if (Odekake) Odekake->leaving = 1;
}

// -1 means there is no menu, so callers must test for more than 0 and not merely for non-zero.
s32 OdekakeBusyGet() {
    return Odekake ? Odekake->busy : -1;
}
