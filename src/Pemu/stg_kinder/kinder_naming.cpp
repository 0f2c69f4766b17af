// The kindergarten's naming room (see the header).
#include "src/Pemu/stg_kinder/kinder_naming.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/datalib.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/Text.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// The array sits in a struct so that a constexpr function can build it and return it by value,
// which a bare array does not allow.
struct GridTable {
    u8 c[NAME_GRID_ROWS][NAME_GRID_COLUMNS];
};
// Builds the code table in three parts: rows 0 to 4 from the literal table, row 5 with the codes 1
// to 15, and rows 6 to 14 with 0x10 to 0x9F in order. For example, row 6 column 0 is 0x10 * 1 + 0
// = 0x10, and row 14 column 15 is 0x10 * 9 + 15 = 0x9F.
constexpr GridTable MakeGrid() {
    GridTable g{};
    constexpr u8 top[5][16] = {
        {0xA1, 0xAA, 0xB4, 0xBE, 0xC9, 0xCE, 0xDD, 0xE3, 0xE8, 0xEE, 0xED, 0xA0, 0xE2, 0xF3, 0xF8, 0xFC},
        {0xA3, 0xAC, 0xB6, 0xC0, 0xCA, 0xD1, 0xDE, 0x5F, 0xE9, 0x5F, 0xC3, 0xA2, 0x5F, 0xF4, 0xF9, 0xFD},
        {0xA5, 0xAE, 0xB8, 0xC2, 0xCB, 0xD4, 0xDF, 0xE5, 0xEA, 0xF1, 0x5F, 0xA4, 0xE4, 0x5F, 0xFA, 0x5F},
        {0xA7, 0xB0, 0xBA, 0xC5, 0xCC, 0xD7, 0xE0, 0x5F, 0xEB, 0x5F, 0xF0, 0xA6, 0x5F, 0xF6, 0xF7, 0x5F},
        {0xA9, 0xB2, 0xBC, 0xC7, 0xCD, 0xDA, 0xE1, 0xE7, 0xEC, 0xF2, 0xEF, 0xA8, 0xE6, 0xFB, 0xF5, 0x5F},
    };
    for (s32 r = 0; r < 5; r++)
        for (s32 i = 0; i < 16; i++)
            g.c[r][i] = top[r][i];
    // Counting from column 0 would put code 0 here, and a zero byte ends a name, so this cell gets
    // 0x5F instead.
    g.c[5][0] = 0x5F;
    for (s32 i = 1; i < 16; i++)
        g.c[5][i] = static_cast<u8>(i);
    for (s32 r = 6; r < 15; r++)
        for (s32 i = 0; i < 16; i++)
            g.c[r][i] = static_cast<u8>(0x10 * (r - 5) + i);
    return g;
}
constexpr GridTable kGrid = MakeGrid();

void MoveSound() {
    SeKeep(static_cast<SeId>(KINDER_SE_MOVE), nullptr, 0, 0, 50);
}

// The voiced and semi-voiced marks on the character before the cursor; 1 when it changed.
s32 MarkApply(u8* c, s32 mark) {
    if (mark == NAME_VOICED) {
        // These two codes have voiced forms that do not follow directly. After 0xC2, the next code
        // 0xC3 is a grid character of its own, so the voiced form is two further on.
        if (*c == 0xA5) return *c = 0xFE, 1;
        if (*c == 0xC2) return *c = 0xC4, 1;
        constexpr u8 plus1[] = {0xAA, 0xAC, 0xAE, 0xB0, 0xB2, 0xB4, 0xB6, 0xB8, 0xBA, 0xBC,
                                0xBE, 0xC0, 0xC5, 0xC7, 0xCE, 0xD1, 0xD4, 0xD7, 0xDA};
        // In the listed codes the voiced form is the next code: 0xAA becomes 0xAB. A character
        // that already carries a mark is not listed, so a second mark leaves it unchanged and
        // returns 0.
        for (u8 v : plus1)
            if (*c == v) return *c = static_cast<u8>(v + 1), 1;
        return 0;
    }
    // Reached for a mark other than NAME_VOICED; the caller passes just the two marks. Five codes
    // have this form, two above the plain one: 0xCE becomes 0xD0, while its voiced form is 0xCF.
    constexpr u8 plus2[] = {0xCE, 0xD1, 0xD4, 0xD7, 0xDA};
    for (u8 v : plus2)
        if (*c == v) return *c = static_cast<u8>(v + 2), 1;
    return 0;
}
} // namespace

// The same cells as kGrid, spelled out one by one because an array cannot be initialised from
// another array. Typing reads kGrid and drawing reads this table, so the two must stay equal for
// the glyph on screen to be the code that is entered.
const u8 NameGrid[NAME_GRID_ROWS][NAME_GRID_COLUMNS] = {
#define R(r)                                                                                                       \
    {kGrid.c[r][0], kGrid.c[r][1], kGrid.c[r][2],  kGrid.c[r][3],  kGrid.c[r][4],  kGrid.c[r][5],                 \
     kGrid.c[r][6], kGrid.c[r][7], kGrid.c[r][8],  kGrid.c[r][9],  kGrid.c[r][10], kGrid.c[r][11],                \
     kGrid.c[r][12], kGrid.c[r][13], kGrid.c[r][14], kGrid.c[r][15]}
    R(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), R(9), R(10), R(11), R(12), R(13), R(14),
#undef R
};

// The room's single record. KinderNamingExec makes it and Destruct frees it and sets this back to
// null; the callbacks compare its task with their own before they touch it.
KinderNamingRecord* KinderNaming = nullptr;

// Starts typing with at most seven characters of the given name; a null name starts empty. The
// entry is cleared first, so name must not point into it, and the byte after the last copied
// character is already the terminating zero.
void NameEntryOpen(NameEntry* e, const u8* name) {
    std::memset(e, 0, sizeof *e);
    for (s32 i = 0; i < 7 && name && name[i]; i++) {
        e->name[i] = name[i];
        e->length = static_cast<s8>(i + 1);
    }
    // The cursor is an insertion point from 0 to 7, not a character index: 7 stands behind a full
    // name. The code below keeps it no greater than length.
    e->cursor = e->length < 7 ? e->length : 7;
    e->active = 1;
}

// Advances the entry by one frame and handles at most one action from the buttons pressed.
// Directions come before confirm and confirm before cancel. Columns 0 to 15 are the character
// grid, using row; columns 16 and 17 are the side buttons, using buttonRow. Both rows are
// remembered separately, so going back to the grid returns to the row it was left on.
void NameEntryStep(NameEntry* e, u32 press) {
    if (!e || !e->active) return;
    e->blink = static_cast<s16>(e->blink >= 39 ? 0 : e->blink + 1);
    e->textBlink = static_cast<s16>(e->textBlink >= 39 ? 0 : e->textBlink + 1);
    bool moved = true;
    if (press & KINDER_PAD_UP) {
        if (e->column > 15)
            e->buttonRow = static_cast<s16>(e->buttonRow <= 0 ? 2 : e->buttonRow - 1);
        else
            e->row = static_cast<s16>(e->row <= 0 ? 14 : e->row - 1);
    } else if (press & KINDER_PAD_DOWN) {
        // Moving up or down keeps the column, so column 16 can go together with button row 1 or 2.
        // Confirming and drawing therefore look at the button row first and use the column just
        // for row 0.
        if (e->column > 15)
            e->buttonRow = static_cast<s16>(e->buttonRow >= 2 ? 0 : e->buttonRow + 1);
        else
            e->row = static_cast<s16>(e->row >= 14 ? 0 : e->row + 1);
    } else if (press & KINDER_PAD_LEFT) {
        e->column = static_cast<s16>(e->column <= 0 ? 17 : e->column - 1);
        // Going left from column 17 would stop on column 16, which has a button of its own in row
        // 0 alone; in the other rows the step goes straight on to the grid.
        if (e->column == 16 && e->buttonRow != 0) e->column = 15;
    } else if (press & KINDER_PAD_RIGHT) {
        e->column = static_cast<s16>(e->column >= 17 ? 0 : e->column + 1);
        // Rows 1 and 2 have their button in column 17 only.
        if (e->column == 16 && e->buttonRow != 0) e->column = 17;
    } else {
        moved = false;
    }
    if (moved) {
        // Restarting the counter at 0 puts the highlight in its visible half (below 20), so the
        // cursor can be seen at once after each move.
        e->blink = 0;
        MoveSound();
        return;
    }
    if (press & KINDER_PAD_CONFIRM) {
        if (e->column > 15) {
            if (e->buttonRow == 1) {
                // Trailing blanks are dropped before the length is judged, so a name made of
                // blanks alone ends with result 2, the same as cancelling. Result 1 means there is
                // a name to use.
                while (e->length > 0 && e->name[e->length - 1] == NAME_BLANK)
                    e->length--;
                e->name[e->length] = 0;
                if (e->cursor > e->length) e->cursor = e->length;
                e->result = e->length > 0 ? 1 : 2;
                e->active = 0;
                KinderSe(KINDER_SE_CONFIRM);
            } else if (e->buttonRow == 2) {
                e->result = 2;
                e->active = 0;
            } else if (e->column == 16) {
                if (e->cursor > 0) e->cursor--, e->textBlink = 0;
            } else if (e->cursor < 7) {
                e->cursor++;
                // Moving past the end fills the skipped place with a blank, since a zero there
                // would end the name early. With length 2 and cursor 2, the cursor becomes 3,
                // name[2] becomes NAME_BLANK and the length 3.
                while (e->length < e->cursor)
                    e->name[e->length++] = NAME_BLANK;
                e->textBlink = 0;
            }
            return;
        }
        const u8 c = kGrid.c[e->row >= 0 && e->row < 15 ? e->row : 0][e->column >= 0 ? e->column : 0];
        // The two mark cells are not characters to enter: they change the character before the
        // cursor and leave the cursor and length as they are.
        if (c == NAME_VOICED || c == NAME_SEMI_VOICED) {
            if (e->cursor <= 0) {
                KinderSe(KINDER_SE_CONFIRM);
            } else {
                KinderSe(MarkApply(&e->name[e->cursor - 1], c) ? KINDER_SE_CONFIRM : KINDER_SE_REFUSE);
            }
        } else if (e->cursor < 7) {
            // Writes over the character at the cursor rather than inserting before it, so the
            // length grows just when the cursor was at the end. With seven characters before the
            // cursor nothing is written.
            e->name[e->cursor++] = c;
            if (e->length < e->cursor) e->length = e->cursor;
            KinderSe(KINDER_SE_CONFIRM);
        }
        return;
    }
    if (press & KINDER_PAD_CANCEL) {
        // Deletes the character before the cursor: in ABC with the cursor at 2, the cursor goes to
        // 1 and AC is left. With the cursor already at 0 it deletes the first character instead,
        // so repeated presses can empty the whole name.
        if (e->cursor > 0) e->cursor--;
        if (e->length == 0) {
            KinderSe(KINDER_SE_REFUSE);
            return;
        }
        for (s32 i = e->cursor; i < e->length - 1; i++)
            e->name[i] = e->name[i + 1];
        e->length--;
        e->name[e->length] = 0;
        KinderSe(KINDER_SE_CANCEL);
    }
}

// ---- The fortune teller ----
namespace {
// How much the blend weight falls per frame between two motions. At 0.2 a change takes about 5
// frames, at 0.1 about 10 and at 0.05 about 20.
f32 BlendRate(s32 from, s32 to) {
    if ((from == 0 && (to == 1 || to == 2)) || (from == 1 && (to == 0 || to == 2)) || (from == 2 && to == 0))
        return 0.2f;
    if (from == 2 && to == 3) return 0.1f;
    if (from == 3 && to == 0) return 0.05f;
    return 1.0f / 15.0f; // pairs without their own rate end in 15 frames
}

// Starts a change of motion. The old motion and its frame are kept because the drawing mixes that
// pose with the new one, and blend is the old pose's weight, falling from 1 to 0.
void BlendTo(KinderNamingRecord* r, s32 motion) {
    r->previousMotion = r->motion;
    r->previousFrame = r->frame;
    r->blend = 1.0f;
    r->blending = 1;
    r->frame = 0.0f;
    r->motion = static_cast<u8>(motion);
    r->direction = 0;
    // Motion 3 starts at frame 12, the lower end of the range that state 6 swings through.
    if (motion == 3) r->frame = 12.0f;
}
} // namespace

// Chooses and advances the motion from the room's state. A running blend comes before everything
// else: until it ends, both frames stand still and a new state has no effect on the motion.
void KinderFortuneTellerAnim(KinderNamingRecord* r) {
    if (r->blending) {
        r->blend -= BlendRate(r->previousMotion, r->motion);
        if (r->blend <= 1e-4f) { // float steps end on the frame they reach 0
            r->blend = 0.0f;
            r->blending = 0;
        }
        return;
    }
    // State 5 starts motion 2 and, for as long as the state lasts, swings it between frames 2 and
    // 11. The room leaves the state on its next step, but the blend still runs to its end before
    // state 6 can start motion 3.
    if (r->state == 5) {
        if (r->motion != 2) return BlendTo(r, 2);
        if (r->direction == 0) {
            if ((r->frame += 0.15f) >= 11.0f) r->direction = 1;
        } else if ((r->frame -= 0.15f) < 2.0f) {
            r->direction = 0;
        }
        return;
    }
    if (r->state == 6) {
        if (r->motion != 3) return BlendTo(r, 3);
        if (r->direction == 0) {
            if ((r->frame += 0.1f) >= 14.0f) r->direction = 1;
        } else if ((r->frame -= 0.1f) < 12.0f) {
            r->direction = 0;
        }
        return;
    }
    // The remaining states: motion 0 loops, about 80 frames a round (12 / 0.15), and after a round
    // may change to motion 1. The other motions lead back to motion 0, motion 2 at once and
    // motions 1 and 3 after playing to their last frame.
    switch (r->motion) {
    case 0:
        if ((r->frame += 0.15f) >= 12.0f) {
            r->frame = 0.0f;
            if (PemuRand() < 0.1f) BlendTo(r, 1);
        }
        break;
    case 1:
        if ((r->frame += 0.12f) >= 20.0f) BlendTo(r, 0);
        break;
    case 2:
        BlendTo(r, 0);
        break;
    default:
        if ((r->frame += 0.1f) >= 19.0f) BlendTo(r, 0);
        break;
    }
}

// Moves the camera's z towards the distance for the state. The wanted speed is a tenth of the
// square root of the distance left, so it slows down on arrival. The speed may change by 0.01 per
// frame, so step must be kept between calls. From rest at 18 with target 14 the wanted speed is
// -0.2, but the first frame moves by -0.01.
void KinderNamingCameraStep(f32* z, f32* step, u32 state) {
    const f32 target = state == 5 ? 14.0f : state == 6 ? 10.0f : 18.0f;
    const f32 d = target - *z;
    f32 want = 0.1f * std::sqrt(std::fabs(d));
    if (d < 0.0f) want = -want;
    if (want > *step + 0.01f) want = *step + 0.01f;
    if (want < *step - 0.01f) want = *step - 0.01f;
    if (want > 0.5f) want = 0.5f;
    if (want < -0.5f) want = -0.5f;
    *z += want;
    *step = want;
}

// ---- The room ----
namespace {
KinderPanel YesNoPanel(s32 i) {
    return {465.0f, 166.0f + 33.0f * i, -1.0f, 0xDCDCDCFFu, 120.0f, 32.0f, KINDER_PANEL_SELECTABLE, {}, {}};
}

// Puts up the two choices: yesNo[0] and [1] are the buttons, [2] and [3] their labels. All four
// point at r->answer, so the record has to outlive them. 255 selects nothing until the first
// YesNoStep turns it into 0, the first choice.
void YesNoOpen(KinderNamingRecord* r) {
    r->answer = 255;
    r->finished = 0;
    for (s32 i = 0; i < 2; i++) {
        const KinderPanel p = YesNoPanel(i);
        r->yesNo[i] = KinderButtonCreate(r->task, static_cast<u8>(i), &p, 0xFFEE6400u, &r->answer);
        KinderLabel l = {};
        l.flags = KINDER_LABEL_SELECTABLE | KINDER_LABEL_CENTRED | KINDER_LABEL_LITERAL;
        l.index = static_cast<u8>(i);
        l.colour = 0xFF595959u;
        l.highlight = 0xFFFFFFFFu;
        l.selection = &r->answer;
        // The middle of the button: 465 + 120 / 2 = 525, for the centred label.
        l.x = 525.0f;
        l.y = i == 0 ? 183.0f : 216.0f;
        l.scale = 1.0f;
        l.text = AlMsgTableGet(r->messages, 31 + i);
        r->yesNo[2 + i] = KinderLabelCreate(r->task, &l);
    }
}

void YesNoStep(KinderNamingRecord* r) {
    if (r->finished) return;
    if (r->answer >= 255) r->answer = 0;
    const u32 press = PadPress[0];
    if (press & KINDER_PAD_UP) {
        r->answer = 0;
        MoveSound();
    } else if (press & KINDER_PAD_DOWN) {
        r->answer = 1;
        MoveSound();
    } else if (press & KINDER_PAD_CONFIRM) {
        // The pieces are retired as soon as the choice is made; answer keeps the choice for
        // Answered to read.
        for (Task*& t : r->yesNo)
            KinderPieceRetire(&t);
        r->finished = 1;
        KinderSe(KINDER_SE_CONFIRM);
    }
}

// Must be called on each frame of a question, since it also handles the buttons. It returns true
// once per question and clears finished as it does; yes is written just then, and choice 0 counts
// as yes.
bool Answered(KinderNamingRecord* r, bool* yes) {
    YesNoStep(r);
    if (!r->finished) return false;
    *yes = r->answer == 0;
    r->finished = 0;
    return true;
}

void Msg(KinderNamingRecord* r, s32 n) {
    KinderWindowMsg(r->window, r->messages, n);
}
// Queues two messages with a wait between them, but none after the second. A caller that queues
// more has to add that wait itself.
void Msgs(KinderNamingRecord* r, s32 a, s32 b) {
    Msg(r, a);
    KinderWindowWait(r->window);
    Msg(r, b);
}

// Message n with the name (highlighted) in its "%s".
void MsgWithName(KinderNamingRecord* r, s32 n) {
    // Noted here because the window gets a finished text and no message number. This comes before
    // the checks, so the number is noted even when the text or the window is missing.
    KinderMsgNote(n);
    const char* text = AlMsgTableGet(r->messages, n);
    if (!text || !r->window) return;
    u16 codes[16];
    char name[40];
    AlMsgFromAscii(r->entry.name, codes, 16);
    AlMsgEncode(name, sizeof name, codes, 0);
    char marked[64];
    // The name goes between a code that starts the highlight and one that ends it. In languages
    // other than 0 each of these codes also has to stand between 0x0E and 0x0F.
    if (TextLanguage == 0)
        std::snprintf(marked, sizeof marked, "\xFF\x11%s\xFF\x10", name);
    else
        std::snprintf(marked, sizeof marked, "\x0E\xFF\x11\x0F%s\x0E\xFF\x10\x0F", name);
    char out[600];
    KinderMsgFill(out, sizeof out, text, marked);
    KinderWindowText(r->window, out);
}

void FinalWait(KinderNamingRecord* r) {
    KinderWindowWait(r->window);
}

// Picks a random name from the list into entry.name. The buffer is cleared first, so an empty or
// missing list leaves an empty name, which state 4 tests for. The length and cursor stay as they
// were; NameEntryOpen sets them when typing begins.
void NameSuggest(KinderNamingRecord* r) {
    std::memset(r->entry.name, 0, sizeof r->entry.name);
    if (r->nameCount <= 0) return;
    s32 i = static_cast<s32>(PemuRand() * static_cast<f32>(r->nameCount));
    // Keeps the index inside the list if the product comes out as nameCount itself.
    if (i >= r->nameCount) i = r->nameCount - 1;
    const char* s = AlMsgTableGet(r->names, i);
    for (s32 k = 0; s && k < 7 && s[k]; k++)
        r->entry.name[k] = static_cast<u8>(s[k]);
}

void Destruct(Task* task) {
    KinderNamingRecord* r = KinderNaming;
    // A task that does not own the record must not free it. Setting KinderNaming to null at the
    // end makes the draw callbacks return early and lets a later KinderNamingExec build a new
    // record.
    if (!r || r->task != task) return;
    KinderWindowFree(&r->window);
    if (r->messages) FileFree(r->messages);
    if (r->names) FileFree(r->names);
    KinderServiceEnd();
    MEM_FREE(r);
    KinderNaming = nullptr;
}

// A glyph of the name glyph sheet (the garden common textures' entry 0) with its top left at
// (x, y), 22 x 22, tinted by the RGBA colour; a code without a cell draws nothing.
void GlyphDraw(s32 code, f32 x, f32 y, u32 rgba) {
    s16 rect[4];
    if (!KinderGlyphCell(code, rect)) return;
    const KinderQuad q = {0, 22, 0, 22, rect[0], rect[1], rect[2], rect[3]};
    KinderQuadDrawAt(q, x, x + 22.0f, y, y + 22.0f, rgba, -1.1f);
}

// The side buttons (of the kindergarten's object textures, entry 0, 256 x 256): left and right
// on the button row, finish and cancel below them, each 64 x 32; the lit rectangles of the four
// are the same places on the texture's row below.
constexpr KinderQuad kSideButtons[8] = {
    {425, 489, 200, 232, 0, 1024, 3072, 3584},    {497, 561, 200, 232, 1024, 2048, 3072, 3584},
    {461, 525, 240, 272, 2048, 3072, 3072, 3584}, {461, 525, 280, 312, 3072, 4096, 3072, 3584},
    {425, 489, 200, 232, 0, 1024, 3584, 4096},    {497, 561, 200, 232, 1024, 2048, 3584, 4096},
    {461, 525, 240, 272, 2048, 3072, 3584, 4096}, {461, 525, 280, 312, 3072, 4096, 3584, 4096},
};

} // namespace

void NameEntryDraw(const NameEntry* e) {
    if (!e) return;
    KinderSprite2DBegin(&AlCommonTexList, 0);
    for (s32 row = 0; row < NAME_GRID_ROWS; row++)
        for (s32 col = 0; col < NAME_GRID_COLUMNS; col++) {
            // Cells are 22 apart from (57, 76), so the 16 columns end at x = 409, left of the side
            // buttons that begin at 425.
            const f32 x = 57.0f + 22.0f * col, y = 76.0f + 22.0f * row;
            const bool at = row == e->row && col == e->column;
            if (at && e->blink < 20) {
                // The block lies at depth -1.05, behind the glyph at -1.1. Filling it switches to
                // drawing without a texture, so the glyph sheet has to be set again before the
                // glyph is drawn.
                KinderRectFill(0xFFFF0080u, x, x + 22.0f, y, y + 22.0f, -1.05f);
                KinderSprite2DBegin(&AlCommonTexList, 0);
            }
            GlyphDraw(NameGrid[row][col], x, y, at ? 0xFFFF00FFu : 0xFFFFFFFFu);
        }
    // The side buttons: left and right on button row 0 (columns 16 and 17), finish and cancel on
    // rows 1 and 2, lit while the cursor is on them.
    KinderSprite2DBegin(KinderObjTexList(), 0);
    for (s32 b = 0; b < 4; ++b) {
        const bool side = e->column > 15;
        // Buttons 0 and 1 share button row 0 and are told apart by column 16 or 17. Buttons 2 and
        // 3 belong to rows 1 and 2 in either column.
        const bool lit = side && (b < 2 ? e->buttonRow == 0 && e->column == 16 + b : e->buttonRow == b - 1);
        KinderQuadDraw(kSideButtons[b + (lit ? 4 : 0)], 0xFFFFFFFFu, -1.1f);
    }
    KinderSprite2DBegin(&AlCommonTexList, 0);
    for (s32 i = 0; i < e->length && i < 7; i++)
        GlyphDraw(e->name[i], 433.0f + 22.0f * i, 131.0f, 0xFFFFFFFFu);
    if (e->textBlink < 20) {
        // The caret is 2 wide and ends where the glyph at the cursor begins: for cursor 0 it
        // covers 431 to 433. For cursor 7 it stands at 585, behind the last character.
        const f32 x = 431.0f + 22.0f * e->cursor;
        KinderRectFill(0xFFFFFFFFu, x, x + 2.0f, 131.0f, 153.0f, -1.1f);
    }
}

void KinderFortuneTellerDraw(KinderNamingRecord* r) {
    static DataExportCache model, motions[4];
    static const char* const kMotions[4] = {"motion_kinder_fortune_idle0", "motion_kinder_fortune_idle1",
                                            "motion_kinder_fortune_announce", "motion_kinder_fortune_naming"};
    if (!r) return;
    auto* teller = static_cast<KZS_OBJECT*>(DataExportOnce(&model, "object_kinder_fortune", "fortune teller"));
    // The mask keeps both numbers inside the four-entry motion tables.
    const s32 m = r->motion & 3, p = r->previousMotion & 3;
    auto* now = static_cast<KZS_MOTION*>(DataExportOnce(&motions[m], kMotions[m], "fortune teller"));
    auto* before = r->blending ? static_cast<KZS_MOTION*>(DataExportOnce(&motions[p], kMotions[p], "fortune teller"))
                               : nullptr;
    if (!teller || !now || (r->blending && !before)) return;
    // The texture word of the model's material cycles through its eight textures.
    ChunkModelTexSet(kzNodeChunkModel(teller, "fortune teller"), 0x4000 + r->textureFrame, nullptr);
    // The matrix is pushed last, so an early return leaves nothing to pop and kzPopMatrix below
    // matches a push that succeeded.
    if (!TexListSetIfLoaded(KinderObjTexList()) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, 0.0f, 3.61f, -6.0f);
    kzSetDrawMatrices();
    if (r->blending) {
        const KZS_MOTION_LINK link = {before, now, r->previousFrame, r->frame};
        // blend is the old pose's weight, so the link gets its complement: 0 shows the old motion
        // and 1 the new one.
        kzDrawMotionLinkModel(&link, teller, 1.0f - r->blend);
    } else {
        kzDrawMotion(now, teller, r->frame);
    }
    kzPopMatrix();
}

namespace {
void Display(Task* task) {
    KinderNamingRecord* r = KinderNaming;
    if (!r || r->task != task) return;
    if (r->windowShown) AlMsgWindowDraw(r->window);
    if (r->entry.active) NameEntryDraw(&r->entry);
}

void FortuneTellerDisplay(Task* task) {
    if (KinderNaming && KinderNaming->task == task) KinderFortuneTellerDraw(KinderNaming);
}

// Runs the current state once. A state usually queues messages and moves on, and a later one waits
// until the window is empty. States 4 to 8 suggest a name, 9 and 10 offer another, 11 and 12 offer
// typing, 13 to 15 do the typing. State 16 ends with a new name, 17 without a creature to name and
// 18 after a refusal; all three lead to 19, which leaves the room.
void Step(KinderNamingRecord* r) {
    bool yes = false;
    switch (r->state) {
    case 0:
        r->messages = KinderRoomMsgLoad("MsgAlKinderFo");
        r->names = KinderRoomMsgLoadLanguage(TextLanguage == 0 ? 0 : 1, "MsgAlKinderFoName");
        r->nameCount = KinderMsgCount(r->names);
        KinderServiceBegin(0.0f, 6.0f, 18.0f);
        r->cameraZ = 18.0f;
        r->window = KinderWindowOpen(64.0f, 373.0f, 512.0f, 52.0f);
        r->windowShown = 1;
        r->pemu = KinderHeldPemu;
        r->state = 1;
        break;
    case 1:
        Msg(r, 0);
        KinderWindowWait(r->window);
        Msgs(r, 1, 2);
        KinderWindowWait(r->window);
        // The null test has to come first, as the later branches look into the creature. No
        // creature, or one of kind row 0, cannot be named and goes to 17. One that has a name is
        // asked about first, and one without goes straight to a suggestion.
        if (!r->pemu) {
            Msg(r, 10);
            r->state = 17;
        } else if (PemuKindRow(r->pemu) == 0) {
            Msgs(r, 9, 10);
            r->state = 17;
        } else if (PemuSlotOf(r->pemu)->name[0]) {
            Msgs(r, 3, 4);
            r->state = 2;
        } else {
            if (PemuKindRow(r->pemu) == 1)
                Msgs(r, 5, 6);
            else
                Msgs(r, 7, 8);
            r->state = 4;
        }
        break;
    // Four questions share this step: once the messages are read, the choices open and the state
    // goes up by one to the state that takes the answer, 3, 8, 10 or 12.
    case 2:
    case 7:
    case 9:
    case 11:
        if (!KinderWindowEmpty(r->window)) break;
        YesNoOpen(r);
        r->state++;
        break;
    case 3:
        if (Answered(r, &yes)) r->state = yes ? 4 : 18;
        break;
    case 4:
        if (!KinderWindowEmpty(r->window)) break;
        NameSuggest(r);
        if (!r->entry.name[0]) {
            // No name to suggest (the name list is missing or empty): the offer to type one, so
            // that an empty suggestion is never written over the creature's name.
            GameLogWarn("kindergarten naming room: no name to suggest; the name is typed instead");
            Msg(r, 20);
            r->state = 11;
            break;
        }
        Msgs(r, 11, 12);
        r->state = 5;
        break;
    // Lasts a single step, so the animation and the camera see state 5 once, on the step in which
    // state 4 set it; from then on they work with state 6.
    case 5:
        KinderWindowWait(r->window);
        Msg(r, 13);
        r->state = 6;
        break;
    case 6:
        if (!KinderWindowEmpty(r->window)) break;
        MsgWithName(r, 14);
        r->state = 7;
        break;
    case 8:
        if (!Answered(r, &yes)) break;
        if (yes) {
            // The suggestion reaches the creature here, after the yes; until then it is held in
            // the entry alone.
            PemuNameSet(r->pemu, r->entry.name);
            MsgWithName(r, 15);
            KinderWindowWait(r->window);
            Msg(r, 16);
            r->state = 16;
        } else {
            Msgs(r, 17, 18);
            r->state = 9;
        }
        break;
    case 10:
        if (!Answered(r, &yes)) break;
        if (yes) {
            Msg(r, 19);
            r->state = 4;
        } else {
            Msg(r, 20);
            r->state = 11;
        }
        break;
    case 12:
        if (Answered(r, &yes)) r->state = yes ? 13 : 18;
        break;
    case 13:
        // The message window is hidden while the typing grid is shown, and state 14 brings it
        // back. Typing starts from the creature's present name; opening the entry clears the
        // suggestion.
        r->windowShown = 0;
        NameEntryOpen(&r->entry, PemuSlotOf(r->pemu)->name);
        r->state = 14;
        break;
    case 14:
        NameEntryStep(&r->entry, PadPress[0]);
        if (r->entry.active) break;
        r->windowShown = 1;
        if (r->entry.result == 1) {
            MsgWithName(r, 21);
            // This question opens together with its message, without waiting for the window to
            // empty as the other four do.
            YesNoOpen(r);
            r->state = 15;
        } else {
            Msgs(r, 29, 18);
            r->state = 9;
        }
        break;
    case 15:
        if (!Answered(r, &yes)) break;
        if (yes) {
            PemuNameSet(r->pemu, r->entry.name);
            Msg(r, 22);
            r->state = 16;
        } else {
            Msgs(r, 29, 18);
            r->state = 9;
        }
        break;
    case 16: {
        KinderWindowWait(r->window);
        // k is 0, 1 or 2 and picks message 23, 24 or 25; any other value also falls to 23.
        const s32 k = static_cast<s32>(3.0f * PemuRand());
        MsgWithName(r, k == 1 ? 24 : k == 2 ? 25 : 23);
        KinderWindowWait(r->window);
        Msg(r, 26);
        FinalWait(r);
        r->state = 19;
        break;
    }
    case 17:
        KinderWindowWait(r->window);
        Msgs(r, 27, 28);
        FinalWait(r);
        r->state = 19;
        break;
    case 18:
        KinderWindowWait(r->window);
        Msgs(r, 29, 30);
        FinalWait(r);
        r->state = 19;
        break;
    case 19:
        if (!KinderWindowEmpty(r->window)) break;
        KinderRoomRequest(KINDER_CORRIDOR, 6);
        // State 20 has no case of its own, so the room change is requested once and the room then
        // just keeps animating.
        r->state = 20;
        break;
    default:
        break;
    }
}
} // namespace

void KinderNamingExec(Task* task) {
    // The first call builds the record and sets the task's callbacks. If there is no memory,
    // nothing has been set and the next call tries again.
    if (!KinderNaming) {
        auto* r = static_cast<KinderNamingRecord*>(MEM_ALLOC(sizeof(KinderNamingRecord)));
        if (!r) return;
        std::memset(r, 0, sizeof *r);
        r->task = task;
        // Marks that no question is open, so YesNoStep would ignore the buttons until YesNoOpen
        // clears it.
        r->finished = 1;
        r->answer = 255;
        KinderNaming = r;
        task->dest = Destruct;
        task->disp = FortuneTellerDisplay;
        task->disp2 = Display;
    }
    KinderNamingRecord* r = KinderNaming;
    if (r->task != task) return;
    // The state goes first, so that messages queued now are in the window before it is stepped,
    // and the motion and the camera already follow the new state in the same frame. On the first
    // call this also creates the window used on the next line.
    Step(r);
    AlMsgWindowStep(r->window);
    KinderFortuneTellerAnim(r);
    r->textureFrame = static_cast<u8>((r->textureFrame + 1) & 7);
    KinderNamingCameraStep(&r->cameraZ, &r->cameraStep, r->state);
    KinderCamera.z = r->cameraZ;
    KinderCamera.changed = 1;
}
