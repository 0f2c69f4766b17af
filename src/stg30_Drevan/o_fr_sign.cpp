// Stage 30's signs and the light bar (see o_fr_small.h).
#include "src/Kzutil/kzlatedraw.h"
#include "src/stage_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/task.h"

namespace stg30 {
namespace {
// The sign models, lamps and arrows are stage data still to come: empty models draw nothing.
KZS_MESH_MODEL g_trick = {}, g_endE[2] = {}, g_ship = {}, g_shipLamp = {}, g_shipScreen = {};
KZS_MESH_MODEL g_end[2] = {}, g_endLamp[2] = {}, g_arrow[2] = {}, g_arrowA[2] = {}, g_arrowB[2] = {};
KZS_MESH_MODEL g_bar = {}, g_barLamp = {};
KZS_TEXTURE_LIST g_tex = {nullptr, 0}, g_texB = {nullptr, 0};
const ColliShape kShipShape = {0,     COLLI_FORM_BOX, 0x77, 0, 0,        {0.0f, 30.0f, 0.0f},
                               40.0f, 30.0f,          5.0f, 0, {0, 0, 0}};
const ColliShape kEndShape = {0,     COLLI_FORM_BOX, 0x77, 0, 0,        {0.0f, 20.0f, 0.0f},
                              30.0f, 20.0f,          5.0f, 0, {0, 0, 0}};
const ColliShape kBarShape = {0,     COLLI_FORM_BOX, 0x77, 0, 0,        {0.0f, 19.5f, 0.0f},
                              60.0f, 3.0f,           3.0f, 0, {0, 0, 0}};
// The light bar's seven lamps: its child nodes.
constexpr s32 kLamps = 7;
const KZS_VECTOR kLampNodes[kLamps] = {{-45.0f, 19.5f, 0.0f}, {-30.0f, 19.5f, 0.0f}, {-15.0f, 19.5f, 0.0f},
                                       {0.0f, 19.5f, 0.0f},   {15.0f, 19.5f, 0.0f},  {30.0f, 19.5f, 0.0f},
                                       {45.0f, 19.5f, 0.0f}};

s32 Variant(const TaskData1* d, bool strict) {
    return strict ? (d->scale.x > 0.0f ? 1 : 0) : (d->scale.x >= 1.0f ? 1 : 0);
}

u16 Scroll(s32 rate) {
    return FrameScroll(rate);
}

bool Push(const TaskData1* d, f32 lift = 0.0f) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + lift, d->pos.z);
    kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)d->ang[2]);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
    return true;
}

f32 Bob() {
    return 5.0f * kzSin(FrameTurn(384));
}

u32 Pulse16() {
    return ArgbLerp(0xFFFFFFFFu, 0xFF101010u, (kzSin(FrameTurn(4096)) + 1.0f) * 0.5f);
}

void SignTrickDisplay(Task* task) {
    kzSetTextureList(&g_tex);
    if (!Push(task->data1)) return;
    LateDrawModelParam2(&g_trick, Scroll(8), 0);
    kzPopMatrix();
}

void SignEndEDisplay(Task* task) {
    const s32 v = Variant(task->data1, false);
    kzSetTextureList(v ? &g_texB : &g_tex);
    if (!Push(task->data1)) return;
    LateDrawModelParam2(&g_endE[v], Scroll(8), 0);
    kzPopMatrix();
}

void SignShipDisplay(Task* task) {
    const TaskData1* d = task->data1;
    kzSetTextureList(&g_tex);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)d->ang[2]);
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    LateDrawModel(&g_ship);
    LateDrawModelParam(&g_shipLamp, Pulse16());
    LateDrawModelParam2(&g_shipScreen, 0, Scroll(5));
    kzPopMatrix();
}

void SignEndDisplay(Task* task) {
    const s32 v = Variant(task->data1, true);
    kzSetTextureList(v ? &g_texB : &g_tex);
    if (!Push(task->data1, Bob())) return;
    LateDrawModel(&g_end[v]);
    LateDrawModelParam(&g_endLamp[v], Pulse16());
    kzPopMatrix();
}

void ArrowDisplay(Task* task) {
    const s32 v = Variant(task->data1, false);
    kzSetTextureList(v ? &g_texB : &g_tex);
    if (!Push(task->data1)) return;
    LateDrawModel(&g_arrow[v]);
    const f32 x = FrameBlinkFactor(25, 50, 8);
    LateDrawModelParam(&g_arrowA[v], ArgbLerp(0xFFFFFFFFu, 0xFF303030u, x));
    LateDrawModelParam(&g_arrowB[v], ArgbLerp(0xFF303030u, 0xFFFFFFFFu, x));
    kzPopMatrix();
}

void LightBarDisplay(Task* task) {
    const TaskData1* d = task->data1;
    kzSetTextureList(&g_tex);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + Bob(), d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    LateDrawModel(&g_bar);
    s32 lit = 0, next = 0;
    LightBarLamps(GameFrameCount, d->scale.x >= 1.0f, &lit, &next);
    const s32 phase = GameFrameCount % 16;
    const f32 b = phase < 8 ? 1.0f - (f32)phase / 8.0f : 0.0f;
    for (s32 i = 0; i < kLamps; i++) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, kLampNodes[i].x, kLampNodes[i].y, kLampNodes[i].z);
        if (i == lit)
            LateDrawModelParam(&g_barLamp, ArgbLerp(0xFF303030u, 0xFFFFFFFFu, b));
        else if (i == next)
            LateDrawModel(&g_barLamp);
        else
            LateDrawModelParam(&g_barLamp, 0xFF303030u);
        kzPopMatrix();
    }
    kzPopMatrix();
}

bool Start(Task* task) {
    return task && task->data1 && !ComObjCull(task);
}
} // namespace

void SignTrickCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = SignTrickDisplay;
    task->dest = NullRoutine;
}

void SignEndECreate(Task* task) {
    if (!Start(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = SignEndEDisplay;
    task->dest = NullRoutine;
}

void SignShipCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = ObjCullEnlistExec;
    task->disp = SignShipDisplay;
    task->dest = NullRoutine;
    ColliAttach(task, &kShipShape, 1, 4);
}

void SignEndCreate(Task* task) {
    if (!Start(task)) return;
    ColliAttach(task, &kEndShape, 1, 4);
    task->exec = SignEndExec;
    task->disp = SignEndDisplay;
    task->dest = NullRoutine;
}

// The sign's sound, refreshed every 32 frames and held 20: it pulses.
void SignEndExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    ColliEnlist(task);
    if (TimeStopMask) return;
    const s32 was = (u16)d->timer;
    d->timer = (s16)(was + 1);
    if (was > 30) {
        d->timer = 0;
        SeKeepOwned(d->scale.x >= 1.0f ? 3 : 2, d, &d->pos, 1, 0, 20);
    }
}

void ArrowCreate(Task* task) {
    if (!Start(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = ArrowDisplay;
    task->dest = NullRoutine;
}

void LightBarCreate(Task* task) {
    if (!Start(task)) return;
    ColliAttach(task, &kBarShape, 1, 4);
    task->exec = LightBarExec;
    task->disp = LightBarDisplay;
    task->dest = NullRoutine;
}

void LightBarExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (d->colli && d->colli->shapes && d->colli->shapeCount > 0)
        d->colli->shapes[0].centre.y = Bob() + 19.5f;
    ColliEnlist(task);
}

void LightBarLamps(s32 frame, bool reversed, s32* lit, s32* next) {
    const s32 w = (frame < 0 ? 0 : frame / 16) % kLamps, n = (w + 1) % kLamps;
    if (lit) *lit = reversed ? kLamps - 1 - w : w;
    if (next) *next = reversed ? kLamps - 1 - n : n;
}
} // namespace stg30
