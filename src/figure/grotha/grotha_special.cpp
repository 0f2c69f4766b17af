// Treasure-hunter module: the two-player special moves (level 1 the earthquake, level 2 the earth
// flame, level 3 the power flash), their offer, and the start of the sunglasses move. Each move
// is a task of its own that finds its players again every frame through the player tables and
// touches the victim only while the victim's records exist.
#include "src/Camera/camera.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzviewport.h"
#include "src/adx.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/player_request.h"
#include "src/playersub.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/utility.h"
#include "src/vibration.h"

using namespace gro;

Task* PowerFlashTask[2];

namespace {

// The move records (the task's 16-byte slot).
struct QuakeWork {
    u8 victim;
    u8 userId;
    u16 frames;
    u8 due; // 1 once the 60 frames have run: the quake strikes only then
    u8 pad[3];
};
struct FlameWork {
    u8 user;
    u8 victim;
    u16 frames;
};
struct FlashWork {
    u8 victim;
    u8 userId;
    u16 frames;
    u16 duration;
    u8 padTaken; // 1 once the flash switched off a pad that was on: only that pad is given back
    u8 pad;
};
static_assert(sizeof(QuakeWork) == 8 && sizeof(FlameWork) == 4 && sizeof(FlashWork) == 8);

template <typename T> T* Rec(Task* task) {
    return task && task->work16 ? reinterpret_cast<T*>(task->work16) : nullptr;
}

s32 VictimOf(s32 user) {
    return user == 0 ? 1 : 0;
}

// Voices of the moves: a kind-3 user stops the busy channels and plays in class 3.
void MoveVoice(const TaskData1* d, s32 clip) {
    if (!clip) return;
    if (d && d->kind == 3) {
        VoicesStopBusy();
        VoiceStart(3, clip);
    } else {
        VoiceStart(2, clip);
    }
}

Task* MoveTask(s32 level, TaskRoutine exec, const char* name) {
    return TaskSpawn(TASK_WORK16, level, exec, name);
}

// The pose of the earth flame and the power flash.
void Pose(TaskData1* d, PlayerWork* pw, s32 v4, s32 v15, s32 v5) {
    if (Base4(pw)) {
        PoseEffectManCreate(pw->pl, 134);
        MoveVoice(d, pw->charId == ORESSA_ID ? v15 : v4);
    } else if (pw->baseChar == PLBASE_HEROINE) {
        PoseEffectManCreate(pw->pl, 176);
        MoveVoice(d, pw->charId == VIREEN_ID ? v5 : 0);
    }
}

bool Digging(u8 a) {
    return (a >= 61 && a <= 63) || (a >= 65 && a <= 67);
}

} // namespace

s32 GrothaSpecialMoveOffer(GrothaWork* gw, TaskData1* d) {
    PlayerWork* pw = &gw->head;
    const s32 p = pw->pl;
    if (p < 0 || p > 1 || (!TwoPlayerMode && StageNumber != 33)) return 0;
    if (SpecialAttackTimer[p] > 0 || StageCleared || (d->action != 0 && d->action != 1)) return 0;
    const u8* lv = SpecialAttackLevel[p];
    if (lv[2]) {
        if (!PowerFlashTask[p]) Offer(pw, 85);
    } else if (lv[1]) {
        Offer(pw, 84);
    } else if (lv[0]) {
        Offer(pw, 83);
    } else {
        return 0;
    }
    return 1;
}

void EarthquakeMoveStart(TaskData1* d, KZS_VECTOR* velocity, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    const s32 p = pw->pl;
    if (p >= 0 && p < 2) SpecialAttackLevel[p][0] = 0;
    Task* t = MoveTask(3, EarthquakeMoveExec, "Grotha2PEarthquakeMan");
    if (!t) return;
    QuakeWork* r = Rec<QuakeWork>(t);
    r->victim = (u8)VictimOf(p);
    r->userId = (u8)pw->charId;
    t->dest = EarthquakeMoveEnd;
    if (!OnGround(d)) return;
    const bool b4 = Base4(pw);
    MoveVoice(d, b4 ? (pw->charId == ORESSA_ID ? 2721 : 1246) : (pw->charId == VIREEN_ID ? 1247 : 0));
    PlayerHoldRelease(d, pw);
    pw->spd = {0.0f, 0.0f, 0.0f};
    if (velocity) *velocity = {0.0f, 0.0f, 0.0f};
    d->action = GRACT_DIG_FAIL;
    pw->motion.request = b4 ? 138 : 178;
    pw->motion.next = 0;
    d->status &= (u16)~0x2500;
}

void EarthquakeMoveExec(Task* task) {
    QuakeWork* r = Rec<QuakeWork>(task);
    if (!r) return;
    const u16 before = r->frames++;
    if (!PlayerData1Tbl[r->victim]) {
        TaskRetire(task);
    } else if (before >= 59) {
        r->due = 1;
        TaskRetire(task);
    }
}

void EarthquakeMoveEnd(Task* task) {
    QuakeWork* r = Rec<QuakeWork>(task);
    // A quake released before its count ran (a restart releases the stage's task levels and
    // keeps the players) does not strike the victim's new life.
    if (!r || !r->due || GameFrameCount < 60 || StageCleared || FrozenPlayer) return;
    const s32 v = r->victim;
    //! The victim may be gone (its exec retired first, or the stage is being torn down).
    TaskData1* vd = v < PLAYER_MAX ? PlayerData1Tbl[v] : nullptr;
    PlayerWork* vw = v < PLAYER_MAX ? PlayerWorkTbl[v] : nullptr;
    if (!vd || !vw) return;
    if (v < CAMERA_SCREEN_MAX) {
        CameraScreens[v].shakeState = 1;
        CameraScreens[v].shakeCount = 60;
        CameraScreens[v].shakeAmp = 3.0f;
    }
    if (OnGround(vd)) {
        PlayerKnockBack(v, 0.0f, 0.0f, 0.0f);
        vw->requestArg = 123;
        vw->noCtrl = r->userId == VENDRA0_ID ? 300 : 120;
    }
    SeKeep(0x2011, vd, 1, 0, 60);
    VibStartRamp(v, 7, 36, 48);
    VibStart(VictimOf(v), 15, 0, 5);
}

void EarthFlameMoveStart(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    const s32 p = pw->pl;
    if (p >= 0 && p < 2) SpecialAttackLevel[p][1] = 0;
    Task* t = MoveTask(3, EarthFlameMoveExec, "Grotha2PEarthflameMan");
    if (!t) return;
    FlameWork* r = Rec<FlameWork>(t);
    r->user = (u8)p;
    r->victim = (u8)VictimOf(p);
    t->dest = EarthFlameMoveEnd;
    Pose(d, pw, 1248, 2722, 1249);
}

void EarthFlameMoveExec(Task* task) {
    FlameWork* r = Rec<FlameWork>(task);
    if (!r) return;
    TaskData1* vd = PlayerData1Tbl[r->victim];
    PlayerWork* vw = PlayerWorkTbl[r->victim];
    if (GameFrameCount < 60 || !vd || !vw || r->frames >= 625 || StageCleared == 1) {
        TaskRetire(task);
        return;
    }
    const u16 f = ++r->frames;
    PlayerWork* uw = r->user < PLAYER_MAX ? PlayerWorkTbl[r->user] : nullptr;
    TaskData1* ud = r->user < PLAYER_MAX ? PlayerData1Tbl[r->user] : nullptr;
    if (f == 3 && uw && ud && uw->baseChar == PLBASE_HEROINE) {
        if (Task* g = BlackWaveGenerator()) {
            if (BlackWaveRecord* b = Rec<BlackWaveRecord>(g)) {
                b->waves = 11;
                b->texOwner = r->user;
                b->pl = r->victim;
                b->pos = vw->nodePos[4];
            }
        }
        if (uw->charId == VENDRA0_ID)
            Sound(0x201C, ud);
        else
            SeKeep(0x2013, ud, 1, 0, 60);
    } else if (f == 20 && uw && ud && Base4(uw)) {
        ThunderStrike(r->victim);
        SeKeep(0x2012, ud, 1, 0, 60);
    } else if (f == 25) {
        bool hit;
        if (TwoPlayerMode) {
            hit = !Digging(vd->action);
        } else {
            const f32 s2 = vw->spd.x * vw->spd.x + vw->spd.y * vw->spd.y + vw->spd.z * vw->spd.z;
            hit = s2 < vw->phys.jogSpeed * vw->phys.jogSpeed && !Digging(vd->action) &&
                  vd->action != GRACT_GLIDE;
            if (hit && vw->motion.cur == 23 && InputOn(vd) && StickInput(vw))
                hit = !(vd->status & PLST_PATH) && vw->noCtrl != 0;
        }
        if (hit) {
            vd->status |= PLST_HIT;
            if (TwoPlayerMode) {
                const bool strong = uw && uw->charId == VENDRA0_ID;
                vw->timer2 = strong ? 720 : 600;
                for (s32 i = 0; i < (strong ? 2 : 1); i++)
                    ConfuStarSpawn(r->victim);
            }
        }
    } else if (f == 80 && vw->timer2 > 0) {
        MoveVoice(vd, vw->charId == GROTHA_ID ? 1296 : vw->charId == VIREEN_ID ? 1297 : 0);
    }
}

void EarthFlameMoveEnd(Task* task) {
    FlameWork* r = Rec<FlameWork>(task);
    //! Only a victim whose record still exists gets its confusion cleared.
    if (r && r->victim < PLAYER_MAX && PlayerWorkTbl[r->victim]) PlayerWorkTbl[r->victim]->timer2 = 0;
}

void PowerFlashMoveStart(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    const s32 p = pw->pl;
    if (p >= 0 && p < 2) SpecialAttackLevel[p][2] = 0;
    Task* t = MoveTask(2, PowerFlashMoveExec, "Grotha2PPowerFlashMan");
    if (!t) return;
    FlashWork* r = Rec<FlashWork>(t);
    r->victim = (u8)VictimOf(p);
    r->userId = (u8)pw->charId;
    t->dest = PowerFlashMoveEnd;
    if (p >= 0 && p < 2) PowerFlashTask[p] = t;
    s32 duration = pw->charId == VENDRA0_ID                        ? 1800
                   : (pw->charId == VIREEN_ID && pw->costume == 1) ? 300
                                                                   : 600;
    const s32 trail = p >= 0 && p < 2 ? TwoPlayerTrailLevel(p) : 0;
    if (trail == 4 || trail == 7) duration += 600;
    if (trail == 8) duration += 1200;
    r->duration = (u16)duration;
    Pose(d, pw, 1250, 2723, 1251);
}

namespace {

// The power flash veils the victim's half of the screen, with the seconds the flash has left.
void PowerFlashOverlayDisplay(Task* task) {
    const FlashWork* r = Rec<FlashWork>(task);
    if (!r || CameraCurScreen != r->victim) return;
    PlayerVeilWithSeconds(r->victim, r->frames, r->duration, true,
                          {0xFF987060u, 0xFF90506Cu, 0xFF609868u, 0xFF508080u}, 0x84000000u);
}

} // namespace

void PowerFlashMoveExec(Task* task) {
    FlashWork* r = Rec<FlashWork>(task);
    if (!r) return;
    if (!PlayerData1Tbl[r->victim] || r->frames >= r->duration + 20 || StageCleared == 1) {
        TaskRetire(task);
        return;
    }
    if (r->frames == 20) {
        r->padTaken = PlayerPadOn[r->victim] == 1;
        PadControlOff(r->victim);
        task->disp4 = PowerFlashOverlayDisplay;
        SeKeep(r->userId == VENDRA0_ID ? 0x201D : 0x2014, task, 1, 0, (s16)r->duration);
    } else if (r->frames > 20 && VictimMashed(r->victim)) {
        r->frames = (u16)(r->frames + 5);
    }
    r->frames++;
}

void PowerFlashMoveEnd(Task* task) {
    FlashWork* r = Rec<FlashWork>(task);
    //! A pad the flash did not take (a computer-driven opponent's, or a flash ended before its
    //! frame 20) stays as it is.
    if (r && r->padTaken && !StageCleared) PadControlOn(r->victim);
    SeStopOwner(task);
    for (Task*& slot : PowerFlashTask)
        if (slot == task) slot = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Sunglasses

namespace {

struct ShadesWork {
    u8 player;
    u8 pad;
    u16 frames;
};

} // namespace

void GrothaSunglassesStart(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    pw->offerExtra = 0;
    d->action = 53;
    if (pw->baseChar == PLBASE_HUNTER) pw->motion.request = 135;
    if (pw->baseChar == PLBASE_HEROINE) pw->motion.request = 177;
    pw->motion.next = 0;
    d->status &= (u16)~0x2500;
    Task* t = MoveTask(2, GrothaSunglassesExec, "GrothaSunglassesMan");
    if (!t) return;
    t->disp4 = GrothaSunglassesDisplay;
    t->dest = GrothaSunglassesDestroy;
    Rec<ShadesWork>(t)->player = (u8)pw->pl;
}

void GrothaSunglassesExec(Task* task) {
    ShadesWork* r = Rec<ShadesWork>(task);
    if (!r) return;
    const s32 p = r->player;
    GrothaWork* gw = GrothaWorkOf(p);
    if (!PlayerData1Tbl[p] || !gw || (p < 2 && PadJumpPressed[p]) || StageCleared || StageLost) {
        TaskRetire(task);
        return;
    }
    const bool moving = r->frames > 30;
    r->frames++;
    if (!moving || gw->shadesAngle == 0x2000) return;
    gw->shadesAngle = AngleApproach(gw->shadesAngle, 0x2000, 0x400);
    if (gw->shadesAngle == 0x2000 && p < 8) SunglassesMask |= (u8)(1u << p);
}

void GrothaSunglassesDisplay(Task* task) {
    const ShadesWork* r = Rec<ShadesWork>(task);
    if (!r || r->player >= 8 || !(SunglassesMask & (1u << r->player)) || FrozenPlayer != 0) return;
    const PlayerWork* pw = PlayerWorkTbl[r->player];
    const u32 colour = pw && pw->baseChar == PLBASE_HEROINE ? 0x80006000u : 0x80000060u;
    PlayerScreenVeil(r->player, TwoPlayerMode != 0, {colour, colour, colour, colour}, 0x94000000u);
}

void GrothaSunglassesDestroy(Task* task) {
    ShadesWork* r = Rec<ShadesWork>(task);
    if (!r) return;
    const s32 p = r->player;
    if (p < 8) SunglassesMask &= (u8) ~(1u << p);
    //! The player may be gone already (the stage's tasks are freed together): only a player that
    //! still exists has its glasses raised.
    if (GrothaWork* gw = GrothaWorkOf(p)) gw->shadesAngle = 0;
    SeStart(0x200F, nullptr, 0, 0);
}
