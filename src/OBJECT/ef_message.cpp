// Message fonts and the text canvas. Minimal stand-in until the message window is built: a
// loaded flag for the fonts; the canvas measures and allocates but renders and draws nothing.
#include "src/OBJECT/ef_message.h"

#include "src/Kzutil/kzprim.h"

#include <cstring>

#include "src/memmgr.h"

s32 MsgFontsLoaded = 0;

namespace {
const char* const kMessageFile = "..\\..\\src\\OBJECT\\ef_message.c";
u64 g_slotsInUse = 0; // bit id - 102

u16 PowerOfTwoAtLeast(u32 v) {
    u32 p = 8;
    while (p < v && p < 0x8000)
        p <<= 1;
    return (u16)p;
}
} // namespace

void MsgFontsLoad() {
    MsgFontsLoaded = 1;
}
void MsgFontsFree() {
    MsgFontsLoaded = 0;
}

s32 MsgTexSlotAlloc() {
    for (s32 i = 0; i < MSG_TEX_SLOT_COUNT; ++i) {
        if (!(g_slotsInUse & (1ull << i))) {
            g_slotsInUse |= 1ull << i;
            return MSG_TEX_SLOT_FIRST + i;
        }
    }
    return 0;
}

void MsgTexSlotFree(s32 id) {
    if (id < MSG_TEX_SLOT_FIRST || id >= MSG_TEX_SLOT_FIRST + MSG_TEX_SLOT_COUNT) return;
    g_slotsInUse &= ~(1ull << (id - MSG_TEX_SLOT_FIRST));
}

void MsgCanvasSetText(MsgCanvas* canvas, const char* text, s32) {
    if (!canvas || !text) return;
    const s32 slot = MsgTexSlotAlloc();
    if (slot == 0) return;
    u32 widest = 0, line = 0, lines = 1;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            ++lines;
            line = 0;
            continue;
        }
        line += 24;
        if (line > widest) widest = line;
    }
    if (widest > 1024) widest = 1024;
    if (lines > 36) lines = 36;
    std::memset(canvas, 0, sizeof *canvas);
    canvas->width = (u16)widest;
    canvas->height = (u16)(lines * 28);
    canvas->texWidth = PowerOfTwoAtLeast(canvas->width);
    canvas->texHeight = PowerOfTwoAtLeast(canvas->height);
    canvas->scaleX = canvas->scaleY = 1.0f;
    canvas->shadowOffset = 2.5f;
    canvas->lineSpacing = 4;
    canvas->colourWord = 0xFFFF;
    canvas->panelHeight = canvas->height;
    canvas->textColour = 0xFFFFFFFF;
    canvas->shadowColour = 0xFF000000;
    canvas->texSlot = slot;
    canvas->pixels =
        static_cast<u32*>(MemCallocG(1, (u32)canvas->texWidth * canvas->texHeight * 4, kMessageFile, 2322));
    if (!canvas->pixels) {
        MsgTexSlotFree(slot);
        canvas->texSlot = 0;
        canvas->width = canvas->height = 0;
    }
}

void MsgCanvasDrawPanelAtDepth(MsgCanvas*, f32) {}

void MsgCanvasDraw(MsgCanvas* canvas, f32 x, f32 y, f32 scaleX, f32 scaleY, u32 colour) {
    if (!canvas || canvas->hidden || canvas->width == 0 || canvas->height == 0) return;
    const f32 right = x + canvas->width * scaleX, bottom = y + canvas->height * scaleY;
    const KzScreenColVertex quad[4] = {{x, y, 1.0f, colour},
                                       {x, bottom, 1.0f, colour},
                                       {right, y, 1.0f, colour},
                                       {right, bottom, 1.0f, colour}};
    kzDrawPolygon2D(1, 4, quad);
}

MsgCanvas* MsgCanvasCreate(const char* text, s32 font, s32, s32) {
    if (!text) return nullptr;
    MsgCanvas* canvas = static_cast<MsgCanvas*>(MemCallocG(1, sizeof(MsgCanvas), kMessageFile, 3700));
    if (!canvas) return nullptr;
    MsgCanvasSetText(canvas, text, font);
    if (canvas->texSlot == 0) {
        MemFreeG(canvas, kMessageFile, 3733);
        return nullptr;
    }
    return canvas;
}

void MsgTextMeasure(const char*, MsgCanvas* canvas, s32, u16* width, u16* height) {
    if (width) *width = canvas ? canvas->width : 16;
    if (height) *height = canvas ? canvas->height : 16;
}

void MsgCanvasFree(MsgCanvas* canvas) {
    if (!canvas) return;
    if (canvas->pixels) MemFreeG(canvas->pixels, kMessageFile, 3730);
    MsgTexSlotFree(canvas->texSlot);
    MemFreeG(canvas, kMessageFile, 3733);
}

s32 MsgPageHeaderTestD(const char* text) {
    if (!text || text[0] != '\f') return 0;
    const char* p = text + 1;
    bool d = false;
    for (; *p; p++) {
        if (*p == ' ' || *p == ':') return d ? 1 : 0;
        const char c = *p;
        if (c == 'D' || c == 'd') d = true;
        if (c == 'A' || c == 'a' || c == 'S' || c == 's' || c == 'W' || c == 'w') {
            while (p[1] >= '0' && p[1] <= '9')
                p++;
        }
    }
    return 0;
}
