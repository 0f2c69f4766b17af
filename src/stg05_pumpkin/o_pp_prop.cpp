// Stage 5's shaking field props (see o_pp_prop.h).
#include "src/stg05_pumpkin/o_pp_prop.h"

#include <bit>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

namespace {
// Runs eight kinds of field prop through one exec, one display and one destroy. Each create
// function passes a model number to PropSetup, which looks up the kind's textures, shapes and
// breathing and packs the prop's state into the task's record slots as plain values. The exec
// turns a hunter's strike into a kick on a damped spring, and the display adds the spring's offset
// to the breathing scale. Two helpers at the end size and register dynamic land for other objects
// of the stage.
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_timNames[] = {TEX("zud64_loco003"), TEX("zud64_mo011"), TEX("zud64_mo018"), TEX("pum128_13")};
KZS_TEXTURE_NAME g_kusaNames[] = {TEX("zud64_mo015")};
KZS_TEXTURE_NAME g_kakasiNames[] = {TEX("zud128_mo002"), TEX("zud32_mo003"), TEX("zud64_mo015"),
                                    TEX("zud64_mo016"), TEX("zud64_mo017")};
KZS_TEXTURE_NAME g_fenceNames[] = {TEX("zud128_loco002"), TEX("zud64_loco002")};
KZS_TEXTURE_NAME g_treeNames[] = {TEX("zud128_mo002"), TEX("zud64_mo013")};
KZS_TEXTURE_NAME g_pkSmNames[] = {TEX("zud32_mo003"), TEX("zud64_mo007"), TEX("zud64_mo008"), TEX("zud64_mo010")};
KZS_TEXTURE_NAME g_pkBgNames[] = {TEX("zud32_mo003"), TEX("zud64_mo007"), TEX("zud64_mo008"), TEX("zud64_mo009")};
#undef TEX
KZS_TEXTURE_LIST g_timTex = {g_timNames, 4};
KZS_TEXTURE_LIST g_kusaTex = {g_kusaNames, 1};
KZS_TEXTURE_LIST g_kakasiTex = {g_kakasiNames, 5};
KZS_TEXTURE_LIST g_fenceTex = {g_fenceNames, 2};
KZS_TEXTURE_LIST g_treeTex = {g_treeNames, 2};
KZS_TEXTURE_LIST g_pkSmTex = {g_pkSmNames, 4};
KZS_TEXTURE_LIST g_pkBgTex = {g_pkBgNames, 4};

// The prop models from the data module, by model number.
DataExportCache g_models[PROP_COUNT];
// Indexed by model number in step with g_models and kKinds, so a new prop needs an entry at the
// same place in both tables.
const char* const kModelNames[PROP_COUNT] = {"mesh_stg05_tim",    "mesh_stg05_kusa",   "mesh_stg05_kakasi",
                                             "mesh_stg05_fences", "mesh_stg05_fence",  "mesh_stg05_woodead",
                                             "mesh_stg05_ppk_sm", "mesh_stg05_ppk_bg"};

// Collision shapes, list kind 4, used in place.
constexpr u8 PM = 0x77;
ColliShape g_timShapes[2] = {
    {0, COLLI_FORM_CAPSULE, PM, 0, 0, {-20.0f, 13.0f, 0.0f}, 7.0f, 19.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SEGMENT, PM, 0, 0, {-9.0f, 0.0f, -1.0f}, 7.0f, 9.0f, 0.0f, 0, {0, 0, 0}}};
ColliShape g_kakasiShapes[1] = {
    {0, COLLI_FORM_BOX, PM, 0, 0x780000, {0.0f, 7.0f, 0.0f}, 8.0f, 7.0f, 8.0f, 0, {0, 0, 0}}};
ColliShape g_fenceSShapes[2] = {
    {0, COLLI_FORM_BOX, PM, 0, 0x780000, {0.0f, 9.0f, 0.0f}, 15.0f, 9.0f, 0.5f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SEGMENT, PM, 0, 0x780000, {0.0f, 18.0f, 0.0f}, 3.0f, 15.0f, 0.0f, 0, {0, 0, 0}}};
ColliShape g_fenceShapes[2] = {
    {0, COLLI_FORM_BOX, PM, 0, 0x780000, {0.0f, 14.0f, 0.0f}, 17.0f, 14.0f, 0.5f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SEGMENT, PM, 0, 0x780000, {0.0f, 28.0f, 0.0f}, 3.0f, 17.0f, 0.0f, 0, {0, 0, 0}}};
ColliShape g_treeShapes[1] = {
    {0, COLLI_FORM_CAPSULE, PM, 0, 0x780000, {2.0f, 23.0f, 0.0f}, 10.0f, 25.0f, 0.0f, 0, {0, 0, 0}}};
ColliShape g_pkSmShapes[1] = {
    {0, COLLI_FORM_SPHERE, PM, 0x24, 0x380400, {0.0f, 7.0f, 0.0f}, 7.5f, 0.0f, 0.0f, 0, {0, 0, 0}}};
ColliShape g_pkBgShapes[1] = {
    {0, COLLI_FORM_SPHERE, PM, 0x20, 0x380400, {0.0f, 6.0f, 0.0f}, 13.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};

struct PropKind {
    KZS_TEXTURE_LIST* tex;
    ColliShape* shapes;
    s32 shapeCount;
    u8 breath;
    // Copied to the record's index byte; the display only tests it for nonzero, which selects Z, Y
    // and X rotation instead of yaw alone.
    u8 fullRotation;
};
// The order must follow the PROP_ numbers, because PropSetup indexes this with the model number.
// Grass has no shapes and is the one kind with full rotation.
const PropKind kKinds[PROP_COUNT] = {
    {&g_timTex, g_timShapes, 2, PROP_BREATH_NONE, 0},    {&g_kusaTex, nullptr, 0, PROP_BREATH_NONE, 3},
    {&g_kakasiTex, g_kakasiShapes, 1, PROP_BREATH_NONE, 0}, {&g_fenceTex, g_fenceSShapes, 2, PROP_BREATH_NONE, 0},
    {&g_fenceTex, g_fenceShapes, 2, PROP_BREATH_NONE, 0}, {&g_treeTex, g_treeShapes, 1, PROP_BREATH_TREE, 0},
    {&g_pkSmTex, g_pkSmShapes, 1, PROP_BREATH_PUMPKIN, 0}, {&g_pkBgTex, g_pkBgShapes, 1, PROP_BREATH_PUMPKIN, 0}};

constexpr SeId kSeShake = 0x100a;

// The props keep shared values, not records, in their record slots: the model number in the
// 64-byte slot, the texture list in the 56-byte slot, the shake speed in the 16-byte slot and
// the shake offset in the task's last word.
f32 WordF(u32 w) {
    // Moves the bits unchanged; a numeric cast would round the stored fraction away.
    return std::bit_cast<f32>(w);
}
u32 FWord(f32 f) {
    return std::bit_cast<u32>(f);
}
f32 SpeedOf(const Task* t) {
    // The slot holds a float's 32 bits, not an address, so it must not be dereferenced or freed.
    return WordF((u32)reinterpret_cast<uintptr_t>(t->work16));
}
void SpeedSet(Task* t, f32 v) {
    t->work16 = reinterpret_cast<TaskWork16*>((uintptr_t)FWord(v));
}

void PropSetup(Task* task, s32 model) {
    if (ComObjCull(task)) return;
    const PropKind& k = kKinds[model];
    TaskData1* d = task->data1;
    // Model 0 is stored as a null pointer, so a null slot here is a valid timber prop and not a
    // sign of missing set-up.
    task->work64 = reinterpret_cast<TaskWork64*>((uintptr_t)model);
    task->work56 = reinterpret_cast<TaskWork56*>(k.tex);
    SpeedSet(task, 0.0f);
    task->userWord = FWord(0.0f);
    StageObjectStart(task, ShakePropExec, ShakePropDisplay, ShakePropDestroy);
    d->action = k.breath;
    d->index = k.fullRotation;
    d->byte3 = 0;
    // A random phase keeps neighbouring props from breathing in step: a random value of 16384
    // gives 16384 / 32768 * 60 = 30 frames.
    d->timer = k.breath != PROP_BREATH_NONE ? (s16)(GameRandom() / 32768.0f * 60.0f) : 0;
    if (k.shapes) ColliAttachShared(4, task, k.shapes, k.shapeCount);
}

// Accepts a hit only from base character 4 or 5 while that player's action is 71 to 76. The player
// number is checked before it indexes the table, and an empty player slot counts as no strike.
bool HunterStrike(Task* hitter) {
    const s32 base = TaskPlayerBaseChar(hitter);
    if (base != 4 && base != 5) return false;
    const s32 p = TaskPlayerNumber(hitter);
    if (p < 0 || p >= PLAYER_MAX || !PlayerData1Tbl[p]) return false;
    const s32 action = PlayerData1Tbl[p]->action;
    return action >= 71 && action <= 76;
}
} // namespace

void PropTimberCreate(Task* task) {
    PropSetup(task, PROP_TIM);
}
void PropGrassCreate(Task* task) {
    PropSetup(task, PROP_KUSA);
}
void PropScarecrowCreate(Task* task) {
    PropSetup(task, PROP_KAKASI);
}
void PropFenceShortCreate(Task* task) {
    PropSetup(task, PROP_FENCES);
}
void PropFenceCreate(Task* task) {
    PropSetup(task, PROP_FENCE);
}
void PropDeadTreeCreate(Task* task) {
    PropSetup(task, PROP_WOODEAD);
}
void PropPumpkinSmallCreate(Task* task) {
    PropSetup(task, PROP_PPK_SM);
}
void PropPumpkinBigCreate(Task* task) {
    PropSetup(task, PROP_PPK_BG);
}

s32 ShakePropModel(const Task* task) {
    const s32 m = (s32)reinterpret_cast<uintptr_t>(task->work64);
    // An out-of-range number falls back to model 0, which keeps the display's lookups in g_models
    // and kModelNames inside their bounds.
    return m >= 0 && m < PROP_COUNT ? m : 0;
}
f32 ShakePropOffset(const Task* task) {
    return WordF(task->userWord);
}

void ShakePropExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // Without collision there is nothing to strike or enlist, so the spring is not stepped either.
    if (!d->colli) return;
    if (d->status & 4) {
        ColliHitCursorReset();
        while (ColliHit* h = ColliHitByPlayer(task)) {
            if (!HunterStrike(h->other)) continue;
            // The kick, vibration and sound start only when the lockout has run out. With two
            // strikes in one frame, the second finds 30 here and adds nothing.
            if (d->byte3 == 0) {
                SpeedSet(task, 0.07f);
                VibStart(TaskPlayerNumber(h->other), 50, 0, 4);
                SeStart(kSeShake, nullptr, 0, 0);
            }
            // Each accepted strike renews the lockout, even one that gave no kick, so an unbroken
            // run of strikes shakes the prop once. It counts down only on frames without the hit
            // flag.
            d->byte3 = 30;
        }
        d->status &= (u16)~4u;
    } else if (d->byte3) {
        d->byte3--;
    }
    f32 offset = ShakePropOffset(task);
    f32 speed = SpeedOf(task);
    // A damped spring whose offset moves first and whose new value then pulls the speed back.
    // After a kick of 0.07 the offsets are 0.07, 0.122 and 0.145, with speeds 0.052, 0.023 and
    // -0.010, so the swing turns back after the third frame. Swapping the two steps changes the
    // motion.
    offset += speed;
    speed = speed * 0.96f - offset * 0.22f;
    task->userWord = FWord(offset);
    SpeedSet(task, speed);
    ColliEnlist(task);
}

void ShakePropDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!TexListSetIfLoaded(reinterpret_cast<KZS_TEXTURE_LIST*>(task->work56)) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->index) {
        if (d->ang[2]) kzRotateZ(m, d->ang[2]);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        if (d->ang[0]) kzRotateX(m, d->ang[0]);
    } else if (d->ang[1]) {
        kzRotateY(m, d->ang[1]);
    }
    const f32 off = ShakePropOffset(task);
    if (d->action == PROP_BREATH_PUMPKIN) {
        // At 768 per frame a breath takes 65536 / 768, about 85 frames; the random timer shifts
        // its phase.
        const f32 c = kzSin(FrameAngle(d->timer + GameFrameCount, 768));
        // Breath and strike work against each other on the axes: the sides widen while the height
        // shrinks by half as much. With c at 0 and an offset of 0.14 the scale is 1.14, 0.93,
        // 1.14.
        kzScale(1.0f - 0.02f * c + off, 1.0f + 0.04f * c - off / 2.0f, 1.0f - 0.02f * c + off);
    } else if (d->action == PROP_BREATH_TREE) {
        // At 1024 per frame a breath takes 64 frames. The tree's z scale takes the strike offset
        // but no breath.
        const f32 c = kzSin(FrameAngle(d->timer + GameFrameCount, 1024));
        kzScale(1.0f - 0.05f * c + off, 1.0f + 0.05f * c - off / 2.0f, 1.0f + off);
    }
    const s32 model = ShakePropModel(task);
    if (auto* mesh = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_models[model], kModelNames[model], "field prop")))
        kzDrawMeshModel(mesh);
    kzPopMatrix();
}

void ShakePropDestroy(Task* task) {
    // These slots hold plain values and a shared static texture list, so they are cleared and not
    // freed.
    task->work64 = nullptr;
    task->work56 = nullptr;
    task->work16 = nullptr;
}

u32 Stage05SizeClass(f32 r) {
    if (r > 20.0f) return 0;
    if (r > 10.0f) return 0x20000000u;
    if (r > 3.0f) return 0x40000000u;
    return 0x60000000u;
}

bool Stage05LandAdd(u32 flags, KZS_OBJECT* node, Task* owner) {
    // The add call's result is not used; a grown count is what shows that the node was taken.
    // Callers keep the answer, because it decides whether they must remove the node later.
    const s16 before = DynColliCount;
    DynColliAdd(flags, node, owner);
    if (DynColliList && DynColliCount > before) return true;
    GameLogWarn("%s: the dynamic land list is full; the object stands without land",
                owner && owner->name ? owner->name : "object");
    return false;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* PumpkinPropTextureLists[] = {&g_timTex,  &g_kusaTex, &g_kakasiTex, &g_fenceTex,
                                               &g_treeTex, &g_pkSmTex, &g_pkBgTex,   nullptr};
