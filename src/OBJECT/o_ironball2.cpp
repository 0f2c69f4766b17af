// Spinning iron-ball bar: put on the ground found under its hub (or bobbing about its SET
// height), turning p2 + 1 degrees a step with its balls rolling like wheels of circumference
// 69.08, dust from both balls every 8 steps.
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/texture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/task.h"

namespace {
const char kFile[] = "o_ironball2";
constexpr f32 kNoGround = -1000000.0f;

const ColliShape kShapes[IRONBALL_SHAPES] = {
    {0, COLLI_FORM_SPHERE, 0x77, 0xE2, 0x400, {0.0f, 10.0f, 0.0f}, 4.0f, 0, 0, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0xE2, 0x400, {0.0f, 10.0f, 0.0f}, 10.0f, 0, 0, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0xE2, 0x400, {0.0f, 10.0f, 0.0f}, 10.0f, 0, 0, 0, {0, 0, 0}},
    {0, COLLI_FORM_SEGMENT, 0x77, 0x00, 0, {0.0f, 10.0f, 0.0f}, 1.0f, 5.0f, 0, 0, {0, 0, 0x4000}}};

f32 Speed(const TaskData1* d) {
    return SetParamFloat(d->scale.y) + 1.0f;
}
f32 Ground(const Task* task) {
    return SlotAs<f32>(task->userWord);
}

// Ball 1's point from the hub (half a turn further for ball 2) and its travel velocity.
void Ball(const TaskData1* d, KZS_ANGLE extra, KZS_VECTOR* at, KZS_VECTOR* vel) {
    const f32 arm = IronBall2Arm(d->scale.x);
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, d->ang[1] + extra);
    const KZS_VECTOR p = {arm, 0.0f, 0.0f};
    const KZS_VECTOR v = {0.0f, 0.0f, -Speed(d) / 360.0f * arm * 6.28f};
    KZS_VECTOR off;
    kzCalcVector(&p, &off, &m);
    kzCalcVector(&v, vel, &m);
    *at = {d->pos.x + off.x, d->pos.y + off.y, d->pos.z + off.z};
}
} // namespace

f32 IronBall2Arm(f32 p1) {
    return (SetParamFloat(p1) + 1.0f) * 20.0f;
}

IronBall2Work* IronBall2WorkOf(const Task* task) {
    return task ? SlotAs<IronBall2Work*>(task->work64) : nullptr;
}

void IronBall2Create(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    IronBall2Work* w = static_cast<IronBall2Work*>(MemCallocG(1, sizeof(IronBall2Work), kFile, 214));
    if (!w) return;
    SlotSet(task->work64, w);
    task->disp = IronBall2Display;
    if (!(d->ang[2] & IRONBALL_NO_DUST)) task->disp3 = IronBall2ShadowDisplay;
    task->exec = IronBall2Exec;
    task->dest = IronBall2Destroy;
    d->ang[2] &= IRONBALL_NO_DUST | IRONBALL_BOB;
    d->action = 0;
    d->ang[0] = 0;
    if (ColliAttach(task, kShapes, IRONBALL_SHAPES, 4) && d->colli && d->colli->shapes) {
        const f32 arm = IronBall2Arm(d->scale.x);
        d->colli->shapes[1].centre.x = arm;
        d->colli->shapes[2].centre.x = -arm;
        d->colli->shapes[3].a = arm;
        ColliCalcRadius(task);
    }
    w->baseY = d->pos.y;
    d->timer = 1;
    d->ang[1] = 0;
    w->roll = 0;
    d->byte3 = 0;
    SlotSet(task->userWord, kNoGround);
}

void IronBall2Exec(Task* task) {
    TaskData1* d = task->data1;
    IronBall2Work* w = IronBall2WorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    ColliEnlist(task);
    if (d->timer == 1) {
        const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y + 10.0f, d->pos.z, nullptr);
        SlotSet(task->userWord, ground);
        if (ground <= kNoGround) {
            d->timer = 40;
        } else {
            if (!(d->ang[2] & IRONBALL_BOB)) d->pos.y = ground;
            d->timer = 0;
        }
    } else if (d->timer > 1) {
        d->timer--;
    }
    if (d->timer == 0 && !TimeStopMask && !(d->ang[2] & IRONBALL_NO_DUST)) {
        if (++d->byte3 > 7) {
            d->byte3 = 0;
            KZS_VECTOR at, vel;
            Ball(d, 0, &at, &vel);
            DustSpawnD(&at, &vel, 3.0f);
            Ball(d, 0x8000, &at, &vel);
            DustSpawn(&at, &vel, 3.0f);
        }
    }
    if (d->ang[2] & IRONBALL_BOB) {
        const f32 amp = SetParamFloat(d->scale.z);
        if (d->action == 2) {
            d->pos.y -= 0.1f;
            if (d->pos.y < w->baseY - amp) {
                d->pos.y = w->baseY - amp;
                d->action = 1;
            }
        } else {
            d->pos.y += 0.1f;
            if (d->pos.y > w->baseY + amp) {
                d->pos.y = w->baseY + amp;
                d->action = 2;
            }
        }
    }
    if (!TimeStopMask) {
        const f32 arm = IronBall2Arm(d->scale.x);
        d->ang[1] += SetParamInt(Speed(d) * 182.04445f);
        w->roll += SetParamInt(-(arm * 6.28f * Speed(d) / 360.0f) / 69.08f * 360.0f * 182.04445f);
    }
}

// The hub, bar and ball models are the data module's; the hub and bar take one list of the two
// textures, each ball a second list of the same two.
KZS_TEXTURE_NAME g_barNames[2] = {{"sikake_01_128", 0, nullptr}, {"sikake_04_64", 0, nullptr}};
KZS_TEXTURE_LIST g_barList = {g_barNames, 2};
KZS_TEXTURE_NAME g_ballNames[2] = {{"sikake_01_128", 0, nullptr}, {"sikake_04_64", 0, nullptr}};
KZS_TEXTURE_LIST g_ballList = {g_ballNames, 2};
const char* const kBarNames[3] = {"object_ironball2_hub", "object_ironball2_bar", "object_ironball2_ball"};
DataExportTable<3> g_bar = {kBarNames, "iron-ball bar"};

// The hub 10 above its point turned by the bar angle; each half of the bar stretched to the
// arm and the ball at its end rolling (the second half mirrored, its ball turned half a round).
void IronBall2Display(Task* task) {
    const TaskData1* d = task->data1;
    const IronBall2Work* w = IronBall2WorkOf(task);
    if (!d || !w) return;
    auto* hub = static_cast<KZS_OBJECT*>(g_bar.Get(0));
    auto* bar = static_cast<KZS_OBJECT*>(g_bar.Get(1));
    auto* ball = static_cast<KZS_OBJECT*>(g_bar.Get(2));
    // The bar and the ball draw only with their lists.
    const bool barListed = TexListHoldsTexture(&g_barList), ballListed = TexListHoldsTexture(&g_ballList);
    if (!barListed) hub = bar = nullptr;
    if (!ballListed) ball = nullptr;
    if ((!hub && !bar && !ball) || !kzPushMatrix()) return;
    const f32 arm = IronBall2Arm(d->scale.x);

    const f32 stretch = arm / 20.0f; // the first parameter + 1
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + 10.0f, d->pos.z);
    kzRotateY(m, d->ang[1]);
    kzSetTextureList(&g_barList);
    if (hub) kzDrawObject(hub);
    for (s32 side = 0; side < 2; side++) {
        if (!kzPushMatrix()) break;
        m = kzMatrixStack.current;
        kzSetTextureList(&g_barList);
        if (bar && kzPushMatrix()) {
            kzScale(side ? -stretch : stretch, 1.0f, 1.0f);
            kzDrawObject(bar);
            kzPopMatrix();
        }
        kzTranslate(m, side ? -arm : arm, 0.0f, 0.0f);
        kzRotateX(m, side ? -w->roll : w->roll);
        if (side) kzRotateY(m, 0x8000);
        kzSetTextureList(&g_ballList);
        if (ball) kzDrawObject(ball);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void BlobShadowDraw(const KZS_VECTOR* point, f32 size) {
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, point->x, point->y + 0.1f, point->z);
    kzScale(size, 1.0f, size);
    FixedModelDrawScaled();
    kzPopMatrix();
}

void IronBall2ShadowDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || (d->ang[2] & IRONBALL_NO_DUST) || !kzPushMatrix()) return;
    const f32 arm = IronBall2Arm(d->scale.x);
    kzTranslate(kzMatrixStack.current, d->pos.x, Ground(task) + 0.1f, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const KZS_VECTOR hub = {0.0f, 0.0f, 0.0f}, a = {arm, 0.0f, 0.0f}, b = {-arm, 0.0f, 0.0f};
    BlobShadowDraw(&hub, 5.0f);
    BlobShadowDraw(&a, 10.0f);
    BlobShadowDraw(&b, 10.0f);
    kzPopMatrix();
}

void IronBall2Destroy(Task* task) {
    if (IronBall2Work* w = IronBall2WorkOf(task)) MemFreeG(w, kFile, 236);
    task->work64 = nullptr;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonIronBall2TextureLists[] = {&g_barList, &g_ballList, nullptr};
