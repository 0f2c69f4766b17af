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
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg47_ulmaro_2p/stg47.h"
#include "src/task.h"

namespace {
constexpr u8 kNone = 255;

// The wall's three looks in two kinds, its texture lists and its two piece lists are stage data
// still to come: empty models draw nothing and empty lists throw no pieces. Its land is our own
// block of the collision box's size until the template comes.
KZS_CHUNK_MODEL* g_looks[3][2] = {};
KZS_TEXTURE_LIST* g_lookTex[3][2] = {};
CrashPart g_pieces[2][9] = {};

const KZS_OBJECT* LandTemplate() {
    static ComObjBlock block;
    ComObjBlockOnce(&block, 25.0f, 0.0f, 50.0f, 7.0f);
    return &block.node;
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
    task->dest = DynLandRelease;
    const u8 user = task->setStatus ? task->setStatus->userByte : 0;
    if (user != stg47::WALL_BROKEN) {
        const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
        const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)d->ang[1], 0};
        DynLandTake(task, LandTemplate(), 0x3u, &one, ang, 0x40000001u);
        const ColliShape box = {0, COLLI_FORM_BOX, 0x77, 0x04, 0x400, {0.0f, 25.0f, 0.0f}, 25.1f, 25.1f, 7.0f,
                                0, {0, 0, 0}};
        ColliAttach(task, &box, 1, 4);
    }
    //! A user byte above 3 (never written by the wall) is taken as broken rather than run as a state.
    d->action = user > stg47::WALL_BROKEN ? (u8)stg47::WALL_BROKEN : user;
    d->index = kNone;
    Counter(task) = 0;
}

void WallExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    if (d->index != kNone) {
        d->action = d->index;
        if (task->setStatus) task->setStatus->userByte = d->action;
        d->index = kNone;
    }
    switch (d->action) {
    case 0:
        WallState0(task);
        break;
    case 1:
        WallState1(task);
        break;
    case 2:
        WallState2(task);
        break;
    default:
        break;
    }
}

void WallState0(Task* task) {
    TaskData1* d = task->data1;
    if (Hit(task)) {
        SeStartAt(0x02, &d->pos, nullptr, 0, 127);
        d->index = 1;
        Counter(task) = 0;
    } else {
        ColliEnlist(task);
    }
}

void WallState1(Task* task) {
    TaskData1* d = task->data1;
    if (!WaitedHit(task)) return;
    SeStartAt(0x02, &d->pos, nullptr, 0, 127);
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
    const CrashPart* parts = g_pieces[Kind(d)];
    if (parts[0].model) {
        const f32 g = (f32)(s32)LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
        const KZS_VECTOR up = {0.0f, 0.25f, 0.0f};
        CrashPiecesFromList(&d->pos, (KZS_ANGLE)d->ang[1], parts, 9, 0.7f, 0.35f, &up, g, 80);
    }
    SeStartAt(0x03, &d->pos, nullptr, 0, 125);
}

void WallDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->action >= stg47::WALL_BROKEN) return;
    KZS_CHUNK_MODEL* model = g_looks[d->action][Kind(d)];
    if (!model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 0.01f, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    if (KZS_TEXTURE_LIST* tex = g_lookTex[d->action][Kind(d)]) kzSetTextureList(tex);
    kzDrawModel(model);
    kzPopMatrix();
}
