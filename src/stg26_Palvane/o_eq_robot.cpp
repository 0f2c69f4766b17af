// The patrol robots (see o_eq_robot.h).
#include "src/stg26_Palvane/o_eq_robot.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/path.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_paths.h"
#include "src/stage_draw.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg26_Palvane/o_eq_eye.h"
#include "src/stg26_Palvane/o_eq_hide.h"
#include "src/stg26_Palvane/stg26.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
const char kFile[] = "o_eq_robot";

// The circuit's points: Stage26RobotPath when set, else the first record of the data module's
// "pathlist_stg26_robot" when it has the circuit's 301 points of form 0; null without one (logged).
DataExportCache g_circuit;
const KZS_VECTOR* Circuit() {
    if (Stage26RobotPath) return Stage26RobotPath;
    const auto* list = static_cast<const PathData*>(DataExportOnce(&g_circuit, "pathlist_stg26_robot", "stage 26 robots"));
    if (!list) return nullptr;
    // Checked once per loaded module: the record and its points inside the module's image.
    static const PathData* checked = nullptr;
    static u32 checkedGeneration = 0;
    static bool usable = false;
    // The generation is compared as well as the address, since a reloaded module may put a
    // different list at the same place.
    if (list != checked || checkedGeneration != DataLibraryGeneration) {
        checked = list;
        checkedGeneration = DataLibraryGeneration;
        usable = StagePathRecordUsable(list, 0, 0, "pathlist_stg26_robot") && list->count >= ROBOT_PATH_POINTS;
        if (!usable)
            GameLogWarn("stage 26 robots: pathlist_stg26_robot is not a circuit of %d points of form 0; no robots",
                        (int)ROBOT_PATH_POINTS);
    }
    return usable ? static_cast<const KZS_VECTOR*>(list->points) : nullptr;
}

// The robot's tree, its search-light cone, the floor spot and the robots' texture list are the
// data module's. Both displays bind the list and, without it (or with one not whole within the
// data), draw nothing: they would take whatever list an earlier display left current.
DataExportCache g_robotModel, g_coneModel, g_spotModel, g_tex;
bool RobotListSet() {
    return DataTextureListSetOnce(&g_tex, "texlist_stg26_robot", "stage 26 robot");
}

// Both sight shapes lie on the robot's -z side, where its lamp is. SightScale reads the sizes from
// here again, so this table stays the one source for them.
const ColliShape kSight[2] = {
    {0, COLLI_FORM_SEGMENT, 0, 0, COLLI_ATTR_NO_GIVE, {0.0f, -9.92f, -35.0f}, 30.0f, 25.0f, 0.0f, 0, {0, 0x4000, 0}},
    {0, COLLI_FORM_SEGMENT, 0, 0, COLLI_ATTR_NO_GIVE, {0.0f, -9.92f, -85.0f}, 50.0f, 25.0f, 0.0f, 0, {0, 0x4000, 0}}};
// The body sphere belongs to a child task, which lets Detect tell a touch from being seen: sight
// starts a chase, a touch starts the alarm at once.
const ColliShape kBody = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0.0f, -10.0f, 0.0f}, 20.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

RobotWork* WorkOf(Task* task) {
    return task ? SlotAs<RobotWork*>(task->work56) : nullptr;
}

const KZS_VECTOR& PathPoint(s32 i) {
    static const KZS_VECTOR kNone = {0.0f, 0.0f, 0.0f};
    const KZS_VECTOR* path = Circuit();
    // The second modulo makes negative numbers usable: for n segments, -1 % n is -1, plus n is n -
    // 1. A step past the last segment comes back to point 0, which closes the circuit.
    return path ? path[((i % ROBOT_PATH_SEGMENTS) + ROBOT_PATH_SEGMENTS) % ROBOT_PATH_SEGMENTS] : kNone;
}

f32 SegmentLength(s32 i) {
    const KZS_VECTOR &a = PathPoint(i), &b = PathPoint(i + 1);
    const f32 x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
}

void SegmentAngles(s32 i, s32* ax, s32* ay) {
    const KZS_VECTOR &a = PathPoint(i), &b = PathPoint(i + 1);
    DirToAngles(ax, b.x - a.x, b.y - a.y, b.z - a.z, ay);
}

// Lerps by the ratio r (0 to 1) from the current angle toward the target.
s32 Toward(s32 target, s32 current, f32 r) {
    // The ratio becomes two whole weights with the sum 4000: r = 0.05 gives 200 for the target and
    // 3800 for the current angle.
    const s32 c = (s32)(r * 4000.0f);
    return AngleLerpRatio(target, current, c, 4000 - c);
}

// The sight cylinders at k times their own size (7 in a chase, 1 otherwise), set from their
// table, so that a chase left any way brings them back to their size and the next chase does not
// widen them again.
void SightScale(Task* task, f32 k) {
    ColliInfo* c = task->data1 ? task->data1->colli : nullptr;
    if (!c || !c->shapes) return;
    for (s32 i = 0; i < 2 && i < c->shapeCount; i++) {
        c->shapes[i].a = kSight[i].a * k;
        c->shapes[i].b = kSight[i].b * k;
    }
    // The collider's overall radius depends on the shapes, so it has to be worked out again after
    // each change of size.
    ColliCalcRadius(task);
}

bool Spotted(RobotWork* w, Task* task) {
    // A hit counts just when the sight was enlisted in the last frame that decided it; otherwise
    // the flags could be left over from earlier. A robot with its lamp off sees nobody, and a
    // hidden player is not seen.
    return w->lampOff == 0 && w->enlisted && ColliHitByPlayerTask(task) && !Stage26PlayerHidden();
}

void Detect(RobotWork* w, Task* task) {
    if (Spotted(w, task)) {
        // The hit is used up here, so that the same one is not taken for a new sighting later.
        task->data1->colli->flags &= ~COLLI_HIT;
        w->next = ROBOT_CHASE;
        return;
    }
    Task* body = w->body;
    // Reached when the player was not seen. The body enlists itself even while the robot is out of
    // view, so the robot's own enlisted flag is tested here too.
    if (w->lampOff == 0 && w->enlisted && body && body->data1 && body->data1->colli && ColliHitByPlayerTask(body) &&
        !Stage26PlayerHidden()) {
        body->data1->colli->flags &= ~COLLI_HIT;
        w->next = ROBOT_ALARM;
    }
}

void MotorSound(Task* task) {
    if (!StageLost) SeKeepOwned(2, task, &task->data1->pos, 1, 50, 15);
}

void HeadAim(Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    TaskData1* d = task->data1;
    s32 ax = 0, ay = 0;
    // The direction runs from the player to the robot because the robot looks along its -z. It is
    // measured from the lamp, 9.9187 below the robot's origin, to a point 5 above the player's.
    DirToAngles(&ax, d->pos.x - p->pos.x, d->pos.y - 9.9187f - (p->pos.y + 5.0f), d->pos.z - p->pos.z, &ay);
    d->ang[0] = Toward(ax, d->ang[0], 0.1f);
    d->ang[1] = Toward(ay, d->ang[1], 0.1f);
}

void BankBack(RobotWork* w, Task* task) {
    TaskData1* d = task->data1;
    // A damped spring that brings the bank back to level: the angle pulls by 0.003 of itself and
    // the speed loses 4 percent a frame. From a bank of 1000 at rest the speed becomes -3 and the
    // bank 997. The s16 cast makes angles above 0x7FFF count as negative.
    w->bankSpeed = (s32)((f32)w->bankSpeed - ((f32)(s16)d->ang[2] * 0.003f + (f32)w->bankSpeed * 0.04f));
    d->ang[2] = (KZS_ANGLE)(s16)(d->ang[2] + w->bankSpeed);
}

void Follow(RobotWork* w, Task* task, f32 distance) {
    const TaskData1* p = PlayerData1Tbl[0];
    TaskData1* d = task->data1;
    // Within 35 of the player the robot stops moving along the path, though its caller still turns
    // it.
    if (p && kzDistance(&p->pos, &d->pos) <= 35.0f) return;
    // Starts as the present position because RobotPathAdvance writes nothing while RobotPathSwitch
    // is set. The path angles are dropped here, as HeadAim turns the robot toward the player
    // instead.
    KZS_VECTOR at = d->pos;
    s32 ax = 0, ay = 0;
    RobotPathAdvance(&w->point, &w->fraction, distance, &at, &ax, &ay);
    w->prevPos = d->pos;
    d->pos = at;
}

void RobotWait(RobotWork* w, Task* task) {
    if (!RobotPlayRuns()) return;
    // Both early returns keep the robot waiting: play does not run, or the other robot is too
    // close in front on the circuit.
    if (RobotTrailsOther(w)) return;
    if (!StageCleared) Detect(w, task);
    MotorSound(task);
    if (RobotAlarmFlag == 0) w->next = ROBOT_PATROL;
}

void RobotPatrol(RobotWork* w, Task* task) {
    TaskData1* d = task->data1;
    KZS_VECTOR at = d->pos;
    s32 ax = w->pathAng[0], ay = w->pathAng[1];
    // The patrol walks the circuit backwards, 0.7 a frame. RobotTrailsOther relies on this
    // direction.
    RobotPathAdvance(&w->point, &w->fraction, -0.7f, &at, &ax, &ay);
    w->prevPos = d->pos;
    w->pathAng[0] = ax;
    w->pathAng[1] = ay;
    const s32 oldY = d->ang[1];
    // The pitch closes 5 percent of its gap in a frame and the heading 2.5 percent, so the robot
    // sweeps round corners instead of snapping to the path.
    d->ang[0] = Toward(ax, d->ang[0], 0.05f);
    d->ang[1] = Toward(ay, d->ang[1], 0.025f);
    const s32 turn = (s16)(d->ang[1] - oldY);
    // The same spring as in BankBack, but pulled toward 24 times the turn made in this frame, so
    // the robot leans into bends. A turn of 50 from level and at rest aims at 1200: 1200 * 0.003 =
    // 3.6, cut to a speed of 3.
    w->bankSpeed = (s32)((f32)w->bankSpeed + (f32)(s32)((f32)turn * 24.0f - (f32)(s16)d->ang[2]) * 0.003f -
                         (f32)w->bankSpeed * 0.04f);
    d->ang[2] = (KZS_ANGLE)(s16)(d->ang[2] + w->bankSpeed);
    d->pos = at;
    // The lamp's off time runs down in patrol and in no other state, so a robot made to wait stays
    // blind for longer.
    if (w->lampOff > 0) w->lampOff--;
    // Tested before Detect, so a robot that has to wait does not start a chase in the same frame.
    if (RobotAlarmFlag || StageCleared || RobotTrailsOther(w)) {
        w->next = ROBOT_WAIT;
        return;
    }
    Detect(w, task);
    MotorSound(task);
}

void RobotChaseStart(RobotWork* w, Task* task) {
    w->prevPos = task->data1->pos;
    // The longer and wider sight makes a chased player harder to lose: the half sizes given as 30
    // and 50 become 210 and 350.
    SightScale(task, 7.0f);
}

void RobotChase(RobotWork* w, Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    // The robot cannot leave the circuit, so it moves along it either way, according to where the
    // player is on the current segment.
    Follow(w, task, p && RobotPlayerAhead(w, &p->pos) ? 0.7f : -0.7f);
    HeadAim(task);
    BankBack(w, task);
    if (StageLost) {
        w->next = ROBOT_WAIT;
        return;
    }
    // Losing sight for a single frame ends the chase. Since the frame count starts at 0 on entry,
    // the alarm needs ROBOT_SIGHT_FRAMES frames of unbroken sight.
    if (!w->enlisted || !ColliHitByPlayer(task) || Stage26PlayerHidden()) {
        SightScale(task, 1.0f);
        w->next = ROBOT_PATROL;
    } else if (w->frames >= ROBOT_SIGHT_FRAMES) {
        SightScale(task, 1.0f);
        w->next = ROBOT_ALARM;
    }
    if (!StageLost) SeOnTaskKeepAt(task, 4, 22, 15);
}

void RobotAlarmStart(RobotWork*, Task* task) {
    // The other robot's alarm still has eyes out: this one sends its eyes from the places left
    // and the count goes on, so the alarm ends with the last eye of both.
    if (RobotLiveEyes <= 0) {
        EyePlacesBuild();
        RobotLiveEyes = 0;
    }
    RobotAlarmFlag = 1;
    SeStart(5, task, 0, 100);
    SeSetVolume(task, 5, 25);
    // One alarm sends at most four eyes, and fewer when fewer places are left.
    const s32 n = RobotFreeEyeCount < 4 ? RobotFreeEyeCount : 4;
    for (s32 i = 0; i < n; i++) ObjectEyeCreate(i);
}

void RobotAlarm(RobotWork* w, Task* task) {
    Follow(w, task, -0.7f);
    HeadAim(task);
    BankBack(w, task);
    // If no eye could be sent the count is still 0, and the alarm ends in the very step that began
    // it.
    if (RobotLiveEyes <= 0) {
        w->next = ROBOT_PATROL;
        RobotAlarmFlag = 0;
        // After an alarm the robot goes back to patrol with its lamp off, which gives the player a
        // time in which Detect finds nothing.
        w->lampOff = ROBOT_LAMP_OFF_FRAMES;
    }
}

void Enter(RobotWork* w, Task* task) {
    if (w->state == ROBOT_CHASE) RobotChaseStart(w, task);
    if (w->state == ROBOT_ALARM) RobotAlarmStart(w, task);
}

void NodeAdd(RobotNode* nodes, s32 count, const KZS_VECTOR& at, f32 size) {
    // A negative age marks a free slot. When all are taken the new node is dropped and the old
    // ones live on.
    for (s32 i = 0; i < count; i++)
        if (nodes[i].age < 0) {
            nodes[i] = {at, size, 0};
            return;
        }
}

// A lamp glow at a point (size 1.0), a beam dust node at a point with its size.
void RobotGlowAdd(RobotWork* w, const KZS_VECTOR& at) {
    NodeAdd(w->glow, ROBOT_GLOW_MAX, at, 1.0f);
}
void RobotDustAdd(RobotWork* w, const KZS_VECTOR& at, f32 size) {
    NodeAdd(w->dust, ROBOT_DUST_MAX, at, size);
}

// A glow: a billboard 2.5 above its point, 5 a wide, grey by its age; a dust node: 5.5 x its size
// x a wide, fading white.
void RobotGlowDraw(const RobotNode& g) {
    // The age is turned into an angle from 0 to 8192, an eighth of a turn, so the cosine falls
    // from 1 to 0.7071. At age 4 it is about 0.924 and the glow 4.6 wide.
    const f32 a = kzCos((KZS_ANGLE)(s32)((f32)g.age * 0.125f * 8192.0f));
    const KZS_VECTOR at = {g.pos.x, g.pos.y + 2.5f, g.pos.z};
    BillboardDraw(&at, 0.0f, 5.0f * a, 5.0f * a, 0, RobotGlowColour(g.age), 0);
}
void RobotDustDraw(const RobotNode& n) {
    // Stretches the cosine's range of 1 to 0.7071 to 1 to 0 over 30 frames. The nodes live 24, so
    // at 23, the last age drawn, a node still has about 0.4 of its size.
    const f32 a = (kzCos((KZS_ANGLE)(s32)((f32)n.age / 30.0f * 8192.0f)) - 0.7071f) / 0.2929f;
    const f32 size = 5.5f * n.size * a;
    BillboardDraw(&n.pos, 0.0f, size, size, 0, RobotDustColour(n.age), 0);
}

void NodesAge(RobotNode* nodes, s32 count, s32 life) {
    for (s32 i = 0; i < count; i++)
        if (nodes[i].age >= 0 && ++nodes[i].age >= life) nodes[i].age = -1;
}

// The neighbouring areas a robot may be seen from, by the camera's area.
u32 Neighbours(u32 camera) {
    struct Row {
        u32 camera, robots;
    };
    static const Row kRows[] = {{0x00000002u, 0x00000002u | 0x04000000u | 0x08000000u},
                                {0x00000004u, 0x00000004u | 0x20000000u | 0x10000000u},
                                {0x00000008u, 0x00000008u | 0x08000000u | 0x20000000u},
                                {0x00200000u, 0x00200000u | 0x02000000u | 0x01000000u},
                                {0x01000000u, 0x01000000u | 0x00200000u | 0x04000000u},
                                {0x02000000u, 0x02000000u | 0x10000000u | 0x00200000u},
                                {0x04000000u, 0x04000000u | 0x01000000u | 0x00000002u},
                                {0x08000000u, 0x08000000u | 0x00000002u | 0x00000008u},
                                {0x10000000u, 0x10000000u | 0x00000004u | 0x02000000u},
                                {0x20000000u, 0x20000000u | 0x00000008u | 0x00000004u},
                                {0x40000000u, 0x00000008u}};
    // The camera's mask has to equal a row exactly. A mask with several bits or an area without a
    // row gives 0, and the robots then count as not visible.
    for (const Row& r : kRows)
        if (r.camera == camera) return r.robots;
    return 0;
}
} // namespace

const KZS_VECTOR* Stage26RobotPath = nullptr;
s16 RobotPathSwitch = 0;
RobotWork* RobotTable[2] = {};
KZS_VECTOR RobotPositions[2] = {};
s32 RobotAlarmFlag = 0;
s32 RobotLiveEyes = 0;
s32 RobotFreeEyeCount = 0;
s32 RobotFreeEyes[12] = {};
s32 RobotRadarOn = 0;

s32 Stage26PlayerHidden() {
    return HideLightRecord.inside[0] || HideColiRecord.inside[0] ? 1 : 0;
}

bool RobotPlayRuns() {
    return !StageCleared && !FrozenPlayer && MiniEventActive == 0;
}

void Stage26RobotsCreate() {
    ObjectRobotCreate(0);
    ObjectRobotCreate(1);
    // Cleared so that an alarm left from an earlier run cannot hold the new robots in their
    // waiting state.
    RobotAlarmFlag = 0;
    RobotLiveEyes = 0;
    RobotFreeEyeCount = 0;
}

RobotWork* ObjectRobotWorkNew(s32 n) {
    auto* w = static_cast<RobotWork*>(MemCallocG(1, sizeof(RobotWork), kFile, 787));
    if (!w) return nullptr;
    // The zeroed memory would make each node look alive at age 0, so all are marked free first.
    for (RobotNode& g : w->glow) g.age = -1;
    for (RobotNode& g : w->dust) g.age = -1;
    w->number = n;
    return w;
}

Task* ObjectRobotCreate(s32 n) {
    // Without a usable circuit no robot is made, as every movement depends on it.
    if (n < 0 || n > 1 || !Circuit()) return nullptr;
    Task* t = TaskNewLinked(2, ObjectRobotExec, "ObjectRobotExec");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    RobotWork* w = t->data1 ? ObjectRobotWorkNew(n) : nullptr;
    // Both failures come here: no task data or no work. The task is given back before its end
    // routine or the robot table knows of it.
    if (!w) {
        TaskRelease(t);
        return nullptr;
    }
    SlotSet(t->work56, w);
    t->disp = ObjectRobotDisp;
    t->disp2 = ObjectRobotLightDisp;
    t->dest = ObjectRobotEnd;
    Task* body = TaskSpawnChild(TASK_DATA1, RobotBodyExec, t);
    if (body && body->data1) ColliAttach(body, &kBody, 1, 4);
    w->body = body;
    ColliAttach(t, kSight, 2, 4);
    ColliCalcRadius(t);
    RobotTable[n] = w;
    TaskData1* d = t->data1;
    RobotStateStart(w, t);
    // The robots start half a circuit apart: number 0 at point 120, number 1 at 150.5 + 120 =
    // 270.5, cut to 270.
    w->point = (s32)(301.0f * 0.5f * (f32)n + 120.0f) % ROBOT_PATH_POINTS;
    w->fraction = 0.0f;
    s32 ax = 0, ay = 0;
    // A distance of 0 moves nothing and just turns point and fraction into a position and angles.
    // The angles are taken over directly, so the robot starts already facing along its path.
    RobotPathAdvance(&w->point, &w->fraction, 0.0f, &d->pos, &ax, &ay);
    w->pathAng[0] = ax;
    w->pathAng[1] = ay;
    d->ang[0] = ax;
    d->ang[1] = ay;
    w->startPos = d->pos;
    for (s32 i = 0; i < 3; i++) w->startAng[i] = d->ang[i];
    w->prevPos = d->pos;
    s32 words[10] = {1};
    std::memcpy(&words[1], &d->pos, sizeof(KZS_VECTOR));
    // The third value is the square of the first, 22.5 * 22.5 = 506.25, so the two must be changed
    // together.
    const f32 size[3] = {22.5f, 0.0f, 506.25f};
    std::memcpy(&words[7], size, sizeof(size));
    w->camera = CameraSetAddCollision(words);
    RobotPositions[n] = d->pos;
    return t;
}

void RobotBodyExec(Task* task) {
    const Task* parent = task->parent;
    if (!parent || !parent->data1 || !task->data1) return;
    // The child copies the robot's place each frame and enlists itself whether or not the robot is
    // visible.
    task->data1->pos = parent->data1->pos;
    for (s32 i = 0; i < 3; i++) task->data1->ang[i] = parent->data1->ang[i];
    ColliEnlist(task);
}

void ObjectRobotEnd(Task* task) {
    RobotWork* w = WorkOf(task);
    if (!w) return;
    if (w->camera) w->camera->mode = 0;
    // The slot is cleared just when it still holds this robot, so that a newer one with the same
    // number is not removed from the table.
    if (w->number >= 0 && w->number < 2 && RobotTable[w->number] == w) RobotTable[w->number] = nullptr;
    MemFreeG(w, kFile, 790);
    // With the slot empty WorkOf gives null, and the exec and display routines leave early instead
    // of using freed memory.
    task->work56 = nullptr;
}

void RobotStateStart(RobotWork* w, Task* task) {
    w->state = ROBOT_PATROL;
    w->next = -1;
    w->frames = 0;
    Enter(w, task);
}

void RobotStateStep(RobotWork* w, Task* task) {
    // A state asks for a change through next, which takes effect at the start of the following
    // step; -1 means no request. Asking for the present state starts it afresh with a frame count
    // of 0.
    if (w->next != -1) {
        // A chase ended by a lost stage or a pause of play, not by its own tests.
        if (w->state == ROBOT_CHASE && w->next != ROBOT_CHASE) SightScale(task, 1.0f);
        w->state = w->next;
        w->next = -1;
        w->frames = 0;
        Enter(w, task);
    }
    switch (w->state) {
    case ROBOT_WAIT:
        RobotWait(w, task);
        break;
    case ROBOT_PATROL:
        RobotPatrol(w, task);
        break;
    case ROBOT_CHASE:
        RobotChase(w, task);
        break;
    case ROBOT_ALARM:
        RobotAlarm(w, task);
        break;
    default:
        break;
    }
    // Counted after the state ran, so the first step in a state sees 0.
    w->frames++;
}

void ObjectRobotExec(Task* task) {
    RobotWork* w = WorkOf(task);
    TaskData1* d = task->data1;
    if (!w || !d) return;
    // Worked out before the state step and used below for the particles and the enlisting, and
    // later by both displays and the radar.
    w->visible = RobotAreaVisible(&d->pos);
    RobotStateStep(w, task);
    w->lampOn = w->lampOff == 0 ? 1 : 0;
    // Built after the step has moved the robot. The particle points below and both displays use
    // this one matrix, so they agree on the robot's place within the frame.
    w->matrix = kzUnitMatrix;
    kzTranslate(&w->matrix, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&w->matrix, d->ang[1]);
    kzRotateX(&w->matrix, d->ang[0]);
    kzRotateZ(&w->matrix, d->ang[2]);
    // New particles come on every second frame and just for a visible robot.
    if ((GameFrameCount & 1) && w->visible) {
        if (w->lampOn) {
            const KZS_VECTOR lamp = {0.0f, -9.9187f, -19.4185f};
            KZS_VECTOR at;
            kzCalcPoint(&w->matrix, &at, &lamp, 0);
            RobotGlowAdd(w, at);
        }
        for (f32 side : {4.7461f, -4.7461f}) {
            const KZS_VECTOR jet = {side, -6.1f, 11.4836f};
            KZS_VECTOR at;
            kzCalcPoint(&w->matrix, &at, &jet, 0);
            // The size varies between 0.9 and 1.1: a random number of 16384 gives 1.0.
            RobotDustAdd(w, at, 0.9f + 0.2f * ((f32)GameRandom() / 32768.0f));
        }
    }
    if (!RobotPlayRuns()) {
        w->next = ROBOT_WAIT;
    } else {
        if (w->visible) {
            ColliEnlist(task);
            // Remembered for the next step, where Spotted and RobotChase trust the hit flags just
            // when the sight was enlisted.
            w->enlisted = 1;
        } else {
            w->enlisted = 0;
        }
        // The camera's obstacle follows the robot while play runs.
        if (w->camera) w->camera->centre = d->pos;
    }
    NodesAge(w->glow, ROBOT_GLOW_MAX, 8);
    NodesAge(w->dust, ROBOT_DUST_MAX, 24);
    if (w->number >= 0 && w->number < 2) RobotPositions[w->number] = d->pos;
}

void ObjectRobotDisp(Task* task) {
    const RobotWork* w = WorkOf(task);
    // The push is tested last, so none of the other reasons to leave needs a pop.
    if (!w || !w->visible || !RobotListSet() || !kzPushMatrix()) return;
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, &w->matrix);
    kzRotateY(kzMatrixStack.current, 0x8000);
    if (auto* robot = static_cast<KZS_OBJECT*>(DataExportOnce(&g_robotModel, "object_stg26_robot", "stage 26 robot")))
        kzDrawObject(robot);
    kzPopMatrix();
}

void ObjectRobotLightDisp(Task* task) {
    const RobotWork* w = WorkOf(task);
    if (!w || !w->visible || !RobotListSet() || !kzPushMatrix()) return;
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, &w->matrix);
    kzRotateY(kzMatrixStack.current, 0x8000);
    // The cone glows fully, or at 0.3 while the lamp is off.
    DrawModelAdditiveTint(DataChunkModelOnce(&g_coneModel, "object_stg26_robot_cone", "stage 26 robot"),
                          w->lampOff > 0 ? 0x4C4C4C4Cu : 0xFFFFFFFFu);
    kzTranslate(kzMatrixStack.current, 0.0f, -14.0f, 0.0f);
    // The floor spot lies flat whatever the robot's tilt: a copy of its vertices turned back.
    if (KZS_CHUNK_MODEL* spot = DataChunkModelOnce(&g_spotModel, "object_stg26_robot_spot", "stage 26 robot")) {
        // Static so that its storage is kept from draw to draw. The copied model points into it,
        // so it must not be changed before that model is drawn.
        static std::vector<u32> bent;
        const TaskData1* d = task->data1;
        KZS_CHUNK_MODEL flat;
        kzChunkModelCopy(&flat, spot); // the copy keeps the module model's lists only where it may name them
        // A negative result means the list could not be read; the copy then keeps its own vertices
        // and the spot is drawn unturned.
        if (d && RobotSpotBend(spot, d->ang[2], d->ang[0], bent) >= 0) flat.vertexChunks = bent.data();
        ModelDrawScaledTinted(&flat, 1.0f, 1.2f, 1.0f, 0xFFFFFFFFu);
    }
    kzPopMatrix();
    // The glows and the dust: camera-facing quads with the current texture bound, blended.
    SpriteDrawBegin(1);
    for (const RobotNode& g : w->glow)
        if (g.age >= 0) RobotGlowDraw(g);
    for (const RobotNode& n : w->dust)
        if (n.age >= 0) RobotDustDraw(n);
}

s32 RobotSpotBend(const KZS_CHUNK_MODEL* spot, s32 angZ, s32 angX, std::vector<u32>& out) {
    // The result is the number of turned vertices, or -1 with out left empty, so a caller never
    // gets half a list.
    out.clear();
    const u32* w = spot ? static_cast<const u32*>(spot->vertexChunks) : nullptr;
    if (!w) return -1;
    // A list in a loaded image ends with it; one made by the program ends at its end word.
    // A list off a word boundary has no room, as one at its image's end.
    const u32 bytes = (uintptr_t)w % 4 == 0 ? ConvertRoomHeld(spot, w, "RobotSpotBend: vertex list") : 0;
    if (bytes == 0) {
        GameLogRefuse("RobotSpotBend", "RobotSpotBend: the spot's vertex list lies off a word boundary, at its "
                                       "image's end or outside every image; drawn as it is");
        return -1;
    }
    // The room is counted in words. A list made by the program has no image end to measure to, so
    // it gets a fixed upper bound instead.
    const u32 room = bytes == CONVERT_ROOM_MADE ? 0x100000u : bytes / 4;
    KZS_MATRIX turn = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    kzRotateZ(&turn, (KZS_ANGLE)-angZ);
    kzRotateX(&turn, (KZS_ANGLE)-angX);
    s32 turned = 0;
    for (u32 i = 0;;) {
        const u32 at = i;
        KzVertexChunk chunk;
        const KzVertexChunkStep step = kzVertexChunkNext(w, room, &i, &chunk, "RobotSpotBend");
        if (step == KZ_VCHUNK_STOP) {
            out.clear();
            return -1;
        }
        if (step == KZ_VCHUNK_END) {
            // The end word is copied too, which makes out a complete vertex list of its own.
            out.push_back(w[at]);
            return turned;
        }
        const size_t first = out.size();
        // Each chunk is copied whole and its vertices are then changed in the copy, so the
        // module's data stays as loaded. Chunks that are not turned pass through unchanged.
        out.insert(out.end(), w + at, w + i);
        // Position chunks: with colour (35), with normal (41) or normal and colour (42).
        if (step != KZ_VCHUNK_READY || chunk.type == 44) continue;
        const u32 per = chunk.per;
        for (u32 v = 0; v < chunk.count; v++) {
            // The vertices follow two header words: with 6 words each, vertex 2 starts at first +
            // 14. The pointer stays valid because nothing is added to out inside this loop.
            u32* vert = &out[first + 2 + v * per];
            KZS_VECTOR p, q;
            std::memcpy(&p, vert, sizeof(p));
            kzCalcPoint(&turn, &q, &p, 0);
            std::memcpy(vert, &q, sizeof(q));
            // Six or more words mean a normal in words 3 to 5. It is turned as a direction, so
            // that the lighting fits the new position.
            if (per >= 6) {
                std::memcpy(&p, vert + 3, sizeof(p));
                kzCalcVector(&p, &q, &turn);
                std::memcpy(vert + 3, &q, sizeof(q));
            }
            turned++;
        }
    }
}

u32 RobotGlowColour(s32 age) {
    const f32 a = kzCos((KZS_ANGLE)(s32)((f32)age * 0.125f * 8192.0f));
    // The same grey goes into all four bytes, so the glow's strength and colour fade together:
    // about 144 at age 0 and 106 at age 4.
    const u32 grey = (u32)(s32)((a - 0.7071f) / 0.2929f * 192.0f * 0.75f) & 0xFF;
    return grey << 24 | grey << 16 | grey << 8 | grey;
}

u32 RobotDustColour(s32 age) {
    const f32 a = (kzCos((KZS_ANGLE)(s32)((f32)age / 30.0f * 8192.0f)) - 0.7071f) / 0.2929f;
    // White stays full and just the alpha fades: age 15 gives 0.74 * 191.25, cut to 141, so the
    // colour is 0x8DFFFFFF.
    return ((u32)(s32)(a * 255.0f * 0.75f) << 24) + 0x00FFFFFFu;
}

s32 RobotTrailsOther(const RobotWork* w) {
    const RobotWork* other = RobotTable[(w->number + 1) % 2];
    if (!other) return 0;
    const s32 n = ROBOT_PATH_POINTS;
    // Robots walk toward lower points, so a small positive gap means this one is behind. With 301
    // points the limit is 149: the starting gaps of 150 and 151 let both move, while a gap of 148
    // makes the rear one wait.
    return ((w->point - other->point + n) % n) < n / 2 - 1 ? 1 : 0;
}

s32 RobotPlayerAhead(const RobotWork* w, const KZS_VECTOR* player) {
    const KZS_VECTOR &a = PathPoint(w->point), &b = PathPoint(w->point + 1);
    const f32 sx = b.x - a.x, sz = b.z - a.z;
    const f32 s2 = sx * sx + sz * sz;
    if (!(s2 > 0.0f)) return 0; // a repeated point: no segment to be ahead on
    // Projects the player onto the segment, seen from above. On a segment 10 long with the player
    // 6 along it, e is 60 and s2 is 100, so a robot at fraction 0.4 has the player ahead at 0.6. A
    // player beyond the end counts as ahead too.
    const f32 e = (player->x - a.x) * sx + (player->z - a.z) * sz;
    return e > 0.0f && w->fraction < e / s2 ? 1 : 0;
}

s32 RobotPathAdvance(s32* point, f32* fraction, f32 distance, KZS_VECTOR* pos, s32* angX, s32* angY) {
    // With the switch set nothing is written, not even the outputs, so callers fill them with
    // sensible values beforehand.
    if (RobotPathSwitch) return 0;
    s32 i = ((*point % ROBOT_PATH_SEGMENTS) + ROBOT_PATH_SEGMENTS) % ROBOT_PATH_SEGMENTS;
    f32 f = *fraction;
    s32 wrapped = 0;
    f32 d = distance;
    // At most two laps of segments: a path of nothing but repeated points ends the walk.
    for (s32 guard = 0; guard < 2 * ROBOT_PATH_SEGMENTS; guard++) {
        const f32 len = SegmentLength(i);
        if (d >= 0.0f) {
            // A segment of no length is stepped over without using up distance, which also avoids
            // a division by 0.
            if (len > 0.0f) {
                const f32 rest = (1.0f - f) * len;
                // Forward: with length 2, fraction 0.9 and distance 0.7 the rest is 0.2, so 0.5
                // goes on to the next segment, where it gives 0.25 if that is 2 long as well.
                if (d <= rest) {
                    f += d / len;
                    break;
                }
                d -= rest;
            }
            i = (i + 1) % ROBOT_PATH_SEGMENTS;
            if (i == 0) wrapped = 1;
            f = 0.0f;
        } else {
            if (len > 0.0f) {
                const f32 rest = f * len;
                // Backward, where d is negative: with length 2, fraction 0.1 and d = -0.7 the rest
                // is 0.2, and -0.5 goes to the previous segment. That is entered at its end, so
                // its fraction becomes 1 - 0.25 = 0.75.
                if (-d <= rest) {
                    f += d / len;
                    break;
                }
                d += rest;
            }
            if (i == 0) {
                i = ROBOT_PATH_SEGMENTS - 1;
                wrapped = 1;
            } else {
                i--;
            }
            f = 1.0f;
        }
    }
    // Keeps rounding in the divisions from putting the position outside the segment.
    if (f < 0.0f) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    *point = i;
    *fraction = f;
    const KZS_VECTOR &a = PathPoint(i), &b = PathPoint(i + 1);
    if (pos) *pos = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    s32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The angles are blended from this segment's direction to the next one's by the fraction. At
    // the end of a segment they equal those at the start of the next, so the heading does not jump
    // at a point.
    SegmentAngles(i, &x0, &y0);
    SegmentAngles(i + 1, &x1, &y1);
    if (angX) *angX = Toward(x1, x0, f);
    if (angY) *angY = Toward(y1, y0, f);
    return wrapped;
}

s32 RobotAreaVisible(const KZS_VECTOR* robot) {
    const TaskData1* p = PlayerData1Tbl[0];
    // Too far from the player, or no player at all, means not visible, whatever the areas say.
    if (!p || kzDistance(&p->pos, robot) > 600.0f) return 0;
    const u32 area = Stage26AreaMask(robot->x, robot->z);
    // The robot's area must be among those listed for the camera's. A robot that fails this is
    // neither drawn nor enlisted for sight, and the radar leaves it out.
    return (Neighbours((u32)LandAreaMask[0]) & area) ? 1 : 0;
}
