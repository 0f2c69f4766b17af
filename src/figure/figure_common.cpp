// Steps the character modules share word for word (see figure_common.h).
#include "src/figure/figure_common.h"

#include "port/texture_file.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/player_file.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {

// The mask 0x2500 is bits 13, 10 and 8, so a status of 0x2501 becomes 0x0001. Speed and actCount
// keep their values, so the new action starts with whatever was left in them.
void ActClear(TaskData1* d, PlayerWork* pw, u8 action, s16 motion) {
    d->action = action;
    pw->motion.request = motion;
    d->status &= (u16)~0x2500;
}

} // namespace

Task* FigureTaskCreate(s32 player, TaskRoutine exec, const char* name, u32 size, const char* source, s32 line,
                       s8 baseChar, s8 charId) {
    Task* task = TaskNewLinked(1, exec, name);
    if (!task) return nullptr;
    task->data1 = TaskData1New();
    // Each record is made only when the one before it exists, so the single test of work64 below
    // covers all three. This relies on a new task starting with these slots null.
    if (task->data1) task->work56 = TaskWork56New();
    if (task->work56) task->work64 = TaskWork64New();
    if (!task->work64) {
        TaskRelease(task);
        return nullptr;
    }
    PlayerWork* pw = static_cast<PlayerWork*>(MemCallocG(1, size, source, line));
    if (!pw) {
        TaskRelease(task);
        return nullptr;
    }
    TaskData1* d = task->data1;
    // Nothing after this point can fail, so the record enters the slot only when the task is sure
    // to be kept.
    SlotSet(task->work16, pw);
    pw->pl = (s8)player;
    pw->baseChar = baseChar;
    pw->charId = charId;
    d->action = 0;
    d->index = 0;
    return task;
}

Task* FigureVariantTask(const FigureVariant& v, s32 player, s32 last, const char* kind, TaskRoutine exec,
                        const char* name, u32 size, const char* source) {
    // last is the highest index allowed, not a count: with last 1, players 0 and 1 pass and 2 is
    // refused.
    if (player < 0 || player > last) {
        GameLogWarn("%s creation: player %d out of range", kind, player);
        return nullptr;
    }
    return FigureTaskCreate(player, exec, name, size, source, v.line, v.baseChar, v.charId);
}

bool FigureAltCharacter(s32 player) {
    // The range tests stand before the table read, so player -1 or 2 gives false without indexing
    // PlayerAltCharacter.
    return TwoPlayerMode && player >= 0 && player < 2 && PlayerAltCharacter[player];
}

void FigureRegister(Task* task, s32 player, const PlayerMotionEntry* table, const ColliShape* shapes,
                    s32 count) {
    PlayerWork* pw = PlayerWorkOfTask(task);
    TaskData1* d = task->data1;
    PlayerCommonInit(task, player);
    pw->motion.request = 0;
    pw->motion.entries = table;
    // The radius goes in through the attached collision record, so pw->phys must hold the
    // character's row by now. If the attach fails, the player stays registered and only this step
    // is skipped.
    if (ColliAttach(task, shapes, count, 0) && d->colli && d->colli->shapes)
        d->colli->shapes[0].a = pw->phys.radius;
}

// count must be the length of the table that FigureRegister stored in motion.entries. The
// correction is written back: with count 134, a request of 134 or -1 is itself changed to 0.
void FigureMotionStep(PlayerWork* pw, s32 count) {
    if (pw->motion.request < 0 || pw->motion.request >= count) pw->motion.request = 0;
    PlayerMotionStep(&pw->motion);
}

void FigureUnregister(Task* task, PlayerWork* pw) {
    const s32 player = pw->pl;
    // If another character's record has already taken this player's entry, the entry is left
    // alone; otherwise the old task's end would unregister its successor. The sounds are stopped
    // either way.
    if (player >= 0 && player < PLAYER_MAX && PlayerWorkTbl[player] == pw) PlayerCommonFree(player);
    SeStopOwner(task->data1);
}

void FigureTexListFree(KZS_TEXTURE_LIST*& list, const char* source, s32 line) {
    if (!list) return;
    // The textures are released while the list still exists, then its memory goes. The caller's
    // pointer ends null, so a second call returns at the first test.
    kzReleaseTextureList(list);
    MemFreeG(list, source, line);
    list = nullptr;
}

void FigureIconsLoad(KZS_TEXTURE_LIST* list) {
    if (!list) return;
    TexListLoadPak(list);
    HudLifeIconsOffer(list);
}

void FigureIconsRelease(KZS_TEXTURE_LIST* list) {
    if (!list) return;
    // Withdrawn before the textures go, so that the HUD is not left offering icons already
    // released. Unlike FigureTexListFree, the list's own memory is not freed here.
    HudLifeIconsWithdraw(list);
    kzReleaseTextureList(list);
}

void FigureFilesFree(void*& modelFile, void*& motionFile) {
    PlayerModelFileFree(modelFile);
    modelFile = nullptr;
    PlayerMotionFileFree(motionFile);
    motionFile = nullptr;
}

void FigureStandAfterGrip(TaskData1* d, PlayerWork* pw) {
    // Both conditions are needed: a player in the special pose that is not frozen goes back to
    // standing like any other.
    if (d->action == PLACT_SPECIAL_POSE && PlayerPoseFrozen(d, pw)) return;
    d->action = PLACT_STAND;
    pw->actCount = 0;
    PlayerStandMotion(d, pw);
}

KZS_VECTOR FigureTossForward(const TaskData1* d) {
    // Local x is forward. The result is a direction with its strength, so no position is added,
    // unlike in FigureBodyPoint.
    KZS_VECTOR v = {2.0f, 0.8f, 0.0f};
    VecLocalToWorld(&v, d);
    return v;
}

void FigureAnglesFromTarget(TaskData1* d, TaskWork64* w) {
    // ang[1], the heading, is not touched.
    d->ang[0] = PlayerMove(w)->target[0];
    d->ang[2] = PlayerMove(w)->target[2];
}

s32 FigureWindowActStart(TaskData1* d, PlayerWork* pw, u8 offer) {
    switch (offer) {
    case 19:
        PlayerAct19(d, pw);
        break;
    case 20:
        PlayerAct20(d, pw);
        break;
    case 22:
        PlayerActPickUp(d, pw);
        break;
    case 23:
        ActClear(d, pw, PLACT_HEAVY, 43);
        break;
    case 24:
        PlayerActPutDown(d, pw);
        break;
    case 26:
        PlayerAct26(d, pw);
        break;
    case 33:
        PlayerAct33(d, pw);
        break;
    case 41:
        PlayerAct41(d, pw);
        break;
    case 42:
        PlayerAct42(d, pw);
        break;
    case 43:
        PlayerActPemunade(d, pw);
        break;
    case 44:
        ActClear(d, pw, 44, 73);
        break;
    case 45:
        PlayerActFlute(d, pw);
        break;
    case 46:
        PlayerActFlute2(d, pw);
        break;
    case 48:
        PlayerActNoFlute(d, pw);
        break;
    case 49:
        PlayerAct49(d, pw);
        break;
    case 50:
        // Motion 0 is the stand entry, so this offer changes the action while the body is asked to
        // stand.
        ActClear(d, pw, 50, 0);
        break;
    default:
        return 0;
    }
    return 1;
}

KZS_VECTOR FigureBodyPoint(const TaskData1* d, f32 height) {
    KZS_VECTOR c = {0.0f, height, 0.0f};
    VecLocalToWorld(&c, d);
    // The turn is about the origin, so the position is added afterwards. An unturned body at (10,
    // 0, 0) with height 5 gives (10, 5, 0); a tilted one gives a point shifted sideways as well.
    c.x += d->pos.x;
    c.y += d->pos.y;
    c.z += d->pos.z;
    return c;
}

void FigurePathMove(TaskData1* d, TaskWork64* w, PlayerWork* pw,
                    void (*pathMove)(PlayerWork*, TaskData1*, TaskWork64*)) {
    PlayerMoveStraight(d, pw, w);
    pathMove(pw, d, w);
}

void FigureCollide(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    // The collision step runs first, so that the local speed carried into the next frame is taken
    // from the velocity it leaves.
    PlayerColliStep(d, w, pw);
    PlayerSpeedToLocal(d, w, pw);
}

void FigureMove(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    PlayerMoveIntegrate(d, pw, w);
    FigureCollide(d, w, pw);
}

void FigureGroundMove(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    PlayerGroundSteer(d, w, pw);
    PlayerGroundAccel(d, w, pw);
    FigureMove(d, w, pw);
}

void FigureAirMove(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    PlayerAirUpright(d, pw);
    // The assist is called for its effect as well as its answer: when it returns nonzero it
    // replaces the air acceleration, so the two are not applied in the same frame.
    if (!PlayerJumpAssist(d, w, pw)) PlayerAirAccel(d, w, pw);
    FigureMove(d, w, pw);
}

// Rows that end in break only set up the speed and share the FigureMove at the bottom. Rows that
// return 1 have finished their own movement. A row that called FigureMove and then broke out would
// move the player twice in one frame.
s32 FigureMoveShared(TaskData1* d, TaskWork64* w, PlayerWork* pw, f32 windUpScale) {
    switch (d->action) {
    case 0:
    case 21:
        FigureGroundMove(d, w, pw);
        if (d->action == 0)
            PlayerStandMotion(d, pw);
        else if (pw->motion.request != 33)
            PlayerHoldStandMotion(d, pw);
        return 1;
    case 10:
        PlayerAirUpright(d, pw);
        // Motion 74 is the fall that request 5 starts through kPlainRequests. It gets
        // PlayerGravityAccel alone, without jump assist or air acceleration; the fall of request
        // 8, with motion 23, gets one of those two.
        if (pw->motion.request == 74)
            PlayerGravityAccel(w, d, pw);
        else if (!PlayerJumpAssist(d, w, pw))
            PlayerAirAccel(d, w, pw);
        break;
    case 32:
        PlayerWallSteer(d, w, pw);
        // PlayerPushMove takes the place of PlayerMoveIntegrate, so only FigureCollide follows.
        // The object orbit row below is built the same way.
        PlayerPushMove(d, pw, w);
        FigureCollide(d, w, pw);
        PlayerHoldCheck(pw, d);
        return 1;
    case 44:
        PlayerFaceContact(d, w, pw);
        PlayerSlideAccel(w, d, pw);
        break;
    case 7:
    case 30:
        PlayerAirAccel(d, w, pw);
        break;
    case 8:
    case 31:
        // With a riseSpeed of 2, an upward speed of 2 still takes the slide acceleration, and 1.9
        // takes the air acceleration.
        if (pw->spd.y >= pw->phys.riseSpeed)
            PlayerSlideAccel(w, d, pw);
        else
            PlayerAirAccel(d, w, pw);
        break;
    case 28:
    case 29:
        FigureAirMove(d, w, pw);
        return 1;
    case 17:
    case 20:
    case 41:
    case 43:
    case 49:
        if (d->action == 17) PlayerSlopeTurn(d, w, pw);
        PlayerSlideAccel(w, d, pw);
        break;
    case 22:
    case 23:
        PlayerObjectOrbit(w, d, pw);
        PlayerWallSteer(d, w, pw);
        PlayerPushMove(d, pw, w);
        FigureCollide(d, w, pw);
        return 1;
    case 25:
        // When motion 34 has just given way to another, the walk speed is added before the
        // acceleration, so it counts in this frame's move: from spd.x 0 and walkSpeed 1, the
        // acceleration starts at 1.
        if (pw->motion.prev == 34 && pw->motion.cur != 34) pw->spd.x += pw->phys.walkSpeed;
        PlayerGroundAccel(d, w, pw);
        FigureMove(d, w, pw);
        PlayerRunMotionSelect(d, pw);
        return 1;
    case 26:
    case 33:
        if (d->action == 33) PlayerAirUpright(d, pw);
        PlayerSteerToTarget(pw, d, w, 1);
        PlayerSlideAccel(w, d, pw);
        break;
    case 27:
    case 38:
    case 42:
    case 53:
        PlayerGroundDrag(pw, d, w);
        break;
    case 34:
        // A contact is looked for only when none is stored. The row returns 1 even if nothing is
        // pushed, and FigureMove is not run for it.
        if (!pw->contact) PlayerContactFind(pw, d);
        if (pw->contact && pw->contact->data1 && pw->contact->data1->kind == 13) PlayerPushContact(d, pw);
        return 1;
    case 35:
        if (pw->held && pw->held->work64) {
            // The held object's work64 words 3 to 5 are written as floats. Frame 10 with a
            // windUpScale of 0.1 puts 1.0 in all three.
            const f32 v = pw->motion.frame * windUpScale;
            f32* words = reinterpret_cast<f32*>(pw->held->work64->word);
            words[3] = words[4] = words[5] = v;
        }
        PlayerSlideAccel(w, d, pw);
        break;
    default:
        return 0;
    }
    FigureMove(d, w, pw);
    return 1;
}

namespace {

// A request answered with an action and a motion only.
struct PlainRequest {
    u8 code, action;
    s16 motion;
};
// The search stops at the first match, so each code must stand here only once.
constexpr PlainRequest kPlainRequests[] = {
    {4, 7, 13}, {5, PLACT_FALL, 74}, {6, 8, 13}, {8, PLACT_FALL, 23}, {25, 53, 56}, {27, PLACT_DROWNED, 57},
};

} // namespace

s32 FigurePlainRequest(TaskData1* d, PlayerWork* pw, u8 code) {
    for (const PlainRequest& r : kPlainRequests) {
        if (r.code != code) continue;
        figrule::Act(d, pw, r.action, r.motion);
        if (code == 25) pw->breath = 0;
        return 1;
    }
    return 0;
}

void FigureHoldGrabber(TaskData1* d, PlayerWork* pw, u16 clearBits) {
    figrule::Act(d, pw, PLACT_HOLD_STAND, 35);
    // The pointer is copied before the grabber slot is cleared, or the object would be lost.
    pw->held = pw->grabber;
    pw->grabber = nullptr;
    if (pw->held && pw->held->data1) pw->held->data1->status |= 0x8000;
    // The holding bit is set after the clearing, so it stays set even if clearBits contains it.
    d->status = (u16)((d->status & ~clearBits) | PLST_HOLDING);
}

namespace {

// On a path from its start: the path distance restarts, the path bit in place of bits 0x500.
void PathFromStart(TaskData1* d, PlayerWork* pw) {
    pw->pathDist = 0.0f;
    // Bit 13 survives here, unlike with the 0x2500 mask: a status of 0x2501 becomes 0x2001 plus
    // the path bit.
    d->status = (u16)((d->status & ~0x500) | PLST_PATH);
}

} // namespace

void FigurePathRunStart(TaskData1* d, PlayerWork* pw) {
    figrule::Act(d, pw, 2, 8);
    PathFromStart(d, pw);
}

s32 FigurePathRequest(TaskData1* d, PlayerWork* pw) {
    // Action and motion are left as they are, unlike in FigurePathRunStart. At exactly the jog
    // speed, outside the run action, nothing changes.
    if (d->action == PLACT_RUN || pw->spd.x > pw->phys.jogSpeed) PathFromStart(d, pw);
    return 0;
}

void FigureFluteRule(TaskData1* d, PlayerWork* pw) {
    if (d->action == 45 || d->action == 48) {
        if (pw->motion.flags & PLMOT_FLAG_DONE)
            PlayerSetStand(d, pw);
        else
            d->action = 53;
        return;
    }
    if (pw->motion.cur != 82 && pw->motion.cur != 83)
        PlayerSetStand(d, pw);
    else
        d->action = 47;
}

void FigureSpecialPoseRule(TaskData1* d, PlayerWork* pw) {
    // index counts as a request code only while the request bit is set, so both are tested.
    if ((d->status & PLST_REQUEST) && d->index == 15) {
        PlayerSetStand(d, pw);
        d->status &= (u16)~0x2500;
    }
}

void FigureFrameInGravity(Task* task, bool second, void (*frame)(Task*)) {
    // Saved before the swap, because the whole frame reads these globals and later tasks need the
    // first set back. With second set, changes the frame makes to them are dropped and do not
    // reach the second set; without it, they stay.
    const KZS_VECTOR dir = GravityDir;
    const KZS_ANGLE ax = GravityAngX, az = GravityAngZ;
    if (second) {
        GravityDir = GravityDir2;
        GravityAngX = GravityAngX2;
        GravityAngZ = GravityAngZ2;
    }
    frame(task);
    if (second) {
        GravityDir = dir;
        GravityAngX = ax;
        GravityAngZ = az;
    }
}
