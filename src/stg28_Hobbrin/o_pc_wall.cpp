// The glowing wall (see o_pc_wall.h).
#include "src/stg28_Hobbrin/o_pc_wall.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/stage_draw.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg28_Hobbrin/stg28.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
constexpr f32 kActiveRange = 113.4f;
constexpr u32 kLandFlags = 0x20000001u;

// The two looks' walls and glows, their texture lists and the wall's land node are the data
// module's.
DataExportCache g_wall[2], g_glow[2], g_tex[2];
const char* const kWallNames[2] = {"object_stg28_wall0", "object_stg28_wall1"};
const char* const kGlowNames[2] = {"object_stg28_wall_glow0", "object_stg28_wall_glow1"};
const char* const kListNames[2] = {"texlist_stg28_wall0", "texlist_stg28_wall1"};

// One node serves both looks and both widths; Stage28WallCreate fits it to the width by scaling x.
const KZS_OBJECT* LandNode() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg28_cl_wall", "stage 28 wall"));
}

// Picks wall, glow and texture list together. It comes from scale x, while the width comes from
// scale z, so the two looks and two widths combine freely.
s32 Look(const TaskData1* d) {
    return SetParamMod(d->scale.x, 2);
}
} // namespace

// The land, the collision box, the sight test and the drawing all take their width from here, so
// they stay in step. On the base width of 100 used by WallLineOfSight the results are 80 and
// 106.25.
f32 WallWidth(const Task* task) {
    return SetParamMod(task->data1->scale.z, 2) == 0 ? 0.8f : 1.0625f;
}

void Stage28WallCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // DynLandRelease is registered to give back the land taken below.
    StageObjectStart(task, Stage28WallExec, Stage28WallDisplay, DynLandRelease);
    const f32 w = WallWidth(task);
    const KZS_VECTOR scale = {w, 1.0f, 1.0f};
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    DynLandTake(task, LandNode(), 3u, &scale, ang, kLandFlags);
    // Only the first half size follows the width: 37.5 x 0.8 = 30 for the narrow wall, about 39.8
    // for the wide one.
    const ColliShape box = {0, COLLI_FORM_BOX, 0, 0, 0x2000, {0.0f, 32.5f, -15.0f}, 37.5f * w, 17.5f, 5.0f, 0, {0, 0, 0x4000}};
    ColliAttach(task, &box, 1, 4);
}

void Stage28WallExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    ComObjNearBit(d, &d->pos, kActiveRange);
    // The box attached at creation is entered anew in each frame that is not culled.
    ColliEnlist(task);
}

s32 WallLineOfSight(const Task* task) {
    if (!task || !task->data1) return 0;
    // The half width gets a margin of 5, so the wall already counts as crossed slightly beyond its
    // edge: 40 + 5 = 45 for the narrow wall, 53.125 + 5 = 58.125 for the wide one.
    return LineOfSightPanel(task->data1, 10.0f, WallWidth(task) * 100.0f * 0.5f + 5.0f, -10.0f, 60.0f);
}

void Stage28WallDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    // Set only once the push has succeeded, so the early return above leaves no draw flags behind.
    DrawCtrlSet(0x2400);
    // The blink value goes in the alpha byte over plain white. It depends on the global frame
    // count alone, so all these walls pulse together.
    const u32 glow = (Stage28BlinkAlpha((u32)GameFrameCount) << 24) | 0xFFFFFFu;
    const s32 look = Look(d);
    const f32 w = WallWidth(task);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The wall and its glow draw with the wall's list alone.
    const bool listed = DataTextureListSetOnce(&g_tex[look], kListNames[look], "WALL");
    KZS_CHUNK_MODEL* wall = DataChunkModelOnce(&g_wall[look], kWallNames[look], "WALL");
    KZS_CHUNK_MODEL* wallGlow = DataChunkModelOnce(&g_glow[look], kGlowNames[look], "WALL");
    // Clearing both pointers keeps either model from being drawn with whatever list was set
    // before.
    if (!listed) wall = wallGlow = nullptr;
    if (kzPushMatrix()) {
        // A wall that crosses the line of sight is drawn with alpha 0x65, 101 of 255 or about 40
        // percent. Flag 0x800 is set around that single draw, so the glow below is drawn without
        // it.
        if (WallLineOfSight(task)) {
            DrawCtrlSet(0x800);
            ModelDrawScaledTinted(wall, w, 1.0f, 1.0f, 0x65FFFFFFu);
            DrawCtrlClear(0x800);
        } else {
            const KZS_VECTOR s = {w, 1.0f, 1.0f};
            DrawModelScaled(&s, wall);
        }
        kzPopMatrix();
    }
    // The glow is drawn in both cases, opaque wall or faded, and with the same x scale so that it
    // fits the wall.
    ModelDrawScaledTinted(wallGlow, w, 1.0f, 1.0f, glow);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
