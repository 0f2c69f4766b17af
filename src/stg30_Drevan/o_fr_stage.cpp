// Stage 30's floating platforms and the liftable picture (see o_fr_small.h).
#include "src/BossCommon/boss_draw.h"
#include "src/stage_draw.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/stg43_Ferrun/o_cw_stage.h"
#include "src/task.h"
#include "src/utility.h"

namespace stg30 {
namespace {
// The platform's collision model and its four parts' templates ("object_stg30_cl_frstage",
// "_cl_frstage_part0" to "_part3"), the models and the texture lists are the data module's; a
// part's yaw is its template node's y angle (0, and no collision, without the template).
constexpr f32 kRadius = 110.0f; // the collision model's radius when it is absent
// PlatformCreate accepts a null result: it then falls back on kRadius for the distance flags.
const KZS_OBJECT* PlatformLand() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg30_cl_frstage", "stage 30 platform"));
}
DataExportCache g_partLand[4];
const char* const kPartLandNames[4] = {"object_stg30_cl_frstage_part0", "object_stg30_cl_frstage_part1",
                                       "object_stg30_cl_frstage_part2", "object_stg30_cl_frstage_part3"};
const KZS_OBJECT* PartLand(s32 i) {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_partLand[i], kPartLandNames[i], "stage 30 platform"));
}
// Creation and display both read the yaw here, so a part's collision and its mesh face the same
// way.
KZS_ANGLE PartYaw(s32 i) {
    const KZS_OBJECT* land = PartLand(i);
    return land ? (KZS_ANGLE)land->ang[1] : 0;
}
DataExportCache g_platform, g_lamp, g_parts[4], g_list, g_pic, g_picList;
const char* const kPartNames[4] = {"mesh_stg30_frstage_part0", "mesh_stg30_frstage_part1", "mesh_stg30_frstage_part2",
                                   "mesh_stg30_frstage_part3"};

KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 30 platform"));
}
} // namespace

// Each part has four bits of the angle, and any value but 0 in them enables it. An angle of 0x0201
// has 1 in the lowest group and 2 in the third, so the result is binary 101: parts 0 and 2. Bits
// above the low 16 are ignored.
u32 PlatformParts(s32 rotX) {
    u32 parts = 0;
    for (s32 i = 0; i < 4; i++)
        if ((rotX >> (4 * i)) & 0xF) parts |= 1u << i;
    return parts;
}

void PlatformCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->disp = PlatformDisplay;
    task->exec = Stage43PieceExec; // stage 43's platform exec
    task->dest = PlatformDestroy;
    d->action = 0;
    // Only the yaw is passed on, because the record's x angle holds the part switches and would
    // tilt the collision.
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    const KZS_OBJECT* land = PlatformLand();
    const LandColliModel* lm = LandTemplateModel(land);
    // The radius sets the distance flags, with 15 added as a margin: without a model that is 110 +
    // 15 = 125.
    const f32 r = lm ? lm->radius : kRadius;
    // The extra flag goes on the node only when one was obtained; otherwise the platform carries
    // on without this collision.
    if (KZS_OBJECT* node = DynLandTake(task, land, 3u, nullptr, ang, 1u | LodFlagsForDistance(r + 15.0f)))
        node->evalFlags |= 0x10u;
    const u32 parts = PlatformParts(d->ang[0]);
    for (s32 i = 0; i < 4; i++) {
        if (!(parts & (1u << i))) continue;
        // The platform's yaw is added because the child collision is given its full turn. The cast
        // wraps the sum to one circle: 0xC000 + 0x8000 becomes 0x4000.
        ComObjDynColliChildTurned(0, task, PartLand(i), (KZS_ANGLE)(u16)(PartYaw(i) + d->ang[1]));
    }
}

void PlatformDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* platform = Mesh(&g_platform, "mesh_stg30_frstage");
    if (!platform || !kzPushMatrix()) return;
    // The platform, its lamp and its parts draw with the platform's list alone.
    const bool listed = DataTextureListSetOnce(&g_list, "texlist_stg30_frstage", "stage 30 platform");
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    // The control bits are set round the platform mesh alone and cleared before the lamp and the
    // parts are drawn.
    DrawCtrlSet(0x2400);
    if (listed) LateDrawModel(platform);
    DrawCtrlClear(0x2400);
    KZS_MESH_MODEL* lamp = Mesh(&g_lamp, "mesh_stg30_frstage_lamp");
    LateDrawModelParam(listed ? lamp : nullptr, ArgbLerp(0xFFFFFFFFu, 0xFF101010u, (kzSin(FrameTurn(768)) + 1.0f) * 0.5f));
    const u32 parts = PlatformParts(d->ang[0]);
    for (s32 i = 0; i < 4; i++) {
        // The push is tried only for an enabled part, and a failed one skips the part, so the pop
        // below always has its match.
        if (!(parts & (1u << i)) || !kzPushMatrix()) continue;
        // The platform's yaw is already in the matrix, so only the part's own yaw is added here,
        // unlike the sum made in PlatformCreate.
        kzRotateY(kzMatrixStack.current, PartYaw(i));
        KZS_MESH_MODEL* part = Mesh(&g_parts[i], kPartNames[i]);
        LateDrawModel(listed ? part : nullptr);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void PlatformDestroy(Task* task) {
    // This gives back the collision taken for the task in PlatformCreate, so it must stay set as
    // the task's destructor.
    DynLandRelease(task);
}

void PicCreate(Task* task) {
    // No routines are set here and no distance test is made; the common holdable set-up receives
    // the task with its textures and mesh.
    if (!task || !task->data1) return;
    ComObjHoldableSetup(task, static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_picList, "texlist_stg30_pic", "stage 30 picture")),
                        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_pic, "mesh_stg30_pic", "stage 30 picture")), 512, 4);
}
} // namespace stg30
