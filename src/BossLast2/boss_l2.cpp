// The second final boss's body (see last2.h): one large monster floating in space, hurt only
// through its weak point. Each hit costs one of its six units of health and puts it down, after
// which the other super form takes over; between hits it attacks with roe bubbles and cannon
// beams in rows chosen by the health left. Bodily contact only throws the player back.
//
//! The node points follow the body's transform and fixed offsets of the boss data; the posed
//! model's nodes are not tracked while drawing.
#include <cmath>
#include <cstring>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_draw.h"
#include "src/BossCommon/boss_title.h"
#include "src/BossLast1/last1.h"
#include "src/BossLast2/last2.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_messenger.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/motionctrl.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/player_start.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/play_counters.h"
#include "src/utility.h"
#include "src/vibration.h"

// Runs a phase machine inside one task. Each frame LastBoss2Exec gathers its work in a Ctx, lets
// PhaseStep advance the current attack, steps the motion, then looks for hits on the weak point or
// the body and enlists the collision shapes. d->action is the phase and d->index its step. Attacks
// are child tasks, a roe launcher and a cannon group, which the phase waits out before the next
// entry of the health's row is taken. Collision shapes, cannon mounts and sounds share the node
// points, so those are written before ShapeCentres reads them.
Task* LastBoss2Task = nullptr;
KZS_OBJECT* LastBoss2Model = nullptr;
KZS_VECTOR LastBoss2Nodes[L2_NODES] = {};
KZS_MATRIX LastBoss2NodeMatrices[L2_NODE_MATRICES] = {};

// The row is the health minus one: row 5 belongs to the full six units, row 0 to the last one.
// Entries are values for d->action and -1 ends a row early. The first entry of a row must not be
// negative, because LastBoss2NextPhase falls back to it without a test.
const s8 LastBoss2AttackRows[6][4] = {
    {12, -1, -1, -1}, {11, 2, -1, -1}, {10, 7, 2, -1}, {9, 7, 2, -1}, {8, 6, 2, -1}, {5, -1, -1, -1},
};

namespace {
const char* const kFile = "boss_l2";

// Offsets of the tracked nodes in the body's space: the five mount nodes at the body's heart,
// the two cannon mounts above and below the front, the sound point, the rest along the body.
struct NodeTable {
    KZS_VECTOR p[L2_NODES];
    NodeTable() : p{} {
        // Node 7 starts at x -100 with y 15, node 8 follows at x -87.5 with y -15, and so on. The
        // loop also fills node 18, so the line that sets node 18 has to stay after it. Nodes 0 to
        // 4 keep the zero offset.
        for (s32 i = 7; i < L2_NODES; i++)
            p[i] = {-100.0f + 12.5f * (f32)(i - 7), (i & 1) ? 15.0f : -15.0f, 0.0f};
        p[5] = {60.0f, 60.0f, 0.0f};
        p[6] = {60.0f, -60.0f, 0.0f};
        p[18] = {0.0f, 30.0f, 0.0f};
    }
};
const NodeTable kNodes;

// The body's shapes: one sphere on each tracked node, the last seven doubled on the mount nodes
// and cannon mounts. Attack 1, guard 0: they throw the player back.
constexpr u8 kBodyState = 0x01;
constexpr f32 kShapeRadius = 18.0f;
// Indices past the node count start again at node 0, so shape L2_NODES + 5 lies on node 5. One
// subtraction is enough only while L2_SHAPES is at most twice L2_NODES.
s32 ShapeNode(s32 i) {
    return i < L2_NODES ? i : i - L2_NODES;
}

// The built-in motion table when the data module has none.
KZS_MOTION g_plainMotion = {nullptr, 160, 3, 0};
constexpr MotionEntry E(u16 mode, s32 next, f32 end, f32 speed) {
    return {&g_plainMotion, mode, 0, next, 15, 0.0f, end, speed};
}
// Entries are picked by position through the L2_MTN_ numbers, so their order is fixed. The third
// one names the hover motion as its follower; the others name none.
MotionEntry g_plainTable[L2_MOTION_COUNT] = {
    E(MOTION_PLAY_STOP, -1, 139, 0.22f),
    E(MOTION_PLAY_LOOP1, -1, 63, 0.34f),
    E(MOTION_PLAY_BLENDNEXT, L2_MTN_HOVER, 63, 0.25f),
    E(MOTION_PLAY_STOP, -1, 159, 0.22f),
};
MotionEntry* g_motions = g_plainTable;

BossTitleLetter g_title[15] = {};
BossTitleLetter g_sub[13] = {};
BossTitleDesc g_titleDesc = {g_title, 15, 0, 25, g_sub, 13, BOSS_TITLE_SCALE, 0, nullptr, 320.0f, 240.0f, 2.0f,
                             0xFFFFFF};

// Exec builds this after its null checks, so the phase steps use the members untested. The active
// player is sampled once, which keeps one frame from mixing two players.
struct Ctx {
    Task* t;
    TaskData1* d;
    BossWork* b;
    LastBoss2Extra* x;
    s32 active;
};

// The volume goes to the sound by the same owner and id pair that started it, so it is set after
// SeKeep.
void Sustain(Task* owner, SeId id, s16 frames, s8 volume) {
    SeKeep(id, owner, 1, 0, frames);
    SeSetVolume(owner, id, volume);
}

void PadsOff() {
    PlayerPadOn[0] = PlayerPadOn[1] = 0;
}

// Takes the field by reference and clears it, so a later test cannot find a task that was already
// retired. A null field is accepted.
void Retire(Task*& t) {
    if (t) TaskRetire(t);
    t = nullptr;
}

void Weapons(LastBoss2Extra* x) {
    Retire(x->launcher);
    Retire(x->cannon);
}

// Runs on each step of the intro, the fall and the defeat and not just at their start, which holds
// the counter at zero through those scenes.
void Drain0() {
    if (LastBoss2Players) LastBoss2Players->drainFrames = 0;
}

f32 Frame(const Ctx& c) {
    return c.b->motion->frame;
}
bool EndReached(const Ctx& c) {
    return (c.b->motion->flags & MOTION_CTRL_END) != 0;
}

// The centres start at zero; ShapeCentres must place them before each ColliEnlist. If no collision
// block comes out of the attach, the body has no contact: ShapeCentres and DamageAndContact both
// test for that.
void Shapes(Task* t) {
    ColliShape shapes[L2_SHAPES] = {};
    for (s32 i = 0; i < L2_SHAPES; i++) {
        shapes[i].form = COLLI_FORM_SPHERE;
        shapes[i].state = kBodyState;
        shapes[i].attr = COLLI_ATTR_WORLD;
        shapes[i].a = kShapeRadius;
    }
    ColliAttach(t, shapes, L2_SHAPES, 3);
    if (t->data1->colli) {
        t->data1->colli->flags &= (u16)~COLLI_NEAR_LIST;
        ColliSetRadius(t, nullptr, 400.0f);
    }
}

void ShapeCentres(Task* t) {
    ColliInfo* ci = t->data1->colli;
    if (!ci) return;
    for (s32 i = 0; i < L2_SHAPES && i < ci->shapeCount; i++)
        ci->shapes[i].centre = LastBoss2Nodes[ShapeNode(i)];
}

// Starts the volley by writing the launcher's state directly, from its first step and with 30
// frames on its timer. A launcher that could not be created is skipped.
void Fire(Task* launcher) {
    if (!launcher || !launcher->data1) return;
    launcher->data1->timer = 30;
    launcher->data1->action = L2R_FIRE;
    launcher->data1->index = 0;
}

// The order lives on the stack, which works because CannonGroupCreate reads it and keeps no
// pointer to it. Each beam copies its mount point at creation, so a beam stays where the node was
// at that moment.
void Cannon(const Ctx& c, u8 type, u8 count) {
    const CannonOrder order = {type, count, &LastBoss2Nodes[5], &LastBoss2Nodes[6], c.x->weakPoint};
    c.x->cannon = CannonGroupCreate(c.t, &order);
}

// The launcher or the cannon group at its end: forgotten (and retired); true once it is over.
bool LauncherOver(const Ctx& c) {
    if (!RoeLauncherDone(c.x->launcher)) return false;
    c.x->launcher = nullptr;
    return true;
}
// Every non-zero answer counts as over: 1 for a finished beam, 255 for a missing group or beam. A
// group that failed to spawn therefore lets the phase move on instead of holding it forever.
bool CannonOver(const Ctx& c) {
    if (CannonFinished(c.x->cannon) == 0) return false;
    Retire(c.x->cannon);
    return true;
}
// LastBoss2SetPhase zeroes the step, so a row with a single entry restarts the same phase from its
// beginning.
void Next(const Ctx& c) {
    LastBoss2SetPhase(c.t, LastBoss2NextPhase(c.t));
}
// A wait of the phase steps: `frames` set now, step `index` next.
void Wait(const Ctx& c, s16 frames, u8 index) {
    c.d->timer = frames;
    c.d->index = index;
}
// One frame of a wait: true once it is over.
bool Waited(const Ctx& c) {
    // Wait(60) is stored on one frame and first counted on the next, so the 60th call returns
    // true. Frames on which the boss holds its attacks do not call this and do not count.
    return --c.d->timer <= 0;
}

// ---- Phase steps ----
void Intro(const Ctx& c) {
    Drain0();
    // The setup runs once and then falls through to the tests below on the same frame.
    if (c.d->index == 0) {
        PadsOff();
        LastBoss2Camera(0, 0.22f);
        MotionCtrlSet(c.b->motion, L2_MTN_INTRO);
        BossGaugeCreate(c.t, &c.b->health);
        g_title[0] = {BossTitleTexIndex(&LastBoss2TitleTex, 0), 32, 32, 25, 32, 32, 0};
        for (s32 i = 1; i < 15; i++)
            g_title[i] = {1, 32, 32, 25, 32, 32, 0};
        g_sub[0] = {BossTitleTexIndex(&LastBoss2TitleTex, 15), 16, 16, 25, 16, 16, 0};
        for (s32 i = 1; i < 13; i++)
            g_sub[i] = {1, 16, 16, 25, 16, 16, 0};
        g_titleDesc.texList = &LastBoss2TitleTex;
        BossTitleCreate(c.t, &g_titleDesc);
        c.d->index = 1;
    }
    // The motion frame is a float, so the cue is a window and not an equality. Both bounds are
    // open: exactly 77.0 or 78.0 does not trigger it, while several frames may fall inside at a
    // slow motion speed.
    if (Frame(c) > 77.0f && Frame(c) < 78.0f) Sustain(c.t, 15, 150, 127);
    if (!(c.b->motion->flags & MOTION_CTRL_STOPPED)) return;
    // With one active player only that pad comes back; any other value of active gives both pads
    // back.
    if (c.active == 0 || c.active == 1)
        PlayerPadOn[c.active] = 1;
    else
        PlayerPadOn[0] = PlayerPadOn[1] = 1;
    MotionCtrlBlendTo(c.b->motion, L2_MTN_HOVER);
    // The index is stepped before it is used, so 255 wraps to 0 and the next attack is the first
    // of the row.
    c.x->attackIndex = 255;
    if (BossTitleCurrent) BossTitleClose(0.05f);
    MessengerShow(1, c.t, &c.d->pos.x, 0, StageRetryCount < 3 ? StageRetryCount : 3);
    LastBoss2SetPhase(c.t, L2_PAUSE);
    Sustain(c.t, 3, 150, 120);
}

// Opens the weak point on its first frame, then waits 60 more frames before choosing an attack.
// The fight enters here after the intro and after each change of player.
void Pause(const Ctx& c) {
    if (c.d->index == 0) {
        c.d->timer = 60;
        WeakPointOpen(c.x->weakPoint, c.active);
        c.d->index = 1;
        return;
    }
    if (Waited(c)) Next(c);
}

void Down(const Ctx& c) {
    Drain0();
    switch (c.d->index) {
    case 0:
        // The attacks go first: the phase that would have waited for them has been replaced, so
        // nothing else would end them.
        Weapons(c.x);
        MotionCtrlBlendToFrames(c.b->motion, L2_MTN_DOWN, 90);
        VibStart(0, 24, 2, 3);
        c.d->index = 1;
        break;
    case 1: {
        // The camera, the weak point and the players are moved once the 90-frame blend into the
        // fall is done.
        if (c.b->motion->flags & MOTION_CTRL_BLEND) break;
        LastBoss2Camera(1, 0.25f);
        WeakPointClose(c.x->weakPoint);
        VibStart(0, 24, 4, 3);
        PadsOff();
        LastBoss2PlayersToStart();
        c.d->index = 2;
        break;
    }
    default:
        if (Frame(c) > 10.0f && Frame(c) < 11.0f) Sustain(c.t, 16, 180, 127);
        if (!EndReached(c)) break;
        // This mark makes LastBoss2SetPhase refuse every change. Left set, it would block the
        // L2_PAUSE that Exec asks for after the switch, and the boss would stay idle.
        c.d->status &= (u16)~L2_ST_HIT;
        // From L2_IDLE on, DamageAndContact looks at the weak point's mark again, so the reset
        // belongs to this same step.
        WeakPointReset(c.x->weakPoint);
        c.x->attackIndex = 255;
        MotionCtrlBlendToFrames(c.b->motion, L2_MTN_HOVER, 60);
        // PhaseStep has no case for L2_IDLE, so the boss only hovers until Exec sees another
        // active player and sets L2_PAUSE.
        c.d->action = L2_IDLE;
        c.d->index = 0;
        if (LastBoss2Players) LastBoss2Players->switchRequest = 1;
        LastBoss2PlayersSwitchStart();
        break;
    }
}

void Roe(const Ctx& c) {
    switch (c.d->index) {
    case 0:
        // The launcher kind is the distance from L2_ROE0, so L2_ROE2 gives kind 2. It exists for
        // 60 frames before Fire starts it.
        c.x->launcher = RoeLauncherCreate(c.t, c.d->action - L2_ROE0);
        Wait(c, 60, 1);
        break;
    case 1:
        if (!Waited(c)) break;
        Fire(c.x->launcher);
        c.d->index = 2;
        break;
    default:
        if (LauncherOver(c)) Next(c);
        break;
    }
}

void Cannons(const Ctx& c) {
    switch (c.d->index) {
    case 0: {
        // Pairs of beam type and beam count: one type 0 beam, one type 1 beam, two type 1 beams.
        static const u8 kOrders[3][2] = {{0, 1}, {1, 1}, {1, 2}};
        const u8* o = kOrders[c.d->action - L2_CANNON0];
        Cannon(c, o[0], o[1]);
        Wait(c, 60, 1);
        break;
    }
    case 1:
        // The beams get 60 + 600 frames before the stop order. The phase then waits in its last
        // step, since a beam still has to retract before CannonOver answers true.
        if (Waited(c)) Wait(c, 600, 2);
        break;
    case 2:
        if (!Waited(c)) break;
        CannonStop(c.x->cannon);
        c.d->index = 3;
        break;
    default:
        if (CannonOver(c)) Next(c);
        break;
    }
}

void Both(const Ctx& c) {
    switch (c.d->index) {
    case 0:
        Cannon(c, 1, 2);
        c.x->launcher = RoeLauncherCreate(c.t, 2);
        Wait(c, 60, 1);
        break;
    case 1:
        if (!Waited(c)) break;
        Fire(c.x->launcher);
        if (c.d->action == L2_REPEAT) {
            // L2_REPEAT goes to step 4, which never asks for the next phase. It ends through a hit
            // on the weak point or a change of player.
            if (c.x->launcher && c.x->launcher->data1) c.x->launcher->data1->status |= 0x100;
            Wait(c, 600, 4);
        } else {
            c.d->index = 2;
        }
        break;
    case 2:
        if (!LauncherOver(c)) break;
        // The cannons keep running until the roe is over; stopping them comes second and their
        // retraction ends the phase.
        CannonStop(c.x->cannon);
        c.d->index = 3;
        break;
    case 3:
        if (CannonOver(c)) Next(c);
        break;
    default:
        if (!Waited(c)) break;
        // The step number stays, so the weak point is opened again every 600 frames for as long as
        // the phase lasts.
        c.d->timer = 600;
        WeakPointOpen(c.x->weakPoint, c.active);
        break;
    }
}

void Defeat(const Ctx& c) {
    Drain0();
    // Over once the fight is cleared: the motion keeps reporting its end (it holds the last
    // frame), and the camera levels under the boss camera's are not the fight's to let go.
    if (c.d->index == 2) return;
    if (c.d->index == 0) {
        Weapons(c.x);
        MotionCtrlSet(c.b->motion, L2_MTN_DEFEAT);
        LastBoss2Camera(2, 0.22f);
        WeakPointClose(c.x->weakPoint);
        // Clearing the mark does not reopen the phase: LastBoss2SetPhase also refuses while the
        // action is L2_DEFEAT, and LastBoss2Defeated keeps answering 1.
        c.d->status &= (u16)~L2_ST_HIT;
        PadsOff();
        c.d->index = 1;
        return;
    }
    const f32 f = Frame(c);
    if (GameFrameCount % 45 == 0 && f < 100.0f) {
        SeStart(1, nullptr, 0, 0);
        SeSetVolume(nullptr, 1, 100);
    }
    if (f > 25.0f && f < 26.0f) Sustain(c.t, 16, 180, 127);
    if (f > 40.0f && f < 41.0f) {
        // Sound 16 already plays under the task's own address. One byte further gives a second
        // owner key for the same id, with its own volume and pan; the pointer is not read through
        // here.
        void* second = reinterpret_cast<char*>(c.t) + 1;
        SeKeep(16, second, 1, 0, 180);
        SeSetVolume(second, 16, 127);
        SeSetPan(second, 16, 0x3F);
    }
    if (f > 80.0f && f < 81.0f) Sustain(c.t, 18, 240, 127);
    if (f < 120.0f && GameFrameCount % 30 == 0) BossDefeatBurst(c.t);
    if (f < 120.0f && GameFrameCount % 10 == 0) {
        VibStart(0, 10, 1, 3);
        BossDefeatSpark(c.t);
    }
    if (!EndReached(c)) return;
    if (CameraGetLevel(0) > 0) CameraPopTop(0);
    StageClearByPlayer(c.active);
    c.d->index = 2;
}

void Roar(const Ctx& c) {
    const TaskData1* p = PlayerData1Tbl[c.active];
    if (!p) return;
    const KZS_VECTOR& s = LastBoss2Nodes[18];
    const f32 dx = p->pos.x - s.x, dy = p->pos.y - s.y, dz = p->pos.z - s.z;
    // The distance is tested first, so a random number is drawn only within 300 units of node 18.
    // There the chance is 0.005 a frame, about once in 200 frames.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= 300.0f || BossRandom() >= 0.005f) return;
    SeKeepOwned(17, c.t, &LastBoss2Nodes[18], 1, 0, 240);
    SeSetVolume(c.t, 17, 90);
    SeSetPan(c.t, 17, (s8)(kzSin((s32)(BossRandom() * 65536.0f)) * 0x3F));
}

void PhaseStep(const Ctx& c) {
    const u8 a = c.d->action;
    if (a >= L2_ROE0 && a <= L2_REPEAT) Roar(c);
    switch (a) {
    case L2_INTRO: Intro(c); break;
    case L2_PAUSE: Pause(c); break;
    case L2_DOWN: Down(c); break;
    case L2_ROE0:
    case L2_ROE1:
    case L2_ROE2: Roe(c); break;
    case L2_CANNON0:
    case L2_CANNON1:
    case L2_CANNON2: Cannons(c); break;
    case L2_BOTH:
    case L2_REPEAT: Both(c); break;
    case L2_DEFEAT: Defeat(c); break;
    default: break;
    }
}

void DamageAndContact(const Ctx& c) {
    const Task* weak = c.x->weakPoint;
    // A hit costs its unit once: the weak point keeps its mark through its flash, and a boss that
    // holds its attacks when the last unit goes stays in its defeat's first step meanwhile.
    if (weak && weak->data1 && (weak->data1->status & 0x4) && c.d->action != L2_DOWN &&
        c.d->action != L2_DEFEAT) {
        c.b->health -= 1.0f;
        // The phase must be set before the hit mark, because LastBoss2SetPhase refuses once the
        // mark is up. A hit at health 6 leaves 5 and goes to L2_DOWN; a hit at 1 leaves 0 and goes
        // to L2_DEFEAT.
        LastBoss2SetPhase(c.t, c.b->health > 0.0f ? L2_DOWN : L2_DEFEAT);
        c.d->status |= L2_ST_HIT;
        return;
    }
    ColliHit* hit = ColliHitByPlayer(c.t);
    const TaskData1* p = PlayerData1Tbl[c.active];
    const ColliInfo* ci = c.d->colli;
    if (!hit || !p || !ci) return;
    const s32 shape = hit->ownShape < ci->shapeCount ? hit->ownShape : 0;
    const KZS_VECTOR centre = ci->shapes[shape].centre;
    KZS_VECTOR dir = {p->pos.x - centre.x, p->pos.y - centre.y, p->pos.z - centre.z};
    const f32 dist = kzUnitVector(&dir);
    // The length from centre to player plus 10 puts the effect just past the player's position: at
    // a distance of 20 it appears 30 from the centre.
    const KZS_VECTOR at = {centre.x + dir.x * (dist + 10.0f), centre.y + dir.y * (dist + 10.0f),
                           centre.z + dir.z * (dist + 10.0f)};
    // A blocked contact pushes at half the strength, without a direction of its own, and makes the
    // boss hold its attacks. An unblocked one pushes the player straight away from the touched
    // shape.
    if (LastBoss1GuardBlocks(hit, c.t) == 1) {
        LastBoss2PushPlayer(nullptr, 5.0f);
        LastBoss2Hold();
    } else {
        LastBoss2PushPlayer(&dir, 10.0f);
        VibStart(0, 5, 0, 1);
    }
    BL1DefendCtlCreate(&at, &dir);
    Sustain(c.t, 9, 30, 30);
}
} // namespace

MotionEntry* LastBoss2Motions() {
    return g_motions;
}

LastBoss2Extra* LastBoss2ExtraOf(const Task* task) {
    BossWork* b = BossWorkOf(task);
    return b ? static_cast<LastBoss2Extra*>(b->extra) : nullptr;
}

s32 LastBoss2AttackRow(f32 health) {
    const s32 row = (s32)health - 1;
    // The fraction is dropped and the result kept in the table: health 6 gives row 5, and 0 or
    // less gives row 0.
    return row < 0 ? 0 : row > 5 ? 5 : row;
}

s32 LastBoss2NextPhase(Task* task) {
    LastBoss2Extra* x = LastBoss2ExtraOf(task);
    const BossWork* b = BossWorkOf(task);
    if (!x || !b) return L2_PAUSE;
    const s8* row = LastBoss2AttackRows[LastBoss2AttackRow(b->health)];
    x->attackIndex = (u8)(x->attackIndex + 1);
    // The range test has to come first, as it guards the read of the row. In a row like {11, 2,
    // -1, -1} the index runs 0, 1, then meets -1 and returns to 0.
    if (x->attackIndex > 3 || row[x->attackIndex] < 0) x->attackIndex = 0;
    return row[x->attackIndex];
}

void LastBoss2NodesFromBody(const TaskData1* d) {
    if (!d) return;
    // The quarter turn matches the one LastBoss2Display adds. At the starting angle of -0x4000 the
    // sum is 0, so the offsets apply unturned. Pitch, roll and scale do not enter here.
    const KZS_ANGLE yaw = (d->ang[1] + 0x4000) & 0xFFFF;
    for (s32 i = 0; i < L2_NODES; i++) {
        KZS_MATRIX m;
        kzMakeTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(&m, yaw);
        kzCalcPoint(&m, &LastBoss2Nodes[i], &kNodes.p[i], 0);
        if (i < L2_NODE_MATRICES) {
            kzMakeTranslate(&LastBoss2NodeMatrices[i], LastBoss2Nodes[i].x, LastBoss2Nodes[i].y, LastBoss2Nodes[i].z);
            kzRotateY(&LastBoss2NodeMatrices[i], yaw);
        }
    }
}

Task* LastBoss2Create() {
    Task* t = TaskSpawn(TASK_DATA1, 2, LastBoss2Exec, "LastBoss2Exec");
    if (!t) return nullptr;
    BossWork* b = BossWorkCreate(t, 0);
    LastBoss2Extra* x = b ? static_cast<LastBoss2Extra*>(BossWorkExtraAlloc(b, sizeof(LastBoss2Extra))) : nullptr;
    void* block = x ? MemCallocG(1, sizeof(TaskWork64), kFile, 520) : nullptr;
    // One test covers all three allocations, since each is tried only if the one before succeeded.
    // The destroy routine is not installed yet, so the boss work is freed by hand.
    if (!block) {
        if (b) BossWorkFree(t);
        TaskRelease(t);
        return nullptr;
    }
    t->work64 = static_cast<TaskWork64*>(block);
    t->dest = LastBoss2Destroy;
    t->disp = LastBoss2Display;
    auto* motions = static_cast<MotionEntry*>(BossTableExport("BossLast2MotionTable", L2_MOTION_COUNT, sizeof(MotionEntry)));
    g_motions = motions ? motions : g_plainTable;
    LastBoss2Model = static_cast<KZS_OBJECT*>(StageExportNamed("object_bosslast2"));
    TaskData1* d = t->data1;
    d->pos = {0.0f, 0.0f, 0.0f};
    d->ang[1] = -0x4000;
    d->scale = {1.0f, 1.0f, 1.0f};
    d->action = L2_INTRO;
    b->health = 6.0f;
    Shapes(t);
    MotionCtrlInit(b->motion, g_motions);
    LastBoss2NodesFromBody(d);
    LastBoss2Task = t;
    WarningCreate(t);
    // The camera receives the address of b->point, so the point is filled first; Exec then keeps
    // it up to date for the camera.
    b->point = d->pos;
    LastBoss1StunRequest = 0;
    LastBoss2CameraStart(&b->point);
    // Without this the first Exec could take the starting player for a change and replace the
    // intro with L2_PAUSE.
    x->lastActive = (u8)LastBoss2Active();
    x->weakPoint = WeakPointCreate(t, LastBoss2Active());
    return t;
}

void LastBoss2Destroy(Task* task) {
    if (task->work64) MemFreeG(task->work64, kFile, 560);
    task->work64 = nullptr;
    BossWorkFree(task);
    // The globals are cleared only if they belong to this task, so a late destroy leaves a newer
    // boss alone.
    if (LastBoss2Task == task) {
        LastBoss2Task = nullptr;
        LastBoss2Model = nullptr;
    }
}

s32 LastBoss2Defeated() {
    const TaskData1* d = LastBoss2Task ? LastBoss2Task->data1 : nullptr;
    if (!d) return 255;
    // Answers 1 during the defeat and also while a single hit is being played out, so callers use
    // it to drop new holds and damage in both. 255 means there is no boss.
    return d->action == L2_DEFEAT || (d->status & L2_ST_HIT) ? 1 : 0;
}

void LastBoss2SetPhase(Task* task, s32 phase) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || d->action == L2_DEFEAT || (d->status & L2_ST_HIT)) return;
    d->action = (u8)phase;
    d->index = 0;
}

// The hold lasts 180 steps of Exec, and a new call during it starts the count again. PhaseStep is
// skipped meanwhile, but motion, damage and contact go on.
void LastBoss2Hold() {
    LastBoss2Extra* x = LastBoss2ExtraOf(LastBoss2Task);
    if (!x || LastBoss2Defeated() == 1) return;
    x->pauseCounter = 180;
    x->holding = 1;
}

void LastBoss2Release() {
    if (LastBoss2Extra* x = LastBoss2ExtraOf(LastBoss2Task)) {
        x->pauseCounter = 0;
        x->holding = 0;
    }
}

s32 LastBoss2Holding() {
    const LastBoss2Extra* x = LastBoss2ExtraOf(LastBoss2Task);
    return x ? (s32)(x->holding & 0xFF) : 255;
}

void LastBoss2Exec(Task* t) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    LastBoss2Extra* x = LastBoss2ExtraOf(t);
    if (!d || !b || !x) return;
    x->phaseCopy = d->action;
    if (TimeStopMask) return;
    if (MiniEventActive) {
        MotionCtrlStep(b->motion);
        return;
    }
    const Ctx c = {t, d, b, x, LastBoss2Active()};
    if (LastBoss2Switching()) {
        // lastActive is left alone here on purpose of order: the change is still visible after the
        // switch, where the block below restarts the attacks for the new player.
        if (c.active != x->lastActive) Weapons(x);
        MotionCtrlStep(b->motion);
        return;
    }
    if (c.active != x->lastActive) {
        LastBoss2Release();
        LastBoss2CameraFollowActive();
        x->attackIndex = 255;
        LastBoss2SetPhase(t, L2_PAUSE);
    }
    if (x->holding) {
        if (x->pauseCounter > 0) x->pauseCounter--;
        if (x->pauseCounter == 0) LastBoss2Release();
    } else {
        PhaseStep(c);
    }
    MotionCtrlStep(b->motion);
    if (const WeakPointRec* w = WeakPointRecOf(x->weakPoint)) {
        LastBoss2WeakPointPos(&w->world, &b->point, c.active);
        // A one-time request, cleared once served. It waits while there is no weak point record,
        // since b->point would be out of date.
        if (d->status & L2_ST_ADJUST) {
            LastBoss2CameraAdjust();
            d->status &= (u16)~L2_ST_ADJUST;
        }
    }
    DamageAndContact(c);
    if (!LastBoss2Model) LastBoss2NodesFromBody(d); // else the drawing records them
    // Centres follow the nodes and enlisting follows the centres; another order would enlist the
    // shapes at their earlier places.
    ShapeCentres(t);
    ColliEnlist(t);
    x->lastActive = (u8)c.active;
}

void LastBoss2Display(Task* t) {
    const TaskData1* d = t->data1;
    const BossWork* b = BossWorkOf(t);
    if (!d || !b || !LastBoss2Model) return;
    DrawCtrlSet(0x2400);
    LastBoss2NodeHookBegin(LastBoss2Model);
    // The hook and the draw control are already on at this point, so a failed push has to undo
    // both before leaving.
    if (!kzPushMatrix()) {
        LastBoss2NodeHookEnd();
        DrawCtrlClear(0x2400);
        return;
    }
    kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZOpt(d->ang[2], nullptr);
    if (d->ang[0]) kzRotateXOpt(d->ang[0], nullptr);
    if (d->ang[1]) kzRotateYOpt(d->ang[1], nullptr);
    kzRotateYOpt(0x4000, nullptr);
    kzScale(d->scale.x, d->scale.y, d->scale.z);
    // Without the model archive's textures the body is posed and not drawn: the pose still
    // records the node points and matrices the weak point, the cannons and the roe follow.
    if (TexListSetIfLoaded(&LastBoss2ModelTex)) {
        StageLightSet(8);
        MotionCtrlDraw(b->motion, LastBoss2Model);
        StageLightSet(StageLightObjIndex);
    } else {
        MotionCtrlPose(b->motion, LastBoss2Model);
    }
    DrawCtrlClear(0x2400);
    LastBoss2NodeHookEnd();
    kzPopMatrix();
}
