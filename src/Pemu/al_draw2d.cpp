// The garden's sound banks and 2D helpers.
#include "src/Pemu/al_draw2d.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_shop.h"
#include "src/Text.h"
#include "src/memmgr.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/sound_cues.h"
#include "src/sound_mgr.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

s32 GardenSoundActive = 0;
s32 AlItemIconVisible = 0;
Task* AlItemIconTask = nullptr;
s32 AreaTitleActive = 0;
Task* AreaTitleTask = nullptr;
namespace {
// The garden common textures' two entries: a list without entries would take no texture from
// its archive (the archive's textures are copied into the entries the list has).
KZS_TEXTURE_NAME g_commonTexEntries[2];
} // namespace
KZS_TEXTURE_LIST AlCommonTexList = {g_commonTexEntries, 2};

namespace {
const char kFile[] = "al_draw2d.cpp";
u32 g_spriteColour = 0xFFFFFFFFu;

const char* const kTitleNames[6] = {"lobby", "gneut", "ghero", "gdark", "race", "kinder"};
const u32 kGaugeColours[11] = {0xFF7F7F7Fu, 0xFF00FFFFu, 0xFF007FFFu, 0xFF0000FFu, 0xFFC47FFFu, 0xFFC47FFFu,
                               0xFF6EFF00u, 0xFFFFA300u, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};

// Frames of the garden common texture (512 x 256): the digits 0-9 (14 x 20 texels from texel
// (0, 200)),
// the area title (256 x 64 of the title archive), the name glyph cells (22 x 22, 23 to a row).
KZS_SPRITE_FRAME g_digits[10];
KZS_SPRITE_FRAME g_nameCells[253];
// The five stat icons (24 x 24), the level label (20 x 12) and the six kind icons (16 x 16: egg,
// child, grown; then the three sides of a grown kind), all in the texture's lower right.
KZS_SPRITE_FRAME g_statIcons[5];
KZS_SPRITE_FRAME g_levelLabel;
KZS_SPRITE_FRAME g_kindIcons[6];
// The item icons are sprites 3 to 6 (seed, ziv, fruit, any other item; 24 x 24 from texel
// (400, 200)); sprites 0 to 2 are unused.
KZS_SPRITE_FRAME g_itemIcons[7];
const KZS_SPRITE_FRAME kTitleFrame = {256, 64, 128, 32, 0, 0, 256, 64, 0, 0};
bool g_framesMade = false;

void FramesMake() {
    if (g_framesMade) return;
    g_framesMade = true;
    // Texture coordinates are in 256ths: across the 512-texel width a texel is half a unit.
    for (s32 i = 0; i < 10; i++)
        g_digits[i] = {14, 20, 0, 0, (s16)(i * 7), 200, (s16)(i * 7 + 7), 220, 0, 0};
    for (s32 i = 0; i < 253; i++) {
        const s16 u = (s16)((i % 23) * 11), v = (s16)((i / 23) * 22);
        g_nameCells[i] = {22, 22, 0, 0, u, v, (s16)(u + 11), (s16)(v + 22), 0, 0};
    }
    for (s32 i = 0; i < 5; ++i) {
        const s16 u = (s16)(176 + 12 * i);
        g_statIcons[i] = {24, 24, 0, 0, u, 224, (s16)(u + 12), 236, 0, 0};
    }
    g_levelLabel = {20, 12, 0, 0, 236, 224, 246, 230, 0, 0};
    for (s32 i = 0; i < 6; ++i) {
        const s16 u = (s16)(176 + 8 * i);
        g_kindIcons[i] = {16, 16, 0, 0, u, 238, (s16)(u + 8), 246, 0, 0};
    }
    for (s32 i = 3; i < 7; ++i) {
        const s16 u = (s16)(200 + 12 * (i - 3));
        g_itemIcons[i] = {24, 24, 0, 0, u, 200, (s16)(u + 12), 224, 0, 0};
    }
}

u32 ColourWithAlpha(u32 colour, f32 alpha) {
    s32 a = (s32)(alpha * 255.0f);
    if (a < 0) a = 0;
    if (a > 255) a = 255;
    return (colour & 0x00FFFFFFu) | ((u32)a << 24);
}

// ---- The area title ----
struct AreaTitleWork {
    s32 state;
    s32 alpha; // 0-255
    s32 style;
    s32 wait;  // frames before fading in (0)
    s32 hold;  // frames shown at full alpha
    KZS_TEXTURE_LIST* list;
    KZS_TEXTURE_LIST own;
    u32 spare[2];
};
static_assert(sizeof(AreaTitleWork) == 40);

AreaTitleWork* TitleWork(Task* t) {
    return t ? reinterpret_cast<AreaTitleWork*>(t->work56) : nullptr;
}

void AreaTitleDisplay(Task* task) {
    AreaTitleWork* w = TitleWork(task);
    if (!w || w->alpha <= 0 || !TexListHoldsTexture(w->list)) return;
    KZS_SPRITE s = {{320.0f, 120.0f, -1.5f}, 1.0f, 1.0f, 0, w->list, &kTitleFrame};
    AlSpriteColourSet((f32)w->alpha / 255.0f, 1.0f, 1.0f, 1.0f);
    kzDrawSprite2D(0, &s, -1.5f, SPRITE_BLEND | SPRITE_TINT);
}

void AreaTitleDestruct(Task* task) {
    if (AreaTitleWork* w = TitleWork(task)) {
        if (w->list) kzReleaseTextureList(w->list);
        w->list = nullptr;
    }
    if (task == AreaTitleTask) AreaTitleTask = nullptr;
    AreaTitleActive = 0;
}

void AreaTitleExec(Task* task) {
    AreaTitleWork* w = TitleWork(task);
    if (!w) return;
    switch (w->state) {
    case 0: {
        task->disp = AreaTitleDisplay;
        task->dest = AreaTitleDestruct;
        char name[64];
        AreaTitleArchiveName(w->style, name, sizeof name);
        w->list = &w->own;
        TexArchiveLoad(name, w->list);
        w->state = 1;
        break;
    }
    case 1:
        if (w->wait > 0) {
            w->wait--;
        } else {
            w->state = 2;
        }
        break;
    case 2:
        w->alpha += 4;
        if (w->alpha >= 255) {
            w->alpha = 255;
            w->state = 3;
        }
        break;
    case 3:
        if (--w->hold <= 0) w->state = 4;
        break;
    case 4:
        w->alpha -= 4;
        if (w->alpha <= 0) {
            w->alpha = 0;
            w->state = 5;
            TaskRetire(task);
        }
        break;
    default:
        break;
    }
}

void NameCellsDraw(s32 n, const u8* text, f32 x, f32 y, f32 cw, f32 ch) {
    if (!TexListHoldsTexture(&AlCommonTexList)) return;
    FramesMake();
    for (s32 i = 0; i < n; i++) {
        const s32 cell = PemuNameCell(text[i]);
        if (cell >= 0) {
            KZS_SPRITE s = {{x + (f32)i * (cw - 1.0f), y, -1.5f}, cw / 22.0f, ch / 22.0f, 0, &AlCommonTexList,
                            g_nameCells};
            kzDrawSprite2D(cell, &s, -1.5f, SPRITE_BLEND | SPRITE_TINT);
        }
    }
}
} // namespace

const char* GardenCharBankName(s32 character) {
    switch (character) {
    case 2:
    case 3:
        return "pemu_chara_pd.mlt";
    case 4:
    case 5:
        return "pemu_chara_gv.mlt";
    default:
        return "pemu_chara_td.mlt";
    }
}

namespace {
// The garden's own sound tables. The visit's bank "pemu_sound_std.mlt" holds the effects (ids
// 0x10nn, sheet 1), the cheers (0x40nn, sheet 4) and the creatures' voices (0x60nn, sheets 6
// and 7); each area's bank holds that area's sounds (0x0nnn, sheet 5: the ambient sounds, the
// elevator and gate, the machine lid, the karate bell).
//! The cues of these sheets are not known beyond the ids the garden plays: id n plays cue n of
//! its sheet, and every table reaches past the highest id played. A cue is a signed byte, so the
//! voices past 127 go on in sheet 7.
constexpr SeCueRun<64> kGardenEffects = SeSlotCues<64>(1);
constexpr SeCueRun<32> kGardenCheers = SeSlotCues<32>(4);
constexpr SeCueRun<16> kGardenAreaSounds = SeSlotCues<16>(5);
constexpr SeCueRun<160> GardenVoices() {
    SeCueRun<160> run{};
    for (int i = 0; i < 160; i++)
        run.entries[i] = {static_cast<u8>(i < 128 ? 6 : 7), static_cast<s8>(i & 0x7F), 0, 0, 0, 0};
    return run;
}
constexpr SeCueRun<160> kGardenVoices = GardenVoices();

const SeParamTable kGardenEffectTable = {64, kGardenEffects.entries};
const SeParamTable kGardenCheerTable = {32, kGardenCheers.entries};
const SeParamTable kGardenVoiceTable = {160, kGardenVoices.entries};
const SeParamTable kGardenAreaTable = {16, kGardenAreaSounds.entries};
} // namespace

void GardenSoundInit() {
    // Every slot stopped, the send level and the whole table set cleared: nothing the mode
    // before left stays installed.
    SeBankReset();
    SeBankFolderLoad("pemu_sound_std.mlt");
    if (SeTable) SeCharTablesFill(Player1Char, SeTable->tables);
    SeBankFolderLoad(GardenCharBankName(Player1Char));
    if (SeTable) {
        SeTable->tables[1] = &kGardenEffectTable;
        SeTable->tables[4] = &kGardenCheerTable;
        SeTable->tables[6] = &kGardenVoiceTable;
    }
    if (SoundManagerPtr) SoundManagerPtr->enabled = 1;
    GardenSoundActive = 1;
}

void GardenAreaBankLoad() {
    //! Every area's bank numbers its sounds alike, so one table serves them all.
    GardenSeBankLoad(GardenAreaBankName(GardenArea), &kGardenAreaTable);
}

void AlSpriteColourSet(f32 alpha, f32 red, f32 green, f32 blue) {
    auto b = [](f32 v) { return (u32)(v < 0.0f ? 0 : v > 1.0f ? 255 : (s32)(v * 255.0f)); };
    g_spriteColour = (b(alpha) << 24) | (b(red) << 16) | (b(green) << 8) | b(blue);
    ConstMaterialColour = {alpha, red, green, blue};
}

void AlSpriteColourArgb(u32 argb) {
    AlSpriteColourSet((f32)(argb >> 24) / 255.0f, (f32)((argb >> 16) & 0xFF) / 255.0f,
                      (f32)((argb >> 8) & 0xFF) / 255.0f, (f32)(argb & 0xFF) / 255.0f);
}

void AlSpriteDraw(KZS_TEXTURE_LIST* list, const KZS_SPRITE_FRAME* frames, s32 n, f32 x, f32 y, f32 depth,
                  f32 scaleX, f32 scaleY, s32 alignX, s32 alignY) {
    // A set whose archive did not load draws nothing (its load said so): its quads would bind
    // no texture and show as plain white rectangles.
    if (!frames || n < 0 || !TexListHoldsTexture(list)) return;
    const KZS_SPRITE_FRAME& f = frames[n];
    const f32 w = f.width * scaleX, h = f.height * scaleY;
    f32 left = alignX == 0 ? x - w * 0.5f : alignX == 1 ? x - w : x;
    f32 top = alignY == 0 ? y - h * 0.5f : alignY == 1 ? y - h : y;
    KZS_SPRITE s = {{left + f.centreX * scaleX, top + f.centreY * scaleY, depth}, scaleX, scaleY, 0, list, frames};
    kzDrawSprite2D(n, &s, depth, SPRITE_BLEND | SPRITE_TINT);
}

// The frame pieces are 15 texels of the common textures' window sheet (entry 1; in 256ths: u 209,
// 225, 241; v 1, 17, 33): the name glyph cells fill entry 0.
void AlFrameRowDraw(s32 row, f32 x, f32 y, f32 width, f32 height, f32 depth) {
    static KZS_SPRITE_FRAME pieces[9];
    if (row < 0 || row > 2 || width < 16.0f || height <= 0.0f) return;
    for (s32 i = 0; i < 9; i++) {
        const s16 u = static_cast<s16>(209 + 16 * (i % 3)), v = static_cast<s16>(1 + 16 * (i / 3));
        pieces[i] = {8, 8, 0, 0, u, v, static_cast<s16>(u + 14), static_cast<s16>(v + 14), 1, 0};
    }
    const f32 xs[3] = {x, x + 8.0f, x + width - 8.0f};
    const f32 ws[3] = {1.0f, (width - 16.0f) / 8.0f, 1.0f};
    for (s32 i = 0; i < 3; i++)
        AlSpriteDraw(&AlCommonTexList, pieces, row * 3 + i, xs[i], y, depth, ws[i], height / 8.0f, 2, 2);
}

void AlFrameDraw(f32 x, f32 y, f32 width, f32 height, f32 depth) {
    if (height < 16.0f) return;
    AlFrameRowDraw(0, x, y, width, 8.0f, depth);
    AlFrameRowDraw(1, x, y + 8.0f, width, height - 16.0f, depth);
    AlFrameRowDraw(2, x, y + height - 8.0f, width, 8.0f, depth);
}

void AlRectFill(u32 colour, f32 x1, f32 y1, f32 x2, f32 y2, f32 depth) {
    const f32 pos[8] = {x1, y1, x1, y2, x2, y1, x2, y2};
    const u32 colours[4] = {colour, colour, colour, colour};
    SpriteQuadRec q = {pos, colours, nullptr};
    SpriteDrawQuad(&q, depth, 0x40);
}

s32 AreaTitleShow(s32 style, s32 frames) {
    if (AreaTitleActive) return 0;
    if (style < 0 || style > 5) return 0;
    Task* t = TaskSpawn(TASK_WORK56, 4, AreaTitleExec, "ALO_StageTitleExec");
    if (!t) return 0;
    AreaTitleWork* w = TitleWork(t);
    w->style = style;
    w->hold = frames;
    AreaTitleActive = 1;
    AreaTitleTask = t;
    t->dest = AreaTitleDestruct;
    return 1;
}

void AreaTitleArchiveName(s32 style, char* out, u32 capacity) {
    if (style < 0 || style > 5) style = 0;
    std::snprintf(out, capacity, "al_stagetitle_%s_%c_tex", kTitleNames[style], TextLanguage == 0 ? 'j' : 'e');
}

void PemuStatGaugeColours(s32 value, u32* background, u32* bar, f32* fill) {
    if (value < 0) value = 0;
    s32 level = value / 1000;
    s32 progress = value % 1000;
    //! The colour table ends at level 10: larger values show a full level-10 gauge.
    if (level >= 10) {
        level = 10;
        progress = value >= 11000 ? 999 : progress;
    }
    *background = kGaugeColours[level];
    *bar = kGaugeColours[level < 10 ? level + 1 : 10];
    *fill = (f32)progress / 1000.0f;
}

void PemuStatGaugeDraw(s32 value, f32 x, f32 y, f32 width, f32 height, f32 alpha) {
    u32 back = 0, bar = 0;
    f32 fill = 0.0f;
    PemuStatGaugeColours(value, &back, &bar, &fill);
    AlRectFill(ColourWithAlpha(0xFF000000u, alpha), x, y, x + width, y + height, -1.2f);
    AlRectFill(back, x + 2.0f, y + 2.0f, x + width - 2.0f, y + height - 2.0f, -1.2f);
    AlRectFill(bar, x + 2.0f, y + 2.0f, x + 2.0f + fill * (width - 4.0f), y + height - 2.0f, -1.1f);
}

void PemuDigits4(s32 value, s32 out[4]) {
    if (value < 0) value = -value;
    value %= 10000;
    out[0] = value / 1000;
    out[1] = value / 100 % 10;
    out[2] = value / 10 % 10;
    out[3] = value % 10;
}

void PemuDigitsDraw(s32 value, s32 count, f32 x, f32 y, u32 colour) {
    FramesMake();
    if (count < 1) return;
    if (count > 4) count = 4;
    s32 d[4];
    PemuDigits4(value, d);
    AlSpriteColourArgb(colour);
    for (s32 i = 0; i < count; i++)
        AlSpriteDraw(&AlCommonTexList, g_digits, d[4 - count + i], x + 14.0f * (f32)i, y, -1.5f, 1.0f, 1.0f, 2, 2);
}

void PemuDigits4Draw(s32 value, f32 x, f32 y, u32 colour) {
    PemuDigitsDraw(value, 4, x, y, colour);
}

void PemuStatIconDraw(s32 stat, f32 x, f32 y) {
    FramesMake();
    if (stat < 0 || stat > 4) return;
    AlSpriteDraw(&AlCommonTexList, g_statIcons, stat, x, y, -1.4f, 1.0f, 1.0f, 2, 2);
}

void PemuLevelDraw(s32 level, f32 x, f32 y, u32 colour) {
    FramesMake();
    AlSpriteColourSet((f32)(colour >> 24) / 255.0f, 1.0f, 1.0f, 1.0f);
    AlSpriteDraw(&AlCommonTexList, &g_levelLabel, 0, x, y, -1.4f, 1.0f, 1.0f, 2, 2);
    PemuDigitsDraw(level / 10, 1, x + 24.0f, y, colour);
    PemuDigitsDraw(level, 1, x + 36.0f, y, colour);
}

s32 PemuKindIcons(s32 kind, s32 out[2]) {
    if (kind < 1 || kind > 25) return 0;
    out[0] = kind == 1 ? 0 : kind == 2 ? 1 : 2;
    out[1] = 3 + (kind >= 3 ? PemuKindSide(kind) : 0);
    return 1;
}

void PemuKindIconsDraw(s32 kind, f32 x, f32 y0, f32 y1) {
    FramesMake();
    s32 icons[2];
    if (!PemuKindIcons(kind, icons)) return;
    AlSpriteDraw(&AlCommonTexList, g_kindIcons, icons[0], x, y0, -1.4f, 1.0f, 1.0f, 2, 2);
    AlSpriteDraw(&AlCommonTexList, g_kindIcons, icons[1], x, y1, -1.4f, 1.0f, 1.0f, 2, 2);
}

s32 PemuNameCell(u8 b) {
    if (b >= 1 && b <= 94) return b - 1;
    if (b >= 96 && b <= 254) return b - 2;
    return -1;
}

s32 PemuNameLength(const u8* text, s32 whole) {
    if (!text) return 0;
    s32 n = 0;
    while (text[n] && (whole || n < 7))
        n++;
    return n;
}

void PemuNameDraw(s32 align, f32 x, f32 y, f32 cellWidth, f32 cellHeight, u32 colour, const u8* text, s32 whole) {
    const s32 n = PemuNameLength(text, whole);
    if (n == 0) return;
    const f32 total = (f32)n * (cellWidth - 1.0f);
    if (align == 0) x -= total * 0.5f;
    if (align == 1) x -= total;
    AlSpriteColourArgb(colour);
    NameCellsDraw(n, text, x, y, cellWidth, cellHeight);
}

u32 PemuStatBarCellColour(s32 i, s32 count, s32 n) {
    const bool a = i < count, b = i < n;
    if (a && b) return 0xFFFF5A5Au;
    if (a) return 0xFF0000FFu;
    if (b) return 0xFF00FFFFu;
    return 0xFF7F7F7Fu;
}

void PemuStatBarDraw(f32 x, f32 y, f32 width, f32 height, f32 alpha, s32 count, s32 n) {
    AlRectFill(ColourWithAlpha(0xFF000000u, alpha), x, y, x + width, y + height, -1.02f);
    for (s32 i = 0; i < 10; i++) {
        const f32 cx = x + 2.0f + 9.0f * (f32)i;
        AlRectFill(PemuStatBarCellColour(i, count, n), cx, y + 2.0f, cx + 7.0f, y + 6.0f, -1.01f);
    }
}

u32 PemuProgressMarkColour(s32 level, s32 i, s32 tenths) {
    if (level < 0) level = 0;
    if (level > 10) level = 10;
    // A filled mark shows the next level's colour, an empty one the current level's.
    return kGaugeColours[i < tenths ? (level < 10 ? level + 1 : 10) : level];
}

void PemuProgressMarksDraw(f32 x, f32 y, s32 level, s32 tenths, f32 alpha) {
    for (s32 i = 0; i < 10; i++) {
        const f32 cx = x + 9.0f * (f32)i;
        AlRectFill(ColourWithAlpha(PemuProgressMarkColour(level, i, tenths), alpha), cx, y, cx + 7.0f, y + 4.0f, -1.01f);
    }
}

s32 AlItemIconSprite(const u8* item) {
    switch (item ? item[0] : 0) {
    case 1:
        return 4; // ziv
    case 3:
        return 5; // fruit
    case 7:
        return 3; // seed
    default:
        return 6;
    }
}

f32 AlItemIconLayout(s32 i) {
    return 64.0f + 40.0f * static_cast<f32>(i);
}

void AlItemIconsDraw() {
    const ShopBlock* shop = ShopBlockCurrent();
    if (!shop) return;
    s32 count = shop->carriedCount;
    if (count <= 0) return;
    if (count > SHOP_CARRIED_MAX) count = SHOP_CARRIED_MAX;
    FramesMake();
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    for (s32 i = 0; i < count; ++i)
        AlSpriteDraw(&AlCommonTexList, g_itemIcons, AlItemIconSprite(shop->carried[i]), AlItemIconLayout(i),
                     AL_ITEM_ICON_Y, -1.5f, 1.0f, 1.0f, 0, 0);
}

void AlItemIconDisplay(Task*) {
    if (!AlItemIconVisible) return;
    const s32 a = GardenArea;
    if (!(GardenIsGarden(a) || a == GARDEN_AREA_KINDER || a == GARDEN_AREA_LOBBY)) return;
    AlItemIconsDraw();
}

void AlItemIconTaskCreate() {
    if (!AlItemIconTask) {
        Task* t = TaskNewLinked(0, NullRoutine, "AlItemIconTaskExec");
        if (t) {
            t->disp = AlItemIconDisplay;
            t->dest = [](Task* task) {
                if (task == AlItemIconTask) AlItemIconTask = nullptr;
            };
            AlItemIconTask = t;
        }
    }
    AlItemIconVisible = 0;
    FramesMake();
}

void AlItemIconTaskRelease() {
    if (AlItemIconTask) TaskRelease(AlItemIconTask);
    AlItemIconTask = nullptr;
}

void AlScreenToWorld(f32* out, const f32* point) {
    const f32 half = static_cast<f32>(static_cast<u16>(KzViewAngle)) * (3.14159265f / 65536.0f);
    const f32 k = std::tan(half) * -point[2] / 320.0f;
    f32 height = 0.0f;
    f32 depth = 0.0f;
    if (CameraData1) {
        height = CameraData1->pos.y;
        depth = CameraData1->pos.z;
    }
    out[0] = (point[0] - 320.0f) * k;
    out[1] = (240.0f - point[1]) * k + height;
    out[2] = point[2] + depth;
}
