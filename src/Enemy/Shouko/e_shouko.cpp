// E SHOUKO: the trigger, the wait, the flight along the path, the gunship's brake, approach and
// hover with its line bullets, the bombers' stick of bombs, the hit check and the display.
#include "src/Enemy/Shouko/e_shouko.h"

#include <cmath>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Light/e_light.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/memmgr.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// Runs a gunship or bomber from trigger to departure, along with its trigger zone, line bullets
// and bombs, each a task of its own. A zone touched by a player sets a bit in ShoukoTriggers, and
// the waiting ship with the same number then starts along its path. Type 0 brakes at the end,
// glides to a target point and hovers there firing, while types 1 to 3 drop bombs along the path
// and fly straight on. PathStep moves the ship and sets its velocity, which steering and jets
// read. Bombs are children of the ship, so it stays until they are gone.
const char kFile[] = "e_shouko";
KZS_TEXTURE_NAME g_texNames[4];

// The ship's record (in the 16-byte record slot): its state, then its flight path.
struct ShoukoWork {
    u8 state[56];
    const PathData* path;
};

// Two flight paths in the ship's frame: a straight run along x, and a run that bends left.
PathPoint1 g_straight[5] = {{0, 0, 250.0f, {0.0f, 0.0f, 0.0f}},
                            {0, 0, 250.0f, {250.0f, 0.0f, 0.0f}},
                            {0, 0, 250.0f, {500.0f, 0.0f, 0.0f}},
                            {0, 0, 250.0f, {750.0f, 0.0f, 0.0f}},
                            {0, 0, 0.0f, {1000.0f, 0.0f, 0.0f}}};
// The third value is the distance to the next point, and g_paths holds the sum. From (250, 0) to
// (500, -50) is the root of 250² + 50², or 254.95, and 250 + 254.95 + 254.95 + 269.26 gives
// 1029.16. Moving a point means working out both again.
PathPoint1 g_bend[5] = {{0, 0, 250.0f, {0.0f, 0.0f, 0.0f}},
                        {0, 0, 254.95f, {250.0f, 0.0f, 0.0f}},
                        {0, 0, 254.95f, {500.0f, 0.0f, -50.0f}},
                        {0, 0, 269.26f, {750.0f, 0.0f, -100.0f}},
                        {0, 0, 0.0f, {1000.0f, 0.0f, -200.0f}}};
PathData g_paths[2] = {{1, 5, 1000.0f, g_straight, nullptr}, {1, 5, 1029.16f, g_bend, nullptr}};

// From the data module: the hull tree, its three break-up parts and the bomb.
const char* const kModelNames[5] = {"object_enemy_shouko", "object_enemy_shouko_part0",
                                    "object_enemy_shouko_part1", "object_enemy_shouko_part2",
                                    "object_enemy_shouko_bomb"};
// The order is used by number: 0 is drawn as the hull, 1 to 3 are the pieces in HitCheck and 4 is
// the bomb in BombDisp.
DataExportTable<5> g_models = {kModelNames, "E SHOUKO"};

constexpr ColliShape Capsule(f32 x, f32 y, f32 z, f32 r, f32 l, KZS_ANGLE yaw) {
    return ColliShape{0, COLLI_FORM_CAPSULE, 0, 0, 0x400, {x, y, z}, r, l, 0.0f, 0, {0, yaw, 0}};
}
// Placed in the ship's own frame, with the nose toward +x. ShoukoInit passes the count 6 as a
// plain number, so it must follow any change here.
const ColliShape kShapes[6] = {
    Capsule(74.0f, 3.0f, 0.0f, 5.0f, 15.0f, 0x3400),
    Capsule(0.0f, 8.0f, 0.0f, 8.0f, 45.0f, (KZS_ANGLE)0xC400),
    {0, COLLI_FORM_SPHERE, 0, 0, 0x400, {45.0f, 10.0f, 0.0f}, 13.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    Capsule(-80.0f, 6.0f, 0.0f, 2.5f, 25.0f, 0x4000),
    Capsule(-35.0f, 2.0f, -15.0f, 6.0f, 40.0f, 0x3F00),
    Capsule(-35.0f, 2.0f, 15.0f, 6.0f, 40.0f, 0x3F00),
};
const ColliShape kBulletShape = {13,
                                 COLLI_FORM_SPHERE,
                                 0,
                                 0,
                                 0x400 | COLLI_ATTR_UNROTATED | 0x80000 | 0x800000,
                                 {0.0f, 0.0f, 0.0f},
                                 2.0f,
                                 0.0f,
                                 0.0f,
                                 0,
                                 {0, 0, 0}};
// The capsule serves while the bomb falls. The sphere starts disabled, and BombArm swaps the two
// for the blast.
const ColliShape kBombShapes[2] = {
    {13, COLLI_FORM_CAPSULE, 0, 0, 0x2200, {0.0f, 0.0f, 0.0f}, 4.0f, 4.0f, 0.0f, 0, {0, 0, 0}},
    {13, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_DISABLED, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// Turns a path vector by the ship's placement yaw. A quarter turn takes (1, 0, 0) to (0, 0, -1),
// the same sense in which Turn gets a yaw from a velocity.
KZS_VECTOR TurnY(const KZS_VECTOR& v, KZS_ANGLE a) {
    const f32 r = kzAngleToRadians(a), c = std::cos(r), s = std::sin(r);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// Returns null while the ship has no record, which PathStep treats as the end of the path.
const PathData* PathOf(Task* task) {
    const ShoukoWork* s = reinterpret_cast<const ShoukoWork*>(task->work16);
    return s ? s->path : nullptr;
}

// Distance flown along the path and the distance at which the bombing starts.
constexpr EnemyOwnerField<&EnemyWork::float148> Flown{};
constexpr EnemyOwnerField<&EnemyWork::float156> BombStart{};
s32 Type(const TaskData1* d) {
    return d->index & 3;
}

// Walks a ring of children, so it stops on coming back to the first. Children already set to
// TaskRelease do not count. Bullets and jets are created without a parent, so it is the bombs that
// hold the ship back.
bool HasLiveChildren(Task* task) {
    if (!task->child) return false;
    Task* t = task->child;
    do {
        if (t->exec != TaskRelease) return true;
        t = t->next;
    } while (t != task->child);
    return false;
}

void PathStep(EnemyWork* w, Task* task, TaskData1* d) {
    if (TimeStopMask) return;
    switch (d->action) {
    case SHOUKO_PATH: {
        // 25 units a frame, so the 1000-unit straight path takes about 40 frames.
        Flown(w) += 25.0f;
        const PathData* path = PathOf(task);
        s32 seg = 0;
        PathPos pp{};
        pp.dist = Flown(w);
        // A missing path, a distance off its end or a failed evaluation all count as the end of
        // the path, and the type decides what follows.
        if (path && PathFindSegment(path, Flown(w), &seg) && seg < path->count - 1 && PathEval(path, &pp)) {
            // The path tables are shared by all ships and stay in their own frame. Each ship turns
            // the point by its yaw in word2 and adds its home.
            const KZS_VECTOR p = TurnY(pp.pos, w->word2);
            d->pos = {w->home.x + p.x, w->home.y + p.y, w->home.z + p.z};
            // Taken from the distance actually covered, because the later states need it: straight
            // flight repeats it and braking wears it down.
            w->vel = {d->pos.x - w->lastPos.x, d->pos.y - w->lastPos.y, d->pos.z - w->lastPos.z};
            const KZS_VECTOR up = TurnY(pp.up, w->word2);
            s32 ax = 0, az = 0;
            PathUpToAngles(&up, &ax, &az);
            d->ang[0] = ax;
            d->ang[2] = az;
            // The heading of this frame's displacement in the tilted frame.
            EPathFace(d, w->vel);
        } else if (Type(d) == 0) {
            KZS_VECTOR last{};
            if (path && path->count >= 2) PathGetPoint(path, path->count - 2, &last);
            const KZS_VECTOR p = TurnY(last, w->word2);
            d->pos = {w->home.x + p.x, w->home.y + p.y, w->home.z + p.z};
            // vel stays as the last path step left it, and braking starts from that speed.
            d->action = SHOUKO_BRAKE;
        } else {
            // Types 1 to 3 keep their last velocity and fly on in a line until ESaruExec's
            // counterpart here, ShoukoExec, culls them.
            d->action = SHOUKO_STRAIGHT;
        }
        break;
    }
    case SHOUKO_STRAIGHT:
        d->pos.x += w->vel.x;
        d->pos.y += w->vel.y;
        d->pos.z += w->vel.z;
        break;
    case SHOUKO_BRAKE: {
        const f32 speed = EnemyVecLength(&w->vel);
        if (speed < 0.3f) {
            w->vel = {0.0f, 0.0f, 0.0f};
            d->action = SHOUKO_TO_HOVER;
        } else {
            // Takes 0.2 off the speed each frame and keeps the direction: at 25 the factor is 24.8
            // / 25 = 0.992. The test for 0.3 above keeps the factor positive and the divisor away
            // from zero.
            const f32 k = (speed - 0.2f) / speed;
            w->vel = {w->vel.x * k, w->vel.y * k, w->vel.z * k};
            d->pos.x += w->vel.x;
            d->pos.y += w->vel.y;
            d->pos.z += w->vel.z;
        }
        break;
    }
    case SHOUKO_TO_HOVER: {
        const KZS_VECTOR to = {w->target.x - d->pos.x, w->target.y - d->pos.y, w->target.z - d->pos.z};
        const f32 len = EnemyVecLength(&to);
        // The approach moves one unit a frame, so a remainder below 1 is closed by setting the
        // position. That prevents overshooting and a division by a length near zero.
        if (len < 1.0f) {
            d->pos = w->target;
            w->vel = {0.0f, 0.0f, 0.0f};
            d->action = SHOUKO_HOVER;
            // The yaw on arrival becomes the middle of the arc within which the hovering ship may
            // turn.
            w->word1 = d->ang[1];
        } else {
            w->vel = {to.x / len, to.y / len, to.z / len};
            d->pos.x += w->vel.x;
            d->pos.y += w->vel.y;
            d->pos.z += w->vel.z;
        }
        break;
    }
    default:
        break;
    }
}

void Turn(EnemyWork* w, TaskData1* d) {
    if (TimeStopMask) return;
    if (d->action == SHOUKO_HOVER) {
        if (PlayerData1Tbl[0]) EnemyTurnToPlayer(d, 0, w);
        // 2730 is about 15 degrees to either side of the arrival yaw. If the turn toward the
        // player ends 3000 past it, the yaw is set back to word1 + 2730.
        const s32 off = AngleDiff(d->ang[1], w->word1);
        if (off > 2730) d->ang[1] = w->word1 + 2730;
        if (off < -2730) d->ang[1] = w->word1 - 2730;
        return;
    }
    // The sign is reversed because a positive yaw turns +x toward -z, as in TurnY.
    w->wantAngle = kzAngleFromRadians(std::atan2(w->vel.z, w->vel.x) * -1.0f);
    d->ang[1] = AngleApproach(d->ang[1], w->wantAngle, w->turnStep);
}

// A destroyed ship gets the action SHOUKO_DESTROYED through the break-up call, worth 500 points.
// Fly and Hover test for it straight after this call and stop there.
void HitCheck(TaskData1* d, EnemyWork* w, Task* task) {
    if (!EnemyCheckHit(d, w)) return;
    const EnemyPartList parts =
        EnemyPartsListed({g_models.RootModel(1), g_models.RootModel(2), g_models.RootModel(3)});
    const EnemyBreakUp b = {
        parts.parts, &ShoukoTexList, g_models.Object(0), {0.05f, 0.05f, 0.05f}, {0.0f, 0.0f, 0.0f}};
    EnemyDestroyedBreakUp(task, d, w, SHOUKO_DESTROYED, 500, &b);
}

void Jets(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    // The jet moves 1.2 slower than the ship along its nose: 23.8 at a flying speed of 25, and
    // -1.2, straight backward, when hovering at speed 0. Either way it falls behind the tail.
    KZS_VECTOR dir = {EnemyVecLength(&w->vel) - 1.2f, 0.0f, 0.0f};
    EnemyLocalVectorToWorldFull(&dir, d);
    for (const f32 z : {12.0f, -12.0f}) {
        KZS_VECTOR at = {-80.0f, 4.0f, z};
        EnemyLocalToWorldFull(d, &at);
        EnemyJetCreate(nullptr, &at, 0, &dir);
    }
}

void FireBullets(TaskData1* d) {
    for (const f32 z : {10.0f, -10.0f}) {
        KZS_VECTOR gun = {40.0f, 6.0f, z};
        EnemyLocalToWorldFull(d, &gun);
        KZS_VECTOR v = {5.0f, 0.0f, 0.0f};
        EnemyAimAtPlayer(&gun, d, &v);
        // Without a parent the bullets fly on after the ship is gone and do not delay its
        // retirement.
        ShoukoBulletCreate(nullptr, &v, &gun);
    }
}

void Guns(TaskData1* d, EnemyWork* w) {
    // Bit 0x40 of the timer opens the guns for 64 frames and closes them for the next 64.
    if (TimeStopMask || !(d->timer & 0x40)) return;
    // Fires on every ninth open frame, which makes seven volleys of two bullets in a 64-frame
    // burst starting from 0. The count is not cleared when the guns close, so the remainder
    // carries into the next burst.
    if (++w->short72 > 8) {
        FireBullets(d);
        w->short72 = 0;
    }
}

void DropBomb(EnemyWork* w, Task* task, TaskData1* d, s32 stage) {
    KZS_VECTOR start = {4.0f, 0.0f, 0.0f};
    EnemyLocalToWorldFull(d, &start);
    // The bomb is made a child of the ship. leash carries the spread between the bombs, as read
    // from the placement record.
    ShoukoBombCreate(task, &w->target, &start, w->leash, stage);
}

void Bombing(EnemyWork* w, Task* task, TaskData1* d) {
    const s32 type = Type(d);
    u8& stage = w->byte71;
    static const f32 kAt[3] = {0.0f, 140.0f, 280.0f};
    // The stage test comes first because it also guards the table index. With BombStart 200 and 25
    // units a frame, the three stages come at 200, 350 and 500, the first steps at or past 200,
    // 340 and 480.
    if (stage >= 3 || Flown(w) < BombStart(w) + kAt[stage]) return;
    // Type 1 drops all three, type 2 the first and last, type 3 the middle one.
    const bool drop = stage == 1 ? (type == 1 || type == 3) : (type == 1 || type == 2);
    if (drop) DropBomb(w, task, d, stage);
    // Advances even when this type drops nothing here; otherwise type 3 would never get to its
    // middle bomb.
    stage++;
}

void Fly(TaskData1* d, EnemyWork* w, Task* task) {
    if (d->action == SHOUKO_TO_HOVER) Turn(w, d);
    PathStep(w, task, d);
    HitCheck(d, w, task);
    // A ship destroyed this frame must not go on to shoot or bomb.
    if (d->action == SHOUKO_DESTROYED) return;
    if (!TimeStopMask) d->timer++;
    if (d->action == SHOUKO_TO_HOVER) Guns(d, w);
    // Tested after PathStep, which may have ended the path in this same frame.
    if (d->action == SHOUKO_PATH && Type(d) != 0) Bombing(w, task, d);
}

void Hover(TaskData1* d, EnemyWork* w, Task* task) {
    Turn(w, d);
    // Bobs 5 units above and below the target height. At 512 angle units a frame one full swing
    // takes 65536 / 512 = 128 frames.
    d->pos.y = w->target.y + 5.0f * std::sin(kzAngleToRadians(w->word452));
    w->word452 += 512;
    HitCheck(d, w, task);
    if (d->action == SHOUKO_DESTROYED || TimeStopMask) return;
    d->timer++;
    Guns(d, w);
}

// ---- Bullets ----
void BulletLine(TaskData1* d, const KZS_VECTOR& head) {
    // The tail 4 units behind the head along the flight, kept in the angle words.
    const KZS_VECTOR v = d->scale;
    // A bullet keeps its velocity in d->scale. With no velocity there is no direction, so the tail
    // falls on the head and nothing is divided by zero.
    const f32 len = EnemyVecLength(&v);
    const KZS_VECTOR tail = len > 0.0f ? KZS_VECTOR{head.x - 4.0f * v.x / len, head.y - 4.0f * v.y / len,
                                                    head.z - 4.0f * v.z / len}
                                       : head;
    SlotSet(d->ang[0], tail.x);
    SlotSet(d->ang[1], tail.y);
    SlotSet(d->ang[2], tail.z);
}

void BulletDisp(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    const KZS_VECTOR line[2] = {d->pos,
                                {SlotAs<f32>(d->ang[0]), SlotAs<f32>(d->ang[1]), SlotAs<f32>(d->ang[2])}};
    const u32 white = 0x00ffffffu;
    DrawLine3D(line, &white, 0);
}

// ---- Bombs ----
void BombArm(Task* task, TaskData1* d, bool landed) {
    // For the blast, scale.x becomes the burst size. It starts at 5, the radius of the sphere
    // being enabled, and EnemyBurstStep takes over from there.
    d->scale = {5.0f, 0.0f, 0.0f};
    ColliShapeEnable(task, 1);
    ColliShapeDisable(task, 0);
    ShoukoBlast(&d->pos, landed);
    d->action = SHOUKO_BOMB_BLAST;
}

void BombDisp(Task* task) {
    TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* bomb = g_models.RootModel(4);
    // The push comes last in the condition, so each early return leaves the matrix stack as it
    // was.
    if (!d || !bomb || !EnemyTexReady(&ShoukoTexList) || !kzPushMatrix()) return;
    // The bomb is one of the ship's models and takes the ship's textures.
    kzSetTextureList(&ShoukoTexList);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
    kzDrawModel(bomb);
    kzPopMatrix();
}

void BombLandedDisp(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    const bool flash = d->timer < 3;
    // The draw flags are global, so they are saved here and put back with the constant colour
    // after the bomb is drawn. Without that, later models would come out in the flash colour.
    const u32 flags = DrawCtrlFlags;
    if (flash) {
        // Red: the constant colour replaces the bomb's materials for the flash.
        DrawCtrlFlags = (flags & ~DRAWCTRL_ADD_MATERIAL) | DRAWCTRL_CONST_MATERIAL;
        ConstMaterialSet(1.0f, 2.0f, -2.0f, -2.0f);
    }
    BombDisp(task);
    if (flash) {
        DrawCtrlFlags = flags;
        ConstMaterialSet(0.0f, 0.0f, 0.0f, 0.0f);
    }
}
} // namespace

// One bit for each link number from 0 to 15. A zone sets its bit on touch and clears it when it is
// set up. The ships only read it, so several ships can start from one zone.
u16 ShoukoTriggers = 0;
PathData* const ShoukoPaths[2] = {&g_paths[0], &g_paths[1]};
KZS_TEXTURE_LIST ShoukoTexList = {g_texNames, 4};
Task* ShoukoTexHolder = nullptr;

void ShoukoExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A ship on its path flies on at any distance, and one with live bombs is kept because the
    // bombs depend on it as their parent.
    if (d->action != SHOUKO_INIT && d->action != SHOUKO_PATH && !HasLiveChildren(task) &&
        SetObjectCullFarSet(task))
        return;
    EnemyWork* w = EnemyWorkOf(task);
    switch (d->action) {
    case SHOUKO_INIT:
        ShoukoInit(task, d);
        return;
    case SHOUKO_WAIT:
        // A ship with link number 5 waits for bit 0x20.
        if (ShoukoTriggers & (1u << (d->byte3 & 15))) {
            d->action = SHOUKO_PATH;
            if (task->setStatus) task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
            PathStep(w, task, d);
            return;
        }
        break;
    case SHOUKO_PATH:
    case SHOUKO_STRAIGHT:
        Fly(d, w, task);
        Jets(d, w);
        SeLoopAt(0x4020, d, &d->pos, 127);
        break;
    case SHOUKO_BRAKE:
    case SHOUKO_TO_HOVER:
        Fly(d, w, task);
        Jets(d, w);
        SeLoopAt(0x4021, d, &d->pos, 127);
        break;
    case SHOUKO_HOVER:
        Hover(d, w, task);
        Jets(d, w);
        SeLoopAt(0x4021, d, &d->pos, 127);
        break;
    case SHOUKO_DESTROYED:
        // The change of action is made once, and the fall-through already checks the children.
        // With no bombs left the ship retires in this frame, otherwise it stays in SHOUKO_LEAVING,
        // undrawn, until they are gone.
        d->action = SHOUKO_LEAVING;
        [[fallthrough]];
    default:
        if (!HasLiveChildren(task)) {
            SetObjectRetireNoRespawn(task);
            return;
        }
        break;
    }
    // PathStep subtracts this saved position to get the next velocity, so it must follow all
    // movement of the frame.
    if (!TimeStopMask) EnemyPositionSave(w, d);
    ColliEnlist(task);
}

void ShoukoInit(Task* task, TaskData1* d) {
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    // ang[0] packs the type in bits 0 to 3, the path in bits 4 to 7 and the path point where
    // bombing starts in bits 8 to 15. 0x0212 means type 2, path 1 and point 2. A type or path out
    // of range becomes 0.
    s32 type = d->ang[0] & 0xf;
    if (type > 3) type = 0;
    s32 path = (d->ang[0] >> 4) & 0xf;
    if (path > 1) path = 0;
    d->index = (u8)type;
    w->byte70 = (u8)path;
    auto* s = static_cast<ShoukoWork*>(MemCallocG(1, sizeof(ShoukoWork), kFile, 0));
    // The record is allocated first, so it has to be freed by hand when the collision shapes
    // cannot be attached. Once stored in work16 it belongs to the task.
    if (!s || !ColliAttach(task, kShapes, 6, 3)) {
        if (s) MemFreeG(s, kFile, 0);
        SetObjectRetireNoRespawn(task);
        return;
    }
    s->path = ShoukoPaths[path];
    // An earlier record is freed before the pointer is replaced, or it would leak.
    if (task->work16) MemFreeG(task->work16, kFile, 0);
    task->work16 = reinterpret_cast<TaskWork16*>(s);
    f32 start = 0.0f;
    // A point that is not on the path gives 0, and bombing then begins with the flight.
    if (!PathLengthTo(s->path, (d->ang[0] >> 8) & 0xff, &start)) start = 0.0f;
    BombStart(w) = start;
    // The hover or aim point from the SET numbers: a damaged one reads as 0, where the ship or its
    // bombs flew on to no place and never arrived.
    w->target = KZS_VECTOR{SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    // Read as a signed 16-bit number, so 0xff9c means -100, which swaps the near and far bombs.
    w->leash = (f32)(s16)d->ang[2];
    d->byte3 = (u8)(w->radarKind & 0xf);
    // The placement yaw is copied because d->ang[1] changes in flight, while the whole path must
    // keep being turned by the same angle.
    w->word2 = d->ang[1];
    // Both held settings until here, and ShoukoDisp would otherwise draw them as a tilt.
    d->ang[0] = d->ang[2] = 0;
    w->turnStep = 1024;
    w->home = d->pos;
    d->action = SHOUKO_WAIT;
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    w->spotSize = 12.0f;
    w->spotStretch = 1.2f;
    task->disp = ShoukoDisp;
    task->dest = EnemyTaskDestructor;
    JetTexturesLoad();
    LightTexturesLoad();
    // The gunship drops no bombs and so does not need the explosion textures.
    if (type != 0) ExplosionTexLoad();
    if (!ShoukoTexHolder) {
        EnemyTexLoad(&ShoukoTexHolder, "E_SHOTEX", &ShoukoTexList);
        if (ShoukoTexHolder) ShoukoTexHolder->dest = ShoukoTexRelease;
    }
}

void ShoukoDisp(Task* task) {
    TaskData1* d = task->data1;
    // Hides SHOUKO_DESTROYED and every action numbered after it, so a new visible action must be
    // numbered below it.
    if (!d || d->action >= SHOUKO_DESTROYED || !EnemyTexReady(&ShoukoTexList) || !kzPushMatrix()) return;
    StageLightSet(8);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateByAngles(d->ang, 1); // y, x, z
    kzSetTextureList(&ShoukoTexList);
    if (KZS_OBJECT* hull = g_models.Object(0)) kzDrawObject(hull);
    kzPopMatrix();
    // Puts back the light normally used for objects, which the hull's own light replaced above.
    StageLightSet(StageLightObjIndex);
}

void ShoukoSwitchInit(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    d->byte3 = (u8)(d->ang[1] & 0xf);
    SetParamScaleRead(d, SET_XYZ); // the trigger zone's sizes: an infinite one was touched everywhere
    ColliShape shape{};
    shape.form = COLLI_FORM_SLOPE;
    shape.attr = 0x2000 | 0x80000 | 0x100000 | 0x200000;
    // Bit 0 chooses a sphere with scale.x as its radius; otherwise the zone is a box with three
    // sizes.
    if (d->ang[0] & 1) {
        shape.form = COLLI_FORM_SPHERE;
        shape.a = d->scale.x;
    } else {
        shape.form = COLLI_FORM_BOX;
        shape.a = d->scale.x;
        shape.b = d->scale.y;
        shape.c = d->scale.z;
        // Only the high byte is used as the box's yaw: 0x40ff turns it by 0x4000.
        shape.angle[1] = (KZS_ANGLE)((u16)d->ang[2] & 0xff00);
    }
    // On failure exec is not changed, so the zone does not go on to watch for players.
    if (!ColliAttach(task, &shape, 1, 4)) return;
    ColliCalcRadius(task);
    // A bit left over from an earlier touch would start the waiting ship at once.
    ShoukoTriggers &= (u16) ~(1u << d->byte3);
    task->exec = ShoukoSwitchExec;
    task->dest = NullRoutine;
}

void ShoukoSwitchExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    if (!TimeStopMask && ColliWasHit(task)) {
        ColliHitCursorReset();
        for (s32 i = 0; i < ColliHitCount(task); i++) {
            const ColliHit* hit = ColliHitAt(task, i);
            // Other objects may touch the zone without effect. The first hit by a player sets the
            // bit and retires the zone, so it works once.
            if (hit && hit->other && TaskPlayerNumber(hit->other) >= 0) {
                ShoukoTriggers |= (u16)(1u << (d->byte3 & 15));
                SetObjectRetireNoRespawn(task);
                return;
            }
        }
    }
    ColliEnlist(task);
}

Task* ShoukoBulletCreate(Task* parent, const KZS_VECTOR* velocity, const KZS_VECTOR* point) {
    if (!velocity || !point) return nullptr;
    Task* t = EnemyShotTask(parent, EnemyShoukoBulletExecutor, "EnemyShoukoBulletExecutor");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    // A 4-unit line centred on the gun: its head 2 ahead along the flight, its tail 2 behind.
    const f32 speed = EnemyVecLength(velocity);
    // A factor for the velocity, not a distance: at speed 5 it is 2 / 5 = 0.4, which puts the head
    // 2 units ahead of the gun. A bullet without speed starts at the gun itself.
    const f32 ahead = speed > 0.0f ? 2.0f / speed : 0.0f;
    d->pos = {point->x + velocity->x * ahead, point->y + velocity->y * ahead, point->z + velocity->z * ahead};
    // Bullets use scale for their velocity; BulletLine and the executor both read it from there.
    d->scale = *velocity;
    if (!ColliAttach(t, &kBulletShape, 1, 3)) {
        TaskRelease(t);
        return nullptr;
    }
    EnemyWork* w = EnemyWorkNew(t);
    if (!w) return nullptr;
    w->walkerDamage = 2.0f;
    // One frame's travel plus the sphere's own radius of 2, so 7 for a bullet at speed 5.
    d->colli->radius = speed + 2.0f;
    BulletLine(d, d->pos);
    t->disp = BulletDisp;
    t->dest = NullRoutine;
    // The muzzle flash at the gun, along the shot.
    GunfireSpawn(velocity, point);
    return t;
}

void EnemyShoukoBulletExecutor(Task* task) {
    if (SetObjectCullFar(task, 1000000.0f)) return;
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w) return;
    // A bullet that hit something spends the rest of that frame with action 1 and is retired here
    // on its next run.
    if (d->action != 0) {
        TaskRetire(task);
        return;
    }
    if ((d->status & 0xc) || (d->colli && (d->colli->flags & COLLI_PUSHED))) {
        d->action = 1;
        // Switched off so that the same bullet cannot hit a second time before it is retired.
        ColliShapeDisable(task, 0);
        SeStartAt(0x4022, &d->pos, nullptr, 0, 0);
    }
    if (!TimeStopMask) {
        d->pos.x += d->scale.x;
        d->pos.y += d->scale.y;
        d->pos.z += d->scale.z;
        BulletLine(d, d->pos);
        w->timer++;
    }
    // A bullet takes part in collisions from its sixth frame on.
    if (w->timer >= 6) ColliEnlist(task);
}

Task* ShoukoBombCreate(Task* parent, const KZS_VECTOR* target, const KZS_VECTOR* start, f32 spread,
                       s32 stage) {
    if (!target || !start) return nullptr;
    Task* t = EnemyShotTask(parent, EnemyShoukoBombExecutor, "EnemyShoukoBombExecutor");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->pos = *start;
    f32 dx = target->x - start->x, dz = target->z - start->z;
    const f32 len = std::sqrt(dx * dx + dz * dz);
    // The horizontal direction of the run-in. With the target straight below the start it stays
    // zero, and all stages then aim at the same point.
    if (len > 0.0f) dx /= len, dz /= len;
    // Spreads the stages along the run-in: with a spread of 100 the first bomb falls 75 short of
    // the target, the second on it and the third 75 beyond.
    const f32 k = stage == 0 ? -0.75f * spread : stage == 2 ? 0.75f * spread : 0.0f;
    const KZS_VECTOR aim = {target->x + k * dx, target->y, target->z + k * dz};
    if (!ColliAttach(t, kBombShapes, 2, 3)) {
        TaskRelease(t);
        return nullptr;
    }
    d->colli->radius = 40.0f;
    EnemyWork* w = EnemyWorkNew(t);
    if (!w) return nullptr;
    w->target = aim;
    w->home = *start;
    w->turnStep = 224;
    KZS_VECTOR v = {aim.x - start->x, aim.y - start->y, aim.z - start->z};
    const f32 vl = EnemyVecLength(&v);
    // Every bomb flies at 7 units a frame. The arrival test in the executor uses the same 7, so
    // the two must be changed together.
    if (vl > 0.0f) v = {7.0f * v.x / vl, 7.0f * v.y / vl, 7.0f * v.z / vl};
    w->vel = v;
    EnemyShotFace(d, &v);
    d->scale = {1.0f, 1.0f, 1.0f};
    t->disp = BombDisp;
    t->dest = EnemyTaskDestructor;
    return t;
}

void EnemyShoukoBombExecutor(Task* task) {
    // A bomb whose ship still exists is not culled on its own; the ship in turn waits for it
    // through HasLiveChildren.
    if (!task->parent && SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w) return;
    bool live = true;
    switch (d->action) {
    case SHOUKO_BOMB_FALLING:
        // Hits are ignored until the timer has passed 20, so that the bomb does not go off against
        // something right at the release.
        if (d->timer > 20 && (d->status & 0xc)) {
            BombArm(task, d, false);
            break;
        }
        if (!TimeStopMask) {
            d->pos.x += w->vel.x;
            d->pos.y += w->vel.y;
            d->pos.z += w->vel.z;
        }
        {
            const KZS_VECTOR to = {w->target.x - d->pos.x, w->target.y - d->pos.y, w->target.z - d->pos.z};
            // Closer than one step of 7, the bomb is set exactly on its target, which keeps it
            // from flying past.
            if (EnemyVecLength(&to) < 7.0f) {
                d->pos = w->target;
                d->action = SHOUKO_BOMB_LANDED;
                d->timer = 0;
                // The landed state lasts until the executor next runs, which leaves time for the
                // red flash to be drawn before the blast.
                task->disp = BombLandedDisp;
            }
        }
        break;
    case SHOUKO_BOMB_LANDED:
        // A bomb that was hit in the meantime gets the explosion for a hit instead of the one for
        // a landing.
        BombArm(task, d, !(d->status & 0xc));
        task->disp = nullptr;
        break;
    case SHOUKO_BOMB_BLAST:
        // The blast sphere is passed along so that it can follow the burst, or null if the bomb
        // has no shapes. A true result ends the blast.
        if (!TimeStopMask &&
            EnemyBurstStep(d, 25.0f, 1.0f, d->colli && d->colli->shapes ? &d->colli->shapes[1] : nullptr))
            d->action = SHOUKO_BOMB_DONE;
        // Recomputed because the step above may just have finished the blast, and the frame end
        // must learn of it in the same frame.
        live = d->action == SHOUKO_BOMB_BLAST;
        break;
    default:
        live = false;
        break;
    }
    EnemyShotFrameEnd(task, d, live);
}

void ShoukoBlast(const KZS_VECTOR* point, bool landed) {
    if (!point) return;
    CreateExplosion(point, landed ? 0 : 1);
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    SparkSpawn(point, &zero, 15.0f);
    SeStartAt(0x4019, point, nullptr, 0, 70);
    // The vibration is given only in single-player games, and only when player 0 exists.
    if (TwoPlayerMode || !PlayerData1Tbl[0]) return;
    const KZS_VECTOR& p = PlayerData1Tbl[0]->pos;
    const f32 dx = p.x - point->x, dy = p.y - point->y, dz = p.z - point->z;
    const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The comparisons are strict, so a distance of exactly 400 falls into the next band. At 250
    // the call gets 40 and 4; the nearer the blast, the smaller the first number and the larger
    // the last.
    if (dist > 400.0f)
        VibStart(0, 50, 0, 1);
    else if (dist > 300.0f)
        VibStart(0, 50, 0, 2);
    else if (dist > 200.0f)
        VibStart(0, 40, 0, 4);
    else if (dist > 100.0f)
        VibStart(0, 25, 0, 5);
    else
        VibStart(0, 18, 0, 7);
}

void ShoukoTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
