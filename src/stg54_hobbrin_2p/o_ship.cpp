// Stage 54's SHIP (see stg54.h): scale x + 1 its size, scale y its motion rate (-1 stands still,
// below -1 plays backwards and wraps), the parity of scale z whether it has collision (even) or
// not (odd). With collision its deck rocks with the motion's rocking node and carries players.
#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stg28_Hobbrin/o_pc_ship.h"
#include "src/stg54_hobbrin_2p/stg54.h"
#include "src/task.h"

namespace {
// The ship's tree, motion, texture list and deck collision template come from the data module by
// name (a missing one is logged once): without the tree or the motion nothing is drawn and the
// deck does not rock; without the template the ship has no collision.
DataExportCache g_cache[4] = {};
KZS_OBJECT* Tree() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_cache[0], "object_stg54_ship", "SHIP"));
}
KZS_MOTION* Motion() {
    return static_cast<KZS_MOTION*>(DataExportOnce(&g_cache[1], "motion_stg54_ship", "SHIP"));
}
KZS_TEXTURE_LIST* TexList() {
    return DataTextureListLoaded(&g_cache[2], "texlist_stg54_ship", "SHIP");
}
const KZS_OBJECT* LandTemplate() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_cache[3], "object_stg54_cl_ship", "SHIP"));
}

s32 FrameCount() {
    const KZS_MOTION* m = Motion();
    return m ? (s32)m->frameCount : 0;
}

f32 Size(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}

} // namespace

// The deck rocks with the tree's first child, or with the root of a tree without children. The
// motion's node entries run in tree order, so a child's entry comes after its root's: the root
// is evaluated first to reach it, whether or not the root carries a model of its own.
KZS_ANGLE ShipRockAngle(const KZS_OBJECT* tree, const KZS_MOTION* motion, f32 frame) {
    if (!tree || !motion || !motion->frameCount) return 0;
    kzSetMotion(motion, frame);
    f32 pos[3], quat[4], scale[3];
    KZS_ANGLE ang[3] = {0, 0, 0};
    kzGetNodeTransform(tree, pos, ang, quat, scale);
    if (tree->child) {
        ang[0] = ang[1] = ang[2] = 0;
        kzGetNodeTransform(tree->child, pos, ang, quat, scale);
    }
    return ang[0];
}

f32 ShipFrame(const Task* task) {
    return task ? SlotAs<f32>(task->userWord) : 0.0f;
}

bool ShipVolume(f32 d, s32* volume) {
    return ShipEngineVolumeIn(d, 750.0f, 1500.0f, volume);
}

void ShipCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    StageObjectStart(task, ShipExec, ShipDisplay, DynLandRelease);
    SlotSet(task->userWord, 0.0f);
    if (SetParamMod(d->scale.z, 2) == 1) return;
    const f32 s = Size(d);
    const KZS_VECTOR scale = {s, s, s};
    const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)d->ang[1], 0};
    DynLandTake(task, LandTemplate(), 0x7u, &scale, ang, 1u);
}

void ShipExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const f32 s = Size(d);
    if (KZS_OBJECT* slot = DynLandSlot(task)) {
        const KZS_OBJECT* tree = Tree();
        const KZS_MOTION* motion = Motion();
        if (tree && motion && motion->frameCount) slot->ang[0] = ShipRockAngle(tree, motion, ShipFrame(task));
        const KZS_VECTOR at = {slot->pos[0], slot->pos[1], slot->pos[2]};
        if (PlayerInSphere(&at, s * 500.0f + 10.0f))
            d->status |= 0x100;
        else
            d->status &= (u16)~0x100;
    }
    // The engine: the nearer of the players in two-player play.
    f32 dist = -1.0f;
    for (s32 p = 0; p < (TwoPlayerMode ? 2 : 1); p++) {
        if (const TaskData1* pd = PlayerData1Tbl[p]) {
            const f32 e = kzDistance(&pd->pos, &d->pos);
            if (dist < 0.0f || e < dist) dist = e;
        }
    }
    s32 volume;
    if (dist >= 0.0f && ShipVolume(dist, &volume)) {
        SeKeep(stg54::SHIP_ENGINE_SE, task, 1, (s8)volume, 15);
        SeSetVolume(task, -1, (s8)volume);
    }
    SlotSet(task->userWord, ShipFrameStep(ShipFrame(task), d->scale.y, FrameCount()));
}

void ShipDisplay(Task* task) {
    KZS_OBJECT* tree = Tree();
    const KZS_MOTION* motion = Motion();
    KZS_TEXTURE_LIST* tex = TexList();
    // Drawn only with its own list holding its textures: without it the tree would come out
    // untextured.
    if (!tree || !motion || !tex) return;
    ShipDraw(task->data1, ShipFrame(task), tree, motion, tex);
}
