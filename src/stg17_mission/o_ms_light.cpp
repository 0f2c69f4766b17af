// Street lights, fan, lamp posts, sound emitters and siren of the city street (see o_ms_light.h).
#include "src/stg17_mission/o_ms_light.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/OBJECT/o_modmod.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
f32 R() {
    return (f32)GameRandom() / 32768.0f;
}

KZS_TEXTURE_NAME g_haloNames[2] = {{"nox128_rh004", 0, nullptr}, {"nox32_rh003", 0, nullptr}};
KZS_TEXTURE_LIST g_haloTex = {g_haloNames, 2};
KZS_TEXTURE_NAME g_fanNames[3] = {{"nox128_rh002", 0, nullptr}, {"nox128_rh003", 0, nullptr}, {"nox128_rh010", 0, nullptr}};
KZS_TEXTURE_LIST g_fanTex = {g_fanNames, 3};
KZS_TEXTURE_NAME g_postNames[3] = {{"nox256_ce001", 0, nullptr}, {"nox32_ce003", 0, nullptr}, {"nox64_ms009", 0, nullptr}};
KZS_TEXTURE_LIST g_postTex = {g_postNames, 3};
// The fan and the lamp post are trees of the data module: the root's model is the housing (the
// post), its first child the blades (the head) at their node's place.
DataExportCache g_fan, g_post;

// The root's model drawn late at the current matrix, then the first child's at its node place,
// turned about Y by turn.
void TreeWithTurnedChild(const KZS_OBJECT* tree, KZS_ANGLE turn) {
    if (tree->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(tree->model));
    const KZS_OBJECT* part = tree->child;
    if (!part) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, part->pos[0], part->pos[1], part->pos[2]);
    kzRotateY(m, turn);
    if (part->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(part->model));
}

const ColliShape kFanShape = {0, COLLI_FORM_CYLINDER, 0, 0, 0, {0.0f, 50.0f, 0.0f}, 40.0f, 5.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kPostShape = {0, COLLI_FORM_CAPSULE, 0, 0, 0, {0.0f, 80.0f, 0.0f}, 5.0f, 83.0f, 0.0f, 0, {0, 0, 0}};

const TrailStyle kTrail = {TRAIL_TEXTURED, 2.0f, 1.6f, 0x50FFFFA0u, 0x03A0FFFFu};

// A colour channel of the SET parameters (0..1) as a byte; one that is not a number is 0.
u32 Channel(f32 v) {
    const f32 c = SetParamFloat(v) * 255.0f;
    return c <= 0.0f ? 0u : (c >= 255.0f ? 255u : (u32)c);
}

bool GLightCreate(Task* task) {
    if (!task->data1) return false;
    if (SetObjectCullFarSet(task)) return false;
    if (!GlowLightRecordNew(task)) {
        static bool logged1 = false; // logged once
        if (!logged1) GameLogWarn("stg17: a street light without its record stays dark");
        logged1 = true;
        return false; // no exec installed: the creation runs again next frame
    }
    task->disp3 = Stg17GLightHalo;
    task->dest = Stg17GLightFree;
    return true;
}
} // namespace

Stg17LightRecord* Stg17LightRecordOf(const Task* task) {
    return GlowLightRecordOf(task);
}

void Stg17GLightCreate(Task* task) {
    if (GLightCreate(task)) task->exec = ObjectDeleteOutOfRange;
}

void Stg17GLight2Create(Task* task) {
    if (!GLightCreate(task)) return;
    task->exec = Stg17GLight2Exec;
    task->disp3 = Stg17GLight2Halo;
}

void Stg17GLight2Exec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    const u32 rgb = (Channel(d->scale.x) << 16) | (Channel(d->scale.y) << 8) | Channel(d->scale.z);
    d->ang[0] = (KZS_ANGLE)(0xFF000000u | rgb);
    d->ang[1] = (KZS_ANGLE)(0x50000000u | rgb);
}

void Stg17GLightHalo(Task* task) {
    if (!task->data1 || !kzMatrixStack.current) return;
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &task->data1->pos, 0);
    Stg17GLightHaloAt(task, &view, -view.z);
}

void Stg17GLightHaloAt(Task* task, const KZS_VECTOR* view, f32 depth) {
    TaskData1* d = task->data1;
    Stg17LightRecord* rec = Stg17LightRecordOf(task);
    if (!d || !rec || depth < -GLIGHT_BEHIND) return;
    // Told by the halo routine: a culled light's exec is already the release while it draws.
    const bool second = task->disp3 == Stg17GLight2Halo;
    const f32 a = std::fabs(depth) * 0.1f;
    const f32 x = view->x / (a + 5.0f), y = view->y / (a + 5.0f);
    const f32 r = std::sqrt(x * x + y * y);
    const u8 fog = KzFogEnable; // given back as found after the halo
    KzFogEnable = 0;
    kzUpdateFog();
    EffBlendAdd(); // the halo and its streak add light
    // The halo draws with its list's textures, and not without them; the streak is plain.
    const u32 colour = second ? (u32)d->ang[0] : 0xFFFFFFFFu;
    if (TexListSetIfLoaded(&g_haloTex))
        BillboardDrawIndexed(0, &d->pos, 15.0f, 15.0f, (KZS_ANGLE)(s32)(r * 35.0f * 182.04445f), colour, 1,
                             10.0f);
    if (!MiniEventActive) {
        const s32 screen = CameraCurScreen == 1 ? 1 : 0;
        TrailStyle own = kTrail;
        if (second) {
            own.headColour = (u32)d->ang[1];
            own.tailColour = (u32)d->ang[0] & 0x00FFFFFFu;
        }
        TrailDraw(depth < GLIGHT_TRAIL_DEPTH ? &own : nullptr, &d->pos, rec->trail[screen]);
    }
    EffBlendNormal();
    KzFogEnable = fog;
    kzUpdateFog();
}

void Stg17GLight2Halo(Task* task) {
    Stg17GLightHalo(task);
}

void Stg17GLightFree(Task* task) {
    GlowLightFree(task);
}

void Stg17FanCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, Stg17FanExec, Stg17FanDisplay);
    ColliAttach(task, &kFanShape, 1, 4);
}

void Stg17FanExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    ColliEnlist(task);
    d->timer = (s16)(d->timer + 384);
    SeKeepOwned(14, task, &d->pos, 1, 0, 10);
}

void Stg17FanDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* fan = d ? static_cast<const KZS_OBJECT*>(DataExportOnce(&g_fan, "meshobject_stg17_fan", "FUN")) : nullptr;
    if (!fan || !TexListSetIfLoaded(&g_fanTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    TreeWithTurnedChild(fan, (KZS_ANGLE)(u16)d->timer);
    kzPopMatrix();
}

void Stg17TreeStCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, SetObjExecCullEnlist, Stg17TreeStDisplay);
    task->data1->action = 0;
    ColliAttach(task, &kPostShape, 1, 4);
}

void Stg17TreeStDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* post =
        d ? static_cast<const KZS_OBJECT*>(DataExportOnce(&g_post, "meshobject_stg17_treest", "TREEST")) : nullptr;
    if (!post || !TexListSetIfLoaded(&g_postTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    const CameraView* cam = CameraViewDrawn();
    TreeWithTurnedChild(post, (KZS_ANGLE)((cam ? cam->ang[1] : 0) - d->ang[1]));
    kzPopMatrix();
}

void Stg17SeKazeCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, Stg17SeKazeExec, NullRoutine);
    task->data1->action = 0;
}

void Stg17SeKazeExec(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p || R() >= 0.03f) return;
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, (KZS_ANGLE)-d->ang[1]);
    kzTranslate(&m, -d->pos.x, -d->pos.y, -d->pos.z);
    KZS_VECTOR local;
    kzCalcPoint(&m, &local, &p->pos, 0);
    if (!(std::fabs(local.x) < d->scale.x && std::fabs(local.z) < d->scale.z && std::fabs(local.y) < d->scale.y)) return;
    const KZS_VECTOR at = {p->pos.x + (R() - 0.5f) * 530.0f, p->pos.y + (R() - 0.5f) * 530.0f,
                           p->pos.z + (R() - 0.5f) * 530.0f};
    SeStartAt(15, &at, nullptr, 0, 0);
}

void Stg17SeToppuCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, Stg17SeToppuExec, NullRoutine);
    task->data1->action = 0;
}

void Stg17SeToppuExec(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    SeKeepOwned(16, task, &task->data1->pos, 1, 0, 120);
}

namespace {
// The siren's distance to the active camera; false without a camera.
bool SirenCameraDistance(const TaskData1* d, f32* out) {
    const CameraView* cam = CameraViewPtr[0];
    if (!cam) return false;
    const f32 dx = cam->pos.x - d->pos.x, dy = cam->pos.y - d->pos.y, dz = cam->pos.z - d->pos.z;
    *out = std::sqrt(dx * dx + dy * dy + dz * dz);
    return true;
}
} // namespace

void Stg17SirenStart(Task* task) {
    if (!task->data1) {
        task->exec = TaskRelease;
        return;
    }
    if (task->data1->index == 0 && SetObjectCullFarSet(task)) return;
    StageObjectStart(task, Stg17SirenExec, NullRoutine);
    task->data1->action = 0;
    // The first frame's change is measured from here, not from a distance of 0.
    SirenCameraDistance(task->data1, &task->data1->scale.x);
}

void Stg17SirenExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->index == 0 && SetObjectCullFarSet(task)) return;
    SeKeepOwned(7, d, &d->pos, 1, 0, 10);
    f32 now = 0.0f;
    if (!SirenCameraDistance(d, &now)) return;
    d->scale.y = d->scale.x;
    d->scale.x = now;
    f32 change = d->scale.x - d->scale.y;
    change = change < -6.5f ? -6.5f : (change > 6.5f ? 6.5f : change);
    s32 pitch = (s32)(-change / 6.5f * 16384.0f);
    pitch = pitch < -0x3FFF ? -0x3FFF : (pitch > 0x3FFF ? 0x3FFF : pitch);
    SeSetPitch(d, -1, (s16)pitch);
}

// The named lists of the street lights, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg17LightTextureLists[] = {&g_haloTex, &g_fanTex, &g_postTex, nullptr};
