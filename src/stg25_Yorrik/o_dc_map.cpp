// The wall maps (see o_dc_map.h).
#include "src/stg25_Yorrik/o_dc_map.h"

#include <cstdlib>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The map, frame, glyph and marker models and the glyphs' scrolling UV sets are stage data
// still to come: empty models draw nothing and an empty UV set writes nothing.
KZS_MESH_MODEL g_maps[3] = {};
KZS_MESH_MODEL g_frames[3] = {};
KZS_CHUNK_MODEL g_glyphs[2] = {};
KZS_CHUNK_MODEL g_marker = {};
const UvAnim g_glyphUv[2] = {};
KZS_TEXTURE_NAME g_texNames[1] = {{"stg25_map", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};
const ColliShape kBox = {0, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0.0f, 0.0f, 0.0f}, 20.05f, 15.05f, 6.0f, 0, {0, 0, 0}};

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

void FogSwitch(u8 on) {
    if (KzFogLock) return;
    KzFogEnable = on;
    kzUpdateFog();
}
} // namespace

namespace stg25 {
MapChannel* MapChannels(Task* task) {
    return task && task->work16 ? reinterpret_cast<MapChannel*>(task->work16) : nullptr;
}

void MapCreate(Task* task) {
    if (ComObjCull(task)) return;
    MapChannel* c = MapChannels(task);
    if (!c) return;
    for (s32 i = 0; i < 2; i++) c[i] = {0, (s16)(40.0f + 80.0f * Random01()), 0, {0, 0, 0}};
    ColliAttach(task, &kBox, 1, 4);
    task->exec = MapExec;
    task->disp = MapDisplay;
    task->dest = NullRoutine;
}

void MapExec(Task* task) {
    if (ComObjCull(task)) return;
    ColliEnlist(task);
    MapChannel* c = MapChannels(task);
    if (!c) return;
    for (s32 i = 0; i < 2; i++) {
        if (c[i].state == 0) c[i].offset = (u8)(c[i].offset + 2);
        c[i].timer--;
    }
}

void MapDisplay(Task* task) {
    const TaskData1* d = task->data1;
    MapChannel* c = MapChannels(task);
    if (!c) return;
    const s32 p = GameFrameCount % 60;
    const f32 f = p < 5 ? (f32)p * 0.25f : (f32)(59 - p) / 54.0f;
    const u32 b = (u32)(s32)((0.8f * f + 0.2f) * 255.0f) & 0xFFu;
    const s32 v = std::abs((s32)d->scale.z) % 3;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex);
    DrawCtrlSet(0x2400);
    kzDrawMeshModel(&g_maps[v]);
    kzDrawMeshModel(&g_frames[v]);
    DrawCtrlClear(0x2400);
    for (s32 i = 0; i < 2; i++) {
        MapChannel& ch = c[i];
        if (ch.state == 0) {
            UvOffsetApply(&g_glyphUv[i], &g_glyphs[i], 0, ch.offset);
            if (ch.timer < 1) {
                ch.state = 1;
                ch.timer = (s16)(15.0f + 15.0f * Random01());
            }
        } else if (ch.timer < 1) {
            ch.state = 0;
            ch.timer = (s16)(40.0f + 80.0f * Random01());
        }
        DrawModelAdditiveTint(&g_glyphs[i], 0xFFFFFFFFu);
    }
    const u8 fog = KzFogEnable;
    FogSwitch(0);
    kzTranslate(kzMatrixStack.current, d->scale.x, d->scale.y, 7.0f);
    kzScale(4.1f, 4.1f, 1.0f);
    DrawModelAdditiveTint(&g_marker, b << 24 | b << 16 | b << 8 | b);
    FogSwitch(fog);
    kzPopMatrix();
}
} // namespace stg25
