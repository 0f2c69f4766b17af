// The kindergarten area's master: the set-up, the room requests with the fade between rooms,
// the leave to the lobby, and the player's suspension while a room shows its menus.
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Pemu/al_camera.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/player.h"
#include "src/adx.h"
#include "src/player_request.h"
#include "src/stage_frame.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"

// Runs the area from one master task. MasterExec spends two frames clearing the flags, one loading
// and building, and one restoring what the player carried, then serves requests every frame.
// KinderRoomRequest only records a target and sets a flag; MasterExec answers by darkening the
// screen and calling KinderRoomSwitch at full black, then lightens it again. FadeDisplay draws the
// shared fade level, and MasterDestruct undoes the set-up.
u8 KinderRoomFlags = 0;
s32 KinderRoomNext = 0;
s32 KinderRoomNextValue = 0;
s32 KinderFadeLevel = 0;
Task* KinderMaster = nullptr;

namespace {
s32 g_suspended = 0;
// The kindergarten's object textures: a list without entries would take no texture from its archive.
KZS_TEXTURE_NAME g_kinderTexEntries[8];
KZS_TEXTURE_LIST g_kinderTex = {g_kinderTexEntries, 8};
KZS_TEXTURE_LIST g_adTex = {nullptr, 0};
} // namespace

KZS_TEXTURE_LIST* KinderObjTexList() {
    return &g_kinderTex;
}

namespace {

void FadeDisplay(Task*) {
    if (KinderFadeLevel <= 0) return;
    // The level becomes the alpha byte over black, so 128 gives 0x80000000. It must not pass 255:
    // 261 would shift to 0x05000000, an almost clear screen.
    const u32 c = static_cast<u32>(KinderFadeLevel) << 24;
    const f32 pos[8] = {0.0f, 0.0f, 0.0f, 480.0f, 640.0f, 0.0f, 640.0f, 480.0f};
    const u32 colours[4] = {c, c, c, c};
    SpriteQuadRec q = {pos, colours, nullptr};
    SpriteDrawQuad(&q, -1.01f, 0x40);
}

void MasterDestruct(Task* task) {
    KinderWholeMsgFree();
    KinderDummyCanvasFree();
    KinderHeldPemu = nullptr;
    KinderRoom = -1;
    KinderRoomTask = nullptr;
    AlMsgFontRelease();
    if (g_adTex.entries) kzReleaseTextureList(&g_adTex);
    g_adTex = {nullptr, 0};
    GardenTexGroupRelease(1);
    // Comes after KinderHeldPemu is cleared, so a player still suspended is set going again
    // without a creature being put into the hands.
    KinderPlayerResume();
    if (task == KinderMaster) KinderMaster = nullptr;
    if (task == GardenAreaMaster) GardenAreaMaster = nullptr;
}

void MasterExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    switch (d->action) {
    case 0:
    case 1:
        // Cleared on both early frames, so a room request made before the set-up is dropped.
        KinderRoomFlags = 0;
        d->action++;
        return;
    case 2:
        // KinderRoomSwitch takes no arguments, so the request values are zeroed before the first
        // switch below.
        KinderRoomNext = 0;
        KinderRoomNextValue = 0;
        KinderWholeMsgLoad();
        KinderDummyCanvasMake();
        AlCameraManagerCreate();
        AlNormalCameraCreate();
        KinderRoomSwitch();
        GardenTexLoad(1, "AL_STG_KINDER_OBJ_TEX", &g_kinderTex);
        StageLightPreset(&GardenLightA, &GardenLightB);
        StageLightSetForPlayer(0);
        MusicSelect("pemu_k_m.adx");
        MusicFadeIn(0);
        kzSetBackColor3(0xFF001A9Cu, 6812, 6812);
        ALW_ControlCreate();
        AlMsgFontOpen();
        TexArchiveLoad("al_stg_kinder_ad_tex", &g_adTex);
        d->action = 3;
        return;
    case 3:
        KinderHeldPemu = GardenCarriedPemuRestore();
        GardenCarriedItemRestore();
        d->action = 4;
        return;
    default:
        break;
    }
    // Leaving is tested before a pending room, and its flag is dropped at once so that the area
    // change is requested a single time.
    if (KinderRoomFlags & KINDER_LEAVE) {
        KinderRoomFlags &= static_cast<u8>(~KINDER_LEAVE);
        kzSetBackColor3(0xFF000000u, 0xFF000000u, 0xFF000000u);
        GardenAreaChangeRequest(GARDEN_AREA_LOBBY);
    } else if ((KinderRoomFlags & KINDER_ROOM_PENDING) && !(KinderRoomFlags & KINDER_FADING)) {
        KinderRoomFlags |= KINDER_FADING;
    }
    if (KinderRoomFlags & KINDER_FADING) {
        // From 0 the level is 252 after 28 frames and is cut to 255 on the 29th. Both flags fall
        // with the switch, so the next frame starts back down.
        KinderFadeLevel += 9;
        if (KinderFadeLevel >= 255) {
            KinderFadeLevel = 255;
            KinderRoomFlags &= static_cast<u8>(~(KINDER_ROOM_PENDING | KINDER_FADING));
            KinderRoomSwitch();
        }
    } else {
        KinderFadeLevel -= 9;
        if (KinderFadeLevel < 0) KinderFadeLevel = 0;
    }
}
} // namespace

void KinderMasterCreate() {
    KinderFadeLevel = 0;
    Task* t = StageTaskCreate(2, MasterExec, "AlgKinderMaster");
    if (!t) return;
    t->dest = MasterDestruct;
    t->dispExtra = FadeDisplay;
    KinderMaster = t;
    GardenAreaMaster = t;
    ShadowTexTaskCreate();
}

// The first request stands until its switch; later ones are ignored but also get 1, so the result
// does not tell whether the room was accepted.
s32 KinderRoomRequest(s32 room, s32 value) {
    if (!(KinderRoomFlags & KINDER_ROOM_PENDING)) {
        KinderRoomFlags |= KINDER_ROOM_PENDING;
        KinderRoomNext = room;
        KinderRoomNextValue = value;
    }
    return 1;
}

// Suspensions are not counted: after two calls, one KinderPlayerResume is enough.
void KinderPlayerSuspend() {
    if (g_suspended) return;
    PlayerTaskSuspend();
    g_suspended = 1;
}

void KinderPlayerResume() {
    if (!g_suspended) return;
    PlayerTaskResume();
    g_suspended = 0;
    // The creature carried in goes back into player 1's hands, at its position, set for carrying.
    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* p = PlayerData1Tbl[0];
    Task* pemu = KinderHeldPemu;
    // The player is already running again here; this only skips the hand-over when there is
    // nothing to carry, no player, or the creature is already held.
    if (!pemu || !pemu->data1 || !pw || !p || pw->held == pemu) return;
    pemu->data1->pos = p->pos;
    PemuWork* w = PemuWorkOf(pemu);
    w->flags |= PEMU_FLAG_SCRIPT | PEMU_FLAG_MOVE | PEMU_FLAG_AI | 0x20u | 0x1000u | 0x200u;
    w->flags &= ~(PEMU_FLAG_LIFE | PEMU_FLAG_COLLI);
    pw->held = pemu;
    pemu->data1->status |= 0x8000;
    p->status |= PLST_HOLDING;
}
