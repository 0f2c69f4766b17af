// Action window (see a_window.h).
#include "src/a_window.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"

// Steps a player through the actions on offer and draws an icon with a sliding text label for the
// current one. The player's window is a child of the player's task: its step function changes
// offerExtra, and its display function turns that into a message, rebuilds the text canvas when
// the message changes and opens the label after a wait. ActionIconDraw leaves its edge in
// ActionAnchorX, which the plate and the label, drawn before it, read on the next frame. The kart
// window uses the same drawing functions on a work block that its caller owns.
f32 ActionAnchorX[2];
// When set, it supplies the kart icon's texture rectangle and list; when null, the whole picture
// is drawn with the list already set.
void (*KartIconQuery)(f32 uv[4], KZS_TEXTURE_LIST** list) = nullptr;
// Gives the current area on stage 90; while it is null, no area check is made.
s32 (*StageQueryHook)() = nullptr;

namespace {

constexpr f32 kLabelScale = 0.7f;
enum : s32 { TEX_PLATE = 5023, TEX_ICON = 5024, TEX_KART_ICON = 10000000 };

// {action, message} pairs ended by action -1.
const s32 CommonLabels[] = {19, 5,  22, 6,  23, 7,  26, 8,  33, 9,  44, 10, 20, 12, 24, 13, 42,
                            14, 41, 5,  50, 15, 45, 16, 46, 16, 48, 15, 49, 17, 43, 11, -1, -1};
// The character tables serve actions from 59 up, so one action can have different texts: 60 gives
// message 18 for character 0, 41 for character 2 and none for character 4.
const s32 HeroLabels[] = {60, 18, 59, 19, 71, 42, 74, 40, 84, 20, 85, 21, 86, 22, 78, 34, 83, 43, -1, -1};
const s32 LirraLabels[] = {60, 18, 59, 19, 71, 42, 84, 20, 85, 53, 86, 54, 78, 34, 83, 43, -1, -1};
const s32 RivalLabels[] = {60, 18, 59, 19, 71, 42, 84, 20, 85, 47, 86, 23, 78, 34, -1, -1};
const s32 HunterLabels[] = {78, 24, 71, 25, 77, 26, 61, 27, 64, 27, 65, 27,
                            68, 27, 82, 28, 83, 29, 84, 30, 85, 31, -1, -1};
const s32 OressaLabels[] = {78, 24, 71, 25, 77, 67, 61, 27, 64, 27, 65,
                            27, 68, 27, 83, 55, 84, 56, 85, 57, -1, -1};
const s32 HeroineLabels[] = {78, 48, 71, 49, 77, 50, 61, 27, 64, 27, 65, 27, 68, 27,
                             82, 71, 83, 45, 84, 46, 85, 44, 86, 38, 87, 39, -1, -1};
const s32 VendraLabels[] = {78, 48, 71, 25, 77, 68, 61, 27, 64, 27, 65,
                            27, 68, 27, 83, 58, 84, 59, 85, 60, -1, -1};
const s32 VillainWalkerLabels[] = {66, 32, 61, 25, 63, 35, 64, 36, 65, 37, -1, -1};
const s32 VillainWalker2Labels[] = {66, 32, 62, 69, 63, 64, 64, 65, 65, 66, -1, -1};
const s32 FoxWalkerLabels[] = {66, 32, 62, 33, 63, 35, 64, 36, 65, 37, -1, -1};
const s32 FoxWalker2Labels[] = {66, 32, 62, 52, 63, 61, 64, 62, 65, 63, -1, -1};
const s32 OnFootLabels[] = {60, 41, -1, -1};

const s32* CharacterLabels(s32 charId) {
    switch (charId) {
    case 0:
        return HeroLabels;
    case 8:
        return LirraLabels;
    case 1:
    case 12:
        return RivalLabels;
    case 4:
        return HunterLabels;
    case 15:
        return OressaLabels;
    case 5:
        return HeroineLabels;
    case 16:
        return VendraLabels;
    case 7:
        return VillainWalkerLabels;
    case 14:
        return VillainWalker2Labels;
    case 6:
        return FoxWalkerLabels;
    case 13:
        return FoxWalker2Labels;
    case 2:
    case 3:
        return OnFootLabels;
    default:
        // Without a table, actions from 59 up find no message and the window hides.
        return nullptr;
    }
}

PlayerWork* WorkOf(s32 player) {
    return player >= 0 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
}

bool HasOffers(s32 player) {
    const PlayerWork* pw = WorkOf(player);
    const Task* t = player >= 0 && player < PLAYER_MAX ? PlayerTaskTbl[player] : nullptr;
    // A player task without a step function counts as having no offers, even if the count is still
    // set.
    return pw && pw->offerCount >= 1 && t && t->exec;
}

// Index of the current offer in the ring, -1 when it is not there.
s32 OfferIndex(const PlayerWork* pw) {
    // At most 8 entries are read, whatever the count says. offerExtra is stored through an s8
    // cast, so it is compared as u8 to match ids above 127.
    const s32 n = pw->offerCount > 8 ? 8 : pw->offerCount;
    for (s32 i = 0; i < n; i++)
        if (pw->offer[i] == (u8)pw->offerExtra) return i;
    return -1;
}

// Stages and modes where the window sits 32 px lower. The icon and the label both ask here, which
// keeps them together.
bool MovedDownStage() {
    const s32 st = StageNumber;
    if ((st >= 60 && st <= 68) || st == 19 || st == 20 || st == 29 || st == 33 || st == 42) return true;
    if (Mission == 3) return true;
    if (Mission == 0 && ((st == 3 && TwoPlayerMode == 0) || st == 4 || st == 8)) return true;
    return false;
}

bool KartStage() {
    return StageNumber >= 70 && StageNumber <= 79;
}

f32 AnchorOf(const ActionWindowWork* w) {
    // Kart stages use slot 0 for either player, the slot in which ActionIconDraw stores the kart
    // anchor.
    if (KartStage()) return ActionAnchorX[0];
    return TwoPlayerMode && w->player == 1 ? ActionAnchorX[1] : ActionAnchorX[0];
}

f32 LabelTop(const ActionWindowWork* w) {
    if (KartStage()) return w->y;
    // Outside kart stages this is 8 px below the icon's top, which ActionIconDraw puts at 39 or
    // 47.
    return (TwoPlayerMode ? 47.0f : 55.0f) + (MovedDownStage() ? 32.0f : 0.0f);
}

// Outside the three gardens' areas the garden's window neither steps nor draws.
bool GardenAreaElsewhere() {
    if (StageNumber != 90 || !StageQueryHook) return false;
    const s32 area = StageQueryHook();
    return area < 1 || area > 3;
}

void Hide(ActionWindowWork* w) {
    // The next showing starts its fade, wait and slide from zero. The canvas is kept, so an
    // unchanged message needs no new text.
    w->timer = 0;
    w->labelWidth = 0;
}

void Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 depth, f32 u0, f32 v0, f32 u1, f32 v1, u32 colour,
          s32 globalIndex) {
    const KzScreenTexVertex v[4] = {{x0, y0, depth, u0, v0, colour},
                                    {x1, y0, depth, u1, v0, colour},
                                    {x0, y1, depth, u0, v1, colour},
                                    {x1, y1, depth, u1, v1, colour}};
    if (globalIndex >= 0)
        kzDrawTexturePolygon(4, globalIndex, v, 1);
    else
        kzDrawTextureQuad(v, 1);
}

void ActionWindowFree(Task* task) {
    // The canvas goes first because it is reached through the block freed next. Clearing userWord
    // then makes ActionWindowOf return null.
    ActionWindowDestroy(task);
    ActionWindowWork* w = ActionWindowOf(task);
    if (w) MemFreeG(w, "a_window", 126);
    task->userWord = 0;
}

} // namespace

s32 ActionLabelMessage(s32 action, s32 charId) {
    const s32* table = action < 59 ? CommonLabels : CharacterLabels(charId);
    if (!table) return -1;
    for (s32 i = 0; table[i] != -1; i += 2)
        if (table[i] == action) return table[i + 1];
    return -1;
}

ActionWindowWork* ActionWindowOf(Task* window) {
    return window ? SlotAs<ActionWindowWork*>(window->userWord) : nullptr;
}

Task* ActionWindowCreate(Task* playerTask) {
    if (!playerTask) return nullptr;
    Task* task = TaskSpawnChild(0, ActionWindowExec, playerTask);
    if (!task) return nullptr;
    // The zeroed block has no canvas and a timer of 0, so the first display builds the text and
    // begins the wait.
    ActionWindowWork* w =
        static_cast<ActionWindowWork*>(MemCallocG(1, sizeof(ActionWindowWork), "a_window", 126));
    if (!w) {
        TaskRelease(task);
        return nullptr;
    }
    SlotSet(task->userWord, w);
    task->dest = ActionWindowFree;
    return task;
}

ActionWindowWork* PlayerOverlayAttach(s32 player) {
    const s32 st = StageNumber;
    // On these stages only player 0 gets a window, so a null result does not have to mean a failed
    // allocation.
    if (player != 0 && (st == 19 || st == 20 || st == 29 || st == 33 || st == 42)) return nullptr;
    if (player < 0 || player >= PLAYER_MAX) return nullptr;
    Task* task = ActionWindowCreate(PlayerTaskTbl[player]);
    if (!task) return nullptr;
    task->disp5 = ActionWindowDisplay;
    ActionWindowWork* w = ActionWindowOf(task);
    w->player = (s8)player;
    return w;
}

void ActionWindowExec(Task* task) {
    ActionWindowWork* w = ActionWindowOf(task);
    if (!w) return;
    PlayerWork* pw = WorkOf(w->player);
    if (!pw || GardenAreaElsewhere()) return;
    if (!HasOffers(w->player)) {
        // Forgets the choice once the offers end, so that a later list does not begin from a stale
        // one.
        pw->offerExtra = 0;
        return;
    }
    const KZS_PAD& pad = PlayerPad[w->player];
    // The cycle button counts only while no action button is held. An offerExtra of 3 moves on to
    // the next offer without a press.
    const bool cycle = (pad.press & ACTION_CYCLE_BUTTON) && !(pad.on & ACTION_BUTTONS);
    if (!cycle && pw->offerExtra != 3) return;
    const s32 n = pw->offerCount > 8 ? 8 : pw->offerCount;
    const s32 i = OfferIndex(pw);
    // HasOffers has made sure that n is at least 1, so the modulo cannot divide by zero. With
    // three offers index 2 wraps to 0, and a choice no longer in the list restarts at entry 0.
    pw->offerExtra = (s8)pw->offer[i < 0 ? 0 : (i + 1) % n];
    if (cycle) w->cyclePressed = 1;
}

void ActionWindowDisplay(Task* task) {
    ActionWindowWork* w = ActionWindowOf(task);
    if (!w || !HudShown || CardBusy) return;
    // With a split screen, a window is drawn just in the pass of its own player's screen.
    if (SplitScreen == 1 && CameraCurScreen != w->player) return;
    if (GardenAreaElsewhere()) return;
    PlayerWork* pw = WorkOf(w->player);
    if (!pw || !HasOffers(w->player)) {
        Hide(w);
        return;
    }
    const s32 base = pw->baseChar;
    s32 action;
    const s32 i = OfferIndex(pw);
    if (i >= 0) {
        action = (u8)pw->offerExtra;
    } else {
        // With no valid choice the first offer stands in. The combinations tested below show
        // nothing in that case, but do appear once they are the actual choice.
        action = pw->offer[0];
        const bool hunter = base == 4 || base == 5;
        if ((action == 71 && hunter) || (action == 77 && hunter && StageNumber == 90) ||
            (action == 60 && (base == 2 || base == 3))) {
            Hide(w);
            return;
        }
    }
    if (PlayerPad[w->player].on & ACTION_BUTTONS) {
        const bool keep =
            (action == 60 && (base == 0 || base == 1)) || (action == 66 && (base == 6 || base == 7));
        if (!keep) {
            Hide(w);
            return;
        }
    }
    const s32 message = ActionLabelMessage(action, pw->charId);
    if (message < 0) {
        Hide(w);
        return;
    }
    // A changed message costs one frame without drawing: the old canvas is freed here, and the
    // next call finds none and builds the new one.
    if (message != w->message && w->canvas) {
        MsgCanvasFree(w->canvas);
        w->canvas = nullptr;
        Hide(w);
        return;
    }
    if (!w->canvas) {
        const char* text = TextCommonGet(message);
        w->canvas = MsgCanvasCreate(text ? text : "", TextLanguage, 0, -1);
        if (!w->canvas) return;
        MsgTextMeasure(text, w->canvas, TextLanguage, &w->textWidth, &w->textHeight);
        w->canvas->scaleX = w->canvas->scaleY = kLabelScale;
        w->message = message;
        // Cycling cuts the wait short: from 40, this frame still draws the icon alone and the
        // label opens on the next.
        if (w->cyclePressed) {
            w->timer = 40;
            w->cyclePressed = 0;
        }
    }
    const u8 fog = HudFogOff();
    // The value before the step decides, so from 0 the icon stands alone for 41 frames. The timer
    // then rests at 41.
    const s16 before = w->timer;
    if (w->timer <= 40) w->timer++;
    // A pause or this demo kind stops the drawing, but the timer and the label's width still
    // advance.
    const bool hidden = DemoKind == 1 || PausedBy != 0;
    if (before > 40) {
        //! A text wider than the 16-bit word (a long line of the text data) keeps the word's wrap.
        const s16 full = (s16)(s32)((f32)w->textWidth * kLabelScale);
        // The label opens by 8 px a frame up to its full width: a text 100 wide scales to 70 and
        // is open after nine frames.
        w->labelWidth = (s16)(w->labelWidth + 8 > full ? full : w->labelWidth + 8);
        if (!hidden) {
            ActionPlateDraw(w);
            ActionLabelDraw(w);
        }
    }
    if (!hidden) ActionIconDraw(w);
    // A return added between HudFogOff and this line would skip putting the fog state back.
    HudFog(fog);
}

void ActionWindowDestroy(Task* task) {
    // Frees the canvas but not the work block; a later display call can build a new canvas in it.
    ActionWindowWork* w = ActionWindowOf(task);
    if (w && w->canvas) {
        MsgCanvasFree(w->canvas);
        w->canvas = nullptr;
    }
}

void ActionPlateDraw(ActionWindowWork* w) {
    FullScreenViewport full(TwoPlayerMode != 0);
    const f32 a = AnchorOf(w), lw = w->labelWidth, ly = LabelTop(w);
    const f32 h = (f32)w->textHeight * kLabelScale;
    if (!HudTexListSet()) return; // the plate is a picture of the HUD's archive
    // Two halves of one picture: a left end of fixed 16 px, then the right half stretched from the
    // label's left edge to 15 px past the anchor.
    Quad(a - lw - 16.0f, ly - 3.0f, a - lw, ly + h + 3.0f, 0.9f, 0.0f, 0.0f, 0.5f, 1.0f, HUD_WHITE,
         TEX_PLATE);
    Quad(a - lw, ly - 3.0f, a + 15.0f, ly + h + 3.0f, 0.9f, 0.5f, 0.0f, 1.0f, 1.0f, HUD_WHITE, TEX_PLATE);
}

void ActionLabelDraw(ActionWindowWork* w) {
    if (!w->canvas) return;
    FullScreenViewport full(TwoPlayerMode != 0);
    const f32 lw = w->labelWidth, h = (f32)w->textHeight * kLabelScale;
    const f32 x = AnchorOf(w) - lw - 6.0f, y = LabelTop(w);
    // The texture size is scaled like the label, with 1 in place of a zero size because both
    // values are divisors below. lw / tw limits the drawing to the part opened so far: 70 px of a
    // 256-px texture (179.2 scaled) gives u = 0.39.
    const f32 tw = w->canvas->texWidth ? (f32)w->canvas->texWidth * kLabelScale : 1.0f;
    const f32 th = w->canvas->texHeight ? (f32)w->canvas->texHeight * kLabelScale : 1.0f;
    kzSetTextureList(&w->canvas->texList);
    kzSetTexture(0);
    // A black copy 2 px to the right and down serves as the shadow of the grey text.
    Quad(x + 2.0f, y + 2.0f, x + 2.0f + lw, y + 2.0f + h, 0.908f, 0.0f, 0.0f, lw / tw, h / th, 0xFF000000u,
         -1);
    Quad(x, y, x + lw, y + h, 0.919f, 0.0f, 0.0f, lw / tw, h / th, 0xFFC0C0C0u, -1);
}

void ActionIconDraw(ActionWindowWork* w) {
    FullScreenViewport full(TwoPlayerMode != 0);
    // The icon fades in over 16 frames: a timer of 8 gives alpha 128, and 16 gives 256, held to
    // 255.
    const s32 a16 = 16 * w->timer;
    const u32 colour = ((u32)(a16 > 255 ? 255 : a16 < 0 ? 0 : a16) << 24) | 0xFFFFFFu;
    // Edges are scaled about x = 320 by the wide factor: at 0.75 an edge at 592 moves to 524, and
    // at 1 nothing moves.
    const f32 k = HudWideFactor() - 1.0f;
    const bool wide = HudWindowAspect() > 1.6f;
    const bool two = TwoPlayerMode != 0;
    const f32 textW = (f32)w->textWidth * kLabelScale;
    if (KartStage()) {
        const f32 r = w->x, top = w->y - 7.0f;
        const f32 rw = r + k * (r - 320.0f), lx = r - textW;
        f32 x0, x1, anchor;
        if (!wide) {
            x0 = rw - 16.0f;
            x1 = r + 39.0f + k * (lx - 320.0f);
            anchor = x0 + 15.0f;
        } else if (!two) {
            x0 = rw - 32.0f;
            x1 = r + 43.0f + k * (lx - 320.0f);
            anchor = x0 + 15.0f;
        } else {
            x0 = rw + 31.0f;
            x1 = r + 106.0f + k * (lx - 320.0f);
            anchor = x0 - 32.0f;
        }
        f32 uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        KZS_TEXTURE_LIST* list = nullptr;
        if (KartIconQuery) KartIconQuery(uv, &list);
        if (list) kzSetTextureList(list);
        Quad(x0, top, x1, top + 32.0f, 0.909f, uv[0], uv[1], uv[2], uv[3], colour, TEX_KART_ICON);
        ActionAnchorX[0] = anchor;
        return;
    }
    // Both values lie 48 px inside a right edge: 320 for the left one of two players, 640
    // otherwise.
    const f32 r0 = two && w->player == 0 ? 272.0f : 592.0f;
    const f32 top = (two ? 39.0f : 47.0f) + (MovedDownStage() ? 32.0f : 0.0f);
    const f32 rw = r0 + k * (r0 - 320.0f), lx = r0 - textW;
    f32 x0, x1;
    if (!two) {
        // At a wide factor of 1 both forms give 560 to 592. At other factors the first keeps the
        // icon 32 px wide, while the second lets its width vary with the text's.
        x0 = wide ? rw - 32.0f : r0 + k * (lx - 320.0f) - 32.0f;
        x1 = rw;
    } else if (!wide) {
        x0 = w->player == 0 ? rw + 4.0f : rw - 32.0f;
        x1 = w->player == 0 ? rw + 36.0f : rw;
    } else {
        const s32 st = StageNumber;
        const f32 d = (st == 15 || st == 39 || st == 45 || st == 48 || st == 53 || st == 58) ? -14.0f : 0.0f;
        x0 = rw - 16.0f + d;
        x1 = rw + 16.0f + d;
    }
    // The icon is a picture of the HUD's archive; the label is placed from its edge all the same.
    if (HudTexListSet()) Quad(x0, top, x1, top + 32.0f, 0.909f, 0.0f, 0.0f, 1.0f, 1.0f, colour, TEX_ICON);
    // Picks the slot by the same rule as AnchorOf; the two must change together.
    ActionAnchorX[two && w->player == 1 ? 1 : 0] = x0;
}

// ---- The kart window ----

namespace {
void KartWindowClear(Task* task) {
    // The work block belongs to the caller of KartActionWindowCreate, so it is let go here without
    // being freed, unlike in ActionWindowFree.
    task->userWord = 0;
}
} // namespace

Task* KartActionWindowCreate(ActionWindowWork* w, s32 mode) {
    if (!w) return nullptr;
    Task* task = TaskNewLinked(2, KartActionWindowExec, "cartAWindowExec");
    if (!task) return nullptr;
    // The step function keeps its state in data1->action and reads it without a test, so a task
    // without data1 is released at once.
    task->data1 = TaskData1New();
    if (!task->data1) {
        TaskRelease(task);
        return nullptr;
    }
    SlotSet(task->userWord, w);
    task->disp5 = KartActionWindowDisplay;
    task->dest = KartWindowClear;
    w->y = mode == 1 ? 200.0f : 400.0f;
    return task;
}

void KartActionWindowExec(Task* task) {
    ActionWindowWork* w = ActionWindowOf(task);
    if (!w) return;
    // The first step just sets up. It clears cyclePressed, so a request raised before it has run
    // is lost.
    if (task->data1->action == 0) {
        w->timer = 0;
        w->x = 580.0f;
        w->labelWidth = 0;
        w->cyclePressed = 0;
        if (w->canvas) w->canvas->scaleX = w->canvas->scaleY = kLabelScale;
        task->data1->action = 1;
        return;
    }
    // In this window cyclePressed is the switch that shows it. While it is zero the timer and
    // width are held at zero, so the next showing begins with the fade again.
    if (!w->cyclePressed) {
        w->labelWidth = 0;
        w->timer = 0;
        return;
    }
    if (w->timer <= 40) {
        w->timer++;
        return;
    }
    //! A text wider than the 16-bit word keeps the word's wrap, as the action window's.
    const s16 full = (s16)(s32)((f32)w->textWidth * kLabelScale);
    w->labelWidth = (s16)(w->labelWidth + 8 > full ? full : w->labelWidth + 8);
    // Any value above 40 keeps the label open; 100 also holds the icon's alpha at 255.
    w->timer = 100;
}

void KartActionWindowDisplay(Task* task) {
    ActionWindowWork* w = ActionWindowOf(task);
    if (!w || !w->cyclePressed) return;
    const u8 fog = HudFogOff();
    // During the wait the icon is drawn alone, which sets ActionAnchorX before the plate and the
    // label first read it.
    if (w->timer > 40) {
        ActionPlateDraw(w);
        ActionLabelDraw(w);
    }
    ActionIconDraw(w);
    HudFog(fog);
}
