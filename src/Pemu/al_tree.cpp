// Trees and seeds: the garden's tree plots, where a planted seed sprouts, needs water, grows into a
// young tree and an adult that bears fruit, withers and leaves an empty plot again; the fixed
// trees of the three gardens; seeds as carryable items. A tree keeps its state in its 8-byte
// record of the garden record every frame.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_task.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/move.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

const f32 GardenTreePositions[3][7][3] = {
    {{70, -0.3f, -84}, {54, 0.1f, -47}, {-33, -0.3f, -27}, {-10, -0.2f, -145}, {-0.3f, -0.3f, -50}, {4, 8.8f, 35},
     {-50, 1.8f, 7}},
    {{-31, 0, -19}, {-90, 0, 18}, {115, 0, 41}, {-126, 12.5f, -151}, {-28, 0, 108}, {58, 0, 121}, {113, 0, 90}},
    {{-68, 2.6f, -123}, {-88, 0, 97}, {24, 0, 58}, {-112, 3, -45}, {-21, 0, 110}, {-54, 0, -38}, {-18, 0, -113}},
};

namespace {
enum : u8 {
    TREE_EMPTY = 0,
    TREE_SPROUT = 1,
    TREE_WAIT = 2,
    TREE_POP = 3,
    TREE_YOUNG = 4,
    TREE_WATERED = 5,
    TREE_SPURT = 6,
    TREE_ADULT = 7,
    TREE_WITHER = 8,
    TREE_DEAD = 9,
    TREE_SHRINK = 10,
};
enum : u8 {
    STAGE_EMPTY = 0,
    STAGE_SPROUT = 1,
    STAGE_YOUNG = 2,
    STAGE_ADULT = 3,
    STAGE_DEAD = 4,
    STAGE_FIXED = 5,
};
enum : s32 {
    TAG_PLOT = 172,
    TAG_WATER = 173,
    TAG_THIRSTY = 174,
    SPROUT_WATER_INTERVAL = 60,
    YOUNG_INTERVAL = 15,
    ADULT_INTERVAL = 110,
    WATER_LOSS = 14,
    FRUIT_REGISTERED_MAX = 10,
};

const ColliShape kTreeShapes[9] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x10, {0, 16, 0}, 8.0f, 16.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x10, {0, 14, 0}, 2.0f, 14.0f, 0.0f, 0, {0, 0, 0}},
    {150, COLLI_FORM_CYLINDER, 0x70, 0, 0x2010, {0, 15, 0}, 12.0f, 15.0f, 0.0f, 0, {0, 0, 0}},
    {TAG_PLOT, COLLI_FORM_SPHERE, 0x70, 0, 0x2010, {0, 0, 0}, 30.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x70, 0, 0x2010, {0, 0, 0}, 6.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {TAG_THIRSTY, COLLI_FORM_SPHERE, 0x70, 0, 0x2010, {0, 0, 0}, 20.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x10, {0, 5, 0}, 0.4f, 5.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, 0x10, {0, 28, 0}, 2.5f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0, 0x10, {0, 10, 0}, 2.5f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// The trees' models of the data module: per planted kind 1 to 7 its young, adult and dead trees
// and its sprout; the fixed tree of each garden (neutral, hero, dark); the seeds by kind.
enum TreeModel : s32 { TM_YOUNG, TM_ADULT, TM_DEAD, TM_SPROUT, TM_COUNT };
const char* const kTreeNames[AL_SEED_KINDS][TM_COUNT] = {
    {"object_al_tree1_young", "object_al_tree1_adult", "object_al_tree1_dead", "object_al_tree1_sprout"},
    {"object_al_tree2_young", "object_al_tree2_adult", "object_al_tree2_dead", "object_al_tree2_sprout"},
    {"object_al_tree3_young", "object_al_tree3_adult", "object_al_tree3_dead", "object_al_tree3_sprout"},
    {"object_al_tree4_young", "object_al_tree4_adult", "object_al_tree4_dead", "object_al_tree4_sprout"},
    {"object_al_tree5_young", "object_al_tree5_adult", "object_al_tree5_dead", "object_al_tree5_sprout"},
    {"object_al_tree6_young", "object_al_tree6_adult", "object_al_tree6_dead", "object_al_tree6_sprout"},
    {"object_al_tree7_young", "object_al_tree7_adult", "object_al_tree7_dead", "object_al_tree7_sprout"},
};
DataExportCache g_treeModels[AL_SEED_KINDS][TM_COUNT] = {};
const char* const kFixedTreeNames[3] = {"object_al_neut_tree", "object_al_hero_tree", "object_al_dark_tree"};
DataExportCache g_fixedTrees[3] = {};
const char* const kSeedNames[AL_SEED_KINDS] = {"object_al_seed0", "object_al_seed1", "object_al_seed2",
                                               "object_al_seed3", "object_al_seed4", "object_al_seed5",
                                               "object_al_seed6"};
DataExportCache g_seeds[AL_SEED_KINDS] = {};

// A planted kind's model (null for the fixed tree's kind 8 and kinds without a tree).
KZS_OBJECT* TreeModelOf(s32 kind, s32 which) {
    if (kind < 1 || kind > AL_SEED_KINDS) return nullptr;
    return static_cast<KZS_OBJECT*>(
        DataExportOnce(&g_treeModels[kind - 1][which], kTreeNames[kind - 1][which], "garden trees"));
}

KZS_OBJECT* FixedTreeOf(s32 gardenId) {
    if (gardenId < 1 || gardenId > 3) return nullptr;
    return static_cast<KZS_OBJECT*>(
        DataExportOnce(&g_fixedTrees[gardenId - 1], kFixedTreeNames[gardenId - 1], "garden trees"));
}

// Each fruit slot sways on its own phase.
constexpr s32 kFruitSwayOffset[3] = {4096, 12800, 21248};

f32 Rand() {
    return PemuRand();
}

s32 RandInt(s32 n) {
    const s32 v = static_cast<s32>(Rand() * static_cast<f32>(n + 1));
    return v > n ? n : v;
}

void ShapeOn(Task* task, s32 n, bool on) {
    if (on) {
        ColliShapeEnable(task, n);
    } else {
        ColliShapeDisable(task, n);
    }
}

void ShapesOn(Task* task, std::initializer_list<s32> shapes) {
    for (s32 n : shapes)
        ColliShapeEnable(task, n);
}

void StateSet(AlTreeWork* w, s32 state) {
    w->common.action = static_cast<u8>(state);
    w->common.index = 0;
    w->common.timer = 0;
    w->common.byte3 = 0;
}

bool Watered(Task* task) {
    return ColliFirstHitOnShapeByTag(task, 4, TAG_WATER) != nullptr;
}

void SlotsStart(AlTreeWork* w, const u8* record) {
    for (s32 i = 0; i < 3; ++i) {
        AlTreeSlot& s = w->slots[i];
        s.growth = record ? static_cast<f32>(static_cast<s8>(record[4 + i])) * 0.02f : -0.3f * Rand();
        s.target = 0.0f;
        s.shakes = 11 + RandInt(13);
    }
}

void AdultShapes(Task* task) {
    GrowTreeShapesOff(task);
    ShapesOn(task, {0, 1, 2, 7});
    if (task->work64) ColliSetAttrKind(task->data1, 13);
}

// Thirst: below 6000 water the tree shows it once.
void ThirstCheck(Task* task, AlTreeWork* w) {
    if (w->water < 6000 && !w->thirsty) {
        w->thirsty = 1;
        ShapesOn(task, {4, 5});
    }
}

void Shake(Task* task, AlTreeWork* w) {
    KZS_VECTOR* push = AlTreeShakePush(task);
    const KZS_VECTOR p = push ? *push : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    const f32 s = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (s < 0.01f) w->damper = AngleApproach(w->damper, 0, 1024);
    w->shakeStrength = s;
    w->shakeTilt = static_cast<s32>(s * 6.0f * 182.04445f);
    w->shakeDir = 0x4000 - kzDoubleToInt(std::atan2(p.z, p.x) * 10430.378);
    if (push) *push = {0.0f, 0.0f, 0.0f};
    w->shakenNow = 0;
    if (s < 0.1f && w->wasShaking) {
        if (!GardenAreaChanging()) SeKeepOwned(4104, task, &task->data1->pos, 1, -15, 60);
        w->wasShaking = 0;
        w->shakenNow = 1;
    }
    if (s > 0.95f && !w->wasShaking) {
        w->wasShaking = 1;
        w->shakenNow = 1;
    }
}

void FruitFall(Task* task, AlTreeWork* w, s32 i) {
    AlTreeSlot& slot = w->slots[i];
    slot.shakes = 11 + RandInt(13);
    slot.growth = slot.target = -0.3f * Rand();
    const f32 r1 = Rand(), r2 = Rand();
    KZS_VECTOR v = {kzSin(w->shakeDir) * 0.03f + (0.5f - r1) * 0.01f, 0.0f,
                    kzCos(w->shakeDir) * 0.03f + (0.5f - r2) * 0.01f};
    if (Rand() < 0.5f) v = {-v.x, 0.0f, -v.z};
    KZS_VECTOR at;
    GrowTreeFruitPos(&at, task, i);
    s32 kind = -1;
    if (w->kind == 8) {
        if (w->gardenId >= 1 && w->gardenId <= 3) kind = w->gardenId - 1;
    } else {
        kind = w->kind + 2;
    }
    if (kind >= 0) {
        GardenItemRecord* r = GardenItemRecordFree(ALW_CAT_FRUIT);
        if (r && GardenArea >= 1 && GardenArea <= 3) r->area = static_cast<s16>(GardenArea);
        FruitCreate(kind, &at, static_cast<s32>(Rand() * 65536.0f), &v, r);
    }
    PemuSound(task, 4105);
}

void Adult(Task* task, AlTreeWork* w) {
    w->wateredNow = 0;
    if (Watered(task)) {
        w->water = 10000;
        ShapeOn(task, 4, false);
        ShapeOn(task, 5, false);
        w->thirsty = 0;
        w->wateredNow = 1;
    }
    if (w->common.timer++ > ADULT_INTERVAL) {
        w->life -= w->water > 5000 ? 1 : w->water > 2000 ? 2 : 3;
        w->water = w->water - WATER_LOSS < 0 ? 0 : w->water - WATER_LOSS;
        if (w->stage == STAGE_ADULT && w->life <= 0) {
            w->stage = STAGE_EMPTY;
            w->life = 0;
            StateSet(w, TREE_WITHER);
            return;
        }
        ThirstCheck(task, w);
        w->common.timer = 0;
    }
    Shake(task, w);
    const bool room =
        ALW_Count[ALW_CAT_FRUIT] < FRUIT_REGISTERED_MAX && GardenItemCount(ALW_CAT_FRUIT) < GardenItemCapacity(ALW_CAT_FRUIT);
    for (s32 i = 0; i < 3; ++i) {
        AlTreeSlot& s = w->slots[i];
        if (s.growth >= 0.0f) {
            s.growth = s.growth + 0.00005f > 2.0f ? 2.0f : s.growth + 0.00005f;
            if (s.growth > s.target) s.target = s.growth;
            if (w->wateredNow && s.target < 1.0f) s.target = s.target + 0.6f > 1.0f ? 1.0f : s.target + 0.6f;
            if (s.growth < s.target) s.growth = s.growth + 0.08f > 2.0f ? 2.0f : s.growth + 0.08f;
            ALW_GrowingFruitCount();
        } else if (room) {
            s.growth += 0.00005f;
        }
        if (s.growth > 0.9f) {
            bool fall = false;
            if (w->shakenNow && --s.shakes <= 0) fall = true;
            if (s.growth > 1.9f && w->common.timer % 10 == 1 && Rand() < 0.002f) fall = true;
            if (fall) FruitFall(task, w, i);
        }
    }
    const f32 s = w->shakeStrength;
    w->branchAmp = (s * 0.9f + w->branchAmp > 14.0f ? 14.0f : s * 0.9f + w->branchAmp) * 0.98f;
    w->branchPhase += 1824;
    w->trunkAmp = (s * 0.3f + w->trunkAmp > 6.0f ? 6.0f : s * 0.3f + w->trunkAmp) * 0.986f;
    w->trunkPhase += 1536;
}

void PopStep(AlTreeWork* w, f32* value) {
    w->popSpeed = (1.0f - *value) * 0.15f + w->popSpeed;
    *value += w->popSpeed;
    w->popSpeed *= 0.85f;
}
} // namespace

AlTreeWork* AlTreeWorkOf(Task* task) {
    return task && task->data1 && task->exec == ALO_GrowTreeExecutor ? reinterpret_cast<AlTreeWork*>(task->data1)
                                                                      : nullptr;
}

KZS_VECTOR* AlTreeShakePush(Task* task) {
    return AlTreeWorkOf(task) && task->work64 ? reinterpret_cast<KZS_VECTOR*>(task->work64) : nullptr;
}

void GrowTreeShapesOff(Task* task) {
    for (s32 n = 0; n < 9; ++n)
        ColliShapeDisable(task, n);
}

void GrowTreeMorphAttach(Task* task) {
    AlTreeWork* w = AlTreeWorkOf(task);
    if (!w) return;
    GrowTreeMorphRelease(task);
    if (KZS_OBJECT* young = TreeModelOf(w->kind, TM_YOUNG)) w->morph = AlObjectClone(young);
}

void GrowTreeMorphRelease(Task* task) {
    AlTreeWork* w = AlTreeWorkOf(task);
    if (!w || !w->morph) return;
    AlObjectFree(w->morph);
    w->morph = nullptr;
}

namespace {
// Morphs the work tree between two of the kind's models by t.
void Morph(AlTreeWork* w, s32 from, s32 to, f32 t) {
    const KZS_OBJECT* a = TreeModelOf(w->kind, from);
    const KZS_OBJECT* b = TreeModelOf(w->kind, to);
    if (w->morph && a && b) AlModelMorph(a, b, w->morph, t);
}

// The tree drawn in state 7: the morph work tree, or the fixed tree's model.
KZS_OBJECT* AdultTree(const AlTreeWork* w) {
    return w->kind == 8 ? FixedTreeOf(w->gardenId) : w->morph;
}

s32 FruitKind(const AlTreeWork* w) {
    if (w->kind == 8) return w->gardenId >= 1 && w->gardenId <= 3 ? w->gardenId - 1 : -1;
    return w->kind + 2;
}

// The adult's turn at its place: the shake tilt toward its direction, then the yaw.
void AdultTurn(const AlTreeWork* w) {
    kzRotateYOpt(w->shakeDir, nullptr);
    kzRotateXOpt(w->shakeTilt, nullptr);
    kzRotateYOpt(-w->shakeDir, nullptr);
    kzRotateYOpt(w->common.ang[1], nullptr);
}

// A walk of the adult's tree as it is drawn. The nodes without a model are the fruit slots in
// tree order (children before siblings); each turns by its slot's sway. With draw set, the models
// and the hanging fruit are drawn; `want` asks for the world point of one slot's node, 1.5 lower.
struct TreeWalk {
    const AlTreeWork* w;
    bool draw;
    s32 want;
    s32 slot;
    bool found;
    KZS_VECTOR at;
};

void FruitNode(TreeWalk* k) {
    const s32 i = k->slot++;
    if (i >= 3) return;
    const AlTreeSlot& s = k->w->slots[i];
    // A slot whose fruit has not started hangs nothing and does not sway; its node still marks
    // where a fruit hangs (a fallen fruit's slot is waiting again when the fall asks for it).
    const bool hanging = s.growth > 0.0f;
    if (hanging) {
        // Up to 0.9 a gentle sway (a fifth of the branches'), above it the full sway.
        const f32 amp = s.growth > 0.9f ? k->w->branchAmp : k->w->branchAmp * 0.2f;
        const f32 deg = amp * kzSin(k->w->branchPhase + kFruitSwayOffset[i]);
        kzRotateXOpt(static_cast<s32>(deg * 182.04445f), nullptr);
        kzRotateZOpt(static_cast<s32>(amp * kzCos(k->w->branchPhase + kFruitSwayOffset[i]) * 182.04445f), nullptr);
    }
    if (i == k->want) {
        const KZS_VECTOR below = {0.0f, -1.5f, 0.0f};
        kzCalcPointCurrent(&below, &k->at);
        k->found = true;
    }
    if (!hanging || !k->draw) return;
    KZS_OBJECT* fruit = AlFruitModel(FruitKind(k->w));
    if (!fruit) return;
    const f32 scale = s.growth < 1.0f ? s.growth : 1.0f;
    kzTranslate(kzMatrixStack.current, 0.0f, -1.8f, 0.0f);
    kzScale(scale, scale, scale);
    AlChunkObjectDraw(fruit);
}

// Bounded as the library's walker: each sibling chain node by node within its image and no
// longer than a data module's chain may run; the depth is bounded by the matrix stack.
void WalkNodes(KZS_OBJECT* object, TreeWalk* k, const void* holder = nullptr) {
    u32 step = 0;
    for (KZS_OBJECT* o = object; DataChainNode(holder, o, step, "garden tree"); holder = o, o = o->sibling, ++step) {
        const u32 f = o->evalFlags;
        if (!kzPushMatrix()) return;
        if ((f & 7) != 7) AlNodeTransform(o);
        if (!o->model) {
            // The fruit's own level only where the stack has one: it pops only what it pushed.
            if (kzPushMatrix()) {
                FruitNode(k);
                kzPopMatrix();
            }
        } else if (k->draw && !(f & KZOBJ_HIDE)) {
            AlChunkModelDraw(kzNodeChunkModel(o, "garden tree"));
        }
        if (!(f & KZOBJ_SKIP_CHILDREN)) WalkNodes(o->child, k, o);
        kzPopMatrix();
    }
}
} // namespace

void GrowTreeFruitPos(KZS_VECTOR* out, Task* task, s32 slot) {
    const AlTreeWork* w = AlTreeWorkOf(task);
    if (!out || !w) return;
    // A model without the slot's node: the fruit starts at the tree's place.
    *out = w->common.pos;
    KZS_OBJECT* tree = AdultTree(w);
    if (!tree || !kzPushMatrix()) return;
    *kzMatrixStack.current = kzUnitMatrix;
    kzTranslate(kzMatrixStack.current, w->common.pos.x, w->common.pos.y, w->common.pos.z);
    AdultTurn(w);
    TreeWalk k = {w, false, slot, 0, false, {0.0f, 0.0f, 0.0f}};
    WalkNodes(tree, &k);
    kzPopMatrix();
    if (k.found) *out = k.at;
}

void GrowTreeBecomeAdult(Task* task) {
    AlTreeWork* w = AlTreeWorkOf(task);
    if (!w) return;
    w->growth = 1.0f;
    w->stage = STAGE_ADULT;
    SlotsStart(w, nullptr);
    AdultShapes(task);
    StateSet(w, TREE_ADULT);
    w->thirsty = 0;
    w->life = w->kind == 1 ? 15000 : 6000;
}

void GrowTreeSaveWrite(Task* task) {
    AlTreeWork* w = AlTreeWorkOf(task);
    if (!w || !w->record) return;
    u8* r = w->record;
    r[0] = w->kind;
    if (w->stage == STAGE_YOUNG) r[2] = static_cast<u8>(static_cast<s32>(w->growth * 100.0f));
    if (w->stage == STAGE_ADULT) r[2] = static_cast<u8>(w->life / 100);
    r[1] = w->stage;
    r[3] = static_cast<u8>(w->water / 100);
    r[7] = static_cast<u8>((((w->common.ang[1] & 0xFFFF) / 4096) * 16) & 0xF0);
    for (s32 i = 0; i < 3; ++i)
        r[4 + i] = static_cast<u8>(static_cast<s8>(static_cast<s32>(w->slots[i].growth * 50.0f)));
}

void ALO_GrowTreeExecutor(Task* task) {
    AlTreeWork* w = AlTreeWorkOf(task);
    if (!w) return;
    TaskData1* d = &w->common;
    switch (d->action) {
    case TREE_EMPTY: {
        ALW_Entry* e = ALW_EntryOf(task);
        if (ALW_TakeCommand(task) == 5 && e) {
            const s32 seed = e->aux;
            e->aux = -1;
            if (seed < 0 || seed >= AL_SEED_KINDS) {
                GameLogWarn("ALO_GrowTreeExecutor: seed kind %d unknown, nothing is planted", seed);
                break;
            }
            w->kind = static_cast<u8>(seed + 1);
            // A plot whose tree withered keeps that tree's full growth: the new one starts from
            // none, as on a plot made from its record, and is not adult at its first young step.
            w->growth = 0.0f;
            ShapeOn(task, 3, false);
            ShapesOn(task, {4, 5});
            w->thirsty = 0;
            w->water = 0;
            w->stage = STAGE_SPROUT;
            StateSet(w, TREE_SPROUT);
        }
        break;
    }
    case TREE_SPROUT:
        if (Watered(task)) w->water = 10000;
        if (d->timer++ >= SPROUT_WATER_INTERVAL) {
            d->timer = 0;
            w->water += 100;
        }
        if (w->water >= 10000) {
            w->water = 6000;
            ShapeOn(task, 4, false);
            w->stage = STAGE_YOUNG;
            StateSet(w, TREE_WAIT);
        }
        break;
    case TREE_WAIT:
        if (d->timer++ > 180) {
            GrowTreeMorphAttach(task);
            ShapeOn(task, 6, true);
            w->popScale = 0.01f;
            w->popSpeed = 0.0f;
            StateSet(w, TREE_POP);
        }
        break;
    case TREE_POP:
        PopStep(w, &w->popScale);
        if (d->timer++ > 200) {
            w->popScale = 1.0f;
            w->water = 10000;
            w->thirsty = 0;
            StateSet(w, TREE_YOUNG);
        }
        break;
    case TREE_YOUNG:
        if (Watered(task)) {
            w->water = 10000;
            ShapeOn(task, 4, false);
            ShapeOn(task, 5, false);
            StateSet(w, TREE_WATERED);
            break;
        }
        if (d->timer++ > YOUNG_INTERVAL) {
            d->timer = 0;
            w->water -= WATER_LOSS;
        }
        if (w->water > 5000) {
            w->growth += 0.00005f;
        } else {
            w->growth += 0.00002f;
            if (w->water < 0) w->water = 0;
        }
        ThirstCheck(task, w);
        Morph(w, TM_YOUNG, TM_ADULT, w->growth);
        if (w->growth >= 1.0f) GrowTreeBecomeAdult(task);
        break;
    case TREE_WATERED:
        if (d->timer++ > 180) {
            w->popSpeed = 0.0f;
            StateSet(w, TREE_SPURT);
            PemuSound(task, 4116);
        }
        break;
    case TREE_SPURT:
        PopStep(w, &w->growth);
        Morph(w, TM_YOUNG, TM_ADULT, w->growth);
        if (d->timer++ > 200) GrowTreeBecomeAdult(task);
        break;
    case TREE_ADULT:
        Adult(task, w);
        break;
    case TREE_WITHER:
        w->growth += 0.01f;
        if (w->growth >= 1.0f) {
            w->growth = 1.0f;
            StateSet(w, TREE_DEAD);
        }
        Morph(w, TM_ADULT, TM_DEAD, w->growth);
        break;
    case TREE_DEAD:
        if (d->timer++ > 18000) {
            w->popScale = 1.0f;
            StateSet(w, TREE_SHRINK);
        }
        break;
    case TREE_SHRINK:
        w->popScale -= 0.01f;
        if (!(w->popScale > 0.0f)) {
            w->popScale = 0.0f;
            GrowTreeShapesOff(task);
            ShapeOn(task, 3, true);
            GrowTreeMorphRelease(task);
            StateSet(w, TREE_EMPTY);
        }
        break;
    default:
        GameLogWarn("ALO_GrowTreeExecutor: state %d unknown, the plot is emptied", d->action);
        w->stage = STAGE_EMPTY;
        StateSet(w, TREE_EMPTY);
        break;
    }
    GrowTreeSaveWrite(task);
    ColliEnlist(task);
}

void GrowTreeDisplay(Task* task) {
    AlTreeWork* w = AlTreeWorkOf(task);
    if (!w) return;
    kzUpdateFog(); // the garden's fog, whatever a display before this one left in the shaders
    StageLightSet(StageLightObjIndex);
    if (w->common.action == TREE_EMPTY || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, w->common.pos.x, w->common.pos.y, w->common.pos.z);
    switch (w->common.action) {
    case TREE_SPROUT:
    case TREE_WAIT:
        if (KZS_OBJECT* sprout = TreeModelOf(w->kind, TM_SPROUT)) {
            kzRotateYOpt(w->common.ang[1], nullptr);
            kzScale(1.5f, 1.5f, 1.5f);
            AlChunkObjectDrawTop(sprout);
        }
        break;
    case TREE_POP:
        if (w->morph) {
            kzRotateYOpt(w->common.ang[1], nullptr);
            kzScale(w->popScale, w->popScale, w->popScale);
            AlChunkObjectDrawTop(w->morph);
        }
        break;
    case TREE_ADULT:
        if (KZS_OBJECT* tree = AdultTree(w)) {
            AdultTurn(w);
            AlTranslucent = (tree->evalFlags >> 14) & 1;
            AlChunkDrawStateReset();
            TreeWalk k = {w, true, -1, 0, false, {0.0f, 0.0f, 0.0f}};
            WalkNodes(tree, &k);
            CullModeSet(0); // the strips' culling ends with the tree, as after any garden model
            // The ripe fruit's world points are noted for their fall.
            for (s32 i = 0; i < 3; ++i)
                if (w->slots[i].growth > 0.9f) GrowTreeFruitPos(&w->slots[i].pos, task, i);
        }
        break;
    default:
        //! The withering and dead tree draw with the garden's usual materials.
        if (w->morph) AlChunkObjectDrawTop(w->morph);
        break;
    }
    kzPopMatrix();
}

void GrowTreeDestruct(Task* task) {
    // Read directly, not through AlTreeWorkOf: a tree that retired is released with its exec gone.
    if (auto* w = task && task->data1 ? reinterpret_cast<AlTreeWork*>(task->data1) : nullptr; w && w->morph) {
        AlObjectFree(w->morph);
        w->morph = nullptr;
    }
    ALW_Remove(task);
}

Task* GrowTreeCreate(const KZS_VECTOR* position, u8* record) {
    AlTreeWork* w;
    Task* task = AlTaskWithRecord(2, ALO_GrowTreeExecutor, "ALO_GrowTreeExecutor", &w, __FILE__, __LINE__);
    if (!task) return nullptr;
    task->work64 = TaskWork64New();
    task->disp = GrowTreeDisplay;
    task->dest = GrowTreeDestruct;
    ColliAttach(task, kTreeShapes, 9, 5);
    GrowTreeShapesOff(task);
    u8 zero[8] = {};
    u8* r = record ? record : zero;
    if (r[0] > 8 || r[1] > STAGE_FIXED) {
        GameLogWarn("garden record: tree record of kind %d, stage %d, the plot is emptied", r[0], r[1]);
        std::memset(r, 0, 8);
    }
    w->kind = r[0];
    w->stage = r[1];
    if (w->kind == 0 || w->stage == STAGE_DEAD) w->stage = STAGE_EMPTY;
    if (w->kind == 8) w->stage = STAGE_FIXED;
    w->water = r[3] * 100;
    switch (w->stage) {
    case STAGE_EMPTY:
        ShapeOn(task, 3, true);
        StateSet(w, TREE_EMPTY);
        break;
    case STAGE_SPROUT:
        ShapeOn(task, 4, true);
        StateSet(w, TREE_SPROUT);
        break;
    case STAGE_YOUNG:
        ShapesOn(task, {6, 8});
        // The spurt's spring carries the growth past 1 for a while, and the record keeps it so.
        // Made again from such a record the tree is adult at once, in the adult model's shape: a
        // growth past 1 left its morph stretched beyond that model for the rest of its life.
        w->growth = r[2] < 100 ? r[2] * 0.01f : 1.0f;
        StateSet(w, TREE_YOUNG);
        break;
    default: // adult or fixed
        AdultShapes(task);
        w->growth = 1.0f;
        SlotsStart(w, r);
        if (w->stage == STAGE_ADULT) {
            w->life = r[2] * 100;
        } else {
            w->gardenId = GardenArea;
            w->water = 10000;
        }
        StateSet(w, TREE_ADULT);
        break;
    }
    if (position) w->common.pos = {position->x, position->y - 1.1f, position->z};
    w->common.ang[1] = (r[7] >> 4) * 4096;
    if (w->stage >= STAGE_YOUNG && w->kind != 8) {
        GrowTreeMorphAttach(task);
        Morph(w, TM_YOUNG, TM_ADULT, w->growth);
    }
    w->record = record;
    ALW_Register(ALW_CAT_TREE, task, 0, nullptr);
    return task;
}

// ---- Seeds ----

void ALO_SeedExecutor(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    MoveWork* m = MoveWorkOf(task);
    if (!d || !m) return;
    switch (d->action) {
    case AL_ITEM_DROPPED:
        AlItemDroppedStep(task, 30);
        break;
    case AL_ITEM_RESTING:
        AlItemRestingStep(task, 0);
        break;
    case AL_ITEM_MOVING:
        AlItemStateEnter(task);
        AlItemPhysics(task);
        if (!AlItemSettleInARow(task, 30) && AlItemCarried(task)) AlItemStateSet(task, AL_ITEM_CARRIED, 0);
        break;
    default:
        AlItemCarriedHeldStep(task, "ALO_SeedExecutor");
        break;
    }
    AlItemExecEnd(task, 0.08f);
}

void SeedDisplay(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !AlObjVisible(task, 1.5f, 1.5f, 1.0f)) return;
    const s32 kind = d->ang[0];
    KZS_OBJECT* seed = kind >= 0 && kind < AL_SEED_KINDS
                           ? static_cast<KZS_OBJECT*>(DataExportOnce(&g_seeds[kind], kSeedNames[kind], "garden seeds"))
                           : nullptr;
    if (!seed) return;
    StageLightSetForPlayer(0);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y - (AlItemCarried(task) ? 0.25f : 0.0f), d->pos.z);
        kzRotateYOpt(d->ang[1], nullptr);
        kzScale(1.5f, 1.5f, 1.5f);
        DrawCtrlSet(0x2400);
        AlChunkObjectDrawTop(seed);
        DrawCtrlClear(0x2400);
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}

Task* SeedCreate(s32 kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, GardenItemRecord* record) {
    if (kind < 0 || kind >= AL_SEED_KINDS) {
        GameLogWarn("SeedCreate: seed kind %d unknown, none is made", kind);
        return nullptr;
    }
    Task* task = AlItemTaskSpawn(2, ALO_SeedExecutor, "ALO_SeedExecutor", 0.7f);
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    if (position) d->pos = *position;
    if (velocity) MoveWorkOf(task)->velocity = *velocity;
    d->ang[0] = kind;
    AlItemFrameEnd(task);
    AlItemShapesAttach(task, 0.8f, -4.0f, 8.0f, AL_TAG_SEED);
    task->disp = SeedDisplay;
    task->dest = AlItemDestruct;
    AlItemStateSet(task, AL_ITEM_DROPPED, 1);
    if (record) record->kind = static_cast<s16>(kind);
    if (ALW_Register(ALW_CAT_SEED, task, 0, record)) AlItemHoldSet(task, 0.35f, 0.2f);
    return task;
}
