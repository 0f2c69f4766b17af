// Menu draw queues: blended menu sprites are queued during the display pass and drawn sorted by
// depth by the mode's late-draw task, which then draws the ring of textured rectangles; the
// button-hint strips at the bottom of menu screens.

#include "port/port_sprite_queue.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Text.h"
#include "src/gamelog.h"
#include "src/menu/menu.h"

s32 MenuSpriteCount = 0;
s32 MenuRectCount = 0;
u32 MenuSavedRenderWords[2];

namespace {
struct MenuSpriteEntry {
    KZS_SPRITE sprite;
    KZS_SPRITE_FRAME frame; // the copied frame the sprite's frame table points at
    f32 depth;
    u32 attributes;
    u32 texAttribute;  // the texture attribute word when queued
    u32 renderWord[2]; // the strip flag and-mask and or-mask when queued
    KzColourF colour;  // the sprite constant colour when queued
};
struct MenuSpriteIndex {
    s32 entry;
    f32 depth;
};
MenuSpriteEntry g_sprites[MENU_SPRITE_QUEUE_SIZE];
MenuSpriteIndex g_index[MENU_SPRITE_QUEUE_SIZE];

struct MenuRect {
    f32 x, y, w, h, depth;
    TextureBinding* texture;
    f32 u0, v0, u1, v1;
    u32 colour;
};
static_assert(sizeof(MenuRect) == 44);
MenuRect g_rects[MENU_RECT_RING_SIZE];

constexpr f32 kHintColumns[6][3] = {{48, 254, 484}, {48, 250, 484}, {48, 240, 466},
                                    {48, 240, 478}, {48, 235, 463}, {48, 240, 458}};

u32 TexAttribute() {
    return kzCurrentTexState ? kzCurrentTexState->attribute : 0;
}
void TexAttributeSet(u32 word) {
    if (kzCurrentTexState) kzCurrentTexState->attribute = word;
}

void SortByDepth(s32 lo, s32 hi) {
    if (lo >= hi) return;
    const f32 pivot = g_index[(lo + hi) / 2].depth;
    s32 i = lo, j = hi;
    while (i <= j) {
        while (g_index[i].depth < pivot)
            i++;
        while (g_index[j].depth > pivot)
            j--;
        if (i <= j) {
            const MenuSpriteIndex t = g_index[i];
            g_index[i] = g_index[j];
            g_index[j] = t;
            i++;
            j--;
        }
    }
    SortByDepth(lo, j);
    SortByDepth(i, hi);
}
} // namespace

f32 HintColumn(s32 strip) {
    const s32 lang = TextLanguage < 6 ? TextLanguage : 1;
    return kHintColumns[lang][strip];
}

const KZS_SPRITE* MenuSpriteQueued(s32 i) {
    return i >= 0 && i < MenuSpriteCount && i < MENU_SPRITE_QUEUE_SIZE ? &g_sprites[i].sprite : nullptr;
}

u32 MenuBlendAdditive() {
    const u32 word = TexAttribute();
    TexAttributeSet((word & 0x03FFFFFFu) | 0x84000000u);
    return word;
}

void MenuBlendRestore(u32 word) {
    TexAttributeSet(word);
}

void MenuSpriteDraw(s32 frame, const KZS_SPRITE* sprite, f32 depth, u32 attributes) {
    if (!sprite) return;
    if (attributes & MENU_SPRITE_ADDITIVE) {
        // The attribute word goes with the sprite into the queue, so the blend holds for its draw.
        const u32 word = MenuBlendAdditive();
        MenuSpriteDraw(frame, sprite, depth, attributes & ~MENU_SPRITE_ADDITIVE);
        MenuBlendRestore(word);
        return;
    }
    if (!(attributes & 0x20)) {
        kzDrawSprite2D(frame, sprite, depth, attributes);
        return;
    }
    // The frame is copied now, so it is refused here as the immediate draw refuses it: a sprite
    // without a frame table or a frame before it draws nothing.
    if (!sprite->frames || frame < 0) {
        GameLogRefuse("sprite", "MenuSpriteDraw: no frame %d", (int)frame);
        return;
    }
    const s32 k = MenuSpriteCount;
    if (k >= MENU_SPRITE_QUEUE_SIZE) {
        if (k == MENU_SPRITE_QUEUE_SIZE) GameLogRefuse("menu sprite", "menu sprite queue full: further sprites drawn at once");
        MenuSpriteCount = MENU_SPRITE_QUEUE_SIZE + 1;
        kzDrawSprite2D(frame, sprite, depth, attributes);
        return;
    }
    MenuSpriteEntry& e = g_sprites[k];
    e.sprite = *sprite;
    e.frame = sprite->frames[frame];
    e.sprite.frames = &e.frame;
    e.depth = depth;
    e.attributes = attributes;
    e.texAttribute = TexAttribute();
    e.renderWord[0] = StripFlagAndMask;
    e.renderWord[1] = StripFlagOrMask;
    e.colour = ConstMaterialColour;
    g_index[k] = {k, depth};
    MenuSpriteCount = k + 1;
}

void MenuSpriteFlush() {
    const s32 count = MenuSpriteCount > MENU_SPRITE_QUEUE_SIZE ? MENU_SPRITE_QUEUE_SIZE : MenuSpriteCount;
    if (count > 2) SortByDepth(0, count - 1);
    MenuSavedRenderWords[0] = StripFlagAndMask;
    MenuSavedRenderWords[1] = StripFlagOrMask;
    for (s32 i = 0; i < count; i++) {
        const MenuSpriteEntry& e = g_sprites[g_index[i].entry];
        PortSpriteQueueFlush(e.depth);
        TexAttributeSet(e.texAttribute);
        StripFlagAndMask = e.renderWord[0];
        StripFlagOrMask = e.renderWord[1];
        ConstMaterialColour = e.colour;
        kzDrawSprite2D(0, &e.sprite, e.depth, e.attributes);
    }
    PortSpriteQueueFlush(-1.0f);
    TexAttributeSet((TexAttribute() & 0x03FFFFFFu) | 0x94000000u);
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    StripFlagAndMask = MenuSavedRenderWords[0];
    StripFlagOrMask = MenuSavedRenderWords[1];
    MenuSpriteCount = 0;
}

namespace {
s32 g_rectWrapped = 0; // the ring wrapped since the last flush: all 32 entries are queued
}

void MenuRectQueue(TextureBinding* texture, f32 x, f32 y, f32 w, f32 h, f32 depth, f32 u0, f32 v0, f32 u1,
                   f32 v1, u32 colour) {
    g_rects[MenuRectCount] = {x, y, w, h, depth, texture, u0, v0, u1, v1, colour};
    //! the count wraps from 31 to 0: a 33rd rectangle in one frame overwrites the first
    if (++MenuRectCount == MENU_RECT_RING_SIZE) {
        MenuRectCount = 0;
        g_rectWrapped = 1;
    }
}

void MenuRectFlush() {
    const s32 count = g_rectWrapped ? MENU_RECT_RING_SIZE : MenuRectCount;
    for (s32 i = 0; i < count; i++) {
        const MenuRect& r = g_rects[i];
        TextureRectDraw(r.texture, r.x, r.y, r.w, r.h, r.depth, r.u0, r.v0, r.u1, r.v1, r.colour);
    }
    MenuRectQueueClear();
}

// The count and the wrap together: a ring emptied by its count alone would still draw all 32
// entries, naming pictures their mode has freed.
void MenuRectQueueClear() {
    MenuRectCount = 0;
    g_rectWrapped = 0;
}

void MenuPortSpriteQueue(f32 x, f32 y, f32 w, f32 h, f32 depth, TextureBinding* texture, f32 u0, f32 v0,
                         f32 u1, f32 v1) {
    PortSpriteQueueAdd(x, y, w, h, depth, texture, u0, v0, u1, v1);
}

// The strips draw only from the button pictures: without them (their load failed, said there) a
// strip would show whatever picture an earlier draw left bound.
void ButtonHintsDraw(u32 colour, s32 strip0, s32 strip1, s32 strip2) {
    TextureBinding* atlas = static_cast<TextureBinding*>(MenuButtonPack);
    if (!atlas) return;
    if (strip0) TextureRectDraw(atlas, HintColumn(0), 440, 256, 30, 4.999999f, 0, 0, 1, 0.056640625f, colour);
    if (strip1)
        TextureRectDraw(atlas, HintColumn(1), 440, 256, 30, 9.999998f, 0, 0.05859375f, 1, 0.115234375f,
                        colour);
    if (strip2)
        TextureRectDraw(atlas, HintColumn(2), 440, 256, 30, 0.0f, 0, 0.1171875f, 1, 0.173828125f, colour);
}

void ButtonHintsDrawLow(u32 colour) {
    TextureBinding* atlas = static_cast<TextureBinding*>(MenuButtonPack);
    if (!atlas) return;
    TextureRectDraw(atlas, HintColumn(0), 415, 256, 30, 4.999999f, 0, 0.5859375f, 1, 0.640625f, colour);
    TextureRectDraw(atlas, HintColumn(1) + 30, 415, 256, 30, 9.999998f, 0, 0.64453125f, 1, 0.69921875f,
                    colour);
    TextureRectDraw(atlas, HintColumn(2), 415, 256, 30, 0.0f, 0, 0.52734375f, 1, 0.58203125f, colour);
}
