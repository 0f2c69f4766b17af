// Action window: the HUD element in the upper right of a player's screen that names the context
// action the player can perform now (icon, plate and a label rendered into a text canvas) and
// lets the player step through the offered actions with one button. Every character module
// attaches one to its player; the kart mode has a reduced variant with a fixed label.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct Task;
struct MsgCanvas;
struct KZS_TEXTURE_LIST;

struct ActionWindowWork {
    s8 player;       // player index 0-7 (the kart records keep 0)
    u8 cyclePressed; // the cycle button was pressed; consumed by the next label (kart: shown)
    s16 timer;       // frames since the window (re)opened
    s16 labelWidth;  // visible label width in pixels
    u16 textWidth;   // measured label text size, unscaled
    u16 textHeight;
    s32 message;       // message number of the current label canvas
    MsgCanvas* canvas; // label canvas, owned by the window (kart: by the kart mode)
    f32 x, y;          // kart only: right and top reference of the window
};
static_assert(sizeof(ActionWindowWork) == 28);
static_assert(offsetof(ActionWindowWork, message) == 12 && offsetof(ActionWindowWork, canvas) == 16);

enum : u32 { ACTION_CYCLE_BUTTON = 0x200, ACTION_BUTTONS = 0x402 };

extern f32 ActionAnchorX[2]; // label anchor of player 0 (one-player and kart) and player 1
// Fills {u0, v0, u1, v1} and the texture list of the kart icon (installed by the kart mode).
extern void (*KartIconQuery)(f32 uv[4], KZS_TEXTURE_LIST** list);
// The running stage's query routine, or null: the garden installs its current-area query (the
// three gardens are areas 1 to 3); the action window works in the garden only in those.
extern s32 (*StageQueryHook)();

// The message number of an action for a character id, -1 when it has no label.
s32 ActionLabelMessage(s32 action, s32 charId);
ActionWindowWork* PlayerOverlayAttach(s32 player);
Task* ActionWindowCreate(Task* playerTask);
ActionWindowWork* ActionWindowOf(Task* window);
void ActionWindowExec(Task* task);
void ActionWindowDisplay(Task* task);
void ActionWindowDestroy(Task* task);
void ActionPlateDraw(ActionWindowWork* w);
void ActionLabelDraw(ActionWindowWork* w);
void ActionIconDraw(ActionWindowWork* w);
Task* KartActionWindowCreate(ActionWindowWork* w, s32 mode);
void KartActionWindowExec(Task* task);
void KartActionWindowDisplay(Task* task);
