// Hero-type module: the two-player special moves and the tasks beside them. Level 1 speeds the
// user up, level 3 freezes the opponent (time stop) or, for Lirra, takes the opponent's
// controller away (the flash); the manager of the charged spin holds the player's speed cap down
// while the charge is held. Each move is a task that ends by itself and undoes what it changed.
#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/adx.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_item.h"
#include "src/player_start.h"
#include "src/playersub.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

u8 TimeStopMask = 0;
Task* LirraFlashTask = nullptr;
Task* PosBar = nullptr;

namespace {

// The records of the move tasks (kept in the task's 16-byte record).
struct TimeStopWork {
    u8 user, victim;
    u16 frames; // starts at 1
    u16 duration;
    u16 pad;
    u32 spare[2];
};
struct LirraFlashWork {
    u8 victim;
    u8 padTaken; // 1 once the flash switched off a pad that was on: only that pad is given back
    u16 frames;
    u16 duration;
    u16 pad2;
    u32 spare[2];
};
// The charge keeps the player's records to recognise them: they are read only while the player
// tables still hold them, since a switch of base character frees them.
struct LightSpinWork {
    TaskData1* data1;
    PlayerWork* pw;
    f32 saved; // the player's speedCap before the charge
    s32 player;
};
static_assert(sizeof(TimeStopWork) == 16 && sizeof(LirraFlashWork) == 16 && sizeof(LightSpinWork) == 16);

template <typename T> T* Rec(Task* t) {
    return reinterpret_cast<T*>(t->work16);
}

Task* MoveTask(s32 level, TaskRoutine exec, const char* name) {
    Task* t = TaskSpawn(TASK_WORK16, level, exec, name);
    return t && t->work16 ? t : nullptr;
}

s32 Victim(s32 user) {
    return user == 0 ? 1 : 0;
}

void Voice(s32 clip) {
    if (clip) VoiceStart(2, clip);
}

// Extra frames of the freezes by the user's trail level.
s32 TrailFrames(s32 user) {
    const s32 level = TwoPlayerTrailLevel(user);
    return level == 3 ? 600 : level == 6 ? 1200 : 0;
}

struct WindCutterWork {
    u8 victim, user;
    u16 frames;
    u32 spare[3];
};
static_assert(sizeof(WindCutterWork) == 16);

void WindCutterMoveExec(Task* task) {
    WindCutterWork* w = Rec<WindCutterWork>(task);
    TaskData1* vd = PlayerData1Tbl[w->victim];
    PlayerWork* vw = PlayerWorkTbl[w->victim];
    const PlayerWork* uw = PlayerWorkTbl[w->user];
    if (GameFrameCount < 60 || !vd || !vw || !uw) {
        TaskRetire(task);
        return;
    }
    const u16 n = w->frames++;
    if (n >= 60) {
        TaskRetire(task);
        return;
    }
    if (n == 20) {
        if (uw->charId == TARVO_ID) WindCutterSpawn(w->victim, w->user);
        if (uw->charId == DRAVIK_ID) VendraSpearFan(w->user, w->victim);
        if (uw->charId == LIRRA_ID) StormHeartGenerator(w->user, w->victim, 0.72f);
        SeKeep(uw->baseChar == PLBASE_HERO ? 0x200F : 0x2010, task, 1, 0, 60);
    }
    if (n != 40) return;
    if (TwoPlayerMode) {
        if (vd->action == 87) return;
        vd->status |= PLST_HIT;
        if (TwoPlayerTrailLevel(w->user) == 5) {
            vw->noCtrl = 300;
            ConfuStarSpawn(w->victim);
        } else if (uw->costume == 1 && uw->charId == TARVO_ID) {
            vw->noCtrl = 180;
            ConfuStarSpawn(w->victim);
        }
    } else if (vw->spd.x < vw->phys.runSpeed) {
        vd->status |= PLST_HIT;
    }
}

void SpeedUpMoveEnd(Task* task) {
    PlayerWork* pw = SpeedUpPlayer(Rec<SpeedUpWork>(task));
    if (!pw) return;
    pw->phys.runAccel *= 0.25f;
    pw->phys.speedCap *= 0.4f;
    pw->phys.frictionStop *= 0.4f;
}

// The veil over the victim's part of the screen with the seconds the move has left: drawn on the
// whole screen (also in split screen), from the window's left edge on a wide window.
void VictimVeil(s32 victim, s32 frames, s32 duration, u32 colour, u32 blend) {
    PlayerVeilWithSeconds(victim, frames, duration, TwoPlayerMode != 0, {colour, colour, colour, colour},
                          blend);
}

void TimeStopOverlayDisplay(Task* task) {
    const TimeStopWork* w = Rec<TimeStopWork>(task);
    if (FrozenPlayer != 0 || CameraCurScreen != w->victim) return;
    VictimVeil(w->victim, w->frames, w->duration, 0xFF808080u, 0x40000000u);
}

void LirraFlashOverlayDisplay(Task* task) {
    const LirraFlashWork* w = Rec<LirraFlashWork>(task);
    if (FrozenPlayer != 0) return;
    VictimVeil(w->victim, w->frames, w->duration, 0xFF80556Cu, 0x84000000u);
}

void TimeStopMoveExec(Task* task) {
    TimeStopWork* w = Rec<TimeStopWork>(task);
    if (VictimMashed(w->victim)) w->frames = (u16)(w->frames + 5);
    if (!PlayerData1Tbl[w->victim] || w->frames >= w->duration || StageCleared == 1) {
        TaskRetire(task);
        return;
    }
    w->frames++;
}

void TimeStopMoveEnd(Task* task) {
    const TimeStopWork* w = Rec<TimeStopWork>(task);
    TimeStopMask &= (u8) ~(1u << w->victim);
    //! The kept sound is stopped for every victim: it is owned by the task.
    SeStopOwner(task);
}

void LirraFlashMoveExec(Task* task) {
    LirraFlashWork* w = Rec<LirraFlashWork>(task);
    if (w->frames == 20) {
        w->padTaken = PlayerPadOn[w->victim] == 1;
        PadControlOff(w->victim);
        task->disp2 = LirraFlashOverlayDisplay;
    }
    if (w->frames > 20 && VictimMashed(w->victim)) w->frames = (u16)(w->frames + 5);
    if (!PlayerData1Tbl[w->victim] || w->frames >= w->duration + 20 || StageCleared == 1) {
        TaskRetire(task);
        return;
    }
    w->frames++;
}

void LirraFlashMoveEnd(Task* task) {
    const LirraFlashWork* w = Rec<LirraFlashWork>(task);
    //! A pad the flash did not take (a computer-driven opponent's, or a flash ended before its
    //! frame 20) stays as it is.
    if (w->padTaken && !StageCleared) PadControlOn(w->victim);
    SeStopOwner(task);
    if (LirraFlashTask == task) LirraFlashTask = nullptr;
}

constexpr f32 kChargeCap = 0.5f; // the speed cap while a charge is held

// The charging player's work while the player tables still hold the records the charge began
// with, else null.
PlayerWork* LightSpinPlayer(const LightSpinWork* w) {
    const s32 pl = w->player;
    if (pl < 0 || pl >= PLAYER_MAX || !w->pw || !w->data1) return nullptr;
    if (PlayerWorkTbl[pl] != w->pw || PlayerData1Tbl[pl] != w->data1) return nullptr;
    return w->pw;
}

void LightSpinChargeExec(Task* task) {
    const LightSpinWork* w = Rec<LightSpinWork>(task);
    PlayerWork* pw = LightSpinPlayer(w);
    const s32 pl = w->player;
    const bool released = pw && pl < 2 && PadActionReleased[pl];
    if (!pw || (pw->status & PLWS_MISSED) || !(w->data1->status & 0x200) || released) {
        TaskRetire(task);
        return;
    }
    if ((GameFrameCount & 3) == 0) SpiralTrailRiseSpawn(pl);
}

// The cap comes back as saved, scaled by whatever a boost that overlapped the charge (a speed-up
// shoe, which takes back its own factor when it ends) did to the held 0.5 meanwhile: putting the
// saved cap back as it stands would leave the player doubled or halved once both have ended.
void LightSpinChargeEnd(Task* task) {
    const LightSpinWork* w = Rec<LightSpinWork>(task);
    if (PlayerWork* pw = LightSpinPlayer(w)) pw->phys.speedCap = w->saved * (pw->phys.speedCap / kChargeCap);
}

// The stage end points that the position bar measures against.
struct StageEndPoint {
    s32 stage;
    f32 x, y, z;
};
const StageEndPoint kEndPoints[11] = {
    {14, -9970.0f, -6973.0f, -18440.0f},
    {4, 9135.0f, -3120.0f, -5058.0f},
    {13, 7660.0f, -14415.0f, 6180.0f},
    {52, -1540.0f, -6030.0f, 9056.0f},
    {54, 13385.0f, -35250.0f, 10050.0f},
    {3, 10936.0f, -1850.0f, 11060.0f},
    {57, 4913.0f, 0.0f, -10317.0f},
    {6, -1343.7f, -4928.0f, 10098.0f},
    {30, 2531.0f, -20915.0f, 11260.0f},
    {40, 4380.0f, -4970.0f, 10531.0f},
    {91, 0.0f, 0.0f, 0.0f},
};

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return sqrtf(x * x + y * y + z * z);
}

void PosBarExec(Task* task) {
    PosBarWork* w = Rec<PosBarWork>(task);
    KZS_VECTOR end;
    StageEndPointGet(&end);
    for (s32 p = 0; p < 2; p++) {
        if (!PlayerData1Tbl[p]) continue;
        const f32 left = w->total - Distance(PlayerData1Tbl[p]->pos, end);
        w->progress[p] = (left > 0.0f ? left : 0.0f) * w->inverse;
    }
}

// The bar along the bottom of the screen with both players' life icons at their progress; the
// leader's icon is drawn last, on top.
void PosBarDisplay(Task* task) {
    if (FrozenPlayer || StageCleared || !HudShown || (StageLoopState != 16 && StageLoopState != 17)) return;
    const PosBarWork* w = Rec<PosBarWork>(task);
    const FullScreenViewport whole(CameraScreenCount > 1);
    auto bar = [](f32 x0, f32 x1, f32 y0, f32 y1, f32 depth, u32 colour) {
        const KzScreenColVertex v[4] = {{x0, y0, depth, colour},
                                        {x1, y0, depth, colour},
                                        {x0, y1, depth, colour},
                                        {x1, y1, depth, colour}};
        kzDrawPolygon2D(1, 4, v);
    };
    bar(159.0f, 481.0f, 415.0f, 425.0f, 0.9987f, 0xFFC0C0C0u);
    bar(160.0f, 480.0f, 416.0f, 424.0f, 0.9988f, 0xFFC0C040u);
    const s32 first = w->progress[1] < w->progress[0] ? 1 : 0;
    for (const s32 p : {first, 1 - first}) {
        const PlayerWork* pw = PlayerWorkTbl[p];
        if (!pw) continue;
        const s32 id = pw->charId;
        KZS_TEXTURE_LIST* icon = id == TARVO_ID || id == DRAVIK_ID || id == LIRRA_ID || id == METALTARVO_ID
                                     ? HudLifeIconList(id)
                                     : nullptr;
        if (!TexListHoldsTexture(icon)) continue; // its picture did not load
        kzSetTextureList(icon);
        kzSetTexture(0);
        const f32 x = 320.0f * w->progress[p];
        HudQuad(144.0f + x, 404.0f, 176.0f + x, 436.0f, 0.9989f, 0.0f, 0.0f, 1.0f, 1.0f, HUD_WHITE);
    }
    kzSetTextureList(HudTexListGet());
}

void PosBarEnd(Task*) {
    PosBar = nullptr;
}

} // namespace

s32 StageEndPointGet(KZS_VECTOR* out) {
    s32 i = 0;
    while (i < 11 && kEndPoints[i].stage != StageNumber)
        i++;
    if (out)
        *out = i < 11 ? KZS_VECTOR{kEndPoints[i].x, kEndPoints[i].y, kEndPoints[i].z} : KZS_VECTOR{0, 0, 0};
    return i;
}

void PosBarCreate() {
    if (PosBar) return;
    Task* t = MoveTask(0, PosBarExec, "PosBar2PMan");
    if (!t) return;
    PosBar = t;
    t->dest = PosBarEnd;
    t->disp2 = PosBarDisplay;
    f32 start[3];
    s32 ang[3];
    StartPositionGet(0, start, ang);
    KZS_VECTOR end;
    StageEndPointGet(&end);
    PosBarWork* w = Rec<PosBarWork>(t);
    w->total = Distance({start[0], start[1], start[2]}, end);
    // A start on the end point has no distance to cover: progress stays 0 rather than NaN.
    w->inverse = w->total > 0.0f ? 1.0f / w->total : 0.0f;
}

void SpeedUpMoveStart(TarvoWork* tw, TaskData1* d) {
    PlayerWork* pw = &tw->head;
    const s32 user = pw->pl;
    if (Task* t = MoveTask(2, SpeedUp2PExec, "Tarvo2PSpeedUpMan")) {
        t->dest = SpeedUpMoveEnd;
        Rec<SpeedUpWork>(t)->player = (u8)user;
        Rec<SpeedUpWork>(t)->work = pw;
        pw->phys.runAccel *= 4.0f;
        pw->phys.speedCap *= 2.5f;
        pw->phys.frictionStop *= 2.5f;
        if (d->action == 1) pw->spd.x *= 2.0f;
    }
    EctoplasmAuraSpawn(user);
    if (user >= 0 && user < 2) SpecialAttackLevel[user][0] = 0;
    Voice(pw->charId == TARVO_ID ? 1521 : pw->charId == LIRRA_ID ? 2675 : pw->charId == DRAVIK_ID ? 1520 : 0);
    VibStartRamp(user, 2, 59, 32);
}

void WindCutterMoveStart(TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    const s32 user = pw->pl;
    if (Task* t = MoveTask(3, WindCutterMoveExec, "Tarvo2PWindCutterMan")) {
        Rec<WindCutterWork>(t)->victim = (u8)Victim(user);
        Rec<WindCutterWork>(t)->user = (u8)user;
    }
    if (user >= 0 && user < 2) SpecialAttackLevel[user][1] = 0;
    if (pw->baseChar == PLBASE_HERO) {
        Voice(pw->charId == TARVO_ID ? 1523 : pw->charId == LIRRA_ID ? (VoiceLanguage ? 2677 : 2664) : 0);
        PoseEffectManCreate(user, 118);
    } else if (pw->baseChar == PLBASE_RIVAL) {
        Voice(pw->charId == DRAVIK_ID ? 1522 : 0);
        PoseEffectManCreate(user, 182);
    }
}

void TimeStopMoveStart(TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    const s32 user = pw->pl, victim = Victim(user);
    TimeStopMask |= (u8)(1u << victim);
    Task* t = MoveTask(2, TimeStopMoveExec, "Tarvo2PTimeStopMan");
    if (t) {
        TimeStopWork* w = Rec<TimeStopWork>(t);
        w->user = (u8)user;
        w->victim = (u8)victim;
        w->frames = 1;
        w->duration = (u16)((pw->charId == DRAVIK_ID && pw->costume == 1 ? 300 : 600) + TrailFrames(user));
        t->dest = TimeStopMoveEnd;
        t->disp4 = TimeStopOverlayDisplay;
    } else {
        TimeStopMask &= (u8) ~(1u << victim); // nothing would ever release the victim
    }
    VendraControlFlashSpawn(user);
    if (pw->charId == TARVO_ID) {
        if (t) SeKeep(0x2013, t, 1, 0, 600);
        Voice(1525);
        PoseEffectManCreate(user, 118);
    } else if (pw->charId == DRAVIK_ID) {
        SeStart(0x200D, t, 0, 0);
        Voice(1524);
        PoseEffectManCreate(user, 182);
    }
    if (user >= 0 && user < 2) SpecialAttackLevel[user][2] = 0;
}

void LirraFlashMoveStart(TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    const s32 user = pw->pl;
    Task* t = MoveTask(2, LirraFlashMoveExec, "Lirra2PLirraFlashMan");
    if (user >= 0 && user < 2) SpecialAttackLevel[user][2] = 0;
    if (!t) return;
    LirraFlashWork* w = Rec<LirraFlashWork>(t);
    w->victim = (u8)Victim(user);
    w->duration = (u16)(1200 + TrailFrames(user));
    t->dest = LirraFlashMoveEnd;
    SeKeep(0x2013, t, 1, 0, 600);
    Voice(2672);
    PoseEffectManCreate(user, 118);
    KissHeartSpawn(user);
    if (!LirraFlashTask) LirraFlashTask = t;
}

void LightSpinChargeStart(TarvoWork* tw, TaskData1* d) {
    Task* t = MoveTask(0, LightSpinChargeExec, "ManageTarvoLightSpinCharge");
    if (!t) return;
    LightSpinWork* w = Rec<LightSpinWork>(t);
    w->data1 = d;
    w->pw = &tw->head;
    w->saved = tw->head.phys.speedCap;
    w->player = tw->head.pl;
    t->dest = LightSpinChargeEnd;
    tw->head.phys.speedCap = kChargeCap;
}

void TarvoSpecialOffer(TarvoWork* tw, TaskData1* d) {
    PlayerWork* pw = &tw->head;
    const s32 p = pw->pl;
    if ((!TwoPlayerMode && StageNumber != 42) || pw->charId == METALTARVO_ID || p < 0 || p > 1) return;
    if (SpecialAttackTimer[p] > 0 || StageCleared || (d->action != 0 && d->action != 1)) return;
    if (SpecialAttackLevel[p][2]) {
        if (pw->charId == LIRRA_ID ? LirraFlashTask != nullptr : (TimeStopMask & ~(1u << p)) != 0) return;
        figrule::Offer(pw, 86);
    } else if (SpecialAttackLevel[p][1]) {
        figrule::Offer(pw, 85);
    } else if (SpecialAttackLevel[p][0]) {
        figrule::Offer(pw, 84);
    }
}
