// The warp holes (see o_dc_warp.h).
#include "src/stg25_Yorrik/o_dc_warp.h"

#include <cstdlib>

#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/player_local.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/screen_fade.h"
#include "src/stage_object_start.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg16_Koruna/o_wc_warp.h"
#include "src/stg18_Teskara/stg18_warp.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The warp model and its texture list are the data module's: the flat hole draws it as a chunk
// model, the upright ring as a mesh model lit by the lights around it.
DataExportCache g_model, g_meshModel, g_tex;
// The size byte is divided by 60 to get the scale, so 60, 50 and 40 give 1, about 0.83 and about
// 0.67. Create uses that scale for the touch box and Draw uses it for the model, so look and reach
// shrink together.
constexpr u8 kSizes[3] = {60, 50, 40};

// Returns a reference into the task, so writing through it changes the spare word itself and the
// count lasts from frame to frame.
s32& Counter(Task* t) {
    return reinterpret_cast<s32&>(t->spare);
}

f32 Uniform() {
    return (f32)GameRandom() / 32768.0f;
}

// Thirty-two puffs, 2048 angle units apart, make one full turn of 65536. The random start is below
// one step, so the largest angle is 2047 + 31 * 2048 = 65535 and no two puffs share a direction.
void PuffRing(const KZS_VECTOR* at) {
    if (!StageParticleHook) return;
    for (s32 a = GameRandom() & 2047, n = 0; n < 32; a += 2048, n++) {
        const KZS_VECTOR dir = {Uniform() * kzSin((KZS_ANGLE)a), Uniform(), Uniform() * kzCos((KZS_ANGLE)a)};
        StageParticleHook(at, &dir, 1.0f);
    }
}

// A hole is entered only in one of the four listed actions and with an x speed of at least 0.5. A
// player without a common record or a work record never qualifies.
bool Warp2Entry(s32 player) {
    const TaskData1* d = PlayerData1Tbl[player];
    const PlayerWork* w = PlayerWorkTbl[player];
    if (!d || !w) return false;
    const s32 a = d->action;
    return (a == 61 || a == 62 || a == 63 || a == 78) && w->spd.x >= 0.5f;
}

bool AnyBody(s32) {
    return true;
}

// Resets both players' lights, whichever of them travelled.
void LightsBack() {
    StageLightPlayer[0] = StageLightPlayerDefault;
    StageLightPlayer[1] = StageLightPlayerDefault;
}

// The destination a player is put at: an unreadable coordinate reads as 0.
void DestinationRead(TaskData1* d) {
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
}

// The SET angles carry parameters here, so x and z are zeroed once read; only the y angle is left
// as a real turn for Draw.
void Create(Task* task, f32 centreY, TaskRoutine exec, TaskRoutine disp) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->exec = exec;
    task->disp = disp;
    // Kept as a signed 16-bit value and read back as unsigned on arrival, so 0x8000 survives the
    // round trip.
    d->timer = (s16)(d->ang[2] & 0xFFFF);
    d->ang[2] = 0;
    DestinationRead(d);
    // The absolute value is taken before the remainder, or a negative angle would index below the
    // table. An angle of -4 gives 4 % 3 = 1, size 50.
    d->byte3 = kSizes[std::abs((s32)(s16)d->ang[0]) % 3];
    d->ang[0] = 0;
    const f32 k = (f32)d->byte3 / 60.0f;
    const ColliShape box = {0, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0.0f, centreY * k, 0.0f}, 10.0f * k, 10.0f * k, 10.0f * k, 0, {0, 0, 0}};
    ColliAttach(task, &box, 1, 4);
    Counter(task) = 0;
}

// The matrix push comes last in the test, so a missing texture list leaves nothing to pop. Past
// it, both looks reach the matching DrawCtrlClear and kzPopMatrix.
void Draw(Task* task, bool flat) {
    const TaskData1* d = task->data1;
    // Both looks draw only with the warp's own list: without it nothing is drawn.
    if (!DataTextureListSetOnce(&g_tex, "texlist_stg25_warp", "stage 25 warp") || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const f32 k = (f32)d->byte3 / 60.0f;
    if (flat) {
        // A quarter turn about x, applied inside the y turn, lays the model down on the floor.
        kzRotateX(kzMatrixStack.current, -0x4000);
        const KZS_VECTOR s = {k, k, 1.0f};
        if (KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_model, "object_stg25_warp", "WARP2"))
            DrawModelScaled(&s, model);
    } else if (auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_meshModel, "mesh_stg25_warp", "WARP"))) {
        const KZS_VECTOR scale = {k, k, 1.0f};
        const KZS_ANGLE angles[3] = {0, d->ang[1], 0};
        DrawMeshModelPlaced(&scale, &d->pos, angles, model, 60.0f);
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace

// A touch sets the counter to 1 and later frames count it up: the fade out runs to 75, where the
// player is moved, then the fade in runs to 116, where the counter returns to 0.
void WarpSequenceStep(Task* task, bool (*entry)(s32 player), void (*arrive)(), bool dust, bool camera) {
    s32& c = Counter(task);
    // Culling is tested only while idle. A hole removed in the middle of a warp would leave the
    // screen faded and InPlayFlag at 0.
    if (c == 0 && ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (c > 0) {
        c++;
        if (c <= WARP_ARRIVAL)
            ScreenFadeOut();
        else
            ScreenFadeIn();
        // These two rings rise at the destination, 16 and 8 frames before the player is put there.
        if (dust && (c == 59 || c == 67)) PuffRing(&d->scale);
        const s32 who = d->index < 2 ? d->index : 0;
        if (c == WARP_ARRIVAL && PlayerData1Tbl[who]) {
            TaskData1* p = PlayerData1Tbl[who];
            PlayerSetPosition(who, d->scale.x, d->scale.y, d->scale.z);
            if (camera) CameraWarpToPoint(who, &d->scale);
            PlayerRequest(who, 15, 0);
            // The subtraction wraps in 16 bits: a stored angle of 0 gives 0x4000, and 0x5000 gives
            // 0xF000.
            const KZS_ANGLE heading = (KZS_ANGLE)(u16)(0x4000 - (u16)d->timer);
            p->ang[0] = 0;
            p->ang[1] = heading;
            p->ang[2] = 0;
            // The movement record's target heading is set along with the facing, so the two agree
            // after the jump.
            if (PlayerWork64Tbl[who]) PlayerMove(PlayerWork64Tbl[who])->target[1] = heading;
            ScreenFadeColor = 0xFF000000u;
            FadeColourAux = 0;
            if (dust && StageParticleHook) {
                PuffRing(&p->pos);
                KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
                VecLocalToWorld(&up, p);
                StageParticleHook(&p->pos, &up, 1.0f);
            }
            if (arrive) arrive();
        }
        if (c >= WARP_END) {
            InPlayFlag = 1;
            PlayEnded = 0;
            // Back to idle: culling and touches are looked at again from the next frame.
            c = 0;
        }
    } else if (ColliHitCount(task) > 0 && entry) {
        // The player hits in turn: the player who touched it in the right action is the one
        // carried, so player 2 in a two-player hunt travels too and never sends player 1 away.
        for (const ColliHit* hit = ColliHitByPlayer(task); hit; hit = ColliHitByPlayer(task)) {
            const s32 who = hit->other ? TaskPlayerNumber(hit->other) : -1;
            if (who < 0 || who >= 2 || !entry(who)) continue;
            InPlayFlag = 0;
            PlayEnded = 1;
            FadeColourAux = 0;
            c = 1;
            d->index = (u8)who;
            break;
        }
    }
    // Reached on idle and on warping frames alike, so the shape stays in the collision pass; only
    // a culled hole skips it.
    ColliEnlist(task);
}

void Warp2Create(Task* task) {
    Create(task, 0.0f, Warp2Exec, Warp2Display);
}

void Warp2Exec(Task* task) {
    WarpSequenceStep(task, Warp2Entry, nullptr);
}

void Warp2Display(Task* task) {
    Draw(task, true);
}

void WarpCreate(Task* task) {
    Create(task, -10.0f, Stage18WarpExec, WarpDisplay);
    // Stage 18's warp hides the HUD while it runs: a ring freed in the middle of it gives it back.
    if (task->exec == Stage18WarpExec) task->dest = WarpHoleFree;
}

void WarpDisplay(Task* task) {
    Draw(task, false);
}

// Unlike Create, this takes the shape from the caller and reads no size, so the x angle stays as
// set.
void WarpZoneCreate(Task* task, void (*exec)(Task*), const ColliShape* shape) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, exec, NullRoutine);
    d->timer = (s16)(d->ang[2] & 0xFFFF);
    d->ang[2] = 0;
    DestinationRead(d);
    ColliAttach(task, shape, 1, 4);
    Counter(task) = 0;
}

void WarpZoneStep(Task* task, bool camera) {
    WarpSequenceStep(task, AnyBody, LightsBack, false, camera);
}
