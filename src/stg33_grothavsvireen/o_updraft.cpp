// The pit's updraft, its vents and its rising sprites (see o_updraft.h).
#include "src/stg33_grothavsvireen/o_updraft.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_play.h"
#include "src/stg33_grothavsvireen/control_vireen.h"
#include "src/stg33_grothavsvireen/stg33.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/vibration.h"

Task* RisingSpriteMan = nullptr;

namespace {
f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

void Push(s32 player, const TaskData1* d) {
    if (!d) return;
    const f32 s = UpdraftPush(d->pos.y);
    if (s > 0.0f) PlayerRequestWithPush(player, 0.0f, s, 0.0f);
}

bool FirstChild(const Task* task) {
    return task->parent && task->parent->child == task;
}
bool LastChild(const Task* task) {
    return task->parent && task->parent->child == task->next;
}
} // namespace

f32 UpdraftPush(f32 y) {
    const f32 s = (170.0f - (y + 340.0f)) * 0.03f;
    return s > 0.8f ? 0.8f : s;
}

void UpdraftPhaseStep(VireenWork* w, const TaskData1* p1, const TaskData1* p2) {
    if (!w) return;
    const u8 previous = w->updraft;
    w->updraft = 0;
    const s32 c = w->phaseCounter;
    if (c < UPDRAFT_START) return;
    if (c > UPDRAFT_CYCLE) {
        w->phaseCounter = 0;
        return;
    }
    if (c > UPDRAFT_END) return;
    w->updraft = 1;
    if (previous == 0) {
        VoiceStart(2, 2115);
        VoiceStart(2, 2202);
    }
    RisingSpriteSpawn();
    Push(0, p1);
    Push(1, p2);
}

void RisingSpriteManDestroy(Task* task) {
    if (RisingSpriteMan == task) RisingSpriteMan = nullptr;
}

void RisingSpriteSpawn() {
    if (!RisingSpriteMan) {
        RisingSpriteMan = TaskNewLinked(4, NullRoutine, "EffectSpriteKvsRMan");
        if (!RisingSpriteMan) return;
        RisingSpriteMan->dest = RisingSpriteManDestroy;
    }
    Task* t = TaskSpawnChild(TASK_DATA1, RisingSpriteExec, RisingSpriteMan);
    if (t && t->data1) {
        TaskData1* d = t->data1;
        d->pos.x = Random01() * 260.0f - 130.0f;
        d->pos.y = Random01() * 170.0f - 460.0f;
        d->pos.z = Random01() * 260.0f - 130.0f;
        d->scale.x = Random01() * 0.1f + 0.4f;
        d->ang[2] = (KZS_ANGLE)(Random01() * 65536.0f);
        t->disp = RisingSpriteDraw;
    }
    if (GameFrameCount % 64 == 0) VibStart(0, 15, 0, 4);
}

void RisingSpriteExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    d->timer++;
    if (d->timer < RISING_SPRITE_LIFE) {
        d->pos.y += 3.0f;
    } else {
        d->timer = RISING_SPRITE_LIFE - 1;
        task->exec = TaskRelease;
    }
}

// Each sprite a camera-facing quad of the stage's sprite list (frame timer / 3), drawn without
// fog and adding light; the first child of the manager switches the fog off and the blend to
// adding (0x84), the last one puts back the usual blend (0x94) and the fog the first found.
namespace {
u8 g_runFog = 1; // the fog the first sprite of the run found
} // namespace

void RisingSpriteDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (FirstChild(task)) {
        g_runFog = KzFogEnable;
        StageFogSwitch(0);
        EffBlendAdd();
    }
    // A sprite draws only with the stage's sprite list holding its textures; the run's fog and blend
    // are kept as they are all the same.
    if (TexListSetIfLoaded(&Stage33ObjTex) && kzPushMatrix()) {
        kzSetTexture(d->timer / 3);
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        MatrixFaceScreen(kzMatrixStack.current);
        kzScale(d->scale.x, d->scale.x, d->scale.x);
        if (d->ang[2]) kzRotateZ(kzMatrixStack.current, d->ang[2]);
        static const KzWorldTexVertex kQuad[4] = {{-16.0f, 16.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
                                                  {-16.0f, -16.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
                                                  {16.0f, 16.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
                                                  {16.0f, -16.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f}};
        kzBeginTexturedPolygon3D(1);
        kzDrawTexturedStrip3D(kQuad, 4);
        kzPopMatrix();
    }
    if (LastChild(task)) {
        EffBlendNormal();
        StageFogSwitch(g_runFog);
    }
}

f32 VentFrame33(const VireenWork* w) {
    if (StageLost == 1 || !w) return 0.0f;
    return w->ventFrame;
}

namespace {
// The vents: the data module's mesh tree, its 20-frame motion and the vents' texture list.
DataExportCache g_vent, g_ventMotion, g_ventList;
constexpr const char* kVentUser = "stage 33 vents";

// The nodes the hook took over in one draw: drawn through the late list and hidden from the walk's
// own mesh draw, shown again after the walk.
enum { VENT_NODES = 64 };
KZS_OBJECT* g_ventTaken[VENT_NODES];
s32 g_ventTakenCount = 0;

s32 VentNodeLateDraw(KZS_OBJECT* node) {
    if (!node->model || (node->evalFlags & KZOBJ_HIDE) || g_ventTakenCount >= VENT_NODES) return 0;
    node->evalFlags |= KZOBJ_HIDE;
    g_ventTaken[g_ventTakenCount++] = node;
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(node->model));
    return 0;
}
} // namespace

void VentDraw33(Task* task) {
    const f32 frame = VentFrame33(VireenWorkOf(task));
    auto* vent = static_cast<KZS_OBJECT*>(DataExportOnce(&g_vent, "meshobject_stg33_vent", kVentUser));
    const auto* motion = static_cast<const KZS_MOTION*>(DataExportOnce(&g_ventMotion, "motion_stg33_vent", kVentUser));
    if (!vent || !motion || !DataTextureListSetOnce(&g_ventList, "texlist_stg33_vent", kVentUser)) return;
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, -340.0f, 0.0f);
        g_ventTakenCount = 0;
        kzMeshNodeHook = VentNodeLateDraw;
        kzDrawMeshMotion(motion, vent, frame);
        kzMeshNodeHook = nullptr;
        for (s32 i = 0; i < g_ventTakenCount; i++)
            g_ventTaken[i]->evalFlags &= ~(u32)KZOBJ_HIDE;
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}
