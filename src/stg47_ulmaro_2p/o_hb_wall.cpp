// Stage 47's breakable wall WALL (see stg47.h): whole, cracked, broken, then gone. Only attacks
// count (a hitting task of kind 6); after each state change it waits ten frames before the next
// hit counts. The state is kept in the SET status's user byte, so a wall placed again keeps its
// damage and a broken one comes back without collision.
#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolemE/golem_e.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/set.h"
#include "src/set_state.h"
#include "src/sound.h"
#include "src/stg47_ulmaro_2p/stg47.h"
#include "src/task.h"

namespace {

// The wall's three looks in two kinds with their texture lists, its two piece trees with theirs
// and its land template come from the data module by name (a missing one is logged once: that look
// is not drawn, no pieces are thrown, the wall has no land slot).
const char* const kLookNames[3][2] = {{"object_stg47_wall0_a", "object_stg47_wall0_b"},
                                      {"object_stg47_wall1_a", "object_stg47_wall1_b"},
                                      {"object_stg47_wall2_a", "object_stg47_wall2_b"}};
const char* const kLookLists[3][2] = {{"texlist_stg47_wall0_a", "texlist_stg47_wall0_b"},
                                      {"texlist_stg47_wall1_a", "texlist_stg47_wall1_b"},
                                      {"texlist_stg47_wall2_a", "texlist_stg47_wall2_b"}};
const char* const kPieceNames[2] = {"object_stg47_wall_pieces_a", "object_stg47_wall_pieces_b"};
const char* const kPieceLists[2] = {"texlist_stg47_wall_pieces_a", "texlist_stg47_wall_pieces_b"};
DataExportCache g_lookCache[3][2][2] = {};
DataExportCache g_pieceCache[2][2] = {};
DataExportCache g_landCache = {};

const KZS_OBJECT* LandTemplate() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_landCache, "object_stg47_cl_wall", "WALL"));
}

s32& Counter(Task* t) {
    return *reinterpret_cast<s32*>(&t->userWord);
}
// The look of the wall: the parity of its truncated scale x.
s32 Kind(const TaskData1* d) {
    return SetParamMod(d->scale.x, 2);
}

// The attacker of this frame's hit, with its dust puff; null without a hit.
Task* Hit(Task* task) {
    Task* by = GolemEStruckBy(task);
    if (by) {
        const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
        DustSpawn(&by->data1->pos, &still, 12.0f);
    }
    return by;
}

// The destructor: a state asked for in the wall's last frame still reaches the SET status, so a
// wall culled right after a hit comes back with that damage (broken, without land).
void WallFree(Task* task) {
    SetStateKeep(task);
    DynLandRelease(task);
}

// The waiting states: ten frames of counting, then a hit moves on to `next`.
bool WaitedHit(Task* task) {
    if (Counter(task) <= stg47::WALL_WAIT - 1) {
        Counter(task)++;
        ColliEnlist(task);
        return false;
    }
    if (Hit(task)) return true;
    ColliEnlist(task);
    return false;
}
} // namespace

void WallCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = WallDisplay;
    task->exec = WallExec;
    task->dest = WallFree;
    const u8 user = task->setStatus ? task->setStatus->userByte : 0;
    if (user != stg47::WALL_BROKEN) {
        const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
        const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)d->ang[1], 0};
        DynLandTake(task, LandTemplate(), 0x3u, &one, ang, 0x40000001u);
        const ColliShape box = {0,     COLLI_FORM_BOX, 0x77, 0x04, 0x400,    {0.0f, 25.0f, 0.0f},
                                25.1f, 25.1f,          7.0f, 0,    {0, 0, 0}};
        ColliAttach(task, &box, 1, 4);
    }
    //! A user byte above 3 (never written by the wall) is taken as broken rather than run as a state.
    d->action = user > stg47::WALL_BROKEN ? (u8)stg47::WALL_BROKEN : user;
    d->index = SET_STATE_NONE;
    Counter(task) = 0;
}

void WallExec(Task* task) {
    static void (*const kSteps[stg47::WALL_BROKEN])(Task*) = {WallState0, WallState1, WallState2};
    if (!ComObjCull(task)) SetStatesRun(task, kSteps, stg47::WALL_BROKEN);
}

void WallState0(Task* task) {
    TaskData1* d = task->data1;
    if (Hit(task)) {
        SeStartAt(0x02, &d->pos, nullptr, 0, Stage47SeVolumes[0x02]);
        d->index = 1;
        Counter(task) = 0;
    } else {
        ColliEnlist(task);
    }
}

void WallState1(Task* task) {
    TaskData1* d = task->data1;
    if (!WaitedHit(task)) return;
    SeStartAt(0x02, &d->pos, nullptr, 0, Stage47SeVolumes[0x02]);
    d->index = 2;
    Counter(task) = 0;
}

void WallState2(Task* task) {
    TaskData1* d = task->data1;
    if (!WaitedHit(task)) return;
    WallBreak(task);
    d->index = stg47::WALL_BROKEN;
    Counter(task) = 0;
    DynLandRelease(task);
}

void WallBreak(Task* task) {
    TaskData1* d = task->data1;
    const s32 k = Kind(d);
    CrashPart parts[9] = {};
    const s32 n = CrashPartsFromTree(
        static_cast<const KZS_OBJECT*>(DataExportOnce(&g_pieceCache[k][0], kPieceNames[k], "WALL")),
        static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_pieceCache[k][1], kPieceLists[k], "WALL")), parts,
        9);
    if (n > 0) {
        const f32 g = (f32)(s32)LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
        const KZS_VECTOR up = {0.0f, 0.25f, 0.0f};
        CrashPiecesFromList(&d->pos, (KZS_ANGLE)d->ang[1], parts, n, 0.7f, 0.35f, &up, g, 80);
    }
    SeStartAt(0x03, &d->pos, nullptr, 0, 125);
}

void WallDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->action >= stg47::WALL_BROKEN) return;
    const s32 k = Kind(d);
    KZS_CHUNK_MODEL* model =
        DataChunkModelOnce(&g_lookCache[d->action][k][0], kLookNames[d->action][k], "WALL");
    // The look draws only with its own list.
    if (!model || !DataTextureListSetOnce(&g_lookCache[d->action][k][1], kLookLists[d->action][k], "WALL") ||
        !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 0.01f, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    kzDrawModel(model);
    kzPopMatrix();
}
