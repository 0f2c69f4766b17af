// Stage 44's trucks (see o_ms_truck.h).
#include "src/stg44_Zintar/o_ms_truck.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_emerald.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stg44_Zintar/o_ms_madbox.h"
#include "src/task.h"
#include "src/utility.h"

KZS_MESH_MODEL* TruckHeadModel = nullptr;
KZS_MESH_MODEL* TruckTrailerModel = nullptr;
KZS_MESH_MODEL* TruckLightModel = nullptr;
KZS_TEXTURE_LIST* TruckTexList = nullptr;
KZS_OBJECT* TruckHeadTemplate = nullptr;
KZS_OBJECT* TruckTrailerTemplate = nullptr;

namespace stg44 {
namespace {
s32 Fold(s32 place) {
    return place > 4 ? 8 - place : place;
}
} // namespace

s32 TruckLightPlace(s32 frame) {
    return Fold((frame / 15) % 8);
}

void TruckInit(Task* truck) {
    if (!truck || !truck->data1) return;
    auto* w = static_cast<MoverWork*>(MEM_CALLOC(1, sizeof(MoverWork)));
    if (!w) return; // tried again at the next exec
    SlotSet(truck->work64, w);
    truck->exec = TruckExec;
    truck->disp = TruckDisplay;
    truck->dest = TruckFree;
    TaskData1* d = truck->data1;
    const bool head = d->index == 0;
    TruckPlace(truck, head ? (f32)TRUCK_GAP : 0.0f, nullptr);
    if (head) {
        Task* trailer = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, TruckInit, truck);
        if (trailer && trailer->data1) {
            TaskData1* t = trailer->data1;
            t->index = 1;
            t->pos = d->pos;
            for (s32 i = 0; i < 3; i++) t->ang[i] = d->ang[i];
            t->byte3 = d->byte3;
            if (d->byte3) {
                Task* piece = EmeraldSpawnChild(trailer, &d->pos, d->byte3 - 1);
                if (piece) piece->data1->byte3 = MOVER_PIECE;
            }
            trailer->userWord = truck->userWord;
        }
    }
    MoverNodeRegister(truck, head ? TruckHeadTemplate : TruckTrailerTemplate);
}

void TruckExec(Task* truck) {
    TaskData1* d = truck->data1;
    MoverWork* w = MoverWorkOf(truck);
    if (!w) return;
    if (d->action == 0) {
        d->action = 1;
        d->timer = 0;
    } else {
        d->timer = (s16)(d->timer + 1);
        if (PlayerInSphere(&d->pos, (f32)TRUCK_NEAR)) {
            SeKeepOwned(0, d, &d->pos, 1, 10, 30);
            if ((u16)d->timer % TRUCK_HORN == 0) SeKeepOwned(1, truck, &d->pos, 1, -10, 60);
            MoverPieceWake(truck);
        }
        TruckPlace(truck, w->speed, nullptr);
        w->speed = kTruckSpeed;
    }
    const KZS_VECTOR seat = {0.0f, 35.0f, -25.0f};
    MoverCarryUpdate(truck, d->index == 1 ? &seat : nullptr, true, (f32)TRUCK_STAND);
}

void TruckDisplay(Task* truck) {
    const TaskData1* d = truck->data1;
    KZS_MESH_MODEL* body = d->index == 0 ? TruckHeadModel : TruckTrailerModel;
    if (!body || !kzPushMatrix()) return;
    kzSetTextureList(TruckTexList);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, d->ang[1]);
    DrawCtrlSet(0x2400);
    LateDrawModel(body);
    DrawCtrlClear(0x2400);
    if (d->index == 0 && TruckLightModel) {
        const s32 e = GameFrameCount;
        const s32 a = TruckLightPlace(e), b = Fold(((e / 15) % 8 + 1) % 8);
        const f32 fade = (0.5f - (f32)(e % 15) / 15.0f) * 2.0f;
        if (kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, (f32)b * 11.5f);
            LateDrawModel(TruckLightModel);
            kzPopMatrix();
        }
        if (kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, (f32)a * 11.5f);
            LateDrawModelParam(TruckLightModel, ArgbLerp(0x00000000u, 0xFFFFFFFFu, fade > 0.0f ? fade : 0.0f));
            kzPopMatrix();
        }
    }
    kzPopMatrix();
}

void TruckFree(Task* truck) {
    MoverFree(truck);
}
} // namespace stg44
