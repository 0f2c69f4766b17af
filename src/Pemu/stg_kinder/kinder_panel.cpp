// The kindergarten's window pieces (see the header).
#include "src/Pemu/stg_kinder/kinder_panel.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
// Builds and draws the window pieces of a room: panels, selectable buttons and framed boxes, plus
// a menu made from them. Each piece is a child task whose heap record holds a copy of its
// template, and a display routine draws it from that record. A button has no input of its own: it
// compares its index with a selection byte owned by the caller, so moving the cursor is just a
// write to that byte. The byte must therefore outlive the buttons that point at it. A menu is
// opened, stepped once a frame until it reports 1, then closed, and its cursor is read as the
// answer.
void PieceDestruct(Task* task) {
    //! The piece's record is larger than the 64-byte slot that points at it; freed here.
    if (task->work64) MEM_FREE(task->work64);
    task->work64 = nullptr;
}

// Copies the template, so callers can pass a local one. Returns null when the room or template is
// missing or when the task or its record can't be made; on a failed allocation the new task is
// retired, so no half-built piece remains.
Task* PieceNew(Task* room, TaskRoutine exec, const KinderPanel* templ) {
    if (!room || !templ) return nullptr;
    Task* t = TaskSpawnChild(0, exec, room);
    if (!t) return nullptr;
    auto* w = static_cast<KinderButtonWork*>(MEM_ALLOC(sizeof(KinderButtonWork)));
    if (!w) {
        TaskRetire(t);
        return nullptr;
    }
    // Zeroing leaves a new piece unlit, with no selection byte and no pulse; only the scale needs
    // another start value, since 0 would draw nothing.
    std::memset(w, 0, sizeof *w);
    w->panel = *templ;
    w->scale = 1.0f;
    t->work64 = reinterpret_cast<TaskWork64*>(w);
    // Set only after the slot holds the record, so the destructor never runs on the task retired
    // above.
    t->dest = PieceDestruct;
    return t;
}

// The window pieces' rectangles on the garden common textures' window sheet (entry 1, 512 x 256,
// texture coordinates in 4096ths: a texel is 8 units across and 16 down), each with its size at its top left: 0-3 the
// corners (top left, top right, bottom left, bottom right, 16 x 16), 4-7 the edges (top, bottom,
// left, right, 16 x 16, stretched), 8 the fill, 9-10 the next marks (up, down) and 13-15 the
// 64-pixel tiles of the three box styles.
enum : s32 { KS_CORNER = 0, KS_EDGE = 4, KS_FILL = 8, KS_MARK = 9, KS_BOX = 13, KS_COUNT = 16 };

constexpr KinderQuad PieceQuad(s32 size, s32 texelU, s32 texelV, s32 texels) {
    // The quad is the rectangle 0..size followed by left, right, top and bottom texture
    // coordinates. The top edge at texel (432, 0) with 16 texels gives 3456 to 3584 across and 0
    // to 256 down.
    return {0, static_cast<s16>(size), 0, static_cast<s16>(size), static_cast<s16>(texelU * 8),
            static_cast<s16>((texelU + texels) * 8), static_cast<s16>(texelV * 16),
            static_cast<s16>((texelV + texels) * 16)};
}

// The corners, edges and fill are the 16-texel pieces of the 48 x 48 frame cell at texel (416, 0).
constexpr KinderQuad kPieces[KS_COUNT] = {
    PieceQuad(16, 416, 0, 16),  PieceQuad(16, 448, 0, 16),  PieceQuad(16, 416, 32, 16), PieceQuad(16, 448, 32, 16),
    PieceQuad(16, 432, 0, 16),  PieceQuad(16, 432, 32, 16), PieceQuad(16, 416, 16, 16), PieceQuad(16, 448, 16, 16),
    PieceQuad(16, 432, 16, 16), PieceQuad(16, 352, 48, 16), PieceQuad(16, 368, 48, 16), KinderQuad{},
    KinderQuad{},               PieceQuad(64, 320, 48, 64), PieceQuad(64, 384, 48, 64), PieceQuad(64, 320, 112, 64),
};

// Piece n with its top left at (x, y), stretched to w x h.
void Piece(s32 n, f32 x, f32 y, f32 w, f32 h, u32 rgba, f32 depth) {
    // A panel under 32 pixels wide or high has no room between its corners, so its stretched
    // pieces come out zero or negative and are dropped here.
    if (w <= 0.0f || h <= 0.0f) return;
    KinderQuadDrawAt(kPieces[n], x, x + w, y, y + h, rgba, depth);
}

} // namespace

void KinderFrameDraw(const KinderPanel& p, u32 rgba, f32 scale, f32 depth) {
    // Scaling works from the centre, so a pulsing button grows evenly on all sides: 280 x 100 at
    // scale 1.1 becomes 308 x 110, 14 pixels wider on the left and right and 5 taller at the top
    // and bottom.
    const f32 cx = p.x + p.width / 2.0f, cy = p.y + p.height / 2.0f;
    const f32 w = p.width * scale, h = p.height * scale, c = 16.0f * scale;
    const f32 x0 = cx - w / 2.0f, y0 = cy - h / 2.0f, x1 = cx + w / 2.0f, y1 = cy + h / 2.0f;
    KinderSprite2DBegin(&AlCommonTexList, 1);
    Piece(KS_CORNER + 0, x0, y0, c, c, rgba, depth);
    Piece(KS_CORNER + 1, x1 - c, y0, c, c, rgba, depth);
    Piece(KS_CORNER + 2, x0, y1 - c, c, c, rgba, depth);
    Piece(KS_CORNER + 3, x1 - c, y1 - c, c, c, rgba, depth);
    // 32 is the two 16-pixel corners. Scaling the remainder by the same factor keeps the edges
    // meeting the corners, as 308 - 2 * 17.6 = 248 * 1.1.
    const f32 across = (p.width - 32.0f) * scale, down = (p.height - 32.0f) * scale;
    Piece(KS_EDGE + 0, x0 + c, y0, across, c, rgba, depth);
    Piece(KS_EDGE + 1, x0 + c, y1 - c, across, c, rgba, depth);
    //! The sides overlap the corners by 0.4 pixels so that no seam shows between them.
    Piece(KS_EDGE + 2, x0, y0 + c - 0.4f, c, down + 0.8f, rgba, depth);
    Piece(KS_EDGE + 3, x1 - c, y0 + c - 0.4f, c, down + 0.8f, rgba, depth);
    Piece(KS_FILL, x0 + c, y0 + c, across, down, rgba, depth);
}

void KinderNextMarkDraw(f32 x, f32 y, s32 down) {
    KinderSprite2DBegin(&AlCommonTexList, 1);
    Piece(KS_MARK + (down ? 1 : 0), x - 8.0f, y - 8.0f, 16.0f, 16.0f, 0xFFFFFFFFu, -1.2f);
}

void KinderBoxDraw(const KinderPanel& p, s32 style, u32 rgba, f32 depth) {
    // Any style outside 0..2 uses the first tile, which keeps the index within the box pieces of
    // the table.
    const KinderQuad& tile = kPieces[KS_BOX + (style >= 0 && style <= 2 ? style : 0)];
    KinderSprite2DBegin(&AlCommonTexList, 1);
    // The tile spans the width and the height, the last of each row and column cut to fit; style 2
    // keeps a whole 64-pixel top row whatever the height.
    const f32 top = style == 2 ? 64.0f : 0.0f;
    // Style 2 at height 200 is tiled as one 64-pixel row and then a second area of 136 that starts
    // 64 lower.
    if (top > 0.0f) KinderQuadFamilyTile(tile, p.x, p.y, p.width, top, rgba, depth);
    KinderQuadFamilyTile(tile, p.x, p.y + top, p.width, p.height - top, rgba, depth);
}

namespace {
void FrameDraw(const KinderPanel& p, u32 rgba, f32 scale, f32 depth) {
    KinderFrameDraw(p, rgba, scale, depth);
}

void KinderPanelDisplay(Task* task) {
    if (KinderButtonWork* w = KinderPieceOf(task)) FrameDraw(w->panel, w->panel.colour, 1.0f, w->panel.depth);
}

void KinderButtonDisplay(Task* task) {
    KinderButtonWork* w = KinderPieceOf(task);
    if (!w) return;
    if (w->flags & KINDER_BUTTON_LIT) {
        FrameDraw(w->panel, 0xFFFFFFFFu, w->scale, w->panel.depth - 0.001f);
        // The highlight has its alpha in the top byte while the frame takes RGBA, so the word is
        // rotated by one byte: 0xFF00922D becomes 0x00922DFF.
        FrameDraw(w->panel, w->highlight << 8 | w->highlight >> 24, w->scale, w->panel.depth);
    } else {
        FrameDraw(w->panel, w->panel.colour, w->scale, w->panel.depth);
    }
}

void KinderBoxDisplay(Task* task) {
    KinderButtonWork* w = KinderPieceOf(task);
    if (!w) return;
    // A template colour of 0 means unset here and gives white at alpha 224, so a box can't be made
    // invisible through a zero colour.
    KinderBoxDraw(w->panel, w->box, w->panel.colour ? w->panel.colour : 0xFFFFFFE0u, w->panel.depth);
}
} // namespace

// The cast only holds for tasks made by PieceNew; another task keeps something else in its slot.
KinderButtonWork* KinderPieceOf(Task* task) {
    return task ? reinterpret_cast<KinderButtonWork*>(task->work64) : nullptr;
}

// Takes the bytes from the top down, red first and alpha last: 0xDCDCDCFF gives about 0.863 three
// times and then 1.0.
void KinderTintSet(u32 rgba, f32 out[4]) {
    for (s32 i = 0; i < 4; i++)
        out[i] = static_cast<f32>((rgba >> (24 - 8 * i)) & 0xFFu) / 255.0f;
}

Task* KinderPanelCreate(Task* room, const KinderPanel* templ, const u32* part) {
    Task* t = PieceNew(room, nullptr, templ);
    if (!t) return nullptr;
    // The part pointer must cover seven words; without one, the words copied from the template
    // stay.
    if (part) std::memcpy(KinderPieceOf(t)->panel.part, part, sizeof(u32) * 7);
    t->disp = KinderPanelDisplay;
    return t;
}

// Follows the selection byte by comparing it with the button's state from the frame before, so
// lighting and unlighting are each handled once. While time is stopped nothing changes, and a
// pulse resumes where it was.
void KinderButtonExec(Task* task) {
    if (TimeStopMask) return;
    KinderButtonWork* w = KinderPieceOf(task);
    if (!w || !w->selection) return;
    const bool on = *w->selection == w->index;
    if (!(w->flags & KINDER_BUTTON_LIT)) {
        if (on) {
            w->flags |= KINDER_BUTTON_LIT;
            // The pulse is only armed here; its first step comes on the next frame.
            w->amplitude = 0.1f;
        }
        return;
    }
    if (!on) {
        // Resetting the scale and angle as well stops a button left in mid-pulse from staying
        // enlarged, and makes the next pulse start from the same point.
        w->flags &= ~KINDER_BUTTON_LIT;
        w->scale = 1.0f;
        w->angle = 0;
        w->amplitude = 0.0f;
        return;
    }
    if (w->amplitude > 0.0f) {
        // 8192 is an eighth of the 16-bit circle, so the button swings out and in once every 8
        // frames. The first scales are about 1.071, 1.09 and 1.057.
        w->angle = (w->angle + 8192) & 0xFFFF;
        w->scale = 1.0f + kzSin(static_cast<KZS_ANGLE>(w->angle)) * w->amplitude;
        w->amplitude *= 0.9f;
        // Starting at 0.1 and losing a tenth each frame, the amplitude falls under 0.01 after 22
        // frames; the button then snaps back to its exact size.
        if (w->amplitude < 0.01f) {
            w->amplitude = 0.0f;
            w->scale = 1.0f;
            w->angle = 0;
        }
    }
}

Task* KinderButtonCreate(Task* room, u8 index, const KinderPanel* templ, u32 highlight, u8* selection) {
    Task* t = PieceNew(room, KinderButtonExec, templ);
    if (!t) return nullptr;
    KinderButtonWork* w = KinderPieceOf(t);
    w->index = index;
    w->highlight = highlight;
    w->selection = selection;
    if (!selection) w->panel.style &= ~KINDER_PANEL_SELECTABLE;
    // A button created under the cursor starts lit with amplitude 0, so it doesn't pulse when a
    // window opens.
    if (selection && *selection == index) w->flags |= KINDER_BUTTON_LIT;
    t->disp = KinderButtonDisplay;
    return t;
}

Task* KinderButtonWithLabel(u8 index, const KinderPanel* templ, u32 highlight, u8* selection, Task* room,
                            const char* caption, Task** label) {
    Task* b = KinderButtonCreate(room, index, templ, highlight, selection);
    // Cleared before the early return, so the caller gets null rather than a stale pointer when no
    // label is made.
    if (label) *label = nullptr;
    if (!b || !caption) return b;
    KinderLabel l = {};
    l.flags = KINDER_LABEL_SELECTABLE | KINDER_LABEL_CENTRED | KINDER_LABEL_LITERAL;
    l.index = index;
    l.colour = 0xFF595959u;
    l.highlight = 0xFFFFFFFFu;
    // The label gets the same index and selection byte as the button, so both answer to one
    // cursor.
    l.selection = selection;
    l.x = templ->x + templ->width / 2.0f;
    l.y = templ->y + templ->height / 2.0f;
    l.depth = templ->depth + 0.02f;
    l.scale = 1.0f;
    l.maxWidth = templ->width;
    l.text = caption;
    Task* t = KinderLabelCreate(room, &l);
    if (label) *label = t;
    return b;
}

Task* KinderBoxCreate(Task* room, s32 style, const KinderPanel* templ) {
    Task* t = PieceNew(room, nullptr, templ);
    if (!t) return nullptr;
    KinderPieceOf(t)->box = style < 0 || style > 2 ? 0 : style;
    t->disp = KinderBoxDisplay;
    return t;
}

void KinderSe(s32 id) {
    SeStart(static_cast<SeId>(id), nullptr, 0, 0);
}

// Clearing the pointer makes a second call on the same piece do nothing.
void KinderPieceRetire(Task** piece) {
    if (piece && *piece) TaskRetire(*piece);
    if (piece) *piece = nullptr;
}

// Closes the menu first, which retires every pointer that isn't null, so the record must be zeroed
// before its first use. The buttons keep the address of its cursor, so it must not move while
// open.
void KinderMenuOpen(KinderMenu* m, Task* room, s32 count, const char* const* captions, f32 x, f32 y0, f32 dy,
                    u32 highlight) {
    if (!m) return;
    KinderMenuClose(m);
    // The button and label arrays hold five entries, so larger counts are cut to 5, and 0 or less
    // still gives one button. Captions, when given, must cover the resulting count.
    m->count = static_cast<u8>(count < 1 ? 1 : count > 5 ? 5 : count);
    m->cursor = 0;
    m->finished = 0;
    m->open = 1;
    // With y0 144, dy 42 and two entries the panel runs from 114 to 218, around buttons at 126 to
    // 162 and 168 to 204.
    const KinderPanel back = {x - 140.0f, y0 - 30.0f, -1.0f, 0xFFFFFFC0u, 280.0f, dy * m->count + 20.0f, 0, {}, {}};
    m->panel = KinderPanelCreate(room, &back, nullptr);
    for (s32 i = 0; i < m->count; i++) {
        const KinderPanel b = {x - 120.0f, y0 + dy * i - 18.0f, -1.01f, 0xDCDCDCFFu, 240.0f, 36.0f, KINDER_PANEL_SELECTABLE, {}, {}};
        m->buttons[i] = KinderButtonWithLabel(static_cast<u8>(i), &b, highlight, &m->cursor, room,
                                              captions ? captions[i] : nullptr, &m->labels[i]);
    }
}

s32 KinderMenuStep(KinderMenu* m) {
    if (!m || !m->open) return 0;
    if (m->finished) return 1;
    const u32 press = PadPress[0];
    const u8 last = static_cast<u8>(m->count - 1);
    // One action a frame, with up tested first and cancel last. The cursor stops at both ends
    // without wrapping, though the move sound still plays there.
    if (press & KINDER_PAD_UP) {
        if (m->cursor > 0) m->cursor--;
        KinderSe(KINDER_SE_MOVE);
    } else if (press & KINDER_PAD_DOWN) {
        if (m->cursor < last) m->cursor++;
        KinderSe(KINDER_SE_MOVE);
    } else if (press & KINDER_PAD_CONFIRM) {
        m->finished = 1;
        KinderSe(KINDER_SE_CONFIRM);
    } else if (press & KINDER_PAD_CANCEL) {
        // Tested before the cursor moves, so a cancel from another entry only selects the last one
        // and a second press finishes.
        if (m->cursor == last) m->finished = 1;
        m->cursor = last;
        KinderSe(KINDER_SE_CANCEL);
    }
    return m->finished;
}

// The cursor is left as it was, so the choice can still be read after closing.
void KinderMenuClose(KinderMenu* m) {
    if (!m) return;
    KinderPieceRetire(&m->panel);
    for (s32 i = 0; i < 5; i++) {
        KinderPieceRetire(&m->buttons[i]);
        KinderPieceRetire(&m->labels[i]);
    }
    m->open = 0;
}
