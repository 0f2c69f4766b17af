// Treasure-hunt display and hint file: the found-piece icons at the top of the screen, the
// distance radar at the bottom, the near marker in front of the player, and the loader of the
// stage's hint text file (see player_hunt.h).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/Text.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/texture.h"

// Draws the hunt's state on screen and loads the hint texts; it reads HuntManager and changes
// nothing in it. A found piece gets its own icon task, whose exec steps size and fades while its
// display draws them, until the slot stops being marked found. The radar display sets the texture
// list and viewport first, and the two draw helpers it calls depend on that. The loader fills
// these three variables together, and HuntHintText tests each lookup against them.
void* HuntHintTexts = nullptr;
u32 HuntHintTextsSize = 0;
s32 HuntHintTextCount = 0;

namespace {
// This mark reads the same in either byte order, so the loader can find it before the offsets are
// swapped.
constexpr u32 kEndMark = 0xFFFFFFFFu;

// Screen x of the icon kinds 0-6 (normal and stage 8).
constexpr f32 kIconX[7] = {288, 320, 352, 128, 160, 448, 480};
constexpr f32 kIconX8[7] = {282, 320, 358, 128, 160, 448, 480};
constexpr f32 kIconY = 48.0f;

bool TwoPlayers() {
    return TwoPlayerMode != 0;
}

// A HUD x moved for the window shape (against 4:3) in two-player play.
f32 Corrected(f32 x) {
    // The stretch works from the screen centre 320, then everything shifts 50 right: x 128 becomes
    // 178 at factor 1, but 130 at factor 1.25 (128 - 48 + 50).
    return x + (HudWideFactor() - 1.0f) * (x - 320.0f) + 50.0f;
}

bool HudDrawable() {
    return HudShown && StageCleared != 1 && MiniEventActive != 1 && FrozenPlayer == 0;
}

bool Split() {
    return CameraScreenCount > 1;
}

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

s32 FoundBy(const HuntManagerWork* m, s32 player) {
    s32 n = 0;
    // The kind must be tested with the id: before a piece is found, id is the place number, and a
    // place 0 or 1 would count as a player's find.
    for (const HuntSlot& s : m->piece)
        if (s.kind == HUNT_SLOT_FOUND && s.id == player) n++;
    return n;
}

void Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 depth, u32 colour) {
    const KzScreenTexVertex v[4] = {
        {x0, y0, depth, 0.0f, 0.0f, colour},
        {x1, y0, depth, 1.0f, 0.0f, colour},
        {x0, y1, depth, 0.0f, 1.0f, colour},
        {x1, y1, depth, 1.0f, 1.0f, colour},
    };
    kzDrawTextureQuad(v, 1);
}

void Sprite(KZS_TEXTURE_LIST* list, s32 texture, f32 x, f32 y, f32 scale, f32 alpha, f32 depth) {
    const KZS_SPRITE_FRAME frame = {32, 32, 16, 16, 0, 0, 255, 255, (s16)texture, 0};
    KZS_SPRITE s = {{x, y, depth}, scale, scale, 0, list, &frame};
    ConstMaterialColour = {alpha, 1.0f, 1.0f, 1.0f};
    kzDrawSprite2D(0, &s, depth, SPRITE_TINT | SPRITE_BLEND);
}
} // namespace

// ---- Found-piece icons ----

void HuntGottenIconCreate(s32 slot, s32 player) {
    if (slot < 0 || slot > 2) return;
    Task* task = TaskSpawn(TASK_DATA1, 1, HuntGottenIconExec, "ExecDisplayGottenEmeraldIcon");
    if (!task) return;
    task->disp4 = HuntGottenIconDisplay;
    TaskData1* d = task->data1;
    s32 kind = slot;
    if (TwoPlayers()) {
        // The slot must already be marked found, so that this find is in the count: player 1's
        // second piece gives 2 - 1 = 1, kind 6 and x 480.
        s32 n = HuntManager ? FoundBy(HuntManager, player) - 1 : 0;
        n = n < 0 ? 0 : n > 1 ? 1 : n;
        kind = (player == 1 ? 5 : 3) + n;
    }
    d->index = (u8)kind;
    d->byte3 = (u8)slot;
    d->pos = {StageNumber == 8 ? kIconX8[kind] : kIconX[kind], kIconY, 0.0f};
    // Here scale holds three animation values: x the size, y the icon's alpha, z the alpha of the
    // flash. The size takes 14 frames from 8 to 1, y is full after about 19, and only after the
    // shrinking does z run down, over about 50.
    d->scale = {8.0f, -0.9f, 1.0f};
}

void HuntGottenIconExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->scale.x > 1.0f) {
        d->scale.x -= 0.5f;
        if (d->scale.x < 1.0f) d->scale.x = 1.0f;
    } else {
        d->scale.z -= 0.02f;
        if (d->scale.z < 0.0f) d->scale.z = 0.0f;
    }
    d->scale.y += 0.1f;
    if (d->scale.y > 1.0f) d->scale.y = 1.0f;
    const HuntManagerWork* m = HuntManager;
    // A slot reset or chosen anew is no longer marked found, which ends its icon here; the index
    // is tested before the piece table is read.
    if (StageLoopState == 11 || !m || d->byte3 > 2 || m->piece[d->byte3].kind != HUNT_SLOT_FOUND)
        TaskRetire(task);
}

void HuntGottenIconDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const HuntManagerWork* m = HuntManager;
    if (!d || !m || !HudDrawable()) return;
    const s32 kind = d->index;
    if (TwoPlayers()) {
        if (kind < 3) return;
        if ((kind <= 4 ? 0 : 1) != CameraCurScreen) return;
    }
    if (Split()) {
        ViewportSave();
        ViewportReset();
    }
    kzSetBlend(8, 0);
    kzSetBlend(6, 1);
    const s32 slot = d->byte3;
    const f32 x = TwoPlayers() ? Corrected(d->pos.x) : d->pos.x;
    Sprite(m->texlist, 1 + slot, x, d->pos.y, d->scale.x, d->scale.y, -2.0f);
    // The comparison with 1 is exact because exec lowers the size in steps of 0.5 and clamps it
    // there. The flash grows as it fades: z 0.5 gives scale 1, z 0.1 gives 1.8.
    if (d->scale.x == 1.0f && d->scale.z > 0.0f)
        Sprite(m->texlist, 19 + slot, x, d->pos.y, (1.0f - d->scale.z) * 2.0f, d->scale.z, -1.99f);
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    if (Split()) ViewportRestore();
}

// ---- Radar and near marker ----

void HuntRadarIconDraw(s32 texture, s32 k) {
    const s32 t = texture >= 10 && texture <= 18 ? ClockStep(GameFrameCount, 2, 16) : 0;
    f32 x0;
    if (!TwoPlayers()) {
        x0 = 264.0f + 40.0f * (f32)k;
    } else {
        const bool second = CameraCurScreen == 1;
        const f32 c = HudWideFactor();
        x0 = (second ? 432.0f : 112.0f) + 32.0f * (f32)k + (second ? 160.0f : -160.0f) * (c - 1.0f);
        if (HudWindowAspect() <= 1.6f) x0 += 30.0f;
    }
    const f32 x1 = x0 + 32.0f;
    kzSetTexture(texture);
    Quad(x0, 408.0f, x1, 440.0f, -1.0f, 0xFFFFFFFFu);
    if (texture >= 10 && texture <= 18) {
        kzSetTexture(19 + k);
        // The glow spreads one pixel per step while fading: t 4 gives alpha 176, t 15 gives 0. A t
        // above 15 would wrap the unsigned alpha.
        const u32 alpha = (u32)((15 - t) * 16);
        Quad(x0 - (f32)t, 408.0f - (f32)t, x1 + (f32)t, 440.0f + (f32)t, -1.0f, (alpha << 24) | 0xFFFFFFu);
    }
}

void HuntNearMarkDraw(s32 player) {
    if (player < 0 || player >= PLAYER_MAX) return;
    const TaskData1* d = PlayerData1Tbl[player];
    const PlayerWork* pw = PlayerWorkTbl[player];
    if (!d || !pw || (d->action >= 61 && d->action <= 68)) return;
    const KZS_VECTOR p = {pw->nodePos[4].x + 10.0f * pw->nodeDir[6].x,
                          pw->nodePos[4].y + 10.0f * pw->nodeDir[6].y,
                          pw->nodePos[4].z + 10.0f * pw->nodeDir[6].z};
    f32 s[2];
    kzProjectPoint(s, &p);
    // The projected x is squeezed into the player's half: 320 becomes 160 for player 0 and 480 for
    // player 1.
    if (TwoPlayers()) s[0] = s[0] * 0.5f + (player == 1 ? 320.0f : 0.0f);
    s[1] -= 8.0f;
    kzSetTexture(0);
    Quad(s[0] - 32.0f, s[1] - 32.0f, s[0] + 32.0f, s[1] + 32.0f, 0.9f, 0xFFFFFFFFu);
    kzSetTexture(22);
    Quad(s[0] - 16.0f, s[1] - 16.0f, s[0] + 16.0f, s[1] + 16.0f, 0.90001f, 0xFFFFFFFFu);
}

void HuntRadarDisplay(Task*) {
    HuntManagerWork* m = HuntManager;
    // The radar's pictures: nothing without their textures (the archive's load said it missed).
    if (!m || !HudDrawable() || !TexListHoldsTexture(m->texlist)) return;
    if (Split()) {
        ViewportSave();
        ViewportReset();
    }
    kzSetBlend(8, 0);
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & ~(7u << 26)) | (5u << 26);
    kzSetTextureList(m->texlist);
    if (!TwoPlayers()) {
        const TaskData1* d1 = PlayerData1Tbl[0];
        bool first = true;
        for (s32 i = 0; i < 3 && d1; i++) {
            // A negative kind covers both unset and found slots. Only the first piece left gets a
            // distance: with piece 0 found and piece 1 at 250, slot 1 shows 13 + 1 = 14 and slot 2
            // the plain 9.
            if (m->piece[i].kind < 0) continue;
            if (!first) {
                HuntRadarIconDraw(7 + i, i);
                continue;
            }
            first = false;
            const f32 d = Distance(d1->pos, m->piece[i].pos);
            // The limits are strict, so exactly 300 counts as the nearer band. Each band starts a
            // run of three textures, one per slot.
            const s32 base = d > 500.0f ? 4 : d > 300.0f ? 16 : d > 100.0f ? 13 : 10;
            HuntRadarIconDraw(base + i, i);
            if (d < 30.0f) HuntNearMarkDraw(0);
        }
    } else {
        const s32 p = CameraCurScreen == 1 ? 1 : 0;
        // The player's own find count serves as the place in the row, and after two finds nothing
        // is drawn. Both players are led to the same piece, the first one still unfound.
        const s32 n = FoundBy(m, p);
        const TaskData1* dp = PlayerData1Tbl[p];
        s32 target = -1;
        for (s32 i = 0; i < 3 && target < 0; i++)
            if (m->piece[i].kind >= 0) target = i;
        if (n < 2 && dp && target >= 0) {
            const f32 d = Distance(dp->pos, m->piece[target].pos);
            const PlayerWork* pw = PlayerWorkTbl[p];
            const bool oressa = pw && pw->charId == 15;
            // Character 15 is not shown the 300 to 500 band: at 400 units it gets texture 4, where
            // others get 16.
            const s32 tex = d > 500.0f ? 4 : d > 300.0f ? (oressa ? 4 : 16) : d > 100.0f ? 13 : 10;
            HuntRadarIconDraw(tex, n);
            if (d < 30.0f) HuntNearMarkDraw(p);
        }
    }
    if (Split()) ViewportRestore();
}

// ---- Hint text file ----

namespace {
// A text starts after the offset table and ends with its zero inside the file.
bool HintTextInside(const u8* block, u32 size, s32 count, u32 offset) {
    // The end mark counts as a table word, so with 3 texts the first usable offset is 16. Testing
    // offset against size first keeps size - offset from wrapping.
    const u32 tableEnd = 4u * (u32)(count + 1);
    return offset >= tableEnd && offset < size && std::memchr(block + offset, 0, size - offset);
}
} // namespace

const char* HuntHintText(s32 n) {
    if (!HuntHintTexts || n < 0 || n >= HuntHintTextCount) return nullptr;
    const u8* block = static_cast<const u8*>(HuntHintTexts);
    u32 offset;
    std::memcpy(&offset, block + 4 * n, 4);
    // The load has said once how many texts lie outside the file.
    return HintTextInside(block, HuntHintTextsSize, HuntHintTextCount, offset)
               ? reinterpret_cast<const char*>(block + offset)
               : nullptr;
}

void* LoadStageMessageFile(const char* name) {
    if (!name || !*name || std::strlen(name) > 32 || std::strstr(name, "..") || std::strchr(name, '/') ||
        std::strchr(name, '\\') || std::strchr(name, ':')) {
        GameLogWarn("hint file: refused name");
        return nullptr;
    }
    if (TextLanguage >= TEXT_LANGUAGE_COUNT) {
        GameLogWarn("hint file: no letter for language %d", (int)TextLanguage);
        return nullptr;
    }
    char path[64];
    std::snprintf(path, sizeof(path), "%s%s%c.prs", PlayerInputWay[0] != 0 ? "Message/" : "MessageK/", name,
                  TextLanguageLetters[TextLanguage]);
    u32 size = 0;
    u8* block = static_cast<u8*>(FilePrsLoadNewSized(path, &size));
    if (!block) {
        GameLogWarn("hint file: %s cannot be loaded", path);
        return nullptr;
    }
    s32 count = -1;
    // Only whole words are looked at, so a file under 4 bytes has no mark and is refused; a mark
    // in the first word is accepted as a file of 0 texts.
    for (u32 i = 0; 4 * i + 4 <= size; i++) {
        u32 word;
        std::memcpy(&word, block + 4 * i, 4);
        if (word == kEndMark) {
            count = (s32)i;
            break;
        }
    }
    if (count < 0) {
        GameLogWarn("hint file: %s has no end to its offset table; no hints", path);
        FileFree(block);
        return nullptr;
    }
    for (s32 i = 0; i < count; i++) {
        u8* w = block + 4 * i;
        if (ByteSwapSeen(w)) continue;
        // The bytes are read as big-endian, and copying the value back stores it in host order: 00
        // 00 07 00 becomes 1792.
        const u32 v = ((u32)w[0] << 24) | ((u32)w[1] << 16) | ((u32)w[2] << 8) | (u32)w[3];
        std::memcpy(w, &v, 4);
    }
    s32 outside = 0;
    // This check needs the swapped offsets, so it follows the loop above. Bad texts only cost a
    // warning: HuntHintText returns null for them and the others stay usable.
    for (s32 i = 0; i < count; i++) {
        u32 offset;
        std::memcpy(&offset, block + 4 * i, 4);
        if (!HintTextInside(block, size, count, offset)) outside++;
    }
    if (outside) GameLogWarn("hint file: %s: %d of its %d texts lie outside the file", path, (int)outside, (int)count);
    HuntHintTexts = block;
    HuntHintTextsSize = size;
    HuntHintTextCount = count;
    return block;
}
