// Stage 30's wind ring and tunnel sound trigger (see o_fr_small.h).
#include <cstring>
#include "src/stage_draw.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/task.h"

namespace stg30 {
namespace {
// The ring's exec advances a spin angle in timer, which the display reads, and plays one sound on
// passing through and another while a player is near. The tunnel trigger has no picture and only
// watches the players. Both hold still while time is stopped.
DataExportCache g_ring, g_inner, g_list;

// Turns a routine's address into the owner key of a sound. The key belongs to the routine, not the
// task, so all rings share one.
void* Key(TaskRoutine r) {
    void* key = nullptr;
    static_assert(sizeof(r) == sizeof(key));
    std::memcpy(&key, &r, sizeof r);
    return key;
}

u16 Scroll(s32 rate) {
    return FrameScroll(rate);
}

void RingKazDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* ring = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_ring, "mesh_stg30_ringkaz", "stage 30 wind ring"));
    if (!ring || !kzPushMatrix()) return;
    const bool listed = DataTextureListSetOnce(&g_list, "texlist_stg30_ringkaz", "stage 30 wind ring");
    JunglePlacedMatrix(d, kzMatrixStack.current, true);
    // The spin comes after the placement, so the ring turns about its own Z axis however it is
    // set.
    kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)(u16)d->timer);
    if (listed) LateDrawModel(ring);
    auto* inner = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_inner, "mesh_stg30_ringkaz_inner", "stage 30 wind ring"));
    LateDrawModelParam2(listed ? inner : nullptr, Scroll(6), Scroll(7));
    kzPopMatrix();
}
} // namespace

void RingKazCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, RingKazExec, RingKazDisplay);
}

void RingKazExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (TimeStopMask) return;
    // A full turn takes about 455 frames (65536 / 144); the 16-bit wrap is harmless because the
    // angle is read unsigned.
    d->timer = (s16)(d->timer + 144);
    if (PlayerInSphere(&d->pos, 30.0f)) {
        // byte3 is a re-entry latch, set to 3 on every run inside. The sound starts only from 0,
        // so a player must be outside for three runs (3, 2, 1, 0) before it can start again; a
        // flicker at the edge stays silent.
        if (d->byte3 == 0) SeStart(8, nullptr, 0, 0);
        d->byte3 = 3;
    } else if (d->byte3 > 0) {
        d->byte3--;
    }
    if (PlayerInSphere(&d->pos, 400.0f)) {
        SeKeepOwned(7, Key(RingKazExec), &d->pos, 1, 80, 120);
        SeSetPosition(Key(RingKazExec), 7, &d->pos);
    }
}

void SeTunnelCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, SeTunnelExec, NullRoutine);
    task->data1->action = 0;
}

// A player falling through the trigger's sphere starts the tunnel sound; one rising does not.
void SeTunnelExec(Task* task) {
    if (ComObjCull(task) || TimeStopMask) return;
    const TaskData1* d = task->data1;
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        // The work record is needed as well as the position, because the velocity is read from it.
        if (!p || !PlayerWork64Tbl[i]) continue;
        const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
        // Compares squared distances, 225 for the radius of 15; a player exactly on the edge is
        // outside.
        if (dx * dx + dy * dy + dz * dz >= 15.0f * 15.0f) continue;
        if (PlayerMove(PlayerWork64Tbl[i])->velocity.y < 0.0f) {
            SeKeep(1, Key(SeTunnelExec), 1, 0, 70);
            // One falling player is enough, so the sound is requested at most once a run.
            return;
        }
    }
}
} // namespace stg30
