// List cursors of the menus: one place back, or one place on up to the last entry, with the
// cursor sound whenever the cursor moves; and the opening steps of a screen's flow.
#pragma once
#include "src/gametypes.h"
#include "src/menu/menu.h"

template <class Cursor> void MenuCursorBack(Cursor& cursor) {
    if (cursor > 0) {
        cursor--;
        MenuSe(0x8000);
    }
}

template <class Cursor> void MenuCursorOn(Cursor& cursor, s32 last) {
    if (cursor < last) {
        cursor++;
        MenuSe(0x8000);
    }
}

// Steps 0 and 1 of a screen's flow: the screen is shown and the flow goes to step 1, where it
// waits until the screen stops animating, then goes to step 2. True while the flow is in one of
// them (the caller's own steps start at 2).
// With a screen's own work: `shown` runs at step 0 once the screen is shown, `ready` at step 1
// once it stopped animating (before the flow goes to step 2).
template <class Shown, class Ready> bool MenuFlowOpening(MenuFlowHeader& h, Shown shown, Ready ready) {
    if (MenuStep == 0) {
        h.show = 1;
        shown();
        MenuStep = 1;
    } else if (MenuStep == 1) {
        if (h.busy) return true;
        ready();
        MenuStep = 2;
    } else {
        return false;
    }
    return true;
}

inline bool MenuFlowOpening(MenuFlowHeader& h) {
    return MenuFlowOpening(h, [] {}, [] {});
}
