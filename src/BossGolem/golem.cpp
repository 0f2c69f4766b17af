// The golem's body: its creation, frame step and decision states (see golem.h).
#include "src/BossGolem/golem.h"

#include <cmath>
#include <cstring>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_draw.h"
#include "src/BossCommon/boss_title.h"
#include "src/BossGolem/golem_stage.h"
#include "src/BossGolem/golem_stair.h"
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/motionctrl.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/task.h"

// The helpers below reach the golem through these globals, so only one golem can exist at a time.
// GolemWorkPtr is null outside a fight, hence the tests in the helpers.
GolemWork* GolemWorkPtr = nullptr;
Task* GolemTask = nullptr;
KZS_VECTOR CrownPoint = {}, LeftHandPoint = {}, RightHandPoint = {};
KZS_ANGLE CrownAngles[3] = {}, LeftHandAngles[3] = {}, RightHandAngles[3] = {};
KZS_MATRIX GolemHeadMatrix = {};
KZS_VECTOR GolemRightHandOffset = {10.0f, -35.0f, 0.0f}, GolemLeftHandOffset = {-10.0f, -35.0f, 0.0f};

namespace {
constexpr const char* kFile = "golem";
constexpr f32 kBodyReach = 165.0f;
constexpr f32 kInnerReach = 82.5f;
// Where a strike lands in the body's own space, indexed by the attack side; GolemReachYaw turns
// the body so that this point meets a platform.
const KZS_VECTOR kReach[2] = {{-42.0f, 0.0f, 203.0f}, {28.0f, 0.0f, 190.0f}};
bool g_motionWarned = false;

// The title card: "GOLEM" over a two-glyph second line, letters from "texlist_titletex_golem".
BossTitleLetter g_title[5] = {};
BossTitleLetter g_titleSub[2] = {};
// Flags 3 enable the 360-frame hold and the 1.75 scale but not the letters' own delays, so the
// delay of 20 applies. GolemBodyEnd fills in the texture list and letters.
BossTitleDesc g_titleDesc = {g_title, 5, 0, 20, g_titleSub, 2, 3, 360, nullptr, 320.0f, 275.0f, 1.75f, 0xBCBCBC};

const TaskData1* Player() {
    return PlayerData1Tbl[0];
}
// Measured on the ground plane from the world origin, not from the golem's position. Without a
// player the result is large enough to count as far away.
f32 PlayerDistance() {
    const TaskData1* p = Player();
    return p ? std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z) : 100000.0f;
}

// GolemFrameStart indexes this table with the state number, so the order must follow the state
// values.
void (*const kStates[11])(Task*) = {GolemIntro,       GolemIdle,        GolemFace,       GolemTurnRight,
                                    GolemTurnLeft,    GolemRightSeries, GolemLeftSeries, GolemStompLeft,
                                    GolemStompRight,  GolemBothHands,   GolemDefeat};

Task* Child(Task* golem, TaskRoutine exec, u8 extra = 0) {
    Task* t = TaskSpawnChild(TASK_DATA1 | extra, exec, golem);
    if (t) t->dest = NullRoutine;
    return t;
}
} // namespace

CrownRingState* CrownRingOf(const Task* crown) {
    // The routine identifies the crown before its work block is read as a ring state.
    return crown && crown->exec == CrownColliderExec ? reinterpret_cast<CrownRingState*>(crown->work64) : nullptr;
}

// ---- Helpers ----
s32 GolemBearing(f32 x, f32 z) {
    // A full turn is 65536 units, and 10430.38 is 65536 / 2 pi. Bearing 0 points along +z and
    // 16384 along +x; the u16 cast wraps negative results into 0..65535.
    return (s32)(u16)kzFloatToInt(16384.0f - std::atan2(z, x) * 10430.38f);
}

s32 GolemPlayerNear() {
    return PlayerDistance() < kBodyReach ? 1 : 0;
}
s32 GolemPlayerInner() {
    return PlayerDistance() < kInnerReach ? 1 : 0;
}
s32 GolemPlayerLow() {
    const TaskData1* p = Player();
    const f32 raised = GolemWorkPtr && GolemWorkPtr->quickMode ? 180.0f : 160.0f;
    // Without a player the answer is 0, which the callers read as not low.
    return p && p->pos.y < raised ? 1 : 0;
}
s32 GolemPlayerAngle() {
    const TaskData1* p = Player();
    if (!p || !GolemWorkPtr) return 0;
    // The s16 cast gives the shorter way round: bearing 100 against yaw 65436 is -65336, which
    // wraps to +200.
    return (s16)(GolemBearing(p->pos.x, p->pos.z) - GolemWorkPtr->yaw);
}
s32 GolemPlayerSide() {
    const TaskData1* p = Player();
    if (!p) return 0;
    const s32 a = kzAngleFromRadians(std::atan2(p->pos.z, p->pos.x));
    // Bit 15 is set when the player's facing, less his polar angle, falls in the upper half of the
    // turn.
    return ((p->ang[1] - a) >> 15) & 1;
}
s32 GolemPlayerPlatform() {
    const TaskData1* p = Player();
    if (!p) return 0;
    //! The last few angle units of the turn would give 12: they belong to platform 0.
    return (((GolemBearing(p->pos.x, p->pos.z) + 2730) & 0xFFFF) / 5461) % 12;
}

s32 GolemPatience() {
    const GolemWork* w = GolemWorkPtr;
    if (!w) return 0;
    // Patience is in frames and falls with health: 5 health gives 165 and 2 health gives 120. Each
    // retry adds 90, and quick mode halves the sum.
    s32 p = (s32)(w->health * 15.0f + 90.0f) + StageRetryCount * 90;
    if (w->quickMode) p /= 2;
    return p;
}

bool GolemAttackReady() {
    const GolemWork* w = GolemWorkPtr;
    if (!w || GolemPlayerLow()) return false;
    const f32 lost = w->maxHealth - w->health;
    // Outside quick mode the player must first have stayed raised for a while: 150 frames on a
    // first try at full health, 105 after losing 3.
    if (!w->quickMode && w->raisedFrames < (s32)(((f32)StageRetryCount * 0.5f + 2.5f - lost * 0.25f) * 60.0f))
        return false;
    // A player close to the body gets much longer, 720 frames on a first try at full health, less
    // 60 for each health point lost.
    if (GolemPlayerNear()) return w->idleFrames > (s32)(((f32)StageRetryCount * 1.5f + 12.0f - lost) * 60.0f);
    return w->idleFrames > w->patience;
}

s32 GolemReachYaw(s32 platform, s32 side) {
    const KZS_VECTOR& r = kReach[side & 1];
    // Subtracts the strike point's own bearing so that the point, not the body's front, faces the
    // platform. For side 0 that bearing is about -2128, so platform 3 (16383) needs a yaw near
    // 18511. The result is not wrapped and may be negative.
    return platform * 5461 - GolemBearing(r.x, r.z);
}

void GolemSelectTarget(s32 side) {
    GolemWork* w = GolemWorkPtr;
    if (!w) return;
    s32 i = GolemPlayerPlatform();
    // Above low health the target is a neighbour of the player's platform: the one before it for
    // side 0, the one after for side 1, so platform 0 gives 11 or 1. At low health it is his own
    // platform, faced squarely.
    if (w->health > w->lowHealth) i = side == 0 ? (i + 11) % 12 : (i + 1) % 12;
    w->targetPlatform = i;
    w->targetYaw = w->health <= w->lowHealth ? i * 5461 : GolemReachYaw(i, side);
}

void GolemSetTurn(s32 mode) {
    GolemWork* w = GolemWorkPtr;
    if (!w) return;
    // Mode 0 follows the player, 1 to 3 turn to a target chosen here, and other values such as 4
    // leave the yaw alone.
    w->turnMode = mode;
    if (mode == 1 || mode == 3) GolemSelectTarget(0);
    if (mode == 2) GolemSelectTarget(1);
}

void GolemTurnStep() {
    GolemWork* w = GolemWorkPtr;
    const TaskData1* p = Player();
    if (!w) return;
    if (w->turnMode == 0) {
        if (p) AngleStepToward(&w->yaw, GolemBearing(p->pos.x, p->pos.z));
    } else if (w->turnMode >= 1 && w->turnMode <= 3) {
        AngleStepToward(&w->yaw, w->targetYaw);
    }
    // Keeps the yaw within one turn, as the angle helpers add and subtract it freely.
    w->yaw &= 0xFFFF;
}

void GolemHop() {
    GolemWork* w = GolemWorkPtr;
    if (!w) return;
    if (w->state == GOLEM_IDLE) {
        if (GolemPlayerNear()) {
            // Matches the waiting time for a near player in GolemAttackReady less 300 frames, so
            // the stronger shaking warns of the coming attack. On a first try at full health it
            // begins after frame 420 of the state.
            const s32 grace = (s32)(((f32)StageRetryCount * 1.5f + 12.0f - (w->maxHealth - w->health)) * 60.0f) - 300;
            const f32 a = w->stateFrames <= grace ? 0.15f : 0.3f;
            // The angle advances 8192 a frame, so one shake takes 8 frames.
            w->bob = kzSin(w->stateFrames * 8192) * a;
        }
    } else if (w->state >= GOLEM_FACE && w->state <= GOLEM_TURN_LEFT) {
        w->phaseFrames++;
        if (w->phaseFrames == 1) w->bobSpeed = 0.25f;
        // Each hop waits on the ground first, then climbs by 0.25, 0.225 and so on. It peaks near
        // 1.375 and comes down after about 22 steps, when the counter starts over.
        if (w->phaseFrames >= 20) {
            w->bob += w->bobSpeed;
            w->bobSpeed -= 0.025f;
            if (w->bob < 0.0f) {
                w->bob = 0.0f;
                w->phaseFrames = 0;
                w->bobSpeed = 0.25f;
            }
        }
    } else {
        w->bob = 0.0f;
    }
}

// ---- Motion ----
MotionCtrl* GolemMotion(const Task* task) {
    const BossWork* b = BossWorkOf(task);
    // Null whenever the motion cannot be used, including a controller without a table; the helpers
    // below then return neutral values or do nothing.
    return b && b->motion && b->motion->table ? b->motion : nullptr;
}
s32 GolemMotionEntry(const Task* task) {
    const MotionCtrl* m = GolemMotion(task);
    return m ? m->entry : -1;
}
f32 GolemMotionFrame(const Task* task) {
    const MotionCtrl* m = GolemMotion(task);
    return m ? m->frame : 0.0f;
}
bool GolemMotionEnded(const Task* task) {
    const MotionCtrl* m = GolemMotion(task);
    // Without a motion this stays false, and GolemIdle makes its decisions only when it is true.
    return m && (m->flags & MOTION_CTRL_END);
}
// Keeps bad entry numbers away from the motion table and logs the first one only, since a state
// may ask again every frame.
static bool MotionOk(s32 n) {
    if (n >= 0 && n < GOLEM_MOTION_COUNT) return true;
    if (!g_motionWarned) GameLogWarn("golem: motion entry %d outside the table's %d, the motion stays", n, GOLEM_MOTION_COUNT);
    g_motionWarned = true;
    return false;
}
void GolemMotionBlend(Task* task, s32 n, s32 frames) {
    MotionCtrl* m = GolemMotion(task);
    if (!m || !MotionOk(n)) return;
    // A negative count leaves the blend length to MotionCtrlBlendTo.
    if (frames < 0)
        MotionCtrlBlendTo(m, n);
    else
        MotionCtrlBlendToFrames(m, n, (u16)frames);
}
void GolemMotionSet(Task* task, s32 n) {
    MotionCtrl* m = GolemMotion(task);
    if (m && MotionOk(n)) MotionCtrlSet(m, n);
}
s32 GolemMotionOf(s32 base0, s32 base1, s32 base2, s32 count) {
    // Picks a variant by the number of platforms in reach: for 2, 7, 12 a count of 0 gives 2, one
    // gives 7, and two or more give 12.
    return count <= 0 ? base0 : count == 1 ? base1 : base2;
}

void GolemSound(Task* task, s32 id, s32 volume) {
    SeStart((SeId)id, task, 0, 0);
    SeSetVolume(task, (SeId)id, (s8)volume);
}

// The decision states call this last, so that defeat replaces a next state they chose in the same
// frame.
void GolemHealthCheck(Task* task) {
    GolemWork* w = GolemWorkPtr;
    if (!w || w->health > 0.0f) return;
    w->health = 0.0f;
    w->nextState = GOLEM_DEFEAT;
    GolemMotionBlend(task, GOLEM_MOT_COLLAPSE, 20);
}

void GolemBackToIdle(Task* task) {
    GolemWork* w = GolemWorkPtr;
    if (!w) return;
    // Restarts the wait that GolemAttackReady measures, or the next attack could follow at once.
    w->idleFrames = 0;
    w->nextState = GOLEM_IDLE;
    GolemMotionBlend(task, GOLEM_MOT_IDLE);
}

// Gives the head, crown and hands usable positions when there is no body model. The pose follows
// position, bob and yaw only; the crown ends up 275 above the body's origin.
void GolemHeadFallback(Task* task) {
    const GolemWork* w = GolemWorkPtr;
    const TaskData1* d = task->data1;
    if (!w || !d) return;
    GolemHeadMatrix = kzUnitMatrix;
    kzTranslate(&GolemHeadMatrix, d->pos.x, d->pos.y + w->bob, d->pos.z);
    kzRotateY(&GolemHeadMatrix, w->yaw);
    // Comes after the rotation, so the head is raised along the body's own axis.
    kzTranslate(&GolemHeadMatrix, 0.0f, 175.0f, 0.0f);
    const KZS_VECTOR crown = {0.0f, 100.0f, 10.0f};
    kzCalcPoint(&GolemHeadMatrix, &CrownPoint, &crown, 0);
    CrownAngles[0] = CrownAngles[2] = 0;
    CrownAngles[1] = w->yaw;
    // The hands at reach height in front of the body.
    KZS_MATRIX body = kzUnitMatrix;
    kzTranslate(&body, d->pos.x, d->pos.y + w->bob, d->pos.z);
    kzRotateY(&body, w->yaw);
    const KZS_VECTOR rh = {kReach[1].x, 200.0f, kReach[1].z}, lh = {kReach[0].x, 200.0f, kReach[0].z};
    kzCalcPoint(&body, &RightHandPoint, &rh, 0);
    kzCalcPoint(&body, &LeftHandPoint, &lh, 0);
}

// ---- Creation and the frame step ----
Task* GolemBodyBegin(TaskRoutine exec, TaskRoutine dest, const GolemModelNames& names, bool e) {
    Task* task = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, exec, "BossGolemExec");
    if (!task) return nullptr;
    GolemTask = task;
    // The hand colliders' offsets are moved by the golem's stomps; a fight begins with them at
    // rest, whatever an earlier fight or attempt left.
    GolemRightHandOffset = {10.0f, -35.0f, 0.0f};
    GolemLeftHandOffset = {-10.0f, -35.0f, 0.0f};
    GolemModelsLoad(names);
    GolemShockModelsLoad(e);
    // The destructor goes in first: a golem given up below still clears the golem-task global
    // and frees what it was given.
    task->dest = dest;
    BossWork* boss = BossWorkCreate(task, 1);
    auto* w = static_cast<GolemWork*>(MemCallocG(1, sizeof(GolemWork), kFile, __LINE__));
    if (!boss || !w) {
        // Not yet linked to the boss record, so the destructor could not reach it and it is freed
        // here.
        if (w) MemFreeG(w, kFile, __LINE__);
        task->exec = TaskRelease;
        return nullptr;
    }
    GolemWorkPtr = w;
    // From here the block is reached through the boss record, which GolemDestroy hands to
    // BossWorkFree.
    boss->extra = w;
    return task;
}

Task* GolemGiveUp(Task* task) {
    task->exec = TaskRelease;
    return nullptr;
}

// Second half of the creation, run after the colliders exist: it sets the motion, pieces, health,
// camera, gauge and title. Needs a golem for which GolemBodyBegin succeeded, as the work and boss
// records are used untested.
void GolemBodyEnd(Task* task, const KZS_VECTOR* position, Task* (*pieceCreate)(Task*, s32), f32 health, s32 quick) {
    GolemWork* w = GolemWorkPtr;
    BossWork* boss = BossWorkOf(task);
    if (MotionEntry* table = GolemModels.motions) {
        MotionCtrlInit(boss->motion, table);
        MotionCtrlSet(boss->motion, GOLEM_MOT_INTRO);
    }
    TaskData1* d = task->data1;
    d->pos = position ? *position : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    d->scale = {1.0f, 1.0f, 1.0f};
    d->ang[1] = 0;
    PlayerSetPosition(0, 0.0f, 200.0f, 210.0f);
    for (s32 i = 0; i < GOLEM_PIECES; i++)
        pieceCreate(task, i);
    task->disp = GolemDisplay;
    w->quickMode = quick;
    w->health = w->maxHealth = health;
    w->lowHealth = 2.0f;
    w->state = GOLEM_INTRO;
    // -1 means no change is pending; GolemFrameStart would otherwise replace the intro on the
    // first frame.
    w->nextState = -1;
    w->camHeight = w->camHeightTarget = 200.0f;
    CameraInit(task);
    // Run once here so the points are already valid before the first frame step.
    if (!GolemModels.body) {
        GolemHeadFallback(task);
        GolemPiecesFallback(task);
    }
    // The gauge is given the address of the health, so the work record must outlive it.
    BossGaugeCreate(task, &w->health);
    KZS_TEXTURE_LIST* titles = GolemTitleList ? GolemTitleList : &GolemTitleTexList;
    for (u32 i = 0; i < 5; i++)
        g_title[i] = {BossTitleTexIndex(titles, i), 32, 32, 20, 32, 32, 0};
    for (u32 i = 0; i < 2; i++)
        g_titleSub[i] = {BossTitleTexIndex(titles, 5 + i), 16, 16, 0, 16, 16, 0};
    g_titleDesc.texList = titles;
    BossTitleCreate(task, &g_titleDesc);
}

Task* GolemCreate(const KZS_VECTOR* position) {
    Task* task = GolemBodyBegin(GolemExec, GolemDestroy, GolemNames, false);
    if (!task) return nullptr;
    StairsCreate(task);
    HeadCreate(task);
    // Each part is made only if the one before it succeeded, so the single test of the last one
    // covers all four.
    Task* right = Child(task, RightHandExec);
    Task* left = right ? Child(task, LeftHandExec) : nullptr;
    Task* crown = left ? Child(task, CrownColliderExec, TASK_WORK64) : nullptr;
    Task* weak = crown ? Child(task, WeakPointExec) : nullptr;
    if (!weak) return GolemGiveUp(task);
    crown->disp = CrownRingDisplay;
    for (Task* part : {right, left, crown}) // spheres that attack players
        GolemShapeAttach(part, COLLI_FORM_SPHERE, 0, 0x03 | 0x20, 45.0f, 30.0f, 4);
    ColliShape wp[2] = {};
    wp[0].form = COLLI_FORM_CYLINDER;
    wp[0].a = 10.0f;
    wp[0].b = 10.0f;
    wp[0].centre = {0.0f, -5.0f, 0.0f};
    // Both shapes of this part can be hurt, unlike the spheres attached above, which attack.
    wp[0].attr = COLLI_ATTR_VULNERABLE;
    wp[1].form = COLLI_FORM_SPHERE;
    wp[1].a = 15.0f;
    wp[1].centre = {0.0f, 5.0f, 0.0f};
    wp[1].attr = COLLI_ATTR_VULNERABLE;
    ColliAttach(weak, wp, 2, 2);
    GolemBodyEnd(task, position, BodyPieceCreate, 5.0f, 0);
    return task;
}

bool GolemFrameStart(Task* task, void (*const* states)(Task*)) {
    GolemWork* w = GolemWorkPtr;
    if (!w || !task->data1) return false;
    // Cleared each frame before the state runs; a state that wants the motion to stand still must
    // set it again every time.
    w->holdMotion = 0;
    CameraStep(task);
    // A change asked for in one frame takes effect at the start of the next, so a state sees
    // stateFrames 0 on its first call. The phaseFrames counter is not reset here, which is why the
    // turning states' callers clear it themselves.
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
        w->phase = 0;
        w->stateFrames = 0;
    }
    if (w->state >= 0 && w->state <= GOLEM_DEFEAT) states[w->state](task);
    w->stateFrames++;
    GolemHop();
    w->idleFrames++;
    w->patience = GolemPatience();
    return true;
}

void GolemFrameEnd(Task* task) {
    GolemWork* w = GolemWorkPtr;
    if (!w) return;
    // Steps the motion after the state has run, so a motion set this frame already advances.
    if (!w->holdMotion) {
        if (MotionCtrl* m = GolemMotion(task)) MotionCtrlStep(m);
    }
    // Counts unbroken time off the low ground; one low frame restarts the wait in
    // GolemAttackReady.
    if (!GolemPlayerLow())
        w->raisedFrames++;
    else
        w->raisedFrames = 0;
    if (!GolemModels.body) {
        GolemHeadFallback(task);
        GolemPiecesFallback(task);
    }
}

void GolemExec(Task* task) {
    if (!GolemFrameStart(task, kStates)) return;
    GolemFrameEnd(task);
    if (GolemWorkPtr->camState != 0)
        for (s32 piece : {4, 7, 3, 6})
            DebrisEmit(piece, task);
}

void GolemDestroy(Task* task) {
    // The pieces leave the dynamic collision list and give their land slots back before the
    // record goes (their own destructors run after this one).
    if (GolemWorkPtr) {
        for (s32 i = 0; i < GOLEM_PIECES; i++) {
            // The record is read here, so this loop must come before BossWorkFree. Removal from
            // the collision list also comes before the slot is freed, as it needs the slot.
            auto* slot = static_cast<KZS_OBJECT*>(GolemWorkPtr->pieceSlots[i]);
            if (slot && GolemPieceTasks[i]) DynColliRemove(GolemPieceTasks[i], slot);
            if (slot) LandSlotFree(slot);
            GolemWorkPtr->pieceSlots[i] = nullptr;
        }
    }
    BossWorkFree(task);
    GolemWorkPtr = nullptr;
    // Left alone when the global already names another golem.
    if (GolemTask == task) GolemTask = nullptr;
}

// ---- Decision states ----
void GolemIntro(Task* task) {
    GolemWork* w = GolemWorkPtr;
    //! Player 1's controller is off during the intro: the skip reads his port's own pad.
    const KZS_PAD* pad = PortPad[0];
    const bool pressed = pad && (pad->press & 0x606u) != 0;
    // Ends after 360 camera frames or on a press of one of the masked buttons, whichever comes
    // first.
    if (w->camFrames < 360 && !pressed) return;
    w->camNext = 1;
    w->nextState = GOLEM_IDLE;
    GolemMotionSet(task, GOLEM_MOT_IDLE);
    BossHintShow(3, 0, task);
}

namespace {
// A player behind the golem: the stomp to his side (golem E starts its rise at once).
void Stomp(Task* task, GolemWork* w, s32 a) {
    // The sign of the angle gives the side. Only quick mode starts the motion here; otherwise the
    // stomp state finds the motion unchanged.
    w->nextState = a > 0 ? GOLEM_STOMP_RIGHT : GOLEM_STOMP_LEFT;
    if (w->quickMode) GolemMotionBlend(task, a > 0 ? 53 : 44);
}

// The choice of states 1 and 2 for a player who is not behind: a series by the side he faces.
void ChooseSeries(GolemWork* w) {
    // Side 1 pairs with turn mode 2 and side 0 with mode 1, so that GolemSetTurn picks the target
    // for the same side as the coming series.
    if (GolemPlayerSide() == 1) {
        w->nextState = GOLEM_TURN_LEFT;
        GolemSetTurn(2);
    } else {
        w->nextState = GOLEM_TURN_RIGHT;
        GolemSetTurn(1);
    }
    w->phaseFrames = 0;
}
} // namespace

void GolemIdle(Task* task) {
    GolemWork* w = GolemWorkPtr;
    // Decisions wait for the end of the idle motion, so an attack never cuts it short, though it
    // may start a little after it is ready.
    if (GolemMotionEnded(task)) {
        if (GolemAttackReady()) {
            const s32 a = GolemPlayerAngle();
            // More than a quarter turn (16384) to either side counts as behind.
            if (a >= 16384 || a <= -16384) {
                Stomp(task, w, a);
            } else if (GolemPlayerNear()) {
            } else if (a >= 10240 || a <= -10240 || w->health <= w->lowHealth) {
                w->nextState = GOLEM_FACE;
                GolemSetTurn(0);
                w->phaseFrames = 0;
            } else {
                ChooseSeries(w);
            }
        } else if (w->idleFrames > w->patience / 2 && !GolemPlayerNear()) {
            w->nextState = GOLEM_FACE;
            GolemSetTurn(0);
            w->phaseFrames = 0;
        }
    }
    GolemHealthCheck(task);
}

void GolemFace(Task* task) {
    GolemWork* w = GolemWorkPtr;
    // Turns before deciding, so the angle below is measured from the new yaw.
    GolemTurnStep();
    if (GolemAttackReady()) {
        const s32 a = GolemPlayerAngle();
        if (a >= 16384 || a <= -16384) {
            Stomp(task, w, a);
        } else if (w->health > w->lowHealth) {
            // Outside this range nothing is chosen and the golem goes on turning.
            if (a < 10240 && a > -10240) ChooseSeries(w);
        } else if (a < 4096 && a > -4096) {
            // The target must be chosen before the platforms around it are counted.
            GolemSelectTarget(0);
            w->bothCount = AshibaCountAround(w->targetPlatform);
            w->nextState = GOLEM_BOTH_HANDS;
            GolemSetTurn(3);
            GolemMotionBlend(task, GolemMotionOf(32, 36, 40, w->bothCount));
        }
    } else if (GolemPlayerNear()) {
        w->nextState = GOLEM_IDLE;
        // Mode 4 matches no case in GolemTurnStep, so the yaw stays as it is.
        w->turnMode = 4;
    }
    GolemHealthCheck(task);
}

namespace {
void Turn(Task* task, s32 side) {
    GolemWork* w = GolemWorkPtr;
    const s32 a = GolemPlayerAngle();
    if (a >= 16384 || a <= -16384) {
        Stomp(task, w, a);
    } else {
        // The target is chosen again each frame, so it follows a player who changes platform
        // during the turn.
        GolemSelectTarget(side);
        GolemTurnStep();
    }
    // The s16 cast handles unwrapped targets: -47025 against yaw 18000 is -65025, which wraps to
    // 511, close enough to strike.
    const s16 left = (s16)(w->targetYaw - w->yaw);
    // The last test keeps a stomp chosen above from being replaced by a series.
    if (left < 4096 && left > -4096 && w->nextState == -1) {
        const s32 c = AshibaCount(w->targetPlatform);
        if (side == 0) {
            w->nextState = GOLEM_RIGHT_SERIES;
            // Kept for the series state, so that it works with the count the motion was chosen by,
            // even if platforms change later.
            w->rightCount = c;
            GolemMotionBlend(task, GolemMotionOf(2, 7, 12, c));
        } else {
            w->nextState = GOLEM_LEFT_SERIES;
            w->leftCount = c;
            GolemMotionBlend(task, GolemMotionOf(17, 22, 27, c));
        }
    }
    GolemHealthCheck(task);
}
} // namespace

void GolemTurnRight(Task* task) {
    Turn(task, 0);
}
void GolemTurnLeft(Task* task) {
    Turn(task, 1);
}
