// The boss health gauge (see boss.h): a framed bar in the upper right that follows a watched
// float.
#include <cmath>

#include "engine/shader_manager.h"
#include "src/BossCommon/boss.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_names[12] = {TEX("hyoji_hpbar"),        TEX("hyoji_hpbar_f0"),     TEX("hyoji_hpbar_f1"),
                                TEX("hyoji_hpbar_f2"),     TEX("hyoji_hpbar_f3"),     TEX("hyoji_hpbar_f4"),
                                TEX("hyoji_hpbar_enemy0"), TEX("hyoji_hpbar_enemy1"), TEX("hyoji_hpbar_enemy2"),
                                TEX("hyoji_hpbar_enemy3"), TEX("hyoji_hpbar_enemy4"), TEX("hyoji_hpbar_f5")};
#undef TEX

constexpr f32 kRowY = 45.0f;
constexpr f32 kDepth = -1.5f;
constexpr f32 kFill = 0.8f;
constexpr f32 kDrain = 0.4f;

void Piece(s32 texture, f32 x, f32 y, s16 width, s16 height, s16 cx, s16 cy, f32 depth, u32 attr) {
    const KZS_SPRITE_FRAME frame = {width, height, cx, cy, 0, 0, 256, 256, (s16)texture, 0};
    const KZS_SPRITE sprite = {{x, y, depth}, 1.0f, 1.0f, 0, &BossGaugeTexList, &frame};
    kzDrawSprite2D(0, &sprite, depth, attr);
}
void FramePiece(s32 texture, f32 x, s16 width = 16, s16 cx = 8) {
    Piece(texture, x, kRowY, width, 16, cx, 8, kDepth, 0x20);
}
} // namespace

KZS_TEXTURE_LIST BossGaugeTexList = {g_names, 12};

// The anchor moves with the window's shape, not its size: 1280 x 720 has 4/3 of the 4:3 width
// ratio, so it lies 292 / 3 further right, at about 679. A window size of 0 falls back to 640 x
// 480.
f32 BossGaugeAnchorX() {
    const f32 w = KzWindowWidth > 0.0f ? KzWindowWidth : 640.0f;
    const f32 h = KzWindowHeight > 0.0f ? KzWindowHeight : 480.0f;
    return 612.0f + 292.0f * ((w / 640.0f) / (h / 480.0f) - 1.0f) - 30.0f;
}

f32* BossGaugeWatched(const Task* task) {
    return task && task->data1 ? SlotAs<f32*>(task->data1->ang[0]) : nullptr;
}

// The gauge keeps the address and reads it while it runs, so the float must outlive the task. Full
// health is copied once; a later rise of the float does not lengthen the bar.
Task* BossGaugeCreate(Task* parent, f32* health) {
    if (!health) return nullptr;
    Task* task = parent ? TaskSpawnChild(TASK_DATA1, BossPowerGuageExec, parent)
                        : TaskSpawn(TASK_DATA1, 3, BossPowerGuageExec, "BossPowerGuageExec");
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    SlotSet(d->ang[0], health);
    d->scale.z = *health;
    d->pos.x = 0.0f;
    d->pos.z = kFill;
    d->scale.y = kDrain;
    task->disp2 = BossGaugeDisplay;
    task->dest = NullRoutine;
    return task;
}

void BossPowerGuageExec(Task* task) {
    // Time stop and mini events freeze every state, the wait count included. BossGaugeDisplay
    // hides the gauge only for mini events, so it stays visible in a time stop.
    if (TimeStopMask || MiniEventActive) return;
    TaskData1* d = task->data1;
    const f32* watched = BossGaugeWatched(task);
    if (!d || !watched) return;
    const f32 full = 32.0f * d->scale.z;
    switch (d->action) {
    case BOSS_GAUGE_WAIT:
        // The old timer value is compared, so a count from 0 reaches 40 on the 41st frame.
        if (d->timer++ == 40) d->action = BOSS_GAUGE_FILL;
        break;
    case BOSS_GAUGE_FILL:
        // Filling ignores the watched float: 3 units make 96 pixels and take about 120 frames, and
        // damage taken meanwhile shows only in the follow state.
        d->pos.x += d->pos.z;
        if (full <= d->pos.x) {
            d->pos.x = full;
            d->action = BOSS_GAUGE_FOLLOW;
        }
        break;
    case BOSS_GAUGE_FOLLOW: {
        const f32 target = 32.0f * *watched;
        if (target < d->pos.x) {
            // Losing one unit takes about 80 frames to show. The clamp stops the last step from
            // passing the target.
            d->pos.x -= d->scale.y;
            if (d->pos.x < target) d->pos.x = target;
        }
        if (d->pos.x <= 0.0f) {
            d->action = BOSS_GAUGE_CLOSE;
            // From here pos.x is the width of the closing frame, no longer the health shown, so it
            // starts again at full. From 96 it drops below 10 after 54 frames.
            d->pos.x = full;
        }
        break;
    }
    case BOSS_GAUGE_CLOSE:
        d->pos.x -= 2.0f * d->pos.z;
        if (d->pos.x < 10.0f) task->exec = TaskRelease;
        break;
    default:
        break;
    }
}

void BossGaugeDisplay(Task* task) {
    if (MiniEventActive) return;
    const TaskData1* d = task->data1;
    // Nothing without the gauge archive's pictures.
    if (!d || !TexListHoldsTexture(&BossGaugeTexList)) return;
    const u8 fog = KzFogEnable; // given back as found after the gauge
    KzFogEnable = 0;
    kzUpdateFog();
    kzSetTextureList(&BossGaugeTexList);
    // Replaces the top six bits of the texture attribute and keeps the low 26.
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;

    const f32 x0 = BossGaugeAnchorX();
    const f32 full = d->scale.z;
    if (d->action <= BOSS_GAUGE_FOLLOW) {
        // Two 16-pixel pieces per unit plus two more: 3 units give 8 pieces, laid leftwards as
        // textures 5, 4, four times 3, 2 and 1.
        const s32 n = (s32)(2.0f * full + 2.0f);
        for (s32 i = 0; i < n; i++) {
            s32 tex = 3;
            if (i == 0)
                tex = 5;
            else if (i == 1)
                tex = 4;
            else if (i == n - 2)
                tex = 2;
            else if (i == n - 1)
                tex = 1;
            FramePiece(tex, x0 - 16.0f * (f32)i);
        }
    } else {
        // Closing: the frame follows R = value + 32 pixels from the right end piece leftwards.
        f32 r = d->pos.x + 32.0f;
        FramePiece(5, x0);
        r -= 16.0f;
        f32 x = x0 - 16.0f; // where the next piece goes
        // The walk ends with texture 1 once 16 pixels or less remain; 64 is only an upper bound.
        for (s32 i = 1; i < 64; i++) {
            const bool last = r <= 16.0f;
            const s32 tex = last ? 1 : 3;
            // A nearly closed frame has one narrowed middle piece. With pos.x at 12, r is 28 here:
            // a piece 12 wide goes at x0 - 12 and the left end follows at x0 - 24.
            if (r > 16.0f && r <= 32.0f && i == 1) {
                const s16 w = (s16)(r - 16.0f);
                const f32 at = x0 - (r - 16.0f);
                FramePiece(tex, at, w, (s16)(w / 2));
                x = at - (r - 16.0f);
            } else if (r > 16.0f && r <= 32.0f) {
                FramePiece(tex, x + (32.0f - r));
                x -= 16.0f;
            } else {
                FramePiece(tex, x);
                x -= 16.0f;
            }
            r -= 16.0f;
            if (last) break;
        }
    }
    for (s32 i = 0; i < 5; i++)
        Piece(10 - i, x0 - 16.0f * (f32)i, kRowY + 16.0f, 16, 16, 8, 8, kDepth, 0x20);

    if (d->action == BOSS_GAUGE_FILL || d->action == BOSS_GAUGE_FOLLOW) {
        // Only the follow state can turn red, so the first 32 pixels of filling keep the normal
        // colour.
        const bool red = d->action == BOSS_GAUGE_FOLLOW && d->pos.x <= 32.0f;
        ConstMaterialColour = red ? KzColourF{1.0f, 1.0f, 0.0f, 0.0f} : KzColourF{1.0f, 0.0f, 0.0f, 1.0f};
        f32 v = d->pos.x;
        if (v >= 0.0f) {
            // The bar's right edge stays at x0 - 8 and it grows leftwards. A short bar is a single
            // piece exactly v wide.
            if (v <= 16.0f) {
                Piece(0, x0 - 8.0f - v, kRowY, (s16)v, 10, 0, 5, kDepth + 0.01f, 0x22);
            } else {
                f32 x = x0 - 24.0f;
                while (v > 0.0f) {
                    if (v <= 16.0f) {
                        // The last piece keeps its 16 pixels and overlaps its neighbour instead of
                        // being cut. For v = 40 the pieces start at x0 - 24, x0 - 40 and x0 - 48,
                        // covering exactly 40 pixels.
                        x = x + 16.0f - v;
                        Piece(0, x, kRowY, 16, 10, 0, 5, kDepth + 0.01f, 0x22);
                        break;
                    }
                    Piece(0, x, kRowY, 16, 10, 0, 5, kDepth + 0.01f, 0x22);
                    v -= 16.0f;
                    x -= 16.0f;
                }
            }
        }
        // Cleared so that the bar's colour does not carry over into later draws.
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    KzFogEnable = fog;
    kzUpdateFog();
}
