// Stage 31's spike block (see o_lu_toge.h).
#include "src/stg31_Lumora/o_lu_toge.h"

#include "src/datalib.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs a block whose collision state is switched every frame by the height of player 1. The exec
// first handles a touch under the state left by the frame before, then counts the timer down,
// chooses the new state and enlists the collider. The index field mirrors that state from one
// frame to the next.
const ColliShape kBox = {0, 3, 0x77, 0x34, 0x400, {0.0f, 10.0f, 0.0f}, 20.0f, 10.0f, 10.0f, 0, {0, 0, 0}};
KZS_TEXTURE_NAME g_texNames[2] = {{"mora_obj", 0, nullptr}, {"mora_obj2", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 2};
// The spike model is the data module's.
DataExportCache g_model;
} // namespace

// The named lists of the spike block, bound by name to the stage's object archive.
KZS_TEXTURE_LIST* Stg31TogeTextureLists[] = {&g_tex, nullptr};

void TogeCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectShapeStart(task, TogeExec, TogeDraw, &kBox);
    task->data1->action = 0;
}

void TogeExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !d->colli || !d->colli->shapes) return;
    if (d->index == 1 && ComObjFirstPlayerHit(task)) {
        // Every counted touch rearms the timer, with or without rings. Touching on end holds it at
        // 29 after the decrement, so the sound plays once and needs 29 untouched frames before it
        // can play again.
        if (Rings[0] == 0 && d->timer == 0) SeStart(0, nullptr, 0, 0);
        d->timer = 30;
    }
    if (d->timer != 0) d->timer--;
    ColliShape& s = d->colli->shapes[0];
    const TaskData1* p1 = PlayerData1Tbl[0];
    // The limit is strict: with the block at y 100, a player at 115 leaves the low two bits off
    // and one at 115.5 sets them. No player 1 counts as off.
    if (p1 && p1->pos.y > d->pos.y + 15.0f) {
        s.state = (u8)((s.state & ~3) | 3);
        d->index = 1;
    } else {
        s.state = (u8)(s.state & ~3);
        d->index = 0;
    }
    // Enlisted after the switch, so the collision pass gets this frame's state.
    ColliEnlist(task);
}

void TogeDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg31_toge", "stage 31 spikes")));
    kzPopMatrix();
}
