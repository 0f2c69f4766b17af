// The goal ring: set-up by goal type, mission and player 0's character, the touch that ends the
// stage, the spin, rise and sparkles after it, the droplets thrown by the moving part of the
// small goals, the extra-life box a type 1 goal holds outside mission 2, and its displays: the
// animated tree with its glow and marker, the shadow disc, and on two stages its picture in a
// render texture cast as a point light.
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/rendertex.h"
#include "src/datalib.h"
#include "src/gametypes.h"
#include "src/memmgr.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_spring.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {
const ColliShape kGoalShape = {0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_UNROTATED, {0, 0, 0}, 25.0f, 0, 0,
                               0, {0, 0, 0}};
const ColliShape kSmallShape = {0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_UNROTATED, {0, 0, 0}, 8.0f, 0, 0,
                                0, {0, 0, 0}};

bool Hunter() {
    const PlayerWork* pw = PlayerWorkTbl[0];
    return PlayerData1Tbl[0] && pw && (pw->baseChar == PLBASE_HUNTER || pw->baseChar == PLBASE_HEROINE);
}

// The extra-life box a type 1 goal holds in its place: made by this object, kept at its position.
void HoldBox(Task* task) {
    if (!task->child) {
        Task* box = TaskSpawnChild(TASK_DATA1, ItemBoxExec, task);
        if (!box) return;
        box->data1->index = 1; // made by another object: answers to the goal's SET entry
        box->data1->scale.x = 2.0f;
        box->data1->ang[1] = task->data1->ang[1];
    }
    if (task->child && task->child->data1) {
        task->child->data1->pos = task->data1->pos;
        task->child->disp2 = nullptr; // the box's later display stays off
    }
}

// The goal work record lives in the 16-byte record slot.
GoalWork* Work(const Task* task) {
    return SlotAs<GoalWork*>(task->work16);
}

// ---- Drawing ----
// Models and motions come from the data module by these names; a missing one is logged once
// and its part is not drawn.
DataExportCache g_ringTree, g_ringMotion, g_ringTouchMotion;   // types 0 and 2
DataExportCache g_smallTree, g_smallMotion, g_smallTouchMotion; // type 1
DataExportCache g_glow, g_mark, g_emblem, g_shadow;

KZS_OBJECT* Tree(s32 type) {
    return static_cast<KZS_OBJECT*>(type == 1 ? DataExportOnce(&g_smallTree, "object_goal_small", "goal ring")
                                              : DataExportOnce(&g_ringTree, "object_goalring", "goal ring"));
}
// The motion set of the type: one before the touch, one after it.
const KZS_MOTION* Motion(s32 type, bool touched) {
    void* m;
    if (type == 1)
        m = touched ? DataExportOnce(&g_smallTouchMotion, "motion_goal_small_touch", "goal ring")
                    : DataExportOnce(&g_smallMotion, "motion_goal_small", "goal ring");
    else
        m = touched ? DataExportOnce(&g_ringTouchMotion, "motion_goalring_touch", "goal ring")
                    : DataExportOnce(&g_ringMotion, "motion_goalring", "goal ring");
    return static_cast<const KZS_MOTION*>(m);
}

// The ring and its glow; the last entry is the marker's colour, swapped by the mission.
KZS_TEXTURE_NAME g_ringTexNames[4] = {
    {"sikake_43_32", 0, nullptr}, {"sikake_44_32", 0, nullptr}, {"sikake_45_64", 0, nullptr}, {"sikake_48_64", 0, nullptr}};
KZS_TEXTURE_LIST g_ringTex = {g_ringTexNames, 4};
KZS_TEXTURE_NAME g_ringTexNamesB[4] = {
    {"sikake_43_32", 0, nullptr}, {"sikake_44_32", 0, nullptr}, {"sikake_45_64", 0, nullptr}, {"sikake_49_64", 0, nullptr}};
KZS_TEXTURE_LIST g_ringTexB = {g_ringTexNamesB, 4};
KZS_TEXTURE_NAME g_shadowTexNames[1] = {{"sikake_14_32", 0, nullptr}};
KZS_TEXTURE_LIST g_shadowTex = {g_shadowTexNames, 1};
KZS_TEXTURE_NAME g_markTexNames[1] = {{"sikake_05_64", 0, nullptr}};
KZS_TEXTURE_LIST g_markTex = {g_markTexNames, 1};
KZS_TEXTURE_NAME g_emblemTexNames[1] = {{"sikake_10_128", 0, nullptr}};
KZS_TEXTURE_LIST g_emblemTex = {g_emblemTexNames, 1};

KZS_TEXTURE_LIST* RingTex() {
    return Mission == 1 || Mission == 2 ? &g_ringTexB : &g_ringTex;
}

// The goal's matrix: its position turned by its spin.
bool GoalMatrixPush(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}

// The animated tree of the goal's type in the motion set of its state, at its animation frame.
void TreeDraw(const Task* task) {
    const TaskData1* d = task->data1;
    const s32 type = GoalType(task);
    KZS_OBJECT* tree = Tree(type);
    const KZS_MOTION* motion = Motion(type, d->index != 0);
    if (!tree || !motion) return;
    kzSetTextureList(RingTex());
    kzDrawMotion(motion, tree, d->scale.y);
}

void PartDraw(DataExportCache* cache, const char* name, KZS_TEXTURE_LIST* tex) {
    KZS_OBJECT* part = static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "goal ring"));
    if (!part) return;
    kzSetTextureList(tex);
    kzDrawObject(part);
}

// The inverse of the view the later pass starts from, and the record its node hook fills: the
// world matrix of the tree's moving part (the root's first child, the root in a tree of one).
KZS_MATRIX g_inverseView;
GoalWork* g_hookWork = nullptr;
const KZS_OBJECT* g_hookPart = nullptr;
s32 KeepPartMatrix(KZS_OBJECT* node) {
    if (g_hookWork && node == g_hookPart) {
        kzMultiplyMatrix(&g_inverseView, &g_hookWork->partMatrix, kzMatrixStack.current);
        g_hookWork->partKept = 1;
    }
    return 0;
}

// The point of the moving part the small goals track, and the two droplets thrown from it.
void Droplets(GoalWork* w) {
    KZS_VECTOR at;
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    kzCalcPoint(&w->partMatrix, &at, &origin, 0);
    // The first tracked frame has no earlier height to have dropped from.
    if (!w->heightKept) {
        w->lastHeight = at.y;
        w->heightKept = 1;
    }
    const f32 drop = w->lastHeight - at.y;
    if (drop > 0.0f) w->splashCountdown = 6;
    w->lastHeight = at.y;
    if (w->splashCountdown == 0 || ClockStep(GameFrameCount, 1, 6) >= 3) return;
    w->splashCountdown--;
    for (s32 side = 0; side < 2; side++) {
        const f32 sign = side == 0 ? 1.0f : -1.0f;
        const KZS_VECTOR local = {0.7f * sign, 0.0f, 0.0f};
        const KZS_VECTOR dir = {0.2f * sign, 0.0f, 0.0f};
        KZS_VECTOR point, vel;
        kzCalcPoint(&w->partMatrix, &point, &local, 0);
        kzCalcPoint(&w->partMatrix, &vel, &dir, 1);
        vel.y += 0.8f + 0.5f * drop;
        SplashSpawnB(&point, &vel, 0.1f);
    }
}

void Sparkle(TaskData1* d) {
    if ((f32)(GameRandom() & 0x7FFF) / 32768.0f >= 0.9f) return;
    const KZS_ANGLE roll = (KZS_ANGLE)((GameRandom() % 0x8000) - 0x4000);
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, d->ang[1]);
    kzRotateZ(&m, roll);
    const KZS_VECTOR rim = {0.0f, 25.0f, 0.0f};
    KZS_VECTOR p;
    kzCalcVector(&rim, &p, &m);
    const f32 up = p.y / 25.0f;
    if (up >= 0.9f || up <= -0.9f) return;
    const KZS_VECTOR at = {d->pos.x + p.x, d->pos.y + p.y, d->pos.z + p.z};
    const KZS_VECTOR vel = {p.x / 25.0f * 0.1f, 0.03f, p.z / 25.0f * 0.1f};
    RingSparkleSpawn(&at, &vel, 1.5f);
}
} // namespace

s32 GoalType(const Task* task) {
    return (s32)((u32)(u16)task->data1->ang[0] % 3u);
}

void GoalRingCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    d->scale = {0.0f, 0.0f, 0.0f};
    s32 type = GoalType(task);
    if (Hunter()) {
        if (Mission == 1) {
            type = 2;
            d->ang[0] = 2;
            d->action = 1;
            if (PlayerData1Tbl[0]->timer < 120) return;
        } else if (type != 1) {
            return;
        }
    }
    if (Mission != 2 && type == 1) {
        HoldBox(task);
        return;
    }
    if (d->action == 0 && d->index == 0 && ComObjCull(task)) return;
    GoalWork* w = static_cast<GoalWork*>(MEM_ALLOC(sizeof(GoalWork)));
    if (!w) return;
    *w = {};
    RenderTexCreate(0, nullptr, &w->tex, 64);
    SlotSet(task->work16, w);
    task->exec = GoalRingExec;
    task->disp = GoalRingDisplay;
    task->disp2 = GoalRingLaterDisplay;
    task->dest = GoalRingFree;
    if (type != 1 && (StageNumber == 6 || StageNumber == 57)) task->dispExtra = GoalRingTextureDisplay;
    d->byte3 = 0;
    ColliAttach(task, type == 1 ? &kSmallShape : &kGoalShape, 1, 4);
    if (d->colli) ColliCalcRadius(task);
    d->scale.z = LAND_NO_FLOOR;
    d->index = 0;
}

void GoalRingExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->index == 0 && d->action == 0 && ComObjCull(task)) return;
    if (ClockStep(GameFrameCount, 1, 40) >= 25)
        d->byte3 = 0;
    else
        d->byte3 = (Mission == 1 || Mission == 2) ? 2 : 1;
    if (d->scale.z == LAND_NO_FLOOR && (GameFrameCount & 31) == 0)
        d->scale.z = LandGetGroundHeight(d->pos.x, d->pos.y + 3.0f, d->pos.z, nullptr);
    const s32 type = GoalType(task);
    if (!TimeStopMask) {
        if (type == 0) {
            d->ang[1] += d->index ? 848 : 384;
            if (d->index) d->pos.y += 0.2f;
            Sparkle(d);
            SeKeepOwned(SE_GOAL_HUM, d, &d->pos, 1, (s8)(-2 * d->timer), 30);
        } else if (type == 1) {
            if (d->index) {
                d->scale.y = d->scale.y + 0.33f > 19.0f ? 19.0f : d->scale.y + 0.33f;
                SeKeepOwned(0x100e, d, &d->pos, 1, 30, 30);
            } else {
                d->scale.y = d->scale.y + 0.12f > 9.0f ? 9.0f : d->scale.y + 0.12f;
                SeKeepOwned(0x100d, d, &d->pos, 1, (s8)(2 * (15 - d->timer)), 30);
            }
        } else {
            SeKeepOwned(SE_GOAL_HUM, d, &d->pos, 1, 0, 30);
        }
    }
    GoalWork* w = Work(task);
    if (type != 0 && d->index == 0 && !TimeStopMask && w && w->partKept) Droplets(w);
    if (d->index == 0) {
        ColliHitCursorReset();
        Task* hit = ColliHitByPlayerTask(task);
        const s32 p = hit ? TaskPlayerNumber(hit) : -1;
        if (p >= 0) {
            if (Mission == 1 || (Mission == 2 && type == 0)) {
                SeKeep(SE_GOAL_MISSION, nullptr, 0, 0, 180);
                StageEndKeep(p);
            } else {
                StageClearByPlayer(p);
                SeKeep(SE_GOAL_CLEAR, nullptr, 0, 0, 180);
                if (p < 2) MessengerEvent[p] = 2;
            }
            d->index = 1;
            d->scale.y = 0.0f;
        } else {
            ColliEnlist(task);
        }
        return;
    }
    d->timer++;
    if (d->timer >= GOAL_LEAVE_FRAMES) SetObjectRetireNoRespawn(task);
}

void GoalRingDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !GoalMatrixPush(d)) return;
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    TreeDraw(task);
    if (d->index && kzPushMatrix()) {
        const f32 glow = (f32)d->timer / 60.0f;
        kzScale(glow, glow, glow);
        PartDraw(&g_glow, "object_goal_glow", RingTex());
        kzPopMatrix();
    }
    if (d->byte3) PartDraw(&g_mark, "object_goal_mark", &g_markTex);
    PartDraw(&g_emblem, "object_goal_emblem", &g_emblemTex);
    KzFogEnable = fog;
    kzUpdateFog();
    kzPopMatrix();
}

void GoalRingLaterDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->scale.z + 0.3f, d->pos.z);
        kzScale(2.3f, 1.0f, 2.5f);
        PartDraw(&g_shadow, "object_goal_shadow", &g_shadowTex);
        kzPopMatrix();
    }
    GoalWork* w = Work(task);
    KZS_OBJECT* tree = Tree(GoalType(task));
    KZS_MATRIX view;
    kzGetMatrix(&view);
    kzInvertMatrix(&view, &g_inverseView);
    if (!GoalMatrixPush(d)) return;
    g_hookWork = w;
    g_hookPart = tree ? (tree->child ? tree->child : tree) : nullptr;
    kzSetNodeHook(KeepPartMatrix);
    TreeDraw(task);
    kzSetNodeHook(nullptr);
    g_hookWork = nullptr;
    g_hookPart = nullptr;
    kzPopMatrix();
}

void GoalRingTextureDisplay(Task* task) {
    const TaskData1* d = task->data1;
    GoalWork* w = Work(task);
    if (!d || !w || !w->tex.texture) return;
    RenderTexBegin(&w->tex, 2.0f, 1.0f, 0.0f, &d->pos);
    if (GoalMatrixPush(d)) {
        TreeDraw(task);
        kzPopMatrix();
    }
    RenderTexEnd();
    PointLightAdd(&d->pos, 2, 90.0f, &w->tex.slot, (u32)(uintptr_t)&w->tex, &w->tex.texMatrix);
}

void GoalRingFree(Task* task) {
    GoalWork* w = Work(task);
    if (!w) return;
    RenderTexRelease(&w->tex);
    MEM_FREE(w);
    SlotSet(task->work16, static_cast<GoalWork*>(nullptr));
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonGoalRingTextureLists[] = {&g_ringTex, &g_ringTexB, &g_shadowTex, &g_markTex, &g_emblemTex, nullptr};
