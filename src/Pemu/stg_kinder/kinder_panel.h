// The kindergarten's window pieces: static panels, buttons that light up while a shared selection
// byte points at them (with a short pulse when they light), and framed boxes in three styles.
// Each piece is a child task of its room.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u32 {
    KINDER_PANEL_SELECTABLE = 0x1,
    KINDER_PANEL_PLAIN = 0x2,
    KINDER_BUTTON_LIT = 0x1,
};

struct KinderPanel {
    f32 x, y, depth;
    u32 colour; // RGBA
    f32 width, height;
    u32 style;     // KINDER_PANEL_*
    u32 part[7];   // panels: their sprite words; buttons: highlight colour and selection byte
    u32 rest[4];
};
static_assert(sizeof(KinderPanel) == 72);

// A button's common record (TaskData1 layout is not used: its own record in the 64-byte slot).
struct KinderButtonWork {
    KinderPanel panel;
    u32 highlight;
    u8* selection;
    u8 index;
    u8 pad[3];
    u32 flags; // KINDER_BUTTON_LIT
    s32 angle; // pulse angle, 16-bit units
    f32 scale;
    f32 amplitude;
    s32 box; // box style 0..2 (boxes only)
};

Task* KinderPanelCreate(Task* room, const KinderPanel* templ, const u32* part);
Task* KinderButtonCreate(Task* room, u8 index, const KinderPanel* templ, u32 highlight, u8* selection);
// A button with a centred literal caption over it; the label is a child of the room.
Task* KinderButtonWithLabel(u8 index, const KinderPanel* templ, u32 highlight, u8* selection, Task* room,
                            const char* caption, Task** label);
Task* KinderBoxCreate(Task* room, s32 style, const KinderPanel* templ);
KinderButtonWork* KinderPieceOf(Task* task);
void KinderButtonExec(Task* task);
// A panel's frame at a scale around its centre: four corners, the edges stretched between them
// and the fill inside, in the RGBA colour.
void KinderFrameDraw(const KinderPanel& p, u32 rgba, f32 scale, f32 depth);
// The mark that shows more rows above (down 0) or below (down 1), centred at (x, y).
void KinderNextMarkDraw(f32 x, f32 y, s32 down);
// A box of style 0..2 tiled from its style's 64-pixel piece over the panel's area.
void KinderBoxDraw(const KinderPanel& p, s32 style, u32 rgba, f32 depth);
// Turns an RGBA word into four floats of 0..1.
void KinderTintSet(u32 rgba, f32 out[4]);

// A column of buttons sharing one cursor, over a panel, with literal captions: up and down move
// within the entries (sound 0x8000), confirm finishes (4103), cancel finishes on the last entry
// and otherwise selects it (4106).
struct KinderMenu {
    u8 cursor;
    u8 finished;
    u8 count;
    u8 open;
    Task* panel;
    Task* buttons[5];
    Task* labels[5];
};
void KinderMenuOpen(KinderMenu* menu, Task* room, s32 count, const char* const* captions, f32 x, f32 y0, f32 dy,
                    u32 highlight);
// One frame of input; 1 once finished.
s32 KinderMenuStep(KinderMenu* menu);
void KinderMenuClose(KinderMenu* menu);

// Pad bits the rooms read (newly pressed, with key repeat for the directions).
enum : u32 {
    KINDER_PAD_CANCEL = 0x2,
    KINDER_PAD_CONFIRM = 0xC,
    KINDER_PAD_UP = 0x10,
    KINDER_PAD_DOWN = 0x20,
    KINDER_PAD_LEFT = 0x40,
    KINDER_PAD_RIGHT = 0x80,
};
enum : s32 {
    KINDER_SE_MOVE = 0x8000,
    KINDER_SE_CONFIRM = 4103,
    KINDER_SE_CANCEL = 4106,
    KINDER_SE_REFUSE = 0x8009,
};
void KinderSe(s32 id);
// Retires a piece (null is ignored) and clears the pointer.
void KinderPieceRetire(Task** piece);
