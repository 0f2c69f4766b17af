// The wall maps (see o_dc_map.h).
#include "src/stg25_Yorrik/o_dc_map.h"

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The maps and their frames (a texture list per variant), the two glyph models and the marker
// (with the glyphs' list) are the data module's. The glyphs' scrolling UV sets are stage data this
// tree does not have: an empty UV set writes nothing.
constexpr const char* kUser = "MAP";
DataExportCache g_maps[3], g_frames[3], g_lists[3], g_glyphs[2], g_marker, g_glyphList;
const char* const kMapNames[3] = {"mesh_stg25_map0", "mesh_stg25_map1", "mesh_stg25_map2"};
const char* const kFrameNames[3] = {"mesh_stg25_map_frame0", "mesh_stg25_map_frame1", "mesh_stg25_map_frame2"};
const char* const kListNames[3] = {"texlist_stg25_map0", "texlist_stg25_map1", "texlist_stg25_map2"};
const char* const kGlyphNames[2] = {"object_stg25_map_glyph1", "object_stg25_map_glyph2"};
const UvAnim g_glyphUv[2] = {};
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
    // The marker's place on the map's face as SET numbers: one that is no number or infinite is 0.
    SetParamScaleRead(task->data1, SET_X | SET_Y);
    MapChannel* c = MapChannels(task);
    if (!c) return;
    for (s32 i = 0; i < 2; i++) c[i] = {0, (s16)(40.0f + 80.0f * Random01()), 0, {0, 0, 0}};
    StageObjectShapeStart(task, MapExec, MapDisplay, &kBox);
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
    const s32 p = ClockStep(GameFrameCount, 1, 60);
    const f32 f = p < 5 ? (f32)p * 0.25f : (f32)(59 - p) / 54.0f;
    const u32 b = (u32)(s32)((0.8f * f + 0.2f) * 255.0f) & 0xFFu;
    const s32 v = SetParamMod(d->scale.z, 3);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The map and its frame draw with the map's list alone, the glyphs and the marker with theirs
    // (the glyphs' channels run on without it).
    const bool listed = DataTextureListSetOnce(&g_lists[v], kListNames[v], kUser);
    DrawCtrlSet(0x2400);
    auto* map = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_maps[v], kMapNames[v], kUser));
    if (listed && map) kzDrawMeshModel(map);
    auto* frame = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_frames[v], kFrameNames[v], kUser));
    if (listed && frame) kzDrawMeshModel(frame);
    DrawCtrlClear(0x2400);
    const bool glyphsListed = DataTextureListSetOnce(&g_glyphList, "texlist_stg25_map_glyph", kUser);
    for (s32 i = 0; i < 2; i++) {
        MapChannel& ch = c[i];
        KZS_CHUNK_MODEL* glyph = DataChunkModelOnce(&g_glyphs[i], kGlyphNames[i], kUser);
        if (ch.state == 0) {
            if (glyph) UvOffsetApply(&g_glyphUv[i], glyph, 0, ch.offset);
            if (ch.timer < 1) {
                ch.state = 1;
                ch.timer = (s16)(15.0f + 15.0f * Random01());
            }
        } else if (ch.timer < 1) {
            ch.state = 0;
            ch.timer = (s16)(40.0f + 80.0f * Random01());
        }
        DrawModelAdditiveTint(glyphsListed ? glyph : nullptr, 0xFFFFFFFFu);
    }
    const u8 fog = KzFogEnable;
    FogSwitch(0);
    kzTranslate(kzMatrixStack.current, d->scale.x, d->scale.y, 7.0f);
    kzScale(4.1f, 4.1f, 1.0f);
    KZS_CHUNK_MODEL* marker = DataChunkModelOnce(&g_marker, "object_stg25_map_marker", kUser);
    DrawModelAdditiveTint(glyphsListed ? marker : nullptr, b << 24 | b << 16 | b << 8 | b);
    FogSwitch(fog);
    kzPopMatrix();
}
} // namespace stg25
