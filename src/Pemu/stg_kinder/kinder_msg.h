// The kindergarten's texts: its shared message table addressed through a fixed chain table,
// labels (a text rendered once into a canvas and drawn as one quad), the classroom's message bar
// along the bottom of the screen, the rooms' garden message windows, and small screen helpers.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct MsgCanvas;
struct AlMsgWindow;

enum : s32 {
    KINDER_MSG_COUNT = 147,
    KINDER_MSG_CONTINUE = 4096,
    KINDER_LABEL_SELECTABLE = 0x1,
    KINDER_LABEL_CENTRED = 0x2,
    KINDER_LABEL_LITERAL = 0x4,
    KINDER_LABEL_FIT = 0x8,
    KINDER_LABEL_FLAG_SELECTABLE = 0x200,
    KINDER_LABEL_FLAG_LIT = 0x100,
    KINDER_NONE = 255, // a selection byte that selects nothing
};

struct KinderMsgChainEntry {
    s16 entry; // file entry
    s16 next;  // -1 ends, 4096 continues with the next chain entry
};
static_assert(sizeof(KinderMsgChainEntry) == 4);
extern const KinderMsgChainEntry KinderMsgChain[KINDER_MSG_COUNT];
extern u8* KinderWholeMsg;                           // "msgPemuKinWhole", or null
extern const KinderMsgChainEntry* KinderMsgChainPtr; // set while the table is loaded

void KinderWholeMsgLoad();
void KinderWholeMsgFree();
// The placeholder canvas kept while the kindergarten runs: seven lines of "DUMMY" ten times, the
// largest canvas the rooms need, so that it is reserved from the start. Null when none was made.
extern MsgCanvas* KinderDummyCanvas;
void KinderDummyCanvasMake();
void KinderDummyCanvasFree();
// The text of message n's first file entry; null without the table or for n outside 0..146.
const char* KinderMsgText(s32 n, s32 bank);
// The file entries of message n in order (at most max); the count.
s32 KinderMsgEntries(s32 n, s16* out, s32 max);
// Message n's entries joined by line feeds in a new guarded block (the caller frees it); null
// when none of them has a text.
char* KinderMsgJoin(s32 n, s32 bank);
MsgCanvas* KinderCanvasMake(const char* text, s32* width, s32* height);
MsgCanvas* KinderMsgCanvas(s32 n, s32 bank, s32* width, s32* height);
// The text up to its first '<', then insert, then the text after the '<' and the character
// following it, in a new guarded string; 1, or 0 when there is no placeholder or no memory.
s32 KinderMsgInsert(const char* text, const char* insert, char** out);
// The text with its first "%" placeholder (a '%' and the letter after it) replaced by insert,
// cut to the buffer; 0 (empty out) without a text.
s32 KinderMsgFill(char* out, s32 size, const char* text, const char* insert);

// A label's parameters (filled by the caller and copied).
struct KinderLabel {
    u8 bank;
    u8 flags; // KINDER_LABEL_*
    u8 index;
    u8 pad;
    u32 colour;
    u32 highlight;
    s32 message;
    u8* selection;
    f32 x, y, depth, scale, maxWidth;
    const char* text;
};
static_assert(sizeof(KinderLabel) == 44);

// The label's own record, in the task's motion record.
struct KinderLabelWork {
    MsgCanvas* canvas;
    u8* selection;
    u32 flags; // KINDER_LABEL_FLAG_*
    u8 index;
    u8 pad[3];
    f32 x, y, depth, scale;
    f32 width, height; // drawn size
    u32 colour, highlight;
    u8 reserved[16];
};
static_assert(sizeof(KinderLabelWork) == 64);

// The label's scale (flag 8 fits it into the maximum width) and the top-left of its quad.
f32 KinderLabelScale(u8 flags, f32 scale, f32 maxWidth, f32 textWidth);
void KinderLabelPlace(u8 flags, f32 x, f32 y, f32 width, f32 height, f32 scale, f32* left, f32* top);
Task* KinderLabelCreate(Task* parent, const KinderLabel* p);
KinderLabelWork* KinderLabelWorkOf(Task* task);
void KinderLabelExec(Task* task);

// ---- The message bar ----
struct KinderMsgBar {
    u8 state, subState, alpha, pad;
    u16 wait;
    u8 current, change, count;
    u8 pad2;
    s16 countdown;
    s16 items[4];
    u8 banks[4];
    f32 textX;
    u16 textAlpha;
    u8 blink, literal;
    char* text;
    MsgCanvas* canvas;
    Task* task;
};
extern KinderMsgBar* KinderBar;
Task* KinderMsgBarCreate(Task* room);
// Shows message n alone (n < 0 clears the bar's text).
void KinderMsgBarSet(s32 n);
void KinderMsgBarExec(Task* task);

// ---- The rooms' garden message windows ----
// A window whose text area is at (x, y) of the size given; null when it cannot be made.
AlMsgWindow* KinderWindowOpen(f32 x, f32 y, f32 width, f32 height);
void KinderWindowFree(AlMsgWindow** window);
// Queues entry n of a room message file (noted in KinderMsgShown even when it has no text).
void KinderWindowMsg(AlMsgWindow* window, const u8* table, s32 n);
void KinderWindowText(AlMsgWindow* window, const char* text);
void KinderWindowWait(AlMsgWindow* window);
// 1 once every queued item was shown and read.
s32 KinderWindowEmpty(const AlMsgWindow* window);
// The last sixteen message numbers queued in the rooms' windows (newest last) and their count.
extern s32 KinderMsgShown[16];
extern s32 KinderMsgShownCount;
void KinderMsgNote(s32 n);
// The number of entries of a loaded message file (0 for none).
s32 KinderMsgCount(const u8* table);
// A room message file turned around once; null when missing (logged).
u8* KinderRoomMsgLoad(const char* name);
u8* KinderRoomMsgLoadLanguage(s32 language, const char* name);

// ---- Screen helpers ----
// A sprite rectangle of a room's panel: left, right, top and bottom on the 640 x 480 virtual
// screen, then left, right, top and bottom texture coordinates in 4096ths of the texture's size.
struct KinderQuad {
    s16 x0, x1, y0, y1;
    s16 u0, u1, v0, v1;
};
static_assert(sizeof(KinderQuad) == 16);
enum : s32 { KINDER_QUAD_UNIT = 4096 };
// The states of the quads that follow: the screen projection over the virtual screen, blending,
// fog off, and either texture entry n of the list filtered bilinearly (KinderSprite2DBegin; a
// null list or entry below 0 keeps the texture bound now) or no texture (KinderFill2DBegin).
void KinderSprite2DBegin(KZS_TEXTURE_LIST* list, s32 n);
void KinderFill2DBegin();
// One rectangle in an RGBA colour (red in the top byte) at a depth (negative in front); textured
// after KinderSprite2DBegin, plain after KinderFill2DBegin. KinderQuadDrawAt draws the
// rectangle's texture over the screen rectangle given (for pieces stretched or scaled).
void KinderQuadDraw(const KinderQuad& q, u32 rgba, f32 depth);
void KinderQuadDrawAt(const KinderQuad& q, f32 x0, f32 x1, f32 y0, f32 y1, u32 rgba, f32 depth);
// The vertex colour of an RGBA word: ARGB, the word turned right by 8 bits.
u32 KinderQuadColour(u32 rgba);
// A tiled grid: the rectangle's size repeated over the area from (x, y), the last column and row
// cut to fit (their texture cut with them).
void KinderQuadFamilyTile(const KinderQuad& q, f32 x, f32 y, f32 width, f32 height, u32 rgba, f32 depth);
// The name sheet's cell of a glyph code (u0, u1, v0, v1 in texture units); 0 when the code has none.
s32 KinderGlyphCell(s32 code, s16 rect[4]);
// A plain rectangle (x0..x1, y0..y1) in the RGBA colour: KinderFill2DBegin and one quad.
void KinderRectFill(u32 rgba, f32 x0, f32 x1, f32 y0, f32 y1, f32 depth);
// Pushes a matrix that puts a model at the screen point (x, y) at a depth (negative in front) of
// the screen camera; 0 (nothing pushed) when the matrix stack is full.
s32 KinderScreenPoint(f32 x, f32 y, f32 depth);
