// The race entrance menu's panels: the race-type bars, the multi-player course columns, the
// information window, and the course select screens (title plates, course lists, level rows,
// the level grid and its information panel). Every panel is a child task of the menu manager
// and keeps the manager's busy flag set while it moves.
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/menu/al_select_menu.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_entrance/al_ent_menu.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Text.h"
#include "src/memmgr.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Clamps each channel to 0..1, scales it to 0..255 and drops the fraction, so 0.5 becomes 127.
// Alpha lands in the top byte, then red, green and blue. The clamp keeps an overshooting fade from
// spilling into the neighbouring channel.
u32 Argb(f32 alpha, f32 r, f32 g, f32 b) {
    const auto c = [](f32 v) { return static_cast<u32>((v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v)) * 255.0f); };
    return c(alpha) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// ---- The entrance sheets' sprites ----
// The common sheet (512 x 512) is a grid of 32-texel cells, sprite n at cell n (16 to a row); the
// character sheet (512 x 512) holds the labels in 128 x 32 cells (4 to a row): race type t at t
// (the exit bar 7), course c at 16 + c; the rival and map sheets (512 x 512) hold 128 x 128
// pictures (4 to a row). Every piece is drawn centred and stretched to its size.
KZS_SPRITE_FRAME g_cells[256];
KZS_SPRITE_FRAME g_labels[64];
KZS_SPRITE_FRAME g_pictures[16];
KZS_SPRITE_FRAME g_titleRows[16]; // the title sheet (512 x 512): row n is 512 x 32 from texel row 32 n
// The frame tables hold zeros until FramesMake has run, so each drawing helper calls it before it
// reads a frame.
bool g_framesMade = false;

// Fills the tables on the first call and returns at once on later ones. Texture coordinates run to
// 256 across a 512-texel sheet, so a 32-texel cell spans 16 units: sprite 17 is column 1, row 1,
// and gets u and v from 16 to 32.
void FramesMake() {
    if (g_framesMade) return;
    g_framesMade = true;
    for (s32 n = 0; n < 256; ++n) {
        const s16 u = static_cast<s16>((n % 16) * 16), v = static_cast<s16>((n / 16) * 16);
        g_cells[n] = {32, 32, 0, 0, u, v, static_cast<s16>(u + 16), static_cast<s16>(v + 16), 0, 0};
    }
    // Four labels to a row, each 64 units wide and 16 high. Course 10 is label 26, which falls in
    // column 2 of row 6: u 128, v 96.
    for (s32 n = 0; n < 64; ++n) {
        const s16 u = static_cast<s16>((n % 4) * 64), v = static_cast<s16>((n / 4) * 16);
        g_labels[n] = {128, 32, 0, 0, u, v, static_cast<s16>(u + 64), static_cast<s16>(v + 16), 0, 0};
    }
    // Pictures and title rows share the loop because both tables have 16 entries.
    for (s32 n = 0; n < 16; ++n) {
        const s16 u = static_cast<s16>((n % 4) * 64), v = static_cast<s16>((n / 4) * 64);
        g_pictures[n] = {128, 128, 0, 0, u, v, static_cast<s16>(u + 64), static_cast<s16>(v + 64), 0, 0};
        g_titleRows[n] = {512, 32, 0, 0, 0, static_cast<s16>(n * 16), 256, static_cast<s16>(n * 16 + 16), 0, 0};
    }
}

void Tint(f32 alpha, f32 r, f32 g, f32 b) {
    AlSpriteColourSet(alpha, r, g, b);
}

// Draws nothing for an index outside the table. The scale is the wanted size over the frame's own
// size, so 24 wide from a 32-wide cell gives 0.75; FramesMake has to run before that division, or
// the width would still be zero.
void Sheet(s32 list, const KZS_SPRITE_FRAME* frames, s32 count, s32 n, f32 x, f32 y, f32 w, f32 h, f32 z) {
    if (n < 0 || n >= count) return;
    FramesMake();
    AlSpriteDraw(&EntranceTexLists[list], frames, n, x, y, z, w / frames[n].width, h / frames[n].height, 0, 0);
}

// The same turned by angle (65536 a turn) about its centre.
void SheetTurned(s32 list, const KZS_SPRITE_FRAME* frames, s32 count, s32 n, f32 x, f32 y, f32 w, f32 h, f32 z,
                 s32 angle) {
    if (n < 0 || n >= count || !TexListHoldsTexture(&EntranceTexLists[list])) return;
    FramesMake();
    // A copy is changed, not the table entry: turning needs the pivot at the picture's middle,
    // while the shared frames must keep their zero centre for the unturned draws.
    KZS_SPRITE_FRAME f = frames[n];
    f.centreX = static_cast<s16>(f.width / 2);
    f.centreY = static_cast<s16>(f.height / 2);
    KZS_SPRITE sp = {{x, y, z}, w / f.width, h / f.height, static_cast<KZS_ANGLE>(angle), &EntranceTexLists[list], &f};
    kzDrawSprite2D(0, &sp, z, SPRITE_BLEND | SPRITE_TINT | SPRITE_ROTATE);
}

// Sprite n of the common sheet centred at (x, y), w x h.
void Piece(s32 n, f32 x, f32 y, f32 w, f32 h, f32 z) {
    Sheet(ENTRANCE_TEX_COMMON, g_cells, 256, n, x, y, w, h, z);
}

// Three pieces side by side over (left .. right): an end, the stretched middle, the other end.
void Row3(s32 first, f32 left, f32 right, f32 y, f32 h, f32 z) {
    // The ends keep a fixed width of 16 and the middle takes the rest. From 32 to 192 the ends are
    // centred at 40 and 184 and the middle is 128 wide at 112. Callers must leave more than 32
    // between left and right, or the middle has no width.
    const f32 cap = 16.0f;
    Piece(first, left + cap * 0.5f, y, cap, h, z);
    Piece(first + 1, (left + right) * 0.5f, y, right - left - 2.0f * cap, h, z);
    Piece(first + 2, right - cap * 0.5f, y, cap, h, z);
}

// Here sx and sy are factors of the 128 x 32 label, not sizes in pixels as in Piece.
void Label(s32 n, f32 x, f32 y, f32 sx, f32 sy, f32 z) {
    Sheet(ENTRANCE_TEX_CHAR, g_labels, 64, n, x, y, 128.0f * sx, 32.0f * sy, z);
}

// The mask wraps the angle to one turn of 65536, so callers may let angles grow past a turn or go
// negative. 0x4000 is a quarter turn and gives 1.
f32 Sin16(s32 a) {
    return std::sin(static_cast<f32>(a & 0xFFFF) * (6.2831853f / 65536.0f));
}
f32 Cos16(s32 a) {
    return std::cos(static_cast<f32>(a & 0xFFFF) * (6.2831853f / 65536.0f));
}

// A missing menu counts as leaving. The choice 4, the race starting, does not, so the panels stay
// where they are in that case.
bool Leaving(const EntranceMenuWork* m) {
    return !m || m->choice == ENT_CHOICE_DECIDED || m->choice == ENT_CHOICE_CANCELLED;
}

// The manager clears the flag after testing it, so a moving panel has to call this again on each
// frame of its movement.
void Busy() {
    if (EntranceMenu) EntranceMenu->busy = 1;
}

// Gives 0 when the menu, its manager task or the task's data is missing, which keeps the tests for
// state 3 and state 17 closed.
s32 ManagerState() {
    return EntranceMenu && EntranceMenu->manager && EntranceMenu->manager->data1 ? EntranceMenu->manager->data1->action : 0;
}

// The left screen edge in 640 x 480 menu coordinates. At 4:3 it is 0; a 1280 x 720 window has
// aspect 2 / 1.5 = 1.333 and gives about -110. With no window size known yet, 4:3 is assumed.
f32 VisibleLeft() {
    f32 aspect = 1.0f;
    if (KzWindowWidth > 0.0f && KzWindowHeight > 0.0f) aspect = (KzWindowWidth / 640.0f) / (KzWindowHeight / 480.0f);
    return -(aspect - 1.0f) * 330.0f;
}

// Spawns a panel under the manager and gives it its display routine. Null means no manager or no
// free task, and the creators pass that null on, so the menu carries on without the panel.
Task* Child(Task* manager, u8 flags, TaskRoutine exec, TaskRoutine disp) {
    if (!manager) return nullptr;
    Task* t = TaskSpawnChild(flags, exec, manager);
    if (!t) return nullptr;
    t->disp = disp;
    return t;
}

} // namespace

void EntrancePiece(s32 n, f32 x, f32 y, f32 w, f32 h, f32 z) {
    Piece(n, x, y, w, h, z);
}

// Goes to AlSpriteDraw directly instead of through Sheet, so it makes the frames and checks the
// row itself. The row is drawn at its full 512 x 32 size.
void EntranceTitleRow(s32 row, f32 left, f32 y, f32 z) {
    FramesMake();
    if (row < 0 || row >= 16) return;
    AlSpriteDraw(&EntranceTexLists[ENTRANCE_TEX_TITLE], g_titleRows, row, left, y, z, 1.0f, 1.0f, 2, 0);
}

namespace {
// ---- Race-type bars ----
struct BarRing {
    // Units of 65536 a turn. The first tilts the exit sign, the second changes the sign's size and
    // the third pulses the glow.
    s32 angle[3];
    f32 x, y;
    f32 vx, vy;
};
// The ring has its own heap block because its 28 bytes would not fit beside the bar's other fields
// in the task's 56. The bar owns the block and KindBarDestruct frees it.
static_assert(sizeof(BarRing) == 28);

struct KindBarWork {
    // 0 place the ring, 1 wait, 2 slide in, 3 wobble to rest, 4 wait for the manager, 5 open to
    // the cursor, 6 wait to leave, 7 slide out, 8 retire.
    u8 state;
    // Frames before the bar comes in. The wait before it leaves is derived from the same number.
    u8 delay;
    s16 flags; // 0x100: this bar's message is on the ticker
    s16 frames;
    s16 pad;
    s32 row;
    s32 label;
    s32 type; // 0-5, or the exit bar
    // x is the bar's right end; the body reaches 250 to the left of it and the ring sits beyond
    // that.
    f32 x, y;
    f32 scale;
    f32 targetX;
    // The speed at which scale changes while the bar settles.
    f32 wobble;
    BarRing* ring;
};
// The struct is laid over the task's 56-byte work area, so it must not outgrow it.
static_assert(sizeof(KindBarWork) <= 56);

KindBarWork* KindBarOf(Task* t) {
    return reinterpret_cast<KindBarWork*>(t->work56);
}

// Posts the description of the bar under the cursor: message 20 + type, so type 2 posts 22,
// followed by 19. The exit bar has its own message 26, used in garden entry mode 0; in other modes
// it posts 19 alone.
void KindBarPost(const KindBarWork* b) {
    if (b->type == ENT_EXIT_BAR) {
        if (GardenEntryMode == 0) {
            TickerBarSet(26);
            TickerBarAdd(19);
        } else {
            TickerBarSet(19);
        }
    } else {
        TickerBarSet(20 + b->type);
        TickerBarAdd(19);
    }
}

void KindBarExec(Task* task) {
    KindBarWork* b = KindBarOf(task);
    EntranceMenuWork* m = EntranceMenu;
    if (!b || !m) return;
    const bool under = m->row == b->row;
    // The state test lets the departure start once; without it the bar would be thrown back to
    // state 6 on each frame and never slide out.
    if (b->state <= 5 && Leaving(m)) {
        // The bar under the cursor is the one that stores the chosen type. The exit bar's 7 fails
        // the type test, so leaving by it keeps RaceType as it was.
        if (m->choice == ENT_CHOICE_DECIDED && under && b->type <= 5) RaceType = static_cast<u8>(b->type);
        b->state = 6;
        b->frames = 0;
    }
    switch (b->state) {
    case 0:
        // Puts the ring next to the bar before the spring below first runs; from its zeroed
        // position it would come flying in from the screen's corner.
        if (b->ring) {
            b->ring->x = b->x - 266.0f;
            b->ring->y = b->y - 8.0f;
        }
        b->state = 1;
        break;
    case 1:
        if (++b->frames > b->delay) b->state = 2;
        break;
    case 2:
        // From -10 at 4:3 to row 0's target of 376 takes 23 frames. The last step would reach 381,
        // so x is set to the target, and the impact starts the wobble by shrinking the bar.
        b->x += 17.0f;
        if (b->x > b->targetX) {
            b->x = b->targetX;
            b->wobble = -0.15f;
            b->frames = 0;
            b->state = 3;
        }
        break;
    case 3:
        // A damped spring around scale 1. The first step goes to 0.85, then the speed becomes
        // (-0.15 + 0.0225) x 0.86, about -0.11. After 62 frames the small remainder is cut off by
        // setting the scale to exactly 1.
        b->scale += b->wobble;
        b->wobble = (b->wobble - (b->scale - 1.0f) * 0.15f) * 0.86f;
        if (++b->frames > 61) {
            b->scale = 1.0f;
            b->state = 4;
        }
        break;
    case 4:
        // The cursor has no effect on the bar until the manager reaches state 3.
        if (ManagerState() >= 3) b->state = 5;
        break;
    case 5:
        // Flag 0x100 makes the bar post once when the cursor arrives, not on each frame. It is
        // cleared when the cursor leaves, so coming back posts again.
        if (!under) {
            b->flags &= ~0x100;
        } else {
            if (!(b->flags & 0x100)) {
                KindBarPost(b);
                b->flags |= 0x100;
            }
            // The flag stays set here, so the bar does not post its own message again until the
            // cursor has left the row and returned.
            if (PlayerPad[0].press & 0x4) TickerBarSet(-1);
        }
        break;
    case 6:
        // Upper bars leave first. Row 0 has delay 30, giving a limit of -5, and goes on at once;
        // row 3 has delay 60, giving 10, and goes on the 11th frame.
        if (++b->frames > b->delay / 2 - 20) b->state = 7;
        break;
    case 7:
        b->x -= 17.0f;
        // As x is the right end, the whole bar is outside the screen by now, on wide windows too.
        if (b->x < VisibleLeft() - 10.0f) b->state = 8;
        break;
    default:
        TaskRetire(task);
        break;
    }
    // State 4 is left out because there the bar has stopped and is itself waiting for the manager.
    if (b->state <= 3 || b->state == 6 || b->state == 7) Busy();
    if (BarRing* r = b->ring) {
        f32 tx, ty;
        if (b->state >= 5 && under) {
            // At these steps the three angles take 64, about 43 and 32 frames for a turn, so tilt,
            // size and glow drift against one another.
            r->angle[0] += 1024;
            r->angle[1] += 1536;
            r->angle[2] += 2048;
            tx = b->x - b->scale * 266.0f;
            // The height factor is 2 - scale, so a bar squeezed in width grows in height, and the
            // ring's lift follows it.
            ty = b->y - (2.0f - b->scale) * 9.0f;
        } else {
            // Winds the angles back towards zero by 2048 a frame without passing it: 5000 goes to
            // 2952, 904, then 0. The exit sign thus swings back upright instead of jumping.
            for (s32& a : r->angle)
                a = a > 2048 ? a - 2048 : (a < -2048 ? a + 2048 : 0);
            tx = b->x - b->scale * 262.0f;
            ty = b->y - (2.0f - b->scale) * 7.0f;
        }
        // The ring hangs on a damped spring: its speed gains 0.37 of the distance to the target
        // and keeps 0.89 of the sum. At rest and 100 away it first moves about 33, so it trails
        // the sliding bar and overshoots a little.
        r->vx = (r->vx + (tx - r->x) * 0.37f) * 0.89f;
        r->vy = (r->vy + (ty - r->y) * 0.37f) * 0.89f;
        r->x += r->vx;
        r->y += r->vy;
    }
}

void KindBarDisplay(Task* task) {
    const KindBarWork* b = KindBarOf(task);
    const EntranceMenuWork* m = EntranceMenu;
    // Before state 2 the bar still waits outside the left edge, so nothing is drawn.
    if (!b || !m || b->state < 2) return;
    // State 5 and later, so the chosen bar keeps its highlighted look while it slides out.
    const bool under = b->state >= 5 && m->row == b->row;
    const f32 sx = b->scale, sy = 2.0f - b->scale;
    const f32 left = b->x - 250.0f * sx, h = 32.0f * sy;
    const BarRing* r = b->ring;
    if (under) {
        Tint(1.0f, 1.0f, 1.0f, 1.0f);
        // This white row is 6 longer at either end and 8 taller than the coloured row and lies one
        // step behind it, so its rim shows as an outline.
        Row3(17, left - 6.0f, b->x + 6.0f, b->y, h + 8.0f, -29.0f);
        Tint(1.0f, 0.09f, 0.67f, 0.92f);
        Row3(21, left, b->x, b->y, h, -30.0f);
        if (r) {
            Tint(1.0f, 1.0f, 1.0f, 1.0f);
            Piece(16, r->x, r->y, 32.0f, 32.0f, -31.0f);
            Tint(1.0f, 0.09f, 0.67f, 0.92f);
            Piece(20, r->x, r->y, 24.0f, 24.0f, -31.5f);
            // The sine moves the glow's alpha between 0.4 and 1 and its size between 25.6 and
            // 38.4.
            const f32 s3 = Sin16(r->angle[2]);
            Tint(0.7f + 0.3f * s3, 0.09f, 0.67f, 0.92f);
            kzSetBlend(8, 0); // the glow is added onto the screen
            kzSetBlend(10, 1);
            Piece(150, r->x, r->y, 32.0f * (1.0f + 0.2f * s3), 32.0f * (1.0f + 0.2f * s3), -32.0f);
            // Puts back the blend the other pieces use; left as it was, everything drawn
            // afterwards would be added onto the screen too.
            kzSetBlend(8, 0);
            kzSetBlend(6, 1);
        }
    } else {
        if (b->type == ENT_EXIT_BAR) Tint(1.0f, 0.97f, 0.79f, 0.23f);
        else Tint(1.0f, 0.94f, 0.49f, 0.44f);
        Row3(21, left, b->x, b->y, h, -30.0f);
        if (r) Piece(20, r->x, r->y, 24.0f, 24.0f, -31.5f);
    }
    if (b->type == ENT_EXIT_BAR) {
        // The exit sign sways by the ring's angles.
        const f32 k = r ? 0.88f + 0.1f * Cos16(r->angle[1]) : 1.0f;
        Tint(1.0f, 1.0f, 1.0f, 1.0f);
        // One minus the cosine runs from 0 to 2, so the tilt goes from 0 to 10 degrees and back,
        // always to the same side. The last factor turns degrees into units of 65536 a turn.
        const s32 turn = r ? static_cast<s32>((1.0f - Cos16(r->angle[0])) * 5.0f * (65536.0f / 360.0f)) : 0;
        SheetTurned(ENTRANCE_TEX_COMMON, g_cells, 256, 135, b->x - sx * 40.0f, b->y, 32.0f * k, 32.0f * k, -32.5f, turn);
    }
    Tint(1.0f, 1.0f, 1.0f, 1.0f);
    // 125 is half the bar's 250, so the label stays in the middle and is squeezed along with the
    // bar.
    Label(b->label == ENT_EXIT_BAR ? 7 : b->label, left + 125.0f * sx, b->y, sx, sy, -33.0f);
}

void KindBarDestruct(Task* task) {
    KindBarWork* b = KindBarOf(task);
    if (b && b->ring) {
        MEM_FREE(b->ring);
        b->ring = nullptr;
    }
}

// ---- The common list item of the course screens ----
enum : u8 { ITEM_TITLE, ITEM_PLATE, ITEM_LEVELS, ITEM_BUTTON, ITEM_PANEL, ITEM_COLUMN };

// One work area serves all six kinds of item. They share the movement through the stages and
// differ in how they meet the cursor, what they draw and what they post.
struct ItemWork {
    // 0 waiting to appear, 1 sliding in, 2 at rest, 3 waiting to leave, 4 sliding out, 5 retired.
    u8 stage;
    u8 kind;
    s16 appear;
    s16 delay;
    s16 index; // course or level
    s16 column;
    s16 row;
    s32 picture; // sprite, or a grid button's opponent picture
    f32 x, y, z;
    // Added to x when drawing: negative while the item is off to the left, 0 at rest.
    f32 offset;
    s32 shownRow;      // the cursor was on this plate when it last looked (its description is on the ticker)
    AlGlyphList* text; // the panel's description
    // The level the text was last built for. It starts at -1, so the first frame builds a text
    // even for level 0.
    s32 textLevel;
};
static_assert(sizeof(ItemWork) <= 56);

ItemWork* ItemOf(Task* t) {
    return reinterpret_cast<ItemWork*>(t->work56);
}

// Plates and level rows match by row alone, grid buttons by row x 4 + column. Columns wait for
// manager state 17 and split by course: with the cursor in column 1, row 0, course 4 matches if it
// is listed there, but course 0 does not. Titles and the panel never match.
bool ItemUnderCursor(const ItemWork* it, const EntranceMenuWork* m) {
    switch (it->kind) {
    case ITEM_PLATE:
    case ITEM_LEVELS:
        return it->row == m->row;
    case ITEM_BUTTON:
        return it->index == m->row * 4 + m->column;
    case ITEM_COLUMN:
        return ManagerState() >= 17 && it->row == m->row &&
               ((m->column == 0 && it->index < 4) || (m->column == 1 && it->index > 3));
    default:
        return false;
    }
}

// The information panel's description of the level under the cursor.
s32 LevelMessage(s32 course, s32 level) {
    static const s32 kChallenge[12] = {75, 64, 63, 69, 68, 67, 61, 60, 62, 65, 66, 72};
    if (course == 10 && level >= 0 && level < 12) return kChallenge[level];
    // Courses 11 and 12 have runs of four messages: course 11, level 2 gives 78 and course 12,
    // level 0 gives 80. A course or level outside the tables gives -1.
    if (course == 11 && level >= 0 && level < 4) return 76 + level;
    if (course == 12 && level >= 0 && level < 4) return 80 + level;
    return -1;
}

void PanelTextFree(ItemWork* it) {
    if (it->text) {
        AlMsgTextFree(it->text);
        it->text = nullptr;
    }
}

void ItemExec(Task* task) {
    ItemWork* it = ItemOf(task);
    EntranceMenuWork* m = EntranceMenu;
    if (!it || !m) return;
    if (it->stage <= 2 && Leaving(m)) {
        // Lower rows leave later. In the first course list, row 0 waits 5 frames and row 2,
        // holding course 2, waits 15 + 4 = 19.
        it->delay = static_cast<s16>((it->row + 1) * 5 + it->index * 2);
        it->stage = 3;
    }
    switch (it->stage) {
    case 0:
        if (--it->appear <= 0) it->stage = 1;
        break;
    case 1:
        // A tenth of the way is covered each frame, so the item slows as it arrives. The added 1
        // moves the resting point to 10, past zero, so the offset really crosses 0 and can be
        // stopped there; from -510 this takes 38 frames.
        it->offset = it->offset * 0.9f + 1.0f;
        if (it->offset > 0.0f) {
            it->offset = 0.0f;
            it->stage = 2;
        }
        break;
    case 2:
        break;
    case 3:
        if (--it->delay <= 0) it->stage = 4;
        break;
    default:
        // The mirror of the entry: -1.1, then -2.31, gathering speed. The subtracted 1 is needed
        // to start at all, since 0 x 1.1 would stay 0.
        it->offset = (it->offset - 1.0f) * 1.1f;
        if (it->offset < (it->kind == ITEM_TITLE ? -400.0f : -380.0f)) {
            TaskRetire(task);
            it->stage = 5;
        }
        break;
    }
    // The waiting stages count as moving as well, so the manager does not find the screen at rest
    // before the last item has come in.
    if (it->stage != 2) Busy();
    // A plate coming under the cursor shows its course description on the ticker.
    if (it->kind == ITEM_PLATE && it->stage == 2) {
        if (ItemUnderCursor(it, m)) {
            // Course c has message 35 + c. shownRow keeps it from being posted again while the
            // cursor rests on the plate.
            if (!it->shownRow) TickerBarSet(35 + it->index);
            it->shownRow = 1;
        } else {
            it->shownRow = 0;
        }
    }
    if (it->kind == ITEM_PANEL) {
        const s32 level = m->row * 4 + m->column;
        if (level != it->textLevel || (!it->text && it->textLevel >= 0)) {
            // The panel owns its text, so the old one is freed before another is built in its
            // place.
            PanelTextFree(it);
            it->textLevel = level;
            const char* text = AreaMessageGet(LevelMessage(RaceCourseIndex, level));
            if (text) it->text = AlMsgTextBuild(text, TextLanguage == 0, 360);
            if (!it->text) it->textLevel = level | 0x10000; // nothing to show: no new try every frame
        }
    }
}

void ItemDestruct(Task* task) {
    ItemWork* it = ItemOf(task);
    if (!it) return;
    PanelTextFree(it);
    // The text was laid out in this font, so it is freed first and the font released after it. The
    // other kinds never opened the font and must not release it.
    if (it->kind == ITEM_PANEL) AlMsgFontRelease();
}

void ItemDisplay(Task* task) {
    const ItemWork* it = ItemOf(task);
    const EntranceMenuWork* m = EntranceMenu;
    if (!it || !m || it->stage == 0) return;
    const f32 x = it->x + it->offset, y = it->y, z = it->z;
    const bool under = ItemUnderCursor(it, m);
    switch (it->kind) {
    case ITEM_TITLE:
        Tint(1.0f, 1.0f, 1.0f, 1.0f);
        Piece(it->picture, x, y, 128.0f, 32.0f, z);
        break;
    case ITEM_PLATE:
    case ITEM_COLUMN: {
        const f32 left = x - 80.0f, right = x + 80.0f;
        if (under) {
            Tint(1.0f, 1.0f, 1.0f, 1.0f);
            Row3(82, left - 4.0f, right + 4.0f, y, 40.0f, z + 1.0f);
            if (it->kind == ITEM_PLATE) Piece(59, left + 8.0f, y, 16.0f, 16.0f, z - 2.0f);
            Tint(1.0f, 0.97f, 0.79f, 0.23f);
        } else if (it->kind == ITEM_COLUMN) {
            Tint(1.0f, 1.0f, 0.37f, 0.61f);
        } else if (it->row == 0) {
            Tint(1.0f, 0.94f, 0.49f, 0.44f);
        } else {
            Tint(1.0f, 0.75f, 0.38f, 1.0f);
        }
        Row3(66, left, right, y, 32.0f, z);
        if (it->kind == ITEM_PLATE) Piece(69, right - 8.0f, y, 16.0f, 32.0f, z - 1.0f);
        Tint(1.0f, 1.0f, 1.0f, 1.0f);
        // Course labels start at 16 on the label sheet, so course 4 uses label 20.
        Label(16 + it->index, x, y, 1.0f, 1.0f, z - 3.0f);
        break;
    }
    case ITEM_LEVELS: {
        const bool jewel = m->levelCount == 5;
        // Level marks stand 29 apart, starting 22 from the left end. With five levels the last
        // mark is at x + 138 and the row ends at x + 167.
        const f32 right = x + 22.0f + 29.0f * static_cast<f32>(m->levelCount);
        Tint(1.0f, 1.0f, 1.0f, 1.0f);
        Row3(jewel ? 73 : 70, x, right, y, 32.0f, z);
        if (under) Row3(jewel ? 63 : 60, x, right, y, 32.0f, z - 0.5f);
        // The count won is also the index of the next level. With 2 won, levels 0 and 1 are drawn
        // as won, level 2 as open, and level 3 onwards small and grey.
        const s32 won = RaceLevelsWon(it->index);
        for (s32 l = 0; l < m->levelCount; ++l) {
            const f32 lx = x + 22.0f + 29.0f * static_cast<f32>(l);
            if (l < won) {
                Tint(1.0f, 1.0f, 1.0f, 1.0f);
                Piece(38, lx, y, 24.0f, 24.0f, z - 1.0f);
                Tint(1.0f, 1.0f, 0.0f, 0.0f);
            } else if (l == won) {
                Tint(1.0f, 1.0f, 1.0f, 1.0f);
                Piece(39, lx, y, 24.0f, 24.0f, z - 1.0f);
                Tint(1.0f, 0.09f, 0.67f, 0.92f);
            } else {
                Tint(1.0f, 0.71f, 0.71f, 0.71f);
                Piece(39, lx, y, 18.0f, 18.0f, z - 1.0f);
                Tint(1.0f, 0.0f, 0.0f, 0.0f);
            }
            Piece(41 + l, lx, y, 16.0f, 16.0f, z - 2.0f);
            if (under && l == m->column) {
                Tint(1.0f, 1.0f, 1.0f, 1.0f);
                Piece(40, lx, y, 28.0f, 28.0f, z - 3.0f);
            }
        }
        break;
    }
    case ITEM_BUTTON: {
        // States 0 and 1 show the opponent, dimmed until the level is won. States 2 and 3 hide it
        // behind a black piece with sprite 92 on top, large and bright when the level is next,
        // small and dim when it is locked.
        const s32 state = CourseLevelState(RaceCourseIndex, it->index);
        Tint(1.0f, 1.0f, 1.0f, 1.0f);
        Piece(under ? 90 : 89, x, y, 80.0f, 64.0f, z);
        if (state <= 1) {
            const f32 dim = state == 0 ? 1.0f : 0.39f;
            Tint(1.0f, dim, dim, dim);
            // The remainder keeps the index on the 16-picture sheet: a hero level with entrant set
            // 1 has picture 17 and draws picture 1.
            Sheet(ENTRANCE_TEX_RIVAL, g_pictures, 16, it->picture % 16, x, y, 68.0f, 52.0f, z - 1.0f);
        } else {
            Tint(1.0f, 0.0f, 0.0f, 0.0f);
            Piece(91, x, y, 68.0f, 52.0f, z - 1.0f);
            const f32 dim = state == 2 ? 1.0f : 0.39f, size = state == 2 ? 32.0f : 24.0f;
            Tint(1.0f, dim, dim, dim);
            Piece(92, x, y, size, size, z - 2.0f);
        }
        break;
    }
    default:
        Tint(1.0f, 1.0f, 1.0f, 1.0f);
        Row3(RaceType == 2 ? 130 : 127, x - 180.0f, x + 180.0f, y, 80.0f, z);
        if (it->text) AlMsgTextDrawClipped(it->text->count, it->text, x - 170.0f, y - 30.0f, z - 1.0f, 0.0f, 480.0f, 0.0f, 1.0f, 1.0f);
        break;
    }
    // The tint is shared drawing state, so it goes back to white for whatever is drawn next.
    Tint(1.0f, 1.0f, 1.0f, 1.0f);
}

// appear is the wait in frames before the item slides in and offset is where the slide starts.
// picture matters to titles and grid buttons; the other kinds pass 0.
Task* ItemCreate(Task* manager, u8 kind, s32 index, s32 row, f32 x, f32 y, f32 z, s32 appear, f32 offset, s32 picture) {
    Task* t = Child(manager, TASK_WORK56, ItemExec, ItemDisplay);
    if (!t) return nullptr;
    ItemWork* it = ItemOf(t);
    std::memset(it, 0, sizeof *it);
    it->kind = kind;
    it->index = static_cast<s16>(index);
    it->row = static_cast<s16>(row);
    it->x = x;
    it->y = y;
    it->z = z;
    it->appear = static_cast<s16>(appear);
    it->offset = offset;
    it->picture = picture;
    it->textLevel = -1;
    // A list opens with its first course's description already on the ticker, after the list's
    // prompt: the plate under the cursor posts only when the cursor comes onto it.
    it->shownRow = 1;
    // The panel lays its descriptions out in the garden font's glyph cache: it holds the font
    // open while it lives (no other user has it open in the entrance).
    if (kind == ITEM_PANEL) AlMsgFontOpen();
    t->dest = ItemDestruct;
    return t;
}

// Far enough left to hide the items at first: the information panel's right end rests at 380 and
// so starts at -130, outside even the -110 edge of a 16:9 window.
constexpr f32 SLIDE_FROM = -510.0f;

// ---- Information window ----
struct InfoWork {
    u8 state; // 0 waiting, 1 opening, 2 open, 3 closing wait, 4 fading / shrinking
    u8 frames;
    s16 appear;
    f32 x, y;
    f32 alpha;
    // Only the frame, kind 0, opens by height; the sub-windows fade by alpha instead.
    u16 height;
    u16 fullHeight;
    s32 kind; // 0 frame, 1 creature, 2 creature (grid), 3 course record, 4 rival, 5 footer
    s32 lastColumn, lastRow;
    // The creature this window made. It is owned here and goes through InfoRelease before another
    // takes its place.
    Task* shown;
};
static_assert(sizeof(InfoWork) <= 56);

// The featured rival's creature record (the menu's scratch record).
PemuSlot g_rival;

InfoWork* InfoOf(Task* t) {
    return reinterpret_cast<InfoWork*>(t->work56);
}

void InfoRelease(InfoWork* w) {
    if (w->shown) {
        EntranceMenuWork* m = EntranceMenu;
        // The menu's pointers are cleared before the creature is released, and only if they point
        // at this one, so the menu neither keeps a dead task nor loses another window's creature.
        if (m && m->preview == w->shown) m->preview = nullptr;
        if (m && m->record == w->shown) m->record = nullptr;
        TaskRelease(w->shown);
        w->shown = nullptr;
    }
}

// The window's creature once it stands open, and again on every cursor move for the record and
// rival windows.
void InfoContent(InfoWork* w, EntranceMenuWork* m, bool first) {
    // Compared before the stored position is updated below; the other way round no move would ever
    // be noticed.
    const bool moved = m->column != w->lastColumn || m->row != w->lastRow;
    w->lastColumn = m->column;
    w->lastRow = m->row;
    switch (w->kind) {
    case 1:
        // The player's own creature does not depend on the cursor, so it is made once, and not at
        // all when none is selected.
        if (first && PemuSelectResult[0]) {
            w->shown = PemuShowCreate(PemuSelectResult[0], nullptr, w->x + 80.0f, w->y + 42.0f, -31.0f, 0xE000, 0);
            m->preview = w->shown;
        }
        break;
    case 2:
        if (first && PemuSelectResult[0]) {
            // Turns window coordinates into a place in the scene at 0.06 units a pixel, measured
            // from (320, 222). For the window at (496, 138) this gives x = 251 x 0.06 = 15.06 and
            // y = 11.5 + 5.04 - 1.5 = 15.04.
            const f32 at[3] = {(w->x - 320.0f + 75.0f) * 0.06f, 11.5f - (w->y - 222.0f) * 0.06f - 1.5f, -60.0f};
            w->shown = CreatePemu(PemuSelectResult[0], 1, nullptr, at, 0xE000);
            if (w->shown) PemuWorkOf(w->shown)->flags &= ~(0x8u | 0x2u | 0x10u | 0x20u);
            m->preview = w->shown;
        }
        break;
    case 3:
        // The course record's holder, made from the record's creature summary.
        if (first || moved) {
            InfoRelease(w);
            // The row at rowLimit stands for no course, so the window is left empty there. The 4
            // skipped bytes below are the record's valid byte and its time.
            const u8* best = m->row != m->rowLimit ? RaceCourseBestGet(RaceCourseIndex) : nullptr;
            if (best) {
                w->shown = PemuShowCreate(nullptr, best + 4, w->x - 80.0f, w->y + 42.0f, -31.0f, -2048, 0);
                m->record = w->shown;
            }
        }
        break;
    case 4:
        if (first) RaceLevel = 0;
        if (first || moved) {
            // RaceLevel follows the cursor and is set before the entrants are set up and before
            // the set is looked up below.
            RaceLevel = static_cast<s8>(m->row * 4 + m->column);
            RaceEntrantsSetup();
            InfoRelease(w);
            if (m->row != m->rowLimit) {
                const s32 l = RaceLevel;
                RaceEntrantSet set = RaceDarkSets[0];
                if (RaceType == 2) {
                    // Challenge races take their set from the current course's entrantSet, while
                    // dark and hero races use the level itself. An index outside the table falls
                    // back to set 0.
                    const s32 row = RaceCourseGet()->entrantSet;
                    set = RaceChallengeSets[row >= 0 && row < 12 ? row : 0];
                } else {
                    set = (RaceType == 3 ? RaceDarkSets : RaceHeroSets)[l >= 0 && l < 4 ? l : 0];
                }
                // special tells which of the set's opponents is featured; a value outside 0-6
                // falls back to the first. An invalid profile number leaves the window without a
                // creature.
                const s32 at = set.special >= 0 && set.special < 7 ? set.special : 0;
                const s32 p = set.opponent[at];
                if (p >= 0 && p < RACE_OPPONENT_PROFILES) {
                    std::memset(&g_rival, 0, sizeof g_rival);
                    RaceOpponentBuild(&RaceOpponentProfiles[p], &g_rival);
                    const f32 pos[3] = {(w->x - 320.0f - 75.0f) * 0.06f, 11.5f - (w->y - 222.0f) * 0.06f - 1.5f, -60.0f};
                    w->shown = CreatePemu(&g_rival, 1, nullptr, pos, 2048);
                    if (w->shown) PemuWorkOf(w->shown)->flags &= ~(0x8u | 0x2u | 0x10u | 0x20u);
                }
            }
        }
        break;
    default:
        break;
    }
}

void InfoExec(Task* task) {
    InfoWork* w = InfoOf(task);
    EntranceMenuWork* m = EntranceMenu;
    if (!w || !m) return;
    if (w->state <= 2 && Leaving(m)) {
        // The creature goes at once, before the window starts to fade, since the fade covers only
        // the window's own sprites and text.
        if (w->kind != 0) InfoRelease(w);
        w->state = 3;
        w->frames = 0;
    }
    switch (w->state) {
    case 0:
        if (--w->appear <= 0) w->state = 1;
        break;
    case 1:
        if (w->kind == 0) {
            // Grows 20 a frame from 16 and stops at the full height: 280 takes 14 frames, 208
            // takes 10.
            w->height = static_cast<u16>(w->height + 20 > w->fullHeight ? w->fullHeight : w->height + 20);
            if (w->height >= w->fullHeight) w->state = 2;
        } else {
            w->alpha += 0.1f;
            if (w->alpha >= 1.0f) {
                w->alpha = 1.0f;
                w->state = 2;
                // The creature is made once the window is fully visible, and this is the single
                // call with first set.
                InfoContent(w, m, true);
            }
        }
        break;
    case 2:
        if (w->kind != 0) InfoContent(w, m, false);
        break;
    case 3:
        // The sub-windows wait 10 frames and fade for about 10 more, so they are gone by the time
        // the frame has waited its 20 and begins to shrink.
        if (++w->frames >= (w->kind == 0 ? 20 : 10)) w->state = 4;
        break;
    default:
        if (w->kind == 0) {
            // The test against 36 stops the height at 16, so the unsigned value cannot wrap below
            // zero.
            w->height = static_cast<u16>(w->height > 36 ? w->height - 20 : 16);
            if (w->height <= 16) TaskRetire(task);
        } else {
            w->alpha -= 0.1f;
            if (w->alpha <= 0.0f) {
                w->alpha = 0.0f;
                TaskRetire(task);
            }
        }
        break;
    }
    if (w->state != 2) Busy();
}

// Covers a window destroyed without having gone through its closing states. After a normal close
// the pointer is already null and nothing happens.
void InfoDestruct(Task* task) {
    if (InfoWork* w = InfoOf(task)) InfoRelease(w);
}

void InfoDisplay(Task* task) {
    const InfoWork* w = InfoOf(task);
    const EntranceMenuWork* m = EntranceMenu;
    if (!w || !m || w->state == 0) return;
    if (w->kind == 0) {
        // Top and bottom rows at the window's edges, the middle row stretched between them.
        const f32 half = w->height / 2.0f;
        Tint(1.0f, 1.0f, 1.0f, 1.0f);
        Row3(116, w->x - 130.0f, w->x + 130.0f, w->y - half, 16.0f, -40.0f);
        Row3(122, w->x - 130.0f, w->x + 130.0f, w->y + half, 16.0f, -40.0f);
        // The edge rows are 16 high and centred on the edges, so the middle is the height less 16:
        // 264 for a full height of 280, and nothing at the closed height of 16.
        Row3(119, w->x - 130.0f, w->x + 130.0f, w->y, 2.0f * (half - 8.0f), -40.0f);
        return;
    }
    // The sub-window's back (113-115) and its heading sprite.
    static const s32 kHeading[6] = {-1, 104, 106, 105, 107, -1};
    Tint(w->alpha, 1.0f, 1.0f, 1.0f);
    if (w->kind >= 1 && w->kind <= 4) {
        Row3(113, w->x - 120.0f, w->x + 120.0f, w->y, 80.0f, -41.0f);
        Piece(kHeading[w->kind], w->x - 100.0f, w->y - 30.0f, 32.0f, 32.0f, -41.5f);
    }
    const u32 white = Argb(w->alpha, 1.0f, 1.0f, 1.0f);
    static const u8 kPlaceholder[] = {31, 31, 31, 31, 0};
    u8 time[9];
    if ((w->kind == 1 || w->kind == 2) && PemuSelectResult[0]) {
        const PemuSlot* s = PemuSelectResult[0];
        // A zero first glyph means the creature has no name, and four placeholder glyphs are drawn
        // instead.
        PemuNameDraw(-1, w->x - 90.0f, w->y - 9.0f, 22.0f, 22.0f, white, s->name[0] ? s->name : kPlaceholder, 0);
        if (w->kind == 1 && m->row != m->rowLimit && RaceCourseIndex >= 0 && RaceCourseIndex < 13) {
            // Three bytes a course from byte 224, in the order minutes, seconds, frames: course 2
            // starts at byte 230.
            const u8* t = reinterpret_cast<const u8*>(s) + 224 + 3 * RaceCourseIndex; // the creature's best times
            RaceTimeGlyphs(t[0], t[1], t[2], time);
            PemuNameDraw(-1, w->x - 90.0f, w->y + 13.0f, 22.0f, 22.0f, white, time, 1);
        }
    }
    // The holder's name and time are also left out while the busy flag is set.
    if (w->kind == 3 && m->row != m->rowLimit && !m->busy) {
        const u8* best = RaceCourseBestGet(RaceCourseIndex);
        u8 name[9] = {};
        // The name is 8 bytes, 28 into the creature summary. The ninth byte of the buffer stays
        // zero and ends a name that uses all 8. With no record the buffer stays empty and the
        // placeholder and a dashed time are drawn.
        if (best) std::memcpy(name, best + 4 + 28, 8);
        PemuNameDraw(1, w->x + 90.0f, w->y - 33.0f, 22.0f, 22.0f, white, name[0] ? name : kPlaceholder, 0);
        RaceTimeGlyphs(best ? best[1] : 0, best ? best[2] : 0, best ? best[3] : 0, time);
        PemuNameDraw(1, w->x + 90.0f, w->y - 11.0f, 22.0f, 22.0f, white, time, 1);
    }
    if (w->kind == 5) {
        static const f32 kTint[6][3] = {{0.94f, 0.49f, 0.44f}, {0.75f, 0.38f, 1.0f}, {0.39f, 0.79f, 0.44f},
                                        {0.09f, 0.67f, 0.92f}, {0.56f, 0.21f, 0.23f}, {1.0f, 0.37f, 0.61f}};
        const f32* t = kTint[RaceType <= 5 ? RaceType : 0];
        Tint(w->alpha, t[0], t[1], t[2]);
        Piece(96, w->x - 112.0f, w->y, 16.0f, 60.0f, -41.0f);
        Piece(100, w->x, w->y, 208.0f, 60.0f, -41.0f);
        Piece(101, w->x + 112.0f, w->y, 16.0f, 60.0f, -41.0f);
        Tint(w->alpha, 1.0f, 1.0f, 1.0f);
        Piece(99, w->x, w->y - 24.0f, 32.0f, 16.0f, -41.5f);
        // The course map of the selection, a quarter turn over its frame.
        if (m->row != m->rowLimit) {
            SheetTurned(ENTRANCE_TEX_MAP, g_pictures, 16, 10, w->x, w->y + 0.8f, 128.0f * 0.9f, 128.0f * 0.9f, -42.0f, 0x4000);
            if (const RaceCourse* c = RaceCourseGet())
                SheetTurned(ENTRANCE_TEX_MAP, g_pictures, 16, c->map, w->x, w->y + 0.8f, 128.0f * 0.9f, 128.0f * 0.9f, -42.5f,
                            0x4000);
        }
    }
    Tint(1.0f, 1.0f, 1.0f, 1.0f);
}

Task* InfoCreate(Task* manager, s32 kind, f32 x, f32 y, s32 appear, u16 fullHeight) {
    Task* t = Child(manager, TASK_WORK56, InfoExec, InfoDisplay);
    if (!t) return nullptr;
    InfoWork* w = InfoOf(t);
    std::memset(w, 0, sizeof *w);
    w->kind = kind;
    w->x = x;
    w->y = y;
    w->appear = static_cast<s16>(appear);
    // 16 is the closed height, at which the frame's middle row has no size. The zeroed alpha
    // likewise starts the sub-windows invisible.
    w->height = 16;
    w->fullHeight = fullHeight;
    w->lastColumn = -1;
    w->lastRow = -1;
    t->dest = InfoDestruct;
    return t;
}
} // namespace

// ---- Race-type list ----
void RaceKindListOpen(Task* manager) {
    // Rows are counted over the open types only, so the cursor meets no gaps: with types 0 and 2
    // open, their bars get rows 0 and 1 and the exit bar row 2. A mode other than 0 or 1 lists the
    // exit bar alone.
    s32 row = 0;
    if (GardenEntryMode == 0) {
        for (s32 type = 0; type < 5; ++type)
            if (RaceKindOpen(type)) RaceKindBarCreate(manager, type, row++);
    } else if (GardenEntryMode == 1) {
        RaceKindBarCreate(manager, 5, row++);
    }
    RaceKindBarCreate(manager, ENT_EXIT_BAR, row);
    if (EntranceMenu) EntranceMenu->row = 0;
}

Task* RaceKindBarCreate(Task* manager, s32 type, s32 row) {
    Task* t = Child(manager, TASK_WORK56, KindBarExec, KindBarDisplay);
    if (!t) return nullptr;
    KindBarWork* b = KindBarOf(t);
    std::memset(b, 0, sizeof *b);
    // Bars follow one another 10 frames apart: row 0 waits 30 frames, row 4 waits 70.
    b->delay = static_cast<u8>(row * 10 + 30);
    // Starts as if already posted, so the bar under the cursor does not replace the opening
    // messages set below. The other bars drop the flag on their first frame in state 5.
    b->flags = 0x100;
    b->row = row;
    b->label = type;
    b->type = type;
    b->x = VisibleLeft() - 10.0f;
    // The exit bar has a fixed place at the bottom however many types are listed; the others stand
    // 40 apart, so row 4 is at 280.
    b->y = type == ENT_EXIT_BAR ? 390.0f : 120.0f + 40.0f * row;
    b->scale = 1.0f;
    // Each row stops 16 further right than the one above, which makes a staircase of the list.
    b->targetX = 376.0f + 16.0f * row;
    b->ring = static_cast<BarRing*>(MEM_ALLOC(sizeof(BarRing)));
    // If the allocation fails, the bar still works and is drawn without its ring.
    if (b->ring) std::memset(b->ring, 0, sizeof *b->ring);
    t->dest = KindBarDestruct;
    TickerBarSet(19);
    TickerBarAdd(GardenEntryMode == 1 ? 25 : 20);
    return t;
}

// ---- Multi-player course columns ----
void RaceCourseColumnsOpen(Task* manager) {
    EntranceMenuWork* m = EntranceMenu;
    if (!m) return;
    // The counts serve as the row numbers while the columns are built, so they must start at 0,
    // and they end as the column lengths.
    m->leftCount = 0;
    m->rightCount = 0;
    TickerBarSet(32);
    for (s32 c = 0; c < 4; ++c, ++m->leftCount)
        ItemCreate(manager, ITEM_COLUMN, c, m->leftCount, 112.0f, 150.0f + 40.0f * m->leftCount, -450.0f,
                   4 * m->leftCount + 55, SLIDE_FROM, 0);
    // Runs until RaceColumnCourse reports no further course. The waits start at 45 frames against
    // 55 on the left, so the right column comes in first and the left one does not slide across
    // it.
    for (s32 c; (c = RaceColumnCourse(m->rightCount)) >= 0; ++m->rightCount)
        ItemCreate(manager, ITEM_COLUMN, c, m->rightCount, 288.0f, 150.0f + 40.0f * m->rightCount, -450.0f,
                   4 * m->rightCount + 45, SLIDE_FROM, 0);
}

s32 RaceColumnCourse(s32 row) {
    if (row < 0 || RaceKindOpen(1) != 3) return -1;
    // row is counted down only at courses entered before, because the second test is skipped for
    // the others. With courses 4, 6 and 9 entered, row 1 gives 6 and row 3 gives -1.
    for (s32 c = 4; c <= 9; ++c)
        if (RaceLevelEntered(c) >= 0 && row-- == 0) return c;
    return -1;
}

// ---- Information window ----
void InfoWindowOpen(Task* manager) {
    const s32 type = RaceType;
    // The frame waits 39 frames and opens in 10 or 14, while the sub-windows wait 50, so they
    // begin to fade in as it reaches its full height.
    InfoCreate(manager, 0, 496.0f, 236.0f, 39, type == 5 ? 208 : 280);
    if (type <= 1) {
        InfoCreate(manager, 1, 496.0f, 138.0f, 50, 0);
        InfoCreate(manager, 3, 496.0f, 215.0f, 50, 0);
        InfoCreate(manager, 5, 496.0f, 313.0f, 50, 0);
    } else if (type <= 4) {
        InfoCreate(manager, 2, 496.0f, 138.0f, 50, 0);
        InfoCreate(manager, 4, 496.0f, 215.0f, 50, 0);
        InfoCreate(manager, 5, 496.0f, 313.0f, 50, 0);
    } else {
        InfoCreate(manager, 3, 496.0f, 176.0f, 50, 0);
        InfoCreate(manager, 5, 496.0f, 276.0f, 50, 0);
    }
}

// ---- Course select screens ----
s32 JewelCourseCount() {
    // One course of 4-7 without a win is enough to keep the list at four.
    for (s32 c = 4; c <= 7; ++c)
        if (RaceLevelsWon(c) == 0) return 4;
    return 6;
}

s32 CourseGridRows(s32 course) {
    // The third row of the challenge appears once levels 0-7, the first two rows, are won.
    if (course == 10) return RaceLevelsWon(10) >= 8 ? 3 : 2;
    return 1;
}

s32 CourseLevelState(s32 course, s32 level) {
    // The highest level won, or -1. With levels 0-2 won it is 2: level 3 is next and level 4
    // locked. Level 3 counts as never entered while the highest level entered is still 2. On an
    // untouched course both values are -1, so level 0 is next and never entered.
    const s32 progress = RaceLevelsWon(course) - 1;
    if (level <= progress) return 0;
    if (level > progress + 1) return 3;
    return RaceLevelEntered(course) == progress ? 2 : 1;
}

void CourseSelectOpen(Task* manager) {
    EntranceMenuWork* m = EntranceMenu;
    if (!m) return;
    const s32 type = RaceType;
    if (type == 0 || type == 1) {
        ItemCreate(manager, ITEM_TITLE, 0, 0, 112.0f, 140.0f, -480.0f, 39, SLIDE_FROM, 109);
        if (type == 0) ItemCreate(manager, ITEM_TITLE, 1, 0, 266.0f, 140.0f, -480.0f, 37, SLIDE_FROM, 110);
        else ItemCreate(manager, ITEM_TITLE, 1, 0, 272.0f, 140.0f, -480.0f, 37, SLIDE_FROM, 108);
        TickerBarSet(33);
        // 35 and 39 are the descriptions of courses 0 and 4, the first plate of either list,
        // matching the 35 + course used by ItemExec.
        TickerBarAdd(type == 0 ? 35 : 39);
        const s32 first = type == 0 ? 0 : 4;
        const s32 count = type == 0 ? 4 : JewelCourseCount();
        for (s32 n = 0; n < count; ++n) {
            const f32 y = 168.0f + 40.0f * n;
            ItemCreate(manager, ITEM_PLATE, first + n, n, 112.0f, y, -450.0f, 4 * n + 45, SLIDE_FROM, 0);
            // The level row starts 4 frames before its plate, so it keeps ahead of it on the way
            // in from the left.
            ItemCreate(manager, ITEM_LEVELS, first + n, n, type == 0 ? 208.0f : 192.0f, y, -480.0f, 4 * n + 41, SLIDE_FROM, 0);
            // The count is added to here, not set, so it has to be at its starting value before
            // the screen opens.
            ++m->itemCount;
        }
        return;
    }
    const s32 course = type == 2 ? 10 : (type == 3 ? 11 : 12);
    TickerBarSet(32);
    ItemCreate(manager, ITEM_PANEL, 0, 0, 200.0f, 380.0f, -510.0f, 39, SLIDE_FROM, 0);
    const s32 rows = CourseGridRows(course);
    for (s32 row = 0; row < rows; ++row)
        for (s32 column = 0; column < 4; ++column) {
            const s32 level = row * 4 + column;
            // The opponent picture is the level's entrant set (challenge levels 4 and 5, 6 and 7
            // race each other's sets), moved on to the dark and hero pictures.
            const s32 picture = RaceCourseOf(type, course, level)->entrantSet + (type == 3 ? 12 : (type == 4 ? 16 : 0));
            // Buttons further right start earlier, 4 frames a column, and lower rows later: row 0,
            // column 3 waits 48 frames and row 2, column 0 waits 68. As they all come from the
            // left, none has to pass a button already in its place.
            Task* t = ItemCreate(manager, ITEM_BUTTON, level, row, 68.0f + 88.0f * column, 197.0f + 72.0f * row, -480.0f,
                                 (row - column) * 4 + 60, SLIDE_FROM, picture);
            if (t) ItemOf(t)->column = static_cast<s16>(column);
        }
}
