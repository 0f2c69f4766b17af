// Stage 18's plants (see o_ts_plants.h).
#include "src/stg18_Teskara/o_ts_plants.h"

#include <cmath>
#include <cstdlib>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// Runs five plants in two families that share one posed-tree drawing path. A rustling plant shows
// a still model until its exec finds player 1 inside a cylinder around it, then counts frames in
// userWord, which its display reads as the motion frame. A swaying plant keeps its phase in scale
// z and is posed at that phase. Creation stores the kind in byte3, from which exec and display
// pick the table row and the cache.
enum Kind : u32 { SASA = 0, FLOWER, LEAF, PLANT2, PLANT3 };
struct Band {
    f32 height, radius;
};
// Trigger cylinder per rustling kind, indexed by byte3: the height above the plant and the
// horizontal radius, both before scaling. At size 2 the first row reaches 28 up and 8 out.
const Band kBands[3] = {{14.0f, 4.0f}, {12.0f, 7.0f}, {6.0f, 7.0f}};
// Per rustling kind and look: the object tree, its texture list, motion and shape motion, and
// the still model (SASA a mesh model, the others a chunk model: the root model of its tree).
// Per swaying kind: the tree, texture list, motion and shape motion. All from the data module.
struct Look {
    const char* tree;
    const char* tex;
    const char* motion;
    const char* shape;
    const char* still;
};
const Look kRustle[3][2] = {
    {{"object_stg18_sasa0", "texlist_stg18_sasa0", "motion_stg18_sasa0", "shape_stg18_sasa0", "mesh_stg18_sasa0_still"},
     {"object_stg18_sasa1", "texlist_stg18_sasa1", "motion_stg18_sasa1", "shape_stg18_sasa1", "mesh_stg18_sasa1_still"}},
    {{"object_stg18_flower0", "texlist_stg18_flower0", "motion_stg18_flower0", "shape_stg18_flower0",
      "object_stg18_flower0_still"},
     {"object_stg18_flower1", "texlist_stg18_flower1", "motion_stg18_flower1", "shape_stg18_flower1",
      "object_stg18_flower1_still"}},
    {{"object_stg18_leaf0", "texlist_stg18_leaf0", "motion_stg18_leaf0", "shape_stg18_leaf0",
      "object_stg18_leaf0_still"},
     {"object_stg18_leaf1", "texlist_stg18_leaf1", "motion_stg18_leaf1", "shape_stg18_leaf1",
      "object_stg18_leaf1_still"}}};
const Look kSway[2] = {
    {"object_stg18_plant2", "texlist_stg18_plant2", "motion_stg18_plant2", "shape_stg18_plant2", nullptr},
    {"object_stg18_plant3", "texlist_stg18_plant3", "motion_stg18_plant3", "shape_stg18_plant3", nullptr}};
struct LookCache {
    DataExportCache tree, tex, motion, shape, still;
};
LookCache g_rustle[3][2], g_sway[2];

const KZS_MOTION* MotionOf(LookCache& c, const Look& l) {
    return static_cast<const KZS_MOTION*>(DataExportOnce(&c.motion, l.motion, "plant"));
}
// The frame count of a look's motion (0 without one).
f32 FramesOf(LookCache& c, const Look& l) {
    // A missing motion counts as zero frames, which ends a rustle on its next exec and holds a
    // sway at phase 0.
    const KZS_MOTION* m = MotionOf(c, l);
    return m ? (f32)m->frameCount : 0.0f;
}
// The tree posed by its motion and shape motion at frame.
void DrawPosed(LookCache& c, const Look& l, KZS_OBJECT* tree, f32 frame) {
    const KZS_MOTION* shape = static_cast<const KZS_MOTION*>(DataExportOnce(&c.shape, l.shape, "plant"));
    StageShapeTreeDraw(MotionOf(c, l), shape, tree, frame);
}

f32 SizeOf(const TaskData1* d) {
    return d->scale.x + 1.0f;
}

// Rustling kinds read scale z as the look, 0 or 1; the swaying kinds cannot, because they
// overwrite it with their phase.
s32 LookOf(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}

void Rustling(Task* task, Kind kind) {
    if (ComObjCull(task)) return;
    task->userWord = 0;
    task->exec = stg18::RustleExec;
    // The sasa's still model is a mesh and goes through disp, the chunk-model kinds through disp3.
    if (kind == SASA)
        task->disp = stg18::RustleDisplay;
    else
        task->disp3 = stg18::RustleDisplay;
    task->dest = NullRoutine;
    task->data1->byte3 = (u8)kind;
}

void Swaying(Task* task, Kind kind) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, stg18::SwayExec, stg18::SwayDisplay);
    task->data1->byte3 = (u8)kind;
    // From here on scale z is the phase, so what the SET data held there is dropped before
    // SwayExec adds to it.
    task->data1->scale.z = 0.0f;
}

// Enters the plant's space, turning Z, then X, then Y. Only a true return leaves a matrix on the
// stack, so the caller pops after true and never after false.
bool Push(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}
} // namespace

void stg18::SasaCreate(Task* task) {
    Rustling(task, SASA);
}
void stg18::FlowerCreate(Task* task) {
    Rustling(task, FLOWER);
}
void stg18::LeafCreate(Task* task) {
    Rustling(task, LEAF);
}
void stg18::Plant2Create(Task* task) {
    Swaying(task, PLANT2);
}
void stg18::Plant3Create(Task* task) {
    Swaying(task, PLANT3);
}

void stg18::RustleExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    if (task->userWord > 0) {
        const s32 k = d->byte3 < 3 ? d->byte3 : 0, look = LookOf(d);
        // The counter starts at 1, so a 30-frame motion shows frames 1 to 29 and falls back to 0,
        // the resting state, on reaching 30. The player isn't tested meanwhile, so a rustle can't
        // restart midway.
        if ((f32)++task->userWord >= FramesOf(g_rustle[k][look], kRustle[k][look])) task->userWord = 0;
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (!p || !pw || !(p->status & 3) || !(pw->spd.x > 0.2f)) return;
    const Band& b = kBands[d->byte3 < 3 ? d->byte3 : 0];
    const f32 s = SizeOf(d);
    const f32 dy = p->pos.y - d->pos.y;
    const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
    // The 15 units below the plant don't scale, while height and radius do. The distance is
    // horizontal only.
    if (dy < -15.0f || dy > b.height * s || std::sqrt(dx * dx + dz * dz) > b.radius * s) return;
    SeStart(8, task, 0, 0);
    SeSetVolume(task, -1, 50);
    task->userWord = 1;
}

void stg18::RustleDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 k = d->byte3 < 3 ? d->byte3 : 0, look = LookOf(d);
    LookCache& c = g_rustle[k][look];
    const Look& l = kRustle[k][look];
    if (!Push(d)) return;
    // The plant draws with its look's list alone.
    const bool listed = DataTextureListSetOnce(&c.tex, l.tex, "plant");
    const f32 s = SizeOf(d);
    if (task->userWord > 0) {
        if (auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&c.tree, l.tree, "plant")); listed && tree) {
            kzScale(s, s, s);
            DrawPosed(c, l, tree, (f32)task->userWord);
        }
    } else if (k == SASA) {
        auto* still = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&c.still, l.still, "plant"));
        DrawMeshModelUniform(listed ? still : nullptr, s);
    } else {
        auto* still = static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&c.still, l.still, "plant"));
        DrawModelUniform(listed ? still : nullptr, s);
    }
    kzPopMatrix();
}

void stg18::SwayExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const s32 k = d->byte3 == PLANT3 ? 1 : 0;
    const f32 frames = FramesOf(g_sway[k], kSway[k]);
    // The speed is an offset from 1 with its sign dropped: scale y 0 gives 1 frame per frame, -0.5
    // gives 0.5 and -3 gives 2.
    d->scale.z += std::fabs(d->scale.y + 1.0f);
    if (d->scale.z >= frames) {
        // Subtracting keeps the fraction: with 60 frames, 59.5 plus 1 becomes 0.5. A step too long
        // for one subtraction, or a motion of no frames, restarts at 0.
        d->scale.z -= frames;
        if (d->scale.z >= frames) d->scale.z = 0.0f;
    }
}

void stg18::SwayDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 k = d->byte3 == PLANT3 ? 1 : 0;
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sway[k].tree, kSway[k].tree, "plant"));
    if (!tree) return;
    DrawCtrlSet(0x2400);
    if (DataTextureListSetOnce(&g_sway[k].tex, kSway[k].tex, "plant") && Push(d)) {
        const f32 s = SizeOf(d);
        kzScale(s, s, s);
        // The culling radius follows the scale while the plant is drawn.
        auto* model = static_cast<KZS_CHUNK_MODEL*>(tree->model);
        const f32 radius = model ? model->radius : 0.0f;
        // The model belongs to the cached tree that plants of this kind share, so the radius has
        // to go back after the draw. Otherwise a radius of 10 at size 2 would grow to 20, then 40.
        if (model) model->radius = radius * s;
        DrawPosed(g_sway[k], kSway[k], tree, d->scale.z);
        if (model) model->radius = radius;
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}
