// The transporter menu's widgets: the large title bar, the main menu's bars, the goodbye window,
// the parameter window of the creature in the machine and the scrolling tiled background. Every
// widget keeps the master's busy flag raised while it moves, plays its closing animation once a
// choice is made (leaving) and retires when the master is gone. The plates, captions, window
// pieces and tiles are frames of the transporter menu sheet, stretched to their size and tinted.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/menu/al_select_menu.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_odekake/odekake_menu.h"
#include "src/Text.h"
#include "src/memmgr.h"
#include "src/menu/menu.h"
#include "src/task.h"

namespace {
// The title slides left until x reaches 88 and slides back out to the right; it retires once x
// passes 650, beyond the 640 wide screen.
constexpr f32 TITLE_REST_X = 88.0f, TITLE_OFF_X = 650.0f;
// Widths change by 20 a frame, so a bar opens in 10 frames (9 steps give 180, the tenth is cut to
// 184) and a window in 11.
constexpr f32 BAR_WIDTH = 184.0f, WINDOW_WIDTH = 204.0f;
constexpr s32 WINDOW_ROWS = 9;
constexpr f32 ROW_HEIGHT = 24.0f;
// The bar's wait is shortened by its own opening delay, see BarStep.
constexpr s32 BAR_CLOSE_FRAMES = 80, WINDOW_CLOSE_FRAMES = 60, TITLE_CLOSE_FRAMES = 6;
constexpr s32 GOODBYE_TEXT = 39;

// The record lies over the task's raw work56 bytes, so it must fit in 56 bytes. The background
// task keeps a BGWork there instead and must go through BGOf.
OdekakeWidgetWork* WidgetOf(Task* t) {
    return t ? reinterpret_cast<OdekakeWidgetWork*>(t->work56) : nullptr;
}

// The master clears the flag every frame, so a moving widget has to call this on each of its
// steps; one call does not last.
void Busy() {
    if (Odekake) Odekake->busy = 1;
}

bool Leaving() {
    return Odekake && Odekake->leaving;
}

// Moves v toward the end by step; true once there.
bool Toward(f32& v, f32 end, f32 step) {
    // The test follows the sign of step, and the clamp makes v land exactly on the end: 180 + 20 =
    // 200 becomes 184. Calling it again at the end returns true again. A step of 0 never arrives.
    v += step;
    if ((step > 0.0f && v >= end) || (step < 0.0f && v <= end)) {
        v = end;
        return true;
    }
    return false;
}

u32 Argb(f32 alpha, u32 rgb) {
    // Clamped before the conversion, as a value above 1 would not fit the top byte. An alpha of
    // 0.5 gives 127, so 0x7F.
    const f32 a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    return static_cast<u32>(a * 255.0f) << 24 | (rgb & 0xFFFFFFu);
}

// A full turn is 65536 units. The mask keeps an ever-growing angle within one turn before the
// sine, so precision does not fade with time.
f32 Pulse(s32 angle) {
    return std::sin(static_cast<f32>(angle & 0xFFFF) * (6.2831853f / 65536.0f));
}

// The two windows exist at most once.
Task* g_goodbye = nullptr;
Task* g_param = nullptr;

// Frames of the transporter menu sheet (256 x 256), each stretched over its panel.
enum : s32 {
    // The order must match the rows of kFrames, because these values index it directly.
    F_TITLE, F_TITLE_EDGE, F_CAPTION_MAIN, F_CAPTION_GOODBYE, F_PLATE, F_PLATE_GREY, F_PLATE_LIT, F_PLATE_CHOSEN,
    F_GLOW, F_WINDOW, F_ROW_LINE, F_ICON, F_TILE, F_COUNT
};
const KZS_SPRITE_FRAME kFrames[F_COUNT] = {
    {16, 44, 0, 0, 0, 0, 16, 44, 0, 0},        {16, 4, 0, 0, 16, 0, 32, 4, 0, 0},
    {180, 24, 0, 0, 0, 48, 180, 72, 0, 0},     {180, 24, 0, 0, 0, 72, 180, 96, 0, 0},
    {16, 36, 0, 0, 32, 0, 48, 36, 0, 0},       {16, 36, 0, 0, 48, 0, 64, 36, 0, 0},
    {16, 36, 0, 0, 64, 0, 80, 36, 0, 0},       {16, 36, 0, 0, 80, 0, 96, 36, 0, 0},
    {16, 40, 0, 0, 96, 0, 112, 40, 0, 0},      {16, 24, 0, 0, 112, 0, 128, 24, 0, 0},
    {16, 1, 0, 0, 128, 0, 144, 1, 0, 0},       {32, 32, 0, 0, 144, 0, 176, 32, 0, 0},
    {64, 64, 0, 0, 192, 0, 256, 64, 0, 0},
};

// A frame stretched over (x1, y1)-(x2, y2) in the colour (alpha in the top byte).
void Panel(s32 frame, u32 argb, f32 x1, f32 y1, f32 x2, f32 y2, f32 depth) {
    const KZS_SPRITE_FRAME& f = kFrames[frame];
    AlSpriteColourArgb(argb);
    // The scale is the wanted size over the frame's own size: the title's 16 wide frame over a 624
    // wide bar is scaled by 39.
    AlSpriteDraw(&OdekakeMenuTexList, kFrames, frame, x1, y1, depth, (x2 - x1) / f.width, (y2 - y1) / f.height, 2, 2);
}

void ModelFree(OdekakeWidgetWork* w) {
    // The kind is tested first because model shares its storage with a bar's available pointer,
    // which must not be released as a task.
    if (w->kind == ODE_PARAM && w->model) {
        TaskRelease(w->model);
        w->model = nullptr;
    }
}

void TextFree(OdekakeWidgetWork* w) {
    if (w->text) {
        AlMsgTextFree(w->text);
        // Cleared so that a rebuild in WindowContent and the destructor can both call this without
        // freeing the text twice.
        w->text = nullptr;
    }
}

void TitleStep(Task* task, OdekakeWidgetWork* w) {
    // Leaving cuts into any opening stage. The state test lets this happen once, since otherwise
    // the timer would restart every frame and the close would not get past its wait.
    if (Leaving() && w->state < 4) {
        w->state = 4;
        w->timer = 0;
    }
    switch (w->state) {
    case 0:
        // Eases by a tenth of the remaining way plus a constant 2. Without the constant the title
        // would only creep toward 88; from 650 the first step is -58.2.
        w->x += (TITLE_REST_X - w->x) * 0.1f - 2.0f;
        if (w->x <= TITLE_REST_X) {
            w->x = TITLE_REST_X;
            w->state = 1;
        }
        break;
    case 1:
        if (Toward(w->alpha, 1.0f, 0.1f)) w->state = 2;
        break;
    case 2:
        if (Toward(w->glow, 1.0f, 0.05f)) w->state = 3;
        break;
    case 3:
        break;
    case 4:
        if (++w->timer >= TITLE_CLOSE_FRAMES) w->state = 5;
        break;
    case 5:
        // Closing undoes the opening in reverse: caption, bar, then the slide. A stage that had
        // not begun opening is already at 0 and passes in one frame.
        if (Toward(w->glow, 0.0f, -0.08f)) w->state = 6;
        break;
    case 6:
        if (Toward(w->alpha, 0.0f, -0.1f)) w->state = 7;
        break;
    default:
        // The slide gathers speed with distance: 3 a frame at rest, 11 when the title is 100 away.
        w->x += 3.0f - (TITLE_REST_X - w->x) * 0.08f;
        if (w->x > TITLE_OFF_X) {
            TaskRetire(task);
            // Returns before Busy, so a retired title no longer holds the master's flag.
            return;
        }
        break;
    }
    if (w->state != 3) Busy();
}

// Reads Odekake without a test; WidgetExec has already made sure that the master exists.
void BarStep(Task* task, OdekakeWidgetWork* w) {
    const bool under = Odekake->cursor == w->sub;
    // 1792 units a frame make one pulse last about 37 frames.
    w->angle += 1792;
    w->glow += under ? 0.05f : -0.05f;
    w->glow = w->glow < 0.0f ? 0.0f : (w->glow > 1.0f ? 1.0f : w->glow);
    if (Leaving() && w->state < 3) {
        // Taken once, at the moment of leaving, so the chosen bar keeps its colour even if the
        // cursor changes while the bars close.
        w->chosen = under ? 1 : 0;
        w->state = 3;
        w->timer = 0;
    }
    switch (w->state) {
    case 0:
        if (++w->timer >= w->delay) w->state = 1;
        break;
    case 1: {
        // The width is stepped on its own line so that it and the alpha both advance every frame;
        // the stage ends when the slower one, the alpha, is there too.
        const bool wide = Toward(w->width, BAR_WIDTH, 20.0f);
        if (Toward(w->alpha, 1.0f, 0.05f) && wide) w->state = 2;
        break;
    }
    case 2:
        break;
    case 3:
        // A larger delay means a shorter wait, so the bar that opened last closes first: a delay
        // of 10 waits 70 frames, a delay of 0 waits 80.
        if (++w->timer >= BAR_CLOSE_FRAMES - w->delay) w->state = 4;
        break;
    case 4:
        if (Toward(w->alpha, 0.0f, -0.08f)) w->state = 5;
        break;
    default:
        if (Toward(w->width, 0.0f, -20.0f)) {
            TaskRetire(task);
            return;
        }
        break;
    }
    if (w->state != 2) Busy();
}

// The window's content once it stands open: the goodbye text, or the creature in the machine.
void WindowContent(OdekakeWidgetWork* w) {
    if (w->kind == ODE_GOODBYE) {
        TextFree(w);
        // Without the table or the entry the text stays null, and WindowDraw then shows the window
        // with its icon alone.
        const char* text = AlWarnTable ? AlMsgTableGet(AlWarnTable, GOODBYE_TEXT) : nullptr;
        if (text) w->text = AlMsgTextBuild(text, TextLanguage == 0, TextLanguage == 0 ? 198 : 228);
        return;
    }
    ModelFree(w);
    // With no creature in the machine the model stays null, which ModelFree accepts.
    if (PemuSlot* slot = LinkTransferSlot())
        w->model = PemuShowCreate(slot, nullptr, w->x + 60.0f, w->y - 100.0f, -31.0f, 0, 0x20u | PEMU_FLAG_SHADOW);
}

// Opens in the order wait, rows, width, alpha, content, and closes the other way round. State 4 is
// the only one at rest; the other states keep the menu busy.
void WindowStep(Task* task, OdekakeWidgetWork* w) {
    w->angle += 1792;
    if (Leaving() && w->state < 5) {
        w->state = 5;
        w->timer = 0;
    }
    switch (w->state) {
    case 0:
        if (++w->timer >= 20) w->state = 1;
        break;
    case 1:
        if (++w->rows >= WINDOW_ROWS) w->state = 2;
        break;
    case 2:
        if (Toward(w->width, WINDOW_WIDTH, 20.0f)) w->state = 3;
        break;
    case 3:
        if (Toward(w->alpha, 1.0f, 0.05f)) {
            w->state = 4;
            // Built on the change into state 4 and not inside it, so the text or the creature is
            // made once and not every frame.
            WindowContent(w);
        }
        break;
    case 4:
        break;
    case 5:
        if (++w->timer >= WINDOW_CLOSE_FRAMES) w->state = 6;
        break;
    case 6:
        if (Toward(w->alpha, 0.0f, -0.08f)) {
            // The creature is a task of its own, so it is released as soon as the fade ends
            // instead of standing there while the window shrinks. The text waits for the
            // destructor, as nothing draws it at alpha 0.
            ModelFree(w);
            w->state = 7;
        }
        break;
    case 7:
        if (Toward(w->width, 0.0f, -20.0f)) w->state = 8;
        break;
    default:
        // The test covers a window told to leave before its first row had opened: it has 0 rows
        // and retires at once.
        if (w->rows > 0) --w->rows;
        if (w->rows <= 0) {
            TaskRetire(task);
            return;
        }
        break;
    }
    if (w->state != 4) Busy();
}

void WidgetExec(Task* task) {
    OdekakeWidgetWork* w = WidgetOf(task);
    // The steps below use the master directly, so a widget that outlives it has to retire here.
    if (!w || !Odekake) {
        TaskRetire(task);
        return;
    }
    if (w->kind == ODE_TITLE) TitleStep(task, w);
    else if (w->kind == ODE_BAR) BarStep(task, w);
    else WindowStep(task, w);
}

// Runs for every way a widget can end, including the loss of the master in mid-animation. Clearing
// the window pointers is what allows the same window to be created again.
void WidgetDestruct(Task* task) {
    if (task == g_goodbye) g_goodbye = nullptr;
    if (task == g_param) g_param = nullptr;
    if (OdekakeWidgetWork* w = WidgetOf(task)) {
        ModelFree(w);
        TextFree(w);
    }
}

// Sets only the identity, place and delay. The steps count on state, timer, width, alpha, glow,
// rows and the pointers starting at zero, which has to come with the task's work.
Task* WidgetCreate(s16 kind, s16 sub, f32 x, f32 y, s32 delay, const char* name) {
    if (!Odekake) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK56, 3, WidgetExec, name);
    if (!t) return nullptr;
    OdekakeWidgetWork* w = WidgetOf(t);
    w->kind = kind;
    w->sub = sub;
    w->x = x;
    w->y = y;
    w->delay = delay;
    t->disp = OdekakeWidgetDisplay;
    t->dest = WidgetDestruct;
    return t;
}

void TitleDraw(const OdekakeWidgetWork* w) {
    // The bar runs from x to past the screen's right edge; the caption sits on its left part.
    Panel(F_TITLE, Argb(w->alpha * 0.85f, 0x183860u), w->x - 24.0f, w->y - 22.0f, w->x + 600.0f, w->y + 22.0f, -20.0f);
    Panel(F_TITLE_EDGE, Argb(w->alpha, 0x58A8E8u), w->x - 24.0f, w->y + 18.0f, w->x + 600.0f, w->y + 22.0f, -20.5f);
    const u32 caption = w->sub == 0 ? 0xFFFFFFu : 0xFFE0A0u;
    Panel(w->sub == 0 ? F_CAPTION_MAIN : F_CAPTION_GOODBYE, Argb(w->glow, caption), w->x, w->y - 12.0f, w->x + 180.0f, w->y + 12.0f, -21.0f);
}

void BarDraw(const OdekakeWidgetWork* w) {
    if (w->state == 0) return;
    // The flag is read through the pointer on every draw, so a change shows at once. A null
    // pointer counts as not available.
    const bool available = w->available && *w->available;
    s32 frame = available ? F_PLATE : F_PLATE_GREY;
    u32 plate = available ? 0x3060B0u : 0x707070u;
    if (available && Odekake && Odekake->cursor == w->sub) {
        frame = F_PLATE_LIT;
        plate = 0x40A0F0u;
    }
    // Comes last so that the chosen colour wins over lit and grey.
    if (w->chosen) {
        frame = F_PLATE_CHOSEN;
        plate = 0xF0C040u;
    }
    const f32 half = w->width * 0.5f;
    Panel(frame, Argb(w->alpha, plate), w->x - half, w->y - 18.0f, w->x + half, w->y + 18.0f, -20.0f);
    // The highlight pulses over the plate.
    if (w->glow > 0.0f) {
        // At full highlight the glow swells and shrinks between 0.9 and 1.1 of its size; at half
        // highlight the swing is half as wide.
        const f32 grow = 1.0f + 0.1f * w->glow * Pulse(w->angle);
        Panel(F_GLOW, Argb(w->alpha * w->glow * 0.5f, 0xFFFFFFu), w->x - half * grow, w->y - 20.0f * grow,
                   w->x + half * grow, w->y + 20.0f * grow, -19.5f);
    }
}

void WindowDraw(const OdekakeWidgetWork* w) {
    if (w->state == 0) return;
    const f32 half = w->width * 0.5f;
    // Taken from the full nine rows and not from the open ones, so the top stays put and the
    // window grows downward: with y at 240 the top is 132, and the bottom moves from 156 to 348.
    const f32 top = w->y - WINDOW_ROWS * ROW_HEIGHT * 0.5f;
    const f32 bottom = top + w->rows * ROW_HEIGHT;
    // The rows open first as a thin frame; the window widens over them and fades in.
    Panel(F_WINDOW, Argb(0.8f, 0x203040u), w->x - half - 4.0f, top, w->x + half + 4.0f, bottom, -10.0f);
    for (s32 i = 0; i < w->rows; ++i) {
        const f32 ry = top + ROW_HEIGHT * static_cast<f32>(i);
        Panel(F_ROW_LINE, Argb(0.8f, 0x405070u), w->x - half - 4.0f, ry, w->x + half + 4.0f, ry + 1.0f, -10.5f);
    }
    if (w->alpha <= 0.0f) return;
    if (w->kind == ODE_PARAM) {
        // The values appear only once the window is fully open and last through the closing fade.
        // The slot is fetched anew for each draw.
        if (w->state >= 4 && w->state <= 6) PemuParamContentDraw(LinkTransferSlot(), w->x, w->y, w->alpha);
        return;
    }
    // The goodbye icon pulses while the cursor is on goodbye.
    const bool on = Odekake && Odekake->cursor == 0;
    // The half size swings between 13.6 and 18.4 around 16, the natural half size of the 32 pixel
    // icon.
    const f32 s = 16.0f * (on ? 1.0f + 0.15f * Pulse(w->angle) : 1.0f);
    Panel(F_ICON, Argb(w->alpha, on ? 0xF0A040u : 0x806040u), w->x - s, top + 40.0f - s, w->x + s, top + 40.0f + s, -11.0f);
    if (w->text) {
        if (TextLanguage == 0)
            // Its own window, 88 high, opening at y + 35: the text's y is measured from the top.
            AlMsgTextDrawClipped(w->text->count, w->text, w->x - 96.0f, 0.0f, -11.0f, w->y + 35.0f, 88.0f, 0.0f, 1.0f,
                                 1.0f);
        else
            AlMsgTextDrawClipped(w->text->count, w->text, w->x - 106.0f, w->y + 38.0f, -11.0f, 0.0f, 480.0f, 0.0f, 1.0f,
                                 1.0f);
    }
}

// ---- Background ----
constexpr s32 TILES = 25;
// WRAP is five tiles of 230, the full span of the grid in both directions.
constexpr f32 TILE = 230.0f, WRAP = 1150.0f;
struct Tile {
    f32 x, y;
    s32 left, right; // the row neighbours
};
struct BGWork {
    f32 alpha;
    Tile* tiles;
};

BGWork* BGOf(Task* t) {
    return t ? reinterpret_cast<BGWork*>(t->work56) : nullptr;
}

void BGExec(Task* task) {
    BGWork* b = BGOf(task);
    if (!b || !Odekake) {
        TaskRetire(task);
        return;
    }
    // The tiles fade out over about 20 frames when the menu goes into the goodbye flow, and back
    // in on the return.
    b->alpha += Odekake->mode == 0 ? 0.05f : -0.05f;
    b->alpha = b->alpha < 0.0f ? 0.0f : (b->alpha > 1.0f ? 1.0f : b->alpha);
    if (!b->tiles) return;
    for (s32 i = 0; i < TILES; ++i) {
        Tile& t = b->tiles[i];
        t.x -= 0.4f;
        t.y += 0.5f;
        // Moves the tile by the whole span instead of setting a position, which keeps its fraction
        // and the even spacing: -230.2 becomes 919.8.
        if (t.x + TILE < 0.0f) t.x += WRAP;
        if (t.y > 480.0f) t.y -= WRAP;
    }
}

void BGDestruct(Task* task) {
    BGWork* b = BGOf(task);
    if (b && b->tiles) {
        MEM_FREE(b->tiles);
        b->tiles = nullptr;
    }
}
} // namespace

void OdekakeWidgetDisplay(Task* task) {
    const OdekakeWidgetWork* w = WidgetOf(task);
    if (!w) return;
    if (w->kind == ODE_TITLE) TitleDraw(w);
    else if (w->kind == ODE_BAR) BarDraw(w);
    else WindowDraw(w);
    // The panels leave their tint as the current sprite colour; white is put back so that later
    // sprites do not inherit it.
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
}

void OdekakeBGDisplay(Task* task) {
    const BGWork* b = BGOf(task);
    if (!b) return;
    if (b->tiles && b->alpha > 0.0f)
        for (s32 i = 0; i < TILES; ++i) {
            const Tile& t = b->tiles[i];
            if (t.x >= 640.0f || t.x + TILE <= 0.0f || t.y >= 480.0f || t.y + TILE <= 0.0f) continue;
            // Row plus column decides the shade: tile 7 is row 1, column 2, the sum 3 is odd, so
            // it takes the lighter one.
            const u32 tint = ((i / 5 + i % 5) & 1) ? 0x7090C8u : 0x5878B0u; // the tiles' two shades
            Panel(F_TILE, Argb(b->alpha, tint), t.x, t.y, t.x + TILE, t.y + TILE, -100.0f);
        }
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    // Drawn whatever the tiles do, so the hints remain while the background is faded out.
    ButtonHintsDraw(0xFFFFFFFFu, 1, 1, 1);
}

Task* LargeTitleBarCreate(s32 kind, f32 x, f32 y) {
    return WidgetCreate(ODE_TITLE, static_cast<s16>(kind), x, y, 0, "LargeTitleBarExecutor");
}

Task* MainMenuBarCreate(s32 item, f32 x, f32 y, s32 delay, const s32* available) {
    Task* t = WidgetCreate(ODE_BAR, static_cast<s16>(item), x, y, delay, "MainMenuBarExecutor");
    // The pointer is kept and not the value, so the flag must outlive the bar.
    if (t) WidgetOf(t)->available = available;
    return t;
}

Task* SayounaraWindowCreate(f32 x, f32 y) {
    // Null is returned both when the window already exists and when it could not be created.
    if (g_goodbye) return nullptr;
    g_goodbye = WidgetCreate(ODE_GOODBYE, 0, x, y, 0, "SayounaraWindowExecutor");
    return g_goodbye;
}

Task* OdekakeParamWindowCreate(f32 x, f32 y) {
    if (g_param) return nullptr;
    g_param = WidgetCreate(ODE_PARAM, 0, x, y, 0, "PemuParamWindowExecutor");
    return g_param;
}

Task* OdekakeBGCreate() {
    if (!Odekake) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK56, 3, BGExec, "BGExecutor");
    if (!t) return nullptr;
    BGWork* b = BGOf(t);
    b->tiles = static_cast<Tile*>(MEM_ALLOC(sizeof(Tile) * TILES));
    // If the allocation fails the task still runs, without tiles. The rows start at y 480, 250,
    // 20, -210 and -440, so the upper ones scroll down into view.
    if (b->tiles)
        for (s32 i = 0; i < 5; ++i)
            for (s32 j = 0; j < 5; ++j)
                b->tiles[i * 5 + j] = {TILE * static_cast<f32>(j), 480.0f - TILE * static_cast<f32>(i), i * 5 + (j + 4) % 5,
                                       i * 5 + (j + 1) % 5};
    t->disp = OdekakeBGDisplay;
    t->dest = BGDestruct;
    return t;
}
