// The warp holes (see o_wc_warp.h).
#include "src/stg16_Koruna/o_wc_warp.h"

#include <cstdlib>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/player_local.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/score.h"
#include "src/screen_fade.h"
#include "src/stage_draw.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/datalib.h"
#include "src/stage_models.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The two hole looks and their texture lists from the data module.
DataExportCache g_models[2];
const char* const kModels[2] = {"object_stg16_warp0", "object_stg16_warp1"};
DataExportCache g_tex[2];
const char* const kTexNames[2] = {"texlist_stg16_warp0", "texlist_stg16_warp1"};
// Divided by 60 these give the scales 1, 0.833 and 0.667, used for both the model and the
// collision box.
constexpr u8 kSizes[3] = {60, 50, 40};

// The reference writes straight into the task: 0 means idle, a positive value is the current frame
// of the sequence.
s32& Counter(Task* t) {
    return reinterpret_cast<s32&>(t->spare);
}

f32 Uniform() {
    return (f32)GameRandom() / 32768.0f;
}

void Sparkles(const KZS_VECTOR* at) {
    if (!StageParticleHook) return;
    // A random start below 2048 and steps of 2048 give 32 directions round the full turn of 65536.
    // The x and z parts get separate random factors, so the spokes come out uneven in angle as
    // well as in speed.
    for (s32 a = GameRandom() & 2047; a < 65536; a += 2048) {
        const KZS_VECTOR v = {kzSin((KZS_ANGLE)a) * Uniform(), Uniform(), kzCos((KZS_ANGLE)a) * Uniform()};
        StageParticleHook(at, &v, 1.0f);
    }
}

void Arrive(Task* task, s32 player) {
    TaskData1* d = task->data1;
    TaskData1* p = PlayerData1Tbl[player];
    if (!p) return;
    PlayerSetPosition(player, d->scale.x, d->scale.y, d->scale.z);
    CameraWarpToPoint(player, &d->scale);
    PlayerRequest(player, 15, 0);
    // Headings wrap at 16 bits: a stored 0 gives 0x4000 and a stored 0x8000 gives 0xC000.
    const KZS_ANGLE heading = (KZS_ANGLE)(u16)(0x4000 - (u16)d->timer);
    p->ang[0] = 0;
    p->ang[1] = heading;
    p->ang[2] = 0;
    if (PlayerWork64Tbl[player]) PlayerMove(PlayerWork64Tbl[player])->target[1] = heading;
    StageLightPlayer[0] = StageLightPlayer[1] = StageLightPlayerDefault;
    ScreenFadeColor = 0xFF000000u;
    FadeColourAux = 0;
    if (StageParticleHook) {
        Sparkles(&p->pos);
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        // Has to follow the setting of the angles, as the upward vector is turned by the player's
        // new orientation.
        VecLocalToWorld(&up, p);
        StageParticleHook(&p->pos, &up, 1.0f);
    }
}
} // namespace

s32 WarpHoleDigging(s32 player) {
    const TaskData1* d = PlayerData1Tbl[player];
    const PlayerWork* w = PlayerWorkTbl[player];
    if (!d || !w) return 0;
    return d->action >= 65 && d->action <= 67 && w->motion.frame >= 10.0f ? 1 : 0;
}

void WarpHoleCreate(Task* task) {
    if (Stg16OtherLevel(&task->data1->pos)) {
        task->exec = TaskRelease;
        return;
    }
    if (ComObjCull(task)) return;
    task->exec = WarpHoleExec;
    WarpHoleSetUp(task);
}

void WarpHoleSetUp(Task* task) {
    TaskData1* d = task->data1;
    task->disp = WarpHoleDraw;
    task->dest = WarpHoleFree;
    // A rotation x of 0x12 has size code 2, so size 40, and bit 4 set, so look 1. The mask on the
    // next step keeps both parts for WarpRingDraw.
    d->byte3 = kSizes[std::abs((s32)(d->ang[0] & 0xF)) % 3];
    d->ang[0] &= 0x1F;
    // The exit heading has to be saved before rotation z is cleared.
    d->timer = (s16)(d->ang[2] & 0xFFFF);
    d->ang[2] = 0;
    // The destination a player is put at: an unreadable coordinate reads as 0.
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    const f32 k = (f32)d->byte3 / 60.0f;
    // The box is centred as far below the hole as its own extent, 10 k, so it shrinks with the
    // drawn hole: 6.67 for size 40.
    const ColliShape box = {0, COLLI_FORM_BOX, 0x70, 0x0C, 0x2000, {0.0f, -10.0f * k, 0.0f}, 10.0f * k, 10.0f * k, 10.0f * k, 0, {0, 0, 0}};
    ColliAttach(task, &box, 1, 4);
    Counter(task) = 0;
}

void WarpHoleFree(Task* task) {
    // An idle hole leaves the display flag alone, so freeing it cannot bring back a display that
    // something else has hidden.
    if (Counter(task) > 0) HudShown = 1;
}

void WarpHoleExec(Task* task) {
    WarpHoleStep(task, 2, true, true);
}

void WarpHoleStep(Task* task, s32 players, bool levelTest, bool startAfterEnd) {
    TaskData1* d = task->data1;
    s32& c = Counter(task);
    // Kept from the start of the frame so that the start test can tell an idle hole from one whose
    // sequence has just ended and set c back to 0.
    const s32 before = c;
    // Level and distance tests run only while idle. The sequence carries the player away from the
    // hole, and a deletion on the way would cut it off before its end.
    if (c == 0) {
        if (levelTest && Stg16OtherLevel(&d->pos)) {
            task->exec = TaskRelease;
            return;
        }
        if (ComObjCull(task)) return;
    }
    if (c > 0) {
        // The starting frame already sets 1, so the first frame that gets here counts 2.
        c++;
        if (c <= WARPHOLE_ARRIVAL)
            ScreenFadeOut();
        else
            ScreenFadeIn();
        if (c == 59 || c == 67) Sparkles(&d->scale);
        // Runs after this frame's fade step, so the full black set in Arrive stands when the
        // fade-in begins on the next frame.
        if (c == WARPHOLE_ARRIVAL) Arrive(task, d->index);
        if (c == WARPHOLE_END) {
            HudShown = 1;
            PlayEnded = 0;
            c = 0;
        }
    }
    if (c == 0 && (startAfterEnd || before == 0) && ColliHitCount(task) > 0) {
        const s32 n = (players > 1 && TwoPlayerMode) ? 2 : 1;
        // The loop does not stop at the first match: if both players dig here in the same frame,
        // index ends as 1 and only the second is moved.
        for (s32 i = 0; i < n; i++) {
            // Only a player whose own body touches the hole is taken, not one digging elsewhere
            // while the other player stands on it.
            if (!ColliHitHasPlayer(d->colli, i) || !WarpHoleDigging(i)) continue;
            HudShown = 0;
            PlayEnded = 1;
            FadeColourAux = 0;
            c = 1;
            d->index = (u8)i;
        }
    }
    // Repeated in each frame that gets this far, including those of a running sequence.
    ColliEnlist(task);
}

void WarpHoleDraw(Task* task) {
    WarpRingDraw(task, g_models, kModels, g_tex, kTexNames);
}

void WarpRingDraw(Task* task, DataExportCache* models, const char* const* looks, DataExportCache* lists,
                  const char* const* listNames) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const s32 look = (d->ang[0] >> 4) & 1;
    // Without its own list the ring would take whatever list an earlier display left current.
    if (!DataTextureListSetOnce(&lists[look], listNames[look], "WARP") || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const f32 k = (f32)d->byte3 / 60.0f;
    // Only the width and height follow the size; the depth keeps the model's own scale.
    const KZS_VECTOR s = {k, k, 1.0f};
    // The two control bits are cleared again after the draw, so they do not carry over to later
    // models.
    DrawCtrlSet(0x2400);
    DrawModelScaled(&s, static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&models[look], looks[look], "WARP")));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
