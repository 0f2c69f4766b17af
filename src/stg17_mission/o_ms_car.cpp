// Parked cars of the city street (see o_ms_car.h).
#include "src/stg17_mission/o_ms_car.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_shakerad.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/stage_models.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stg13_brisvale/o_car.h"
#include "src/stg13_brisvale/o_carcrash.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/stg17_mission/o_ms_light.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"

namespace {
f32 R() {
    return (f32)GameRandom() / 32768.0f;
}

// ---- stage data ----
KZS_TEXTURE_NAME g_carNames[2] = {{"nox64_ms_car", 0, nullptr}, {"nox64_ms_car2", 0, nullptr}};
KZS_TEXTURE_LIST g_carTex = {g_carNames, 2};
KZS_TEXTURE_NAME g_flareNames[2] = {{"nox128_rh004", 0, nullptr}, {"nox32_rh003", 0, nullptr}};
KZS_TEXTURE_LIST g_flareTex = {g_flareNames, 2};
// The cars' model trees (the beacons are the tree's first child and its siblings) and crashed
// models come from the data module: each set-up points the type table's nodes at the module's
// trees (a node stays without a model where the module lacks one, and draws nothing). Types 9 to
// 15 are 2 to 8 again and share their nodes.
constexpr s32 kLooks = 9;
const char* const kLookNames[2 * kLooks] = {
    "meshobject_stg17_car0",       "meshobject_stg17_car1",       "meshobject_stg17_car2",
    "meshobject_stg17_car3",       "meshobject_stg17_car4",       "meshobject_stg17_car5",
    "meshobject_stg17_car6",       "meshobject_stg17_car7",       "meshobject_stg17_car8",
    "meshobject_stg17_car_wreck0", "meshobject_stg17_car_wreck1", "meshobject_stg17_car_wreck2",
    "meshobject_stg17_car_wreck3", "meshobject_stg17_car_wreck4", "meshobject_stg17_car_wreck5",
    "meshobject_stg17_car_wreck6", "meshobject_stg17_car_wreck7", "meshobject_stg17_car_wreck8"};
DataExportTable<2 * kLooks> g_looks = {kLookNames, "CARKAZ"};
KZS_OBJECT g_cars[kLooks] = {}, g_wrecks[kLooks] = {};

void NodesFromModule() {
    for (s32 i = 0; i < 2 * kLooks; i++)
        StageNodeFromTree(i < kLooks ? &g_cars[i] : &g_wrecks[i - kLooks], g_looks.Object(i));
}

constexpr ColliShape Ball(f32 z, f32 r, u32 attr) {
    return {0, COLLI_FORM_SPHERE, 0, 0, attr, {0.0f, 0.0f, z}, r, 0.0f, 0.0f, 0, {0, 0, 0}};
}
const ColliShape kShapes20[4] = {Ball(20.0f, 15.0f, 0x800020), Ball(0.0f, 15.0f, 0x800020),
                                 Ball(-20.0f, 15.0f, 0x800020), Ball(0.0f, 20.0f, 0x420)};
const ColliShape kShapes15[4] = {Ball(20.0f, 15.0f, 0x800020), Ball(0.0f, 15.0f, 0x800020),
                                 Ball(-20.0f, 15.0f, 0x800020), Ball(0.0f, 15.0f, 0x420)};

constexpr CarKind Type(s32 look, const char* name, const ColliShape* shapes, f32 sw, f32 sl, f32 pw, f32 ph,
                       f32 pl, f32 front, u32 flags) {
    return {name,
            200.0f,
            &g_carTex,
            &g_cars[look],
            &g_carTex,
            &g_cars[look],
            9,
            shapes,
            3,
            {sw, 100.0f, sl},
            pw,
            ph,
            pl,
            front,
            -front,
            flags,
            &g_wrecks[look],
            0};
}

// The nine kinds a car takes by its type number; numbers 9-15 are 2-8 again.
constexpr CarKind kKinds[9] = {
    Type(0, "C RND", kShapes20, 15.0f, 30.0f, 15.0f, 11.0f, 30.0f, 15.0f, 0),
    Type(1, "C RND(NOPUSH)", kShapes20, 15.0f, 30.0f, 20.0f, 11.0f, 30.0f, 15.0f, CARMS_TYPE_NOPUSH),
    Type(2, "CS'TAXI", kShapes20, 12.6f, 26.4f, 13.0f, 8.0f, 27.0f, 26.0f, 0),
    Type(3, "CS'BLACK", kShapes15, 12.6f, 26.4f, 13.0f, 7.0f, 27.0f, 26.0f, 0),
    Type(4, "CS'BLUE", kShapes15, 12.6f, 26.8f, 13.5f, 8.5f, 28.0f, 27.0f, 0),
    Type(5, "CS'RED", kShapes20, 12.6f, 26.8f, 13.5f, 8.5f, 28.0f, 27.0f, 0),
    Type(6, "CS'CIVIC", kShapes20, 12.4f, 24.2f, 13.0f, 7.0f, 25.0f, 24.0f, 0),
    Type(7, "CS'POLICE", kShapes20, 15.0f, 30.0f, 15.0f, 8.0f, 30.0f, 25.0f, CARMS_TYPE_POLICE),
    Type(8, "CS'DPT", kShapes20, 15.0f, 30.0f, 15.0f, 8.0f, 20.0f, 25.0f, CARMS_TYPE_STORE),
};
} // namespace

constinit const CarKind CarTypeTable[16] = {kKinds[0], kKinds[1], kKinds[2], kKinds[3], kKinds[4], kKinds[5],
                                            kKinds[6], kKinds[7], kKinds[8], kKinds[2], kKinds[3], kKinds[4],
                                            kKinds[5], kKinds[6], kKinds[7], kKinds[8]};

namespace {
// The crashed car of each type: the same record with the fourth sphere as its only shape, and
// without the car's own tree (the wreck starts at the car's position, not moved to that tree's
// centre, and draws its crash model only).
const CarKind* CrashKind(s32 type) {
    static CarKind kinds[16];
    static bool made = false;
    if (!made) {
        for (s32 i = 0; i < 16; i++) {
            kinds[i] = CarTypeTable[i];
            kinds[i].shapes = CarTypeTable[i].shapes + 3;
            kinds[i].shapeCount = 1;
            kinds[i].detailObject = nullptr;
        }
        made = true;
    }
    return &kinds[type & 15];
}

s32 TypeOf(const TaskData1* d) {
    return CarTypeIndex(d->scale.y);
}

void Matrix(const TaskData1* d, KZS_MATRIX* m) {
    *m = kzUnitMatrix;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
    kzRotateZ(m, d->ang[2]);
}

void ShapesSwitch(TaskData1* d, bool on) {
    ColliInfo* c = d->colli;
    if (!c || !c->shapes) return;
    for (s32 k = 0; k < c->shapeCount; k++) {
        if (on)
            c->shapes[k].attr &= ~(u32)COLLI_ATTR_DISABLED;
        else
            c->shapes[k].attr |= COLLI_ATTR_DISABLED;
    }
}

KZS_VECTOR PlayerVelocity(s32 p) {
    return PlayerWork64Tbl[p] ? PlayerMove(PlayerWork64Tbl[p])->velocity : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

// Players inside the push box are pushed out along the axis of the smaller overlap (unless the
// car never pushes); true when one was inside.
bool Push(const TaskData1* d, const CarKind* kind) {
    KZS_MATRIX m, inv;
    Matrix(d, &m);
    kzInvertMatrix(&m, &inv);
    bool touched = false;
    for (s32 p = 0; p < 2; p++) {
        KZS_VECTOR c, vel, local;
        if (!CarPlayerLocal(p, inv, &c, &vel, &local)) continue;
        const f32 hw = kind->pushHalfWidth, hl = kind->pushHalfLength;
        if (!(std::fabs(local.x) < hw && std::fabs(local.y) < kind->pushHalfHeight + 10.0f && std::fabs(local.z) < hl))
            continue;
        touched = true;
        if (d->index & CARMS_NOPUSH) continue;
        if (hw - std::fabs(local.x) < hl - std::fabs(local.z))
            local.x = local.x >= 0.0f ? hw : -hw;
        else
            local.z = local.z >= 0.0f ? hl : -hl;
        CarPushTo(p, m, local, c, vel);
    }
    return touched;
}

u8 g_crashKeys[6];
u32 g_crashTurn = 0;

void Crash(Task* task, TaskData1* d, s32 type, s32 player, s32 strength) {
    KZS_MATRIX r = kzUnitMatrix;
    kzRotateY(&r, d->ang[1]);
    kzRotateX(&r, (KZS_ANGLE)(d->ang[0] / 2));
    const KZS_VECTOR base = {-0.5f, 2.3f, -0.01f};
    KZS_VECTOR launch;
    kzCalcPoint(&r, &launch, &base, 1);
    const ColliInfo* info = d->colli;
    // The object of the first hit entry, player or not, gives its velocity: the first vector of
    // its 64-byte block.
    const Task* first = info && info->hitCount > 0 ? info->hits[0].other : nullptr;
    if (first && first->work64) {
        const KZS_VECTOR v = PlayerMove(first->work64)->velocity;
        launch = {launch.x + 0.3f * v.x, launch.y + 0.3f * v.y + 0.7f, launch.z + 0.3f * v.z};
    } else {
        launch.y += 1.1f;
    }
    if (launch.x * launch.x + launch.z * launch.z < 0.5f) {
        launch.x = R() - 0.5f;
        launch.z = R() - 0.5f;
    }
    if (strength == 0) launch.y *= 0.7f;
    launch.y = std::fabs(launch.y);
    if (launch.y < 2.0f) launch.y = 2.0f;
    launch.x += R() - 0.5f;
    launch.z += R() - 0.5f;
    if (player >= 0 && player < 2 && PlayerData1Tbl[player]) {
        ScoreAdd(CARMS_POINTS);
        const TaskData1* pd = PlayerData1Tbl[player];
        KZS_VECTOR c = pd->pos;
        f32 rad = 0.0f;
        if (pd->colli && pd->colli->shapes && pd->colli->shapeCount > 0) {
            ColliShapeWorldCenter(pd, &pd->colli->shapes[0], &c);
            rad = pd->colli->shapes[0].a;
        }
        const KZS_VECTOR to = {d->pos.x - c.x, d->pos.y - c.y, d->pos.z - c.z};
        const f32 len = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        if (len > 0.0f) c = {c.x + to.x * (rad + 5.0f) / len, c.y + to.y * (rad + 5.0f) / len, c.z + to.z * (rad + 5.0f) / len};
        FlashStartPlain(c.x, c.y, c.z, 6.0f, 0);
        const KZS_VECTOR v = PlayerVelocity(player);
        PlayerSetVelocity(player, v.x * 0.8f, v.y * 0.8f + 0.6f, v.z * 0.8f);
    }
    if (Task* wreck = CarCrashStart(CrashKind(type), &d->pos, d->ang, &launch, &d->pos, d->ang, (s8)strength, 0)) {
        wreck->exec = Stg17CarCrashExec;
        wreck->disp = Stg17CarCrashDisplay;
        wreck->dispExtra = Stg17CarCrashDisplayShade;
    }
    SeKeepOwned(GameRandom() % 2 == 0 ? 0 : 1, &g_crashKeys[g_crashTurn++ % 6], &d->pos, 0, 60, 80);
    task->disp = nullptr;
    d->index |= CARMS_HIDDEN;
    SetObjectRetireOrRelease(task);
    ShakeRadStart(&d->pos, 300.0f, 0.3f);
}

void Beacons(const TaskData1* d, const CarKind* kind) {
    const KZS_OBJECT* beacon = kind->detailObject ? kind->detailObject->child : nullptr;
    if (!beacon) return;
    const u8 fog = KzFogEnable; // given back as found after the lamps
    KzFogEnable = 0;
    kzUpdateFog();
    kzSetBlend(8, 0);
    kzSetBlend(10, 1);
    if (beacon->model && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, beacon->pos[0], beacon->pos[1], beacon->pos[2]);
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(beacon->model));
        kzPopMatrix();
    }
    KZS_MATRIX turn = kzUnitMatrix;
    kzRotateY(&turn, (KZS_ANGLE)(GameFrameCount * 0x500));
    const KZS_VECTOR dirs[2] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    const KZS_OBJECT* lamp = beacon->sibling;
    for (s32 i = 0; i < 2 && lamp; i++, lamp = lamp->sibling) {
        KZS_VECTOR dir;
        kzCalcPoint(&turn, &dir, &dirs[i], 1);
        const u32 colour = ViewFacingAlphaAbs(&dir, nullptr, nullptr);
        const KZS_VECTOR at = {lamp->pos[0], lamp->pos[1] - 1.0f, lamp->pos[2]};
        // The lamps' glows draw with the detail list's textures, and not without them.
        if (TexListSetIfLoaded(kind->detailTexlist))
            BillboardDrawIndexed(i, &at, 8.0f, 8.0f, 0, colour, 0x41, 10.0f);
    }
    static const KZS_VECTOR kPolice[2] = {{-8.5f, 7.0f, 24.5f}, {8.5f, 7.0f, 24.5f}};
    static const KZS_VECTOR kStore[2] = {{4.0f, 4.0f, 17.0f}, {-4.0f, 4.0f, 17.0f}};
    const KZS_VECTOR* flares = (kind->flags & CARMS_TYPE_STORE) ? kStore : kPolice;
    // The flares draw with their own list's textures, and not without them.
    const bool flared = TexListSetIfLoaded(&g_flareTex);
    const KZS_VECTOR back = {0.0f, 0.0f, -1.0f};
    const u32 c = ViewFacingAlpha(&back, nullptr, nullptr);
    for (s32 i = 0; flared && i < 2; i++) {
        KZS_VECTOR v;
        kzCalcPoint(kzMatrixStack.current, &v, &flares[i], 0);
        const f32 l = std::sqrt(v.x * v.x + v.y * v.y + (v.z * 0.001f) * (v.z * 0.001f));
        BillboardDrawIndexed(0, &flares[i], 8.0f, 8.0f, (KZS_ANGLE)(s32)(3.0f * l * 182.04445f), c, 1, 10.0f);
    }
    kzSetBlend(8, 0);
    kzSetBlend(6, 1);
    KzFogEnable = fog;
    kzUpdateFog();
    (void)d;
}
} // namespace

s32 CarTypeIndex(f32 parameter) {
    return SetParamInt(parameter + 0.1f) & 15;
}

Stg17CarWork* Stg17CarWorkOf(const Task* task) {
    return task ? SlotAs<Stg17CarWork*>(task->work64) : nullptr;
}

void Stg17CarCreate(Task* task) {
    if (!task->data1) return;
    task->data1->index = CARMS_MADE;
    task->exec = Stg17CarSetup;
}

void Stg17CarSetup(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    auto* w = static_cast<Stg17CarWork*>(MEM_CALLOC(1, sizeof(Stg17CarWork)));
    if (!w) {
        static bool logged1 = false; // logged once
        if (!logged1) GameLogWarn("stg17: a parked car without its work record stays inert");
        logged1 = true;
        task->exec = NullRoutine;
        return;
    }
    SlotSet(task->work64, w);
    NodesFromModule();
    if (TypeOf(d) == 0) {
        d->scale.y = (f32)((s32)(R() * 100.0f) % 7 + 2);
        d->index |= CARMS_RANDOM;
    }
    const CarKind* kind = &CarTypeTable[TypeOf(d)];
    if ((kind->flags & CARMS_TYPE_NOPUSH) || d->scale.x != 0.0f) d->index |= CARMS_NOPUSH;
    StageObjectStart(task, Stg17CarExec, Stg17CarDisplay, Stg17CarFree);
    w->bodyOffset = -1.5f;
    ColliAttach(task, kind->shapes, kind->shapeCount, 4);
    CarShapesUpdate(task, 1, kind);
    if (kind->flags & CARMS_TYPE_POLICE) {
        if (Task* siren = TaskSpawnChild(TASK_DATA1, Stg17SirenStart, task)) {
            siren->data1->pos = d->pos;
            siren->data1->index = 1;
        }
    }
}

void Stg17CarExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !Stg17CarWorkOf(task)) return;
    if (SetObjectCullFarSet(task)) return;
    if (Task* siren = task->child; siren && siren->data1) {
        siren->data1->pos = d->pos;
        siren->data1->index = 1;
    }
    if (d->byte3 < 125) d->byte3++;
    const s32 type = TypeOf(d);
    const CarKind* kind = &CarTypeTable[type];
    if (d->index & (CARMS_UNSEEN | CARMS_HIDDEN)) {
        ShapesSwitch(d, false);
        ColliEnlist(task);
        return;
    }
    ShapesSwitch(d, true);
    const bool touched = Push(d, kind);
    ColliInfo* info = d->colli;
    if (d->byte3 > CARMS_CALM_FRAMES && info && (info->flags & COLLI_HIT)) {
        ColliHitCursorReset();
        const bool playerBody = ColliHitByPlayer(task) != nullptr;
        if (touched || !playerBody) {
            s32 strength = -1;
            const s32 player = CarHitClassify(task, &strength);
            if (!(strength == -1 && player >= 0 && !(d->index & CARMS_NOPUSH))) {
                Crash(task, d, type, player, strength < 0 ? 0 : strength);
                return;
            }
        }
    }
    ColliEnlist(task);
}

namespace {
// The common eight-vertex box the shadow volume is made from, from the data module, and the
// scratch vertex list and model the volume is drawn from.
DataExportCache g_shadowBox;
constexpr s32 kShadowWords = 256;
u32 g_shadowWords[kShadowWords];
KZS_CHUNK_MODEL g_shadowVolume;

// The shadow volume darkens what lies inside it. Its faces are drawn into the stencil's lowest bit
// alone (no colour, no depth writes), each face in front of the scene flipping the bit, so a
// pixel whose scene point lies inside the closed volume keeps it set; then one half-transparent
// black screen quad darkens the marked pixels and clears their bit for the next volume.
// Render device states by engine id: 3 depth test, 4 depth function, 5 depth write, 12 stencil
// test, 13-15 stencil fail / depth fail / pass operations, 16 stencil function, 17 reference,
// 18 read mask, 19 write mask, 20 colour-write mask.
void ShadowVolumeDraw(KZS_CHUNK_MODEL* volume) {
    static const s32 kStates[] = {3, 4, 5, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    constexpr s32 kCount = (s32)(sizeof kStates / sizeof kStates[0]);
    s32 kept[kCount];
    for (s32 i = 0; i < kCount; i++)
        kept[i] = kzRenderStateGet(kStates[i]);
    const u8 lock = KzDrawModeLock;
    KzDrawModeLock = 1; // the model's draw leaves the depth states below alone
    kzRenderStateSet(3, 1);
    kzRenderStateSet(4, 3); // less or equal
    kzRenderStateSet(5, 0);
    kzRenderStateSet(20, 0);
    kzRenderStateSet(12, 1);
    kzRenderStateSet(16, 7); // always
    kzRenderStateSet(13, 0); // keep
    kzRenderStateSet(14, 0); // keep
    kzRenderStateSet(15, 5); // invert
    kzRenderStateSet(18, 1);
    kzRenderStateSet(19, 1);
    kzDrawModel(volume);
    KzDrawModeLock = lock;
    KzDrawMode = KZ_DRAWMODE_STALE;
    kzRenderStateSet(20, 15);
    kzRenderStateSet(16, 5); // not equal: the marked pixels
    kzRenderStateSet(17, 0);
    kzRenderStateSet(15, 1); // zero
    // The whole screen of the 640 x 480 virtual space, with room for wide windows.
    const f32 x0 = -320.0f, y0 = -240.0f, x1 = 960.0f, y1 = 720.0f;
    const KzScreenColVertex quad[4] = {{x0, y0, 0.9987f, 0x80000000u},
                                       {x1, y0, 0.9987f, 0x80000000u},
                                       {x0, y1, 0.9987f, 0x80000000u},
                                       {x1, y1, 0.9987f, 0x80000000u}};
    kzDrawPolygon2D(1, 4, quad);
    for (s32 i = 0; i < kCount; i++)
        kzRenderStateSet(kStates[i], kept[i]);
    KzDrawMode = KZ_DRAWMODE_STALE;
}
} // namespace

KZS_CHUNK_MODEL* Stg17CarShadowVolume(const CarKind* kind, const KZS_ANGLE rot[3]) {
    const auto* tree =
        DataTreeOnce(&g_shadowBox, "object_common_shadowbox", "CARKAZ");
    const KZS_CHUNK_MODEL* box = kzNodeChunkModel(tree, "CARKAZ");
    if (!kind || !box || !box->vertexChunks) return nullptr;
    // Copy the box's vertex list up to and with its end word, reading it as the draw reads it and
    // only inside its image.
    const u32* src = static_cast<const u32*>(box->vertexChunks);
    const u32 room = kzModelVertexListRoom(box);
    u32 words = 0;
    for (u32 at = 0;;) {
        if (at >= (u32)kShadowWords) {
            static bool logged = false; // logged once
            if (!logged) GameLogWarn("stg17: the shadow box's vertex list does not fit its scratch; no car shadow");
            logged = true;
            return nullptr;
        }
        KzVertexChunk chunk;
        const KzVertexChunkStep step = kzVertexChunkNext(src, room, &at, &chunk, "CARKAZ shadow box");
        if (step == KZ_VCHUNK_STOP) return nullptr; // said by the reader
        if (step == KZ_VCHUNK_END) {
            words = at + 1;
            break;
        }
    }
    std::memcpy(g_shadowWords, src, (size_t)words * sizeof(u32));
    // The corners of the car's outline, turned by its drawn rotation.
    const f32 w = kind->extra[0], l = kind->extra[2];
    const KZS_VECTOR local[4] = {{-w, 3.5f, -l}, {-w, 3.5f, l}, {w, 3.5f, -l}, {w, 3.5f, l}};
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, rot[1]);
    kzRotateX(&m, rot[0]);
    kzRotateZ(&m, rot[2]);
    KZS_VECTOR corner[4];
    for (s32 i = 0; i < 4; i++)
        kzCalcPoint(&m, &corner[i], &local[i], 0);
    // Each upper vertex takes the next corner, each lower one the next corner's far point; every
    // vertex kind starts with its position.
    s32 upper = 0, lower = 0;
    for (u32 at = 0;;) {
        KzVertexChunk chunk;
        const KzVertexChunkStep step = kzVertexChunkNext(g_shadowWords, words, &at, &chunk, "CARKAZ shadow volume");
        if (step == KZ_VCHUNK_END || step == KZ_VCHUNK_STOP) break;
        if (step != KZ_VCHUNK_READY) continue;
        u32* first = g_shadowWords + (chunk.vertices - g_shadowWords);
        for (u32 v = 0; v < chunk.count; v++) {
            u32* word = first + v * chunk.per;
            f32 p[3];
            std::memcpy(p, word, sizeof p);
            const KZS_VECTOR& c = p[1] > 0.0f ? corner[upper++ & 3] : corner[lower++ & 3];
            if (p[1] > 0.0f)
                p[0] = c.x, p[1] = c.y, p[2] = c.z;
            else
                p[0] = 0.12f * c.x + 70.0f, p[1] = -200.0f, p[2] = 0.12f * c.z + 70.0f;
            std::memcpy(word, p, sizeof p);
        }
    }
    g_shadowVolume = {g_shadowWords, box->polygonChunks, {0.0f, 0.0f, 0.0f}, 0.0f};
    return &g_shadowVolume;
}

namespace {
// The crash model of a type (its wreck tree's model; null where the data module has none).
const KZS_MESH_MODEL* WreckModel(const CarKind* kind) {
    return kind && kind->nearObject ? static_cast<const KZS_MESH_MODEL*>(kind->nearObject->model) : nullptr;
}
} // namespace

void Stg17CarCrashDisplay(Task* task) {
    // The crash model throughout, over its type's shadow volume while it flies.
    static const CarCrashLook kLook = {WreckModel, Stg17CarShadowVolume, ShadowVolumeDraw, false};
    CarCrashDisplayWith(task, kLook);
}

void Stg17CarCrashDisplayShade(Task* task) {
    CarCrashShadeWith(task, const_cast<KZS_MESH_MODEL*>(WreckModel(CarCrashKindOf(task))));
}

void Stg17CarDisplay(Task* task) {
    TaskData1* d = task->data1;
    Stg17CarWork* w = Stg17CarWorkOf(task);
    if (!d || !w || (d->index & CARMS_HIDDEN)) return;
    const CarKind* kind = &CarTypeTable[TypeOf(d)];
    const auto* model = kind->detailObject ? static_cast<KZS_MESH_MODEL*>(kind->detailObject->model) : nullptr;
    const f32 radius = model ? model->radius : 0.0f;
    if (!kzMatrixStack.current) return;
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &d->pos, 0);
    const f32 depth = -view.z;
    // With a screen per player each screen draws the car: it is unseen only while no screen drawn
    // this frame shows it (a two-player battle on one screen has that screen alone).
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 32 ? CameraCurScreen : 0;
    const u32 everyScreen = TaskScreensDrawnMask();
    if (depth < -(radius + 5.0f) || depth > 700.0f) {
        w->unseenScreens |= 1u << screen;
        if ((w->unseenScreens & everyScreen) == everyScreen) d->index |= CARMS_UNSEEN;
        return;
    }
    w->unseenScreens &= ~(1u << screen);
    d->index &= (u8)~CARMS_UNSEEN;
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + w->bodyOffset + 1.0f + w->bodyLift, d->pos.z);
    const KZS_ANGLE drawn[3] = {(KZS_ANGLE)(d->ang[0] + w->tilt[0]), (KZS_ANGLE)(d->ang[1] + w->tilt[1]),
                                (KZS_ANGLE)(d->ang[2] + w->tilt[2])};
    // The shadow volume under the body, in the body's place but not turned: its corners are.
    if (KZS_CHUNK_MODEL* volume = Stg17CarShadowVolume(kind, drawn)) ShadowVolumeDraw(volume);
    kzRotateY(m, drawn[1]);
    kzRotateX(m, drawn[0]);
    kzRotateZ(m, drawn[2]);
    // The body and its beacons draw with the body's list holding its textures, and not without.
    const bool listed = TexListSetIfLoaded(kind->simpleTexlist);
    const auto* body =
        listed && kind->simpleObject ? static_cast<KZS_MESH_MODEL*>(kind->simpleObject->model) : nullptr;
    const CameraView* cam = CameraViewDrawn();
    bool near = false;
    if (cam) {
        const f32 dx = cam->pos.x - d->pos.x, dy = cam->pos.y - d->pos.y, dz = cam->pos.z - d->pos.z;
        near = dx * dx + dy * dy + dz * dz < (radius + 5.0f) * (radius + 5.0f);
    }
    if (body && !kind->spare) {
        if (near) {
            // See-through: the constant alpha and blend word for this draw only. They are given
            // back as found: the masks are reset only when the mode ends, so left set they would
            // filter the strips of every later draw of the stage that takes its masks from them.
            const u32 andMask = StripFlagAndMask, orMask = StripFlagOrMask;
            StripFlagAndMask = 255;
            StripFlagOrMask = 0x800;
            LateDrawModelParam(const_cast<KZS_MESH_MODEL*>(body), 0x60FFFFFFu);
            StripFlagAndMask = andMask;
            StripFlagOrMask = orMask;
        } else {
            LateDrawModel(const_cast<KZS_MESH_MODEL*>(body));
        }
    }
    if (listed && !near && (kind->flags & (CARMS_TYPE_POLICE | CARMS_TYPE_STORE))) Beacons(d, kind);
    kzPopMatrix();
}

void Stg17CarFree(Task* task) {
    if (Stg17CarWork* w = Stg17CarWorkOf(task)) MEM_FREE(w);
    task->work64 = nullptr;
}

// ---- The knocked-away car's frame ------------------------------------------------------------------

namespace {
constexpr f32 kDeg = 182.04445f;

s32 S16(s32 v) {
    return (s16)(u16)(u32)v;
}

KZS_VECTOR Apply(const KZS_MATRIX& m, const KZS_VECTOR& v, u8 vectorOnly) {
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, vectorOnly);
    return out;
}

// A random kick of trunc((u - 0.5) x range x 182.04445) on a spin.
s32 Kick(f32 range) {
    return kzFloatToInt((R() - 0.5f) * range * kDeg);
}

void SpinsScale(CarCrashWork* w, f32 k) {
    for (s32 i = 0; i < 3; i++)
        w->spin[i] = kzFloatToInt((f32)w->spin[i] * k);
}

// One axis steered toward a target tilt: the angle by trunc(rest / angleDiv), its spin by
// trunc(rest / spinDiv).
void Steer(KZS_ANGLE* angle, KZS_ANGLE* spin, s32 rest, s32 angleDiv, s32 spinDiv) {
    *angle += rest / angleDiv;
    *spin += rest / spinDiv;
}

// The heading turned 5 % of the way toward the ground's direction.
void HeadingToGround(TaskData1* d, const CarCrashWork* w) {
    d->ang[1] -= kzFloatToInt((f32)S16(d->ang[1] - w->groundAngles[1]) * 0.05f);
}
} // namespace

void Stg17CarCrashExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    CarCrashWork* w = CarCrashWorkOf(task);
    const CarKind* kind = task ? reinterpret_cast<const CarKind*>(task->work56) : nullptr;
    if (!d || !w || !kind) {
        if (task) task->exec = TaskRelease;
        return;
    }
    const s32 strength = (s8)d->action;
    const bool fading = d->timer != 0;
    // Smoke while it flies fast: a trail when falling, now and then a puff when rising.
    const KZS_VECTOR& v0 = w->velocity;
    if (std::sqrt(v0.x * v0.x + v0.y * v0.y + v0.z * v0.z) > 0.39f) {
        const KZS_VECTOR sv = {v0.x * 0.7f, v0.y * 0.7f, v0.z * 0.7f};
        if (v0.y > 0.0f) {
            if (R() < 0.03f) DustSpawnE(&sv, &d->pos, 15.0f, 10.0f);
        } else if (R() < 0.1f) {
            CrashDustPuff(sv, d->pos);
        }
    }
    CrashLifeTick(task);
    if ((w->age & 3) == 0) CarCrashGroundProbe(task);
    // Flight: gravity, the move, the walls (each wall kicks the spins), the spin.
    w->velocity.y -= 0.1f;
    d->pos.x += w->velocity.x;
    d->pos.y += w->velocity.y;
    d->pos.z += w->velocity.z;
    for (s32 n = CrashWallsApply(w->probe, &d->pos, &w->velocity); n > 0; n--) {
        w->spin[0] += Kick(1.5f);
        w->spin[2] += Kick(1.5f);
        w->spin[1] += Kick(0.1f);
    }
    for (s32 k = 0; k < 3; k++)
        d->ang[k] += w->spin[k];

    // The ground: in the floor's frame the car rests on its support height s, the larger of its
    // corners' and its body's reach below the centre.
    KZS_MATRIX g, gi;
    CrashGroundFrame(w->groundPoint, w->groundAngles, &g, &gi);
    KZS_VECTOR p = Apply(gi, d->pos, 0);
    KZS_VECTOR v = Apply(gi, w->velocity, 1);
    const KZS_MATRIX rel = CrashBodyInGround(w->groundAngles, d->ang);
    const KZS_VECTOR up = Apply(rel, {0.0f, 1.0f, 0.0f}, 1);
    const KZS_VECTOR e = Apply(rel, {kind->extra[0] + 5.0f, 0.0f, kind->extra[2] + 8.0f}, 1);
    const f32 h = kind->pushHalfHeight * up.y;
    const f32 s = std::sqrt(e.y * e.y + h * h);
    const bool upside = up.y < 0.0f;
    if (p.y <= s) {
        if (!fading && w->age > 5 && task->userWord > 25) task->userWord = 25;
        p.y = s + 0.11f;
        const f32 a = -v.y;
        if (a > 0.2f) {
            s32 q = kzFloatToInt(2.0f * (a - 0.2f) - 20.0f);
            if (q > 5) q = 5;
            SeStartAt(2, &d->pos, task, 0, (s8)(d->index == 55 ? 30 + q : 20 + q));
        }
        if (upside && a > 0.0f) {
            if (!fading && w->age > 5 && task->userWord > 5) task->userWord = 5;
            const f32 k = strength < 2 ? 0.15f : 0.4f;
            v = {v.x * k, a * k, v.z * k};
            SpinsScale(w, 0.995f);
        } else if (a > 0.0f) {
            v.y = 0.6f * a;
            const f32 least = strength > 0 ? 1.0f : 0.38f;
            if (v.y < least) v.y = least;
            if (strength > 0) {
                // Steered to end on its roof: the axis 15 frames nearer to standing on its edge
                // goes first, to level or to upside down, and the other to the other.
                SpinsScale(w, 0.1f);
                const s32 tx = S16(d->ang[0] + 15 * w->spin[0] - w->groundAngles[0]);
                const s32 tz = S16(d->ang[2] + 15 * w->spin[2]);
                const bool xFirst = std::fabs(kzCos(tx)) < std::fabs(kzCos(tz));
                const s32 first = xFirst ? tx : tz;
                const s32 firstTarget = first >= -0x4000 && first <= 0x4000 ? 0 : 0x8000;
                const s32 xTarget = xFirst ? firstTarget : firstTarget ^ 0x8000;
                const s32 zTarget = xTarget ^ 0x8000;
                Steer(&d->ang[0], &w->spin[0], S16(xTarget - (d->ang[0] - w->groundAngles[0])), 90, 35);
                Steer(&d->ang[2], &w->spin[2], S16(zTarget - d->ang[2]), 90, 35);
                HeadingToGround(d, w);
            }
        } else {
            SpinsScale(w, 0.995f);
        }
    }
    if (upside) {
        // Near the ground it eases onto its roof (whichever roof pose is nearer).
        const f32 near = strength == 0 && !fading ? s + 2.0f : s + 3.5f;
        if (p.y <= near) {
            SpinsScale(w, 0.95f);
            const s32 x = S16(d->ang[0] - w->groundAngles[0]), z = S16(d->ang[2]);
            const s32 onX = std::abs(S16(0x8000 - x)) + std::abs(z);
            const s32 onZ = std::abs(x) + std::abs(S16(0x8000 - z));
            const s32 xTarget = onX <= onZ ? 0x8000 : 0, zTarget = xTarget ^ 0x8000;
            Steer(&d->ang[0], &w->spin[0], S16(xTarget - x), 70, 80);
            Steer(&d->ang[2], &w->spin[2], S16(zTarget - z), 70, 80);
            HeadingToGround(d, w);
        }
        const bool still = std::abs(w->spin[0]) < 0x80 && std::abs(w->spin[1]) < 0x80 && std::abs(w->spin[2]) < 0x80;
        if (up.y < -0.9f && p.y - s < 1.0f && still && std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 0.3f)
            v = {0.0f, 0.0f, 0.0f};
    }
    d->pos = Apply(g, p, 0);
    w->velocity = Apply(g, v, 1);
    // Seen in the last 20 frames: solid, ageing, fading out to its end; else gone at once.
    if (w->unseen >= 20) {
        task->exec = TaskRelease;
        return;
    }
    CarShapesUpdate(task, 1, kind);
    w->age++;
    if (d->timer != 0 && ++d->timer > 55) {
        task->exec = TaskRelease;
        return;
    }
    ColliEnlist(task);
}

// The named lists of the cars and their flares, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg17CarTextureLists[] = {&g_carTex, &g_flareTex, nullptr};
