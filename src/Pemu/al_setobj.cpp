// The scenery of the three gardens placed from their SET files: fences, graves, stumps, a hoe,
// grass tufts, flowers, pillars, a tower, a skull and potted plants. The solid ones carry one
// collision shape and leave with it when they fall out of range. Each draws its own model of the
// data module (the graves also a base model) with its garden's object texture list.
#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_stage.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/gametypes.h"
#include "src/set.h"
#include "src/stagelight.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"

namespace {
// The placed objects' models of the data module, one cache each.
enum Model : s32 {
    M_FENCE_L, M_FENCE_M, M_FENCE_S, M_HAKA_A, M_HAKA_A_BASE, M_HAKA_B, M_HAKA_B_BASE, M_KIRIKABU, M_KUWA_A,
    M_KUSA_B, M_KUSA_C, M_KUSA_D, M_SKULL, M_HASIRA, M_HASIRAKAKE, M_HANAAKA, M_HANAMURA, M_KUSA_A_HERO,
    M_KUSA_B_HERO, M_KUSA_C_HERO, M_TOWER, M_PLANT_A, M_PLANT_B, M_PLANT_C00, M_PLANT_C01, M_PLANT_C02, M_COUNT
};
const char* const kModelNames[M_COUNT] = {
    "object_al_dark_fence_l",   "object_al_dark_fence_m",   "object_al_dark_fence_s",    "object_al_dark_haka_a",
    "object_al_dark_haka_a_base", "object_al_dark_haka_b",  "object_al_dark_haka_b_base", "object_al_dark_kirikabu",
    "object_al_dark_kuwa_a",    "object_al_dark_kusa_b",    "object_al_dark_kusa_c",     "object_al_dark_kusa_d",
    "object_al_dark_skull",     "object_al_hero_hasira",    "object_al_hero_hasirakake", "object_al_hero_hanaaka",
    "object_al_hero_hanamura",  "object_al_hero_kusa_a",    "object_al_hero_kusa_b",     "object_al_hero_kusa_c",
    "object_al_hero_tower",     "object_al_plant_a",        "object_al_plant_b",         "object_al_plant_c00",
    "object_al_plant_c01",      "object_al_plant_c02",
};
DataExportCache g_models[M_COUNT] = {};

KZS_OBJECT* ModelOf(s32 n) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_models[n], kModelNames[n], "garden scenery"));
}

// The record slots hold the models (the main one in the 16-byte slot, the base in the 56-byte one).
KZS_OBJECT* MainModel(const Task* task) {
    return SlotAs<KZS_OBJECT*>(task->work16);
}
KZS_OBJECT* BaseModel(const Task* task) {
    return SlotAs<KZS_OBJECT*>(task->work56);
}

void Models(Task* task, s32 main, s32 base) {
    SlotSet(task->work16, ModelOf(main));
    SlotSet(task->work56, base >= 0 ? ModelOf(base) : static_cast<KZS_OBJECT*>(nullptr));
}

// The shared display: the garden's object texture list (nothing is drawn without it), the base
// model (lowered by baseDrop) and the main model 1.0 lower, turned by the placement's z and x
// angles and grown by its parameter.
void Draw(Task* task, const char* texture, f32 baseDrop) {
    const TaskData1* d = task->data1;
    KZS_OBJECT* main = MainModel(task);
    if (!d || !main) return;
    const f32 s = GardenSetObjectScale(task);
    if (texture) {
        if (!AlTexListSet(texture)) return;
        StageLightSet(StageLightObjIndex);
    }
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    if (KZS_OBJECT* base = BaseModel(task)) {
        if (baseDrop != 0.0f) {
            if (kzPushMatrix()) {
                kzTranslate(kzMatrixStack.current, 0.0f, -baseDrop, 0.0f);
                kzDrawObjectCallback(base, kzChunkNodeDraw);
                kzPopMatrix();
            }
        } else {
            kzDrawObjectCallback(base, kzChunkNodeDraw);
        }
    }
    kzTranslate(kzMatrixStack.current, 0.0f, -1.0f, 0.0f);
    kzRotateZOpt(d->ang[2], nullptr);
    kzRotateXOpt(d->ang[0], nullptr);
    kzScale(s, s, s);
    kzDrawObjectCallback(main, kzChunkNodeDraw);
    kzPopMatrix();
}

void Solid(Task* task, const ColliShape& shape, s32 main, s32 base = -1) {
    if (!task->data1 || !ColliAttach(task, &shape, 1, 4)) {
        task->exec = ObjectDeleteOutOfRange;
    } else {
        // Out of range of the SET clip distance the object is removed with its collision.
        task->exec = ObjCullEnlistExec;
    }
    task->disp = main <= M_SKULL ? DarkSetObjectDisplay : HeroSetObjectDisplay;
    task->dest = GardenSetObjectDestruct;
    Models(task, main, base);
}

void Plain(Task* task, s32 main) {
    task->exec = ObjectDeleteOutOfRange;
    task->disp = main >= M_PLANT_A ? PlantDisplay : main <= M_SKULL ? DarkSetObjectDisplay : HeroSetObjectDisplay;
    task->dest = GardenSetObjectDestruct;
    Models(task, main, -1);
}

ColliShape Box(u8 tag, f32 cy, f32 ax, f32 ay, f32 az) {
    return {tag, COLLI_FORM_BOX, 0x77, 0xE0, 0, {0.0f, cy, 0.0f}, ax, ay, az, 0, {0, 0, 0}};
}
} // namespace

void GardenSetObjectDestruct(Task* task) {
    // The models belong to the data module: the record slots only point at them.
    task->work56 = nullptr;
    task->work16 = nullptr;
}

void DarkSetObjectDisplay(Task* task) {
    Draw(task, "AL_DARK_OBJ_TEX", 0.1f);
}

void HeroSetObjectDisplay(Task* task) {
    Draw(task, "AL_HERO_OBJ_TEX", 0.0f);
}

void PlantDisplay(Task* task) {
    //! The plants set neither texture list nor light: they draw with those of the area.
    Draw(task, nullptr, 0.0f);
}

f32 GardenSetObjectScale(const Task* task) {
    if (!task || !task->data1) return 1.0f;
    // The first SET parameter adds to the model's own size: 0 draws it as it is, 1 doubles it.
    const f32 p = task->data1->scale.x;
    // A parameter that is no number draws the model at its own size. The display asks every
    // frame: the refusal is said at most once a second.
    if (!std::isfinite(p))
        GameLogRefuse("garden scenery", "garden scenery: SET parameter %g is no number, drawn at model size",
                      static_cast<double>(p));
    return 1.0f + SetParamFloat(p);
}

void FenceL(Task* t) {
    Solid(t, Box(204, 10.0f, 14.25f, 10.0f, 0.8f), M_FENCE_L);
}
void FenceM(Task* t) {
    Solid(t, Box(204, 5.0f, 5.26f, 15.0f, 0.8f), M_FENCE_M);
}
void FenceS(Task* t) {
    Solid(t, Box(204, 7.0f, 8.0f, 7.0f, 0.3f), M_FENCE_S);
}
void HakaA(Task* t) {
    Solid(t, Box(204, 5.8f, 4.5f, 5.8f, 1.5f), M_HAKA_A, M_HAKA_A_BASE);
}
void HakaB(Task* t) {
    Solid(t, Box(204, 7.0f, 4.0f, 7.0f, 1.5f), M_HAKA_B, M_HAKA_B_BASE);
}
void Skull(Task* t) {
    Solid(t, {0, COLLI_FORM_SPHERE, 0x77, 0xE0, 0, {0.0f, 1.4f, 0.0f}, 3.4f, 0.0f, 0.0f, 0, {0, 0, 0}}, M_SKULL);
}
void Hasira(Task* t) {
    Solid(t, {204, COLLI_FORM_CAPSULE, 0x77, 0xE0, 0, {0.0f, 20.0f, 0.0f}, 5.0f, 20.0f, 0.0f, 0, {0, 0, 0}}, M_HASIRA);
}
void Hasirakake(Task* t) {
    Solid(t, {204, COLLI_FORM_CAPSULE, 0x77, 0xE0, COLLI_ATTR_ORDER_YZX, {0.0f, 14.0f, 0.0f}, 5.0f, 10.0f, 0.0f, 0,
              {0, 0, 0}}, M_HASIRAKAKE);
}
void Kirikabu(Task* t) {
    Plain(t, M_KIRIKABU);
}
void KuwaA(Task* t) {
    Plain(t, M_KUWA_A);
}
void KusaB(Task* t) {
    Plain(t, M_KUSA_B);
}
void KusaC(Task* t) {
    Plain(t, M_KUSA_C);
}
void KusaD(Task* t) {
    Plain(t, M_KUSA_D);
}
void Hanaaka(Task* t) {
    Plain(t, M_HANAAKA);
}
void Hanamura(Task* t) {
    Plain(t, M_HANAMURA);
}
void KusaA(Task* t) {
    Plain(t, M_KUSA_A_HERO);
}
void KusaBHero(Task* t) {
    Plain(t, M_KUSA_B_HERO);
}
void KusaCHero(Task* t) {
    Plain(t, M_KUSA_C_HERO);
}
void Tower(Task* t) {
    Plain(t, M_TOWER);
}
void PlantA(Task* t) {
    Plain(t, M_PLANT_A);
}
void PlantB(Task* t) {
    Plain(t, M_PLANT_B);
}
void PlantC00(Task* t) {
    Plain(t, M_PLANT_C00);
}
void PlantC01(Task* t) {
    Plain(t, M_PLANT_C01);
}
void PlantC02(Task* t) {
    Plain(t, M_PLANT_C02);
}
