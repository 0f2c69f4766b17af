// The kindergarten's rooms (minimal stand-in, see the header).
#include "src/Pemu/stg_kinder/kinder_room.h"

#include "src/Pemu/al_stage.h"
#include "src/land.h"
#include "src/player.h"
#include "src/stage_frame.h"

s32 KinderRoom = 0;
s32 KinderRoomValue = 0;

void KinderRoomSwitch() {
    KinderRoom = KinderRoomNext;
    KinderRoomValue = KinderRoomNextValue;
    LandManagerCreateSorted(static_cast<LandTable*>(StageExportNamed("objLandTableKinderHo")));
    if (TaskData1* p = PlayerData1Tbl[0]) {
        p->pos = {0.0f, 0.0f, 0.0f};
        p->ang[1] = -0x4000;
    }
}
