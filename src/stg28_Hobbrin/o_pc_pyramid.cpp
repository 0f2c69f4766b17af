// The stone pyramid (see o_pc_pyramid.h).
#include "src/stg28_Hobbrin/o_pc_pyramid.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/minimal/minimal.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"

namespace {
// Status bit tested before the player search: without it PyramidExec takes the holder as -1 and
// never calls PlayerHoldingIndex.
constexpr u16 kCarried = 0x8000;
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0, 0, 0x2400, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0x2000, {0.0f, 1.6573f, 0.0f}, 3.358f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 3.8f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// The pyramid and its texture list are the data module's.
DataExportCache g_pyramid, g_tex;
} // namespace

// The high nibble is the level, 0 to 15. Code 0x35 has level 3 and gives 3 x 0.1 + 0.05 = 0.35;
// from level 10 (1.05) the result exceeds 1.
f32 PyramidReleaseChance(u8 code) {
    const s32 c = code >> 4;
    return c > 0 ? (f32)c * 0.1f + 0.05f : 0.0f;
}

void PyramidCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, PyramidExec, PyramidDisplay, ComObjPhysFree);
    // Saved before the next line clears the angle, since PyramidExec needs the code at the first
    // lift and the angle itself then serves as the pyramid's real rotation.
    d->byte3 = (u8)(d->ang[2] & 0xFF);
    d->ang[2] = 0;
    ColliAttach(task, kShapes, 3, 4);
    // The liftable kind 10 with the 64-byte record, and the physics block.
    if (ComObjPhys* p = ComObjPhysAttach(task)) {
        p->floorBounce = 0.39f;
        p->physFlags |= COMOBJ_MAY_REST;
    }
}

void PyramidExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // Stays -1 when the pyramid is not carried, which skips both the turning and the release roll
    // below.
    const s32 holder = (d->status & kCarried) ? PlayerHoldingIndex(task) : -1;
    if (holder >= 0) {
        if (const TaskData1* h = PlayerData1Tbl[holder]) {
            d->ang[0] = h->ang[0];
            // The holder's heading is mirrored and offset by a quarter turn: a holder at 0x1000
            // gives 0x3000. The other two angles are copied as they are.
            d->ang[1] = (KZS_ANGLE)(0x4000 - h->ang[1]);
            d->ang[2] = h->ang[2];
        }
        // The byte is set before the roll, so a failed roll is final and later lifts do not try
        // again. A task without a set status never rolls.
        if (task->setStatus && task->setStatus->userByte == 0) {
            task->setStatus->userByte = 1;
            const f32 chance = PyramidReleaseChance(d->byte3);
            // Testing for 0 first means level 0 draws no random number. Code 0x25 has a chance of
            // 0.25 and would free kind 5 mod 3 = 2, placed 3 units above the pyramid.
            if (chance > 0.0f && (f32)GameRandom() / 32768.0f < chance)
                MinimalSpawn((d->byte3 & 0xF) % 3, d->pos.x, d->pos.y + 3.0f, d->pos.z);
        }
    }
    // Runs whether or not the pyramid is held, and after the holder's angles are copied.
    ComObjPhysStep(task);
}

void PyramidDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    // The list has to be set before the model is drawn. If either one is unavailable nothing is
    // drawn, but the matrix is still popped.
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg28_pyramid", "PYRAMID");
    KZS_CHUNK_MODEL* pyramid = DataChunkModelOnce(&g_pyramid, "object_stg28_pyramid", "PYRAMID");
    if (listed && pyramid) kzDrawModel(pyramid);
    kzPopMatrix();
}
