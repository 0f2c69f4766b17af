// Stage 44's trucks (see o_ms_truck.h).
#include "src/stg44_Zintar/o_ms_truck.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_emerald.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg44_Zintar/o_ms_madbox.h"
#include "src/task.h"
#include "src/utility.h"

namespace stg44 {
namespace {
// The head, trailer and running light (mesh models), their texture list and the two collision
// models are the data module's.
enum Name : s32 { N_HEAD, N_TRAILER, N_LIGHT, L_TRUCK, C_HEAD, C_TRAILER, N_COUNT };
const char* const kNames[N_COUNT] = {"mesh_stg44_truck_head", "mesh_stg44_truck_trailer", "mesh_stg44_truck_light",
                                     "texlist_stg44_truck", "object_stg44_cl_truck_head", "object_stg44_cl_truck_trailer"};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 44 trucks"};

// Turns eight steps into a run to and fro: 0 1 2 3 4 3 2 1, so step 5 is place 3 and step 7 is
// place 1.
s32 Fold(s32 place) {
    return place > 4 ? 8 - place : place;
}
} // namespace

s32 TruckLightPlace(s32 frame) {
    return Fold(ClockStep(frame, 15, 8));
}

// Sets up both halves. The head (index 0) spawns its trailer with this same routine and runs it at
// once; with index 1 the trailer skips that branch. An early return leaves the task's exec
// unchanged, so the set-up is tried again later.
void TruckInit(Task* truck) {
    if (!truck || !truck->data1 || !MoverCircuitUsable(truck)) return; // waits for a circuit with points
    auto* w = static_cast<MoverWork*>(MEM_CALLOC(1, sizeof(MoverWork)));
    if (!w) return; // tried again at the next exec
    SlotSet(truck->work64, w);
    StageObjectStart(truck, TruckExec, TruckDisplay, TruckFree);
    TaskData1* d = truck->data1;
    const bool head = d->index == 0;
    // The head starts 80 along the circuit and the trailer at 0. Both then move at the same speed,
    // which is what keeps the gap.
    TruckPlace(truck, head ? (f32)TRUCK_GAP : 0.0f, nullptr);
    if (head) {
        Task* trailer = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, TruckInit, truck);
        if (trailer && trailer->data1) {
            TaskData1* t = trailer->data1;
            // Must be set before TruckInit runs on the trailer, or it would take itself for a head
            // and spawn a trailer of its own, without end.
            t->index = 1;
            t->pos = d->pos;
            for (s32 i = 0; i < 3; i++) t->ang[i] = d->ang[i];
            t->byte3 = d->byte3;
            if (d->byte3) {
                // Byte 3 holds the hunt piece's number plus one, with 0 for none: a 3 spawns piece
                // 2. The piece is made as a child of the trailer, not of the head.
                Task* piece = EmeraldSpawnChild(trailer, &d->pos, d->byte3 - 1);
                if (piece) piece->data1->byte3 = MOVER_PIECE;
            }
            // Hands over the circuit, which the trailer's own TruckInit needs before it can start.
            trailer->userWord = truck->userWord;
            // Its first exec at once, as the manager runs the head's: both start running in the
            // same frame and stay 80 apart.
            TruckInit(trailer);
        }
    }
    MoverNodeRegister(truck, g_ex.Object(head ? C_HEAD : C_TRAILER));
}

void TruckExec(Task* truck) {
    TaskData1* d = truck->data1;
    MoverWork* w = MoverWorkOf(truck);
    if (!w) return;
    // The first exec only starts the clock; moving begins with the second. Head and trailer both
    // go through this, so neither gets a frame ahead.
    if (d->action == 0) {
        d->action = 1;
        d->timer = 0;
    } else {
        d->timer = (s16)(d->timer + 1);
        if (PlayerInSphere(&d->pos, (f32)TRUCK_NEAR)) {
            SeKeepOwned(0, d, &d->pos, 1, 10, 30);
            // The timer is a signed 16-bit count that wraps to negative after 32767; read as
            // unsigned the remainder stays valid. The horn sounds only if a player is in range on
            // the very frame that divides by 120.
            if ((u16)d->timer % TRUCK_HORN == 0) SeKeepOwned(1, truck, &d->pos, 1, -10, 60);
            MoverPieceWake(truck);
        }
        // The move uses the speed left by the exec before, and the constant is stored after it for
        // the next one.
        TruckPlace(truck, w->speed, nullptr);
        w->speed = kTruckSpeed;
    }
    // A fixed place on the trailer, passed on for index 1 only; the head passes none.
    const KZS_VECTOR seat = {0.0f, 35.0f, -25.0f};
    MoverCarryUpdate(truck, d->index == 1 ? &seat : nullptr, true, (f32)TRUCK_STAND);
}

void TruckDisplay(Task* truck) {
    const TaskData1* d = truck->data1;
    auto* body = g_ex.As<KZS_MESH_MODEL>(d->index == 0 ? N_HEAD : N_TRAILER);
    if (!body || !g_ex.SetList(L_TRUCK) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    // The head is drawn with the ordinary alpha blend whatever the draw before it left.
    if (d->index == 0 && kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    DrawCtrlSet(0x2400);
    LateDrawModel(body);
    // Cleared straight after the body, so the light below is drawn without these control bits.
    DrawCtrlClear(0x2400);
    auto* light = d->index == 0 ? g_ex.As<KZS_MESH_MODEL>(N_LIGHT) : nullptr;
    if (light) {
        const s32 e = GameFrameCount;
        // Place a is where the light is and b where it goes next: at step 4 they are 4 and 3, at
        // step 7 they are 1 and 0. The remainder by 8 joins the end of the run to its start.
        const s32 a = TruckLightPlace(e), b = Fold((ClockStep(e, 15, 8) + 1) % 8);
        // Falls from 1 to 0 over the first half of the 15 frames: step 3 gives (0.5 - 0.2) x 2 =
        // 0.6. From step 8 on it is negative and is held to 0 where it is used.
        const f32 fade = (0.5f - (f32)ClockStep(e, 1, 15) / 15.0f) * 2.0f;
        if (kzPushMatrix()) {
            // The next place is drawn at full strength and the place being left fades behind it,
            // which gives the light its tail. Places are 11.5 apart, so place 3 lies at 34.5.
            kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, (f32)b * 11.5f);
            LateDrawModel(light);
            kzPopMatrix();
        }
        if (kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, (f32)a * 11.5f);
            LateDrawModelParam(light, ArgbLerp(0x00000000u, 0xFFFFFFFFu, fade > 0.0f ? fade : 0.0f));
            kzPopMatrix();
        }
    }
    kzPopMatrix();
}

void TruckFree(Task* truck) {
    MoverFree(truck);
}
} // namespace stg44
