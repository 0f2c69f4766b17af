// Stage 18's plants (see o_ts_plants.h).
#include "src/stg18_Teskara/o_ts_plants.h"

#include <cmath>
#include <cstdlib>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
enum Kind : u32 { SASA = 0, FLOWER, LEAF, PLANT2, PLANT3 };
struct Band {
    f32 height, radius;
};
const Band kBands[3] = {{14.0f, 4.0f}, {12.0f, 7.0f}, {6.0f, 7.0f}};
// Models and motions are stage data still to come: empty models draw nothing.
KZS_MESH_MODEL g_sasa[2] = {};
KZS_CHUNK_MODEL g_still[3][2] = {};
KZS_CHUNK_MODEL g_sway[2] = {};
KZS_TEXTURE_NAME g_texNames[1] = {{"objtex_stg18", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};

f32 SizeOf(const TaskData1* d) {
    return d->scale.x + 1.0f;
}

s32 Look(const TaskData1* d) {
    return std::abs((s32)d->scale.z) & 1;
}

void Rustling(Task* task, Kind kind) {
    if (ComObjCull(task)) return;
    task->userWord = 0;
    task->exec = stg18::RustleExec;
    if (kind == SASA)
        task->disp = stg18::RustleDisplay;
    else
        task->disp3 = stg18::RustleDisplay;
    task->dest = NullRoutine;
    task->data1->byte3 = (u8)kind;
}

void Swaying(Task* task, Kind kind) {
    if (ComObjCull(task)) return;
    task->exec = stg18::SwayExec;
    task->disp = stg18::SwayDisplay;
    task->dest = NullRoutine;
    task->data1->byte3 = (u8)kind;
    task->data1->scale.z = 0.0f;
}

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
        if (++task->userWord >= (u32)PLANT_RUSTLE_FRAMES) task->userWord = 0;
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (!p || !pw || !(p->status & 3) || !(pw->spd.x > 0.2f)) return;
    const Band& b = kBands[d->byte3 < 3 ? d->byte3 : 0];
    const f32 s = SizeOf(d);
    const f32 dy = p->pos.y - d->pos.y;
    const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
    if (dy < -15.0f || dy > b.height * s || std::sqrt(dx * dx + dz * dz) > b.radius * s) return;
    SeStart(8, task, 0, 0);
    SeSetVolume(task, -1, 50);
    task->userWord = 1;
}

void stg18::RustleDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!Push(d)) return;
    kzSetTextureList(&g_tex);
    const f32 s = SizeOf(d);
    if (d->byte3 == SASA)
        DrawMeshModelUniform(&g_sasa[Look(d)], s);
    else
        DrawModelUniform(&g_still[d->byte3 < 3 ? d->byte3 : 0][Look(d)], s);
    kzPopMatrix();
}

void stg18::SwayExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    d->scale.z += std::fabs(d->scale.y + 1.0f);
    if (d->scale.z >= (f32)PLANT_SWAY_FRAMES) {
        d->scale.z -= (f32)PLANT_SWAY_FRAMES;
        if (d->scale.z >= (f32)PLANT_SWAY_FRAMES) d->scale.z = 0.0f;
    }
}

void stg18::SwayDisplay(Task* task) {
    const TaskData1* d = task->data1;
    DrawCtrlSet(0x2400);
    if (Push(d)) {
        kzSetTextureList(&g_tex);
        DrawModelUniform(&g_sway[d->byte3 == PLANT3 ? 1 : 0], SizeOf(d));
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}
