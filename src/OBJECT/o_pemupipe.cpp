// The Pemu pipe.
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_contiron.h"
#include "src/c_colli.h"
#include "src/minimal/minimal.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/datalib.h"
#include "src/texture.h"
#include "src/uvanim.h"

namespace {
const SeId kSePop = 0x100A;
const u8 kOfferedAction = 42;
const ColliShape kPipeShape = {0, COLLI_FORM_CAPSULE, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 2.5f, 4.0f, 0.0f,
                               0, {0, 0, 0}};

DataExportCache g_pipeModel; // "object_pemupipe" from the data module
KZS_TEXTURE_NAME g_pipeTexNames[1] = {{"pemu_pipe", 0, nullptr}};
KZS_TEXTURE_LIST g_pipeTex = {g_pipeTexNames, 1};

// The wobble: offset d in the 64-byte record slot, its speed v in the 56-byte one.
f32 Wobble(const Task* t) {
    return SlotAs<f32>(t->work64);
}
f32 WobbleSpeed(const Task* t) {
    return SlotAs<f32>(t->work56);
}
void WobbleSet(Task* t, f32 d, f32 v) {
    SlotSet(t->work64, d);
    SlotSet(t->work56, v);
}
} // namespace

// A culled pipe leaves before any handler, collision or wobble state is set up. The wobble starts
// at rest, with offset and speed both zero.
void PemuPipeCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->disp = PemuPipeDisplay;
    task->exec = PemuPipeExec;
    task->dest = PemuPipeDestroy;
    task->data1->index = 0;
    ColliAttach(task, &kPipeShape, 1, 4);
    WobbleSet(task, 0.0f, 0.0f);
}

// The timer is the pipe's state: 0 waits for a player, PEMUPIPE_START begins the count, and the
// step that finds PEMUPIPE_POP releases the animal. That step also sets CONT_CONTENTS_DECIDED, so
// from then on this block is skipped and the timer stays at 269, while collision and wobble go on.
void PemuPipeExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    SetStatus* s = task->setStatus;
    if (s && !(s->flags & CONT_CONTENTS_DECIDED)) {
        const PlayerWork* lead = PlayerWorkTbl[0];
        // The first player's character sets the reach for both players.
        const f32 reach = lead && (lead->baseChar == 6 || lead->baseChar == 7) ? 25.0f : 13.0f;
        const s32 i = PlayerInSphere(&d->pos, reach);
        if (d->timer != 0) {
            if (d->timer == PEMUPIPE_POP) {
                // The mouth point is given in the pipe's own frame. The Z, X, Y turn order must
                // match PemuPipeDisplay, or the animal would appear away from the drawn mouth.
                KZS_VECTOR mouth = {0.0f, 3.0f, 2.0f};
                KZS_MATRIX m = ComObjIdentity;
                kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
                kzRotateZ(&m, d->ang[2]);
                kzRotateX(&m, d->ang[0]);
                kzRotateY(&m, d->ang[1]);
                kzCalcPoint(&m, &mouth, &mouth, 0);
                MinimalSpawn(SetParamInt(d->scale.x) % 3, mouth.x, mouth.y, mouth.z);
                s->userByte = 1;
                SeStartAt(kSePop, &d->pos, nullptr, 0, 127);
                s->flags |= CONT_CONTENTS_DECIDED;
            }
            d->timer--;
        } else if (i > 0) {
            //! Only a player in reach is looked at: with nobody near there is no player to read.
            const TaskData1* pd = PlayerData1Tbl[i - 1];
            // The offer is renewed on each step a player is in reach, and the count starts on the
            // step that finds the player's action changed to it.
            if (pd && pd->action == kOfferedAction) {
                d->timer = PEMUPIPE_START;
                WobbleSet(task, 0.0f, 0.08f);
            } else if (PlayerWorkTbl[i - 1]) {
                PlayerWorkTbl[i - 1]->offerExtra = (s8)kOfferedAction;
            }
        }
    }
    ColliEnlist(task);
    // A damped spring. From offset 0 and speed 0.08 the first step gives offset 0.08 and speed
    // 0.08 * 0.95 - 0.08 * 0.15 = 0.064; the next gives offset 0.144.
    const f32 dd = Wobble(task) + WobbleSpeed(task);
    WobbleSet(task, dd, WobbleSpeed(task) * 0.95f - dd * 0.15f);
}

void PemuPipeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const f32 w = Wobble(task);
    // The push comes last in the test, so a return here leaves no matrix to pop.
    if (!TexListSetIfLoaded(&g_pipeTex) || !kzPushMatrix()) return;

    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The pipe gets thinner as it stretches: an offset of 0.1 gives 0.9 across and 1.09 in height.
    const KZS_VECTOR squash = {1.0f - w, 1.0f + 0.9f * w, 1.0f - w};
    if (KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_pipeModel, "object_pemupipe", "Pemu pipe"))
        DrawModelScaled(&squash, model);
    kzPopMatrix();
}

void PemuPipeDestroy(Task* task) {
    ComObjSlotsClear(task);
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonPemuPipeTextureLists[] = {&g_pipeTex, nullptr};
