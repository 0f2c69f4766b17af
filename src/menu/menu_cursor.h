// List cursors of the menus: one place back, or one place on up to the last entry, with the
// cursor sound whenever the cursor moves.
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
