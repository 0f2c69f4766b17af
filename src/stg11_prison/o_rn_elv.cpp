// The prison stage's elevator, bridge and lift (see o_rn_elv.h).
#include "src/stg11_prison/o_rn_elv.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

// Runs three kinds of moving platform as state machines stepped once a frame. Action tells the end
// a platform stands at or has left (1 home, 2 far), and index tells whether it rests (0), moves
// (1) or is locked (2). Each create step allocates the work record, restores both values and
// registers a land node. Each ride step then moves the position, works out shake and bounce, and
// hands the frame's movement to the carry records and the node. The elevator table links the
// platforms: bridges read it to learn where elevators rest.
Task* Stage11ElevatorTable[ELEVATOR_TABLE_SIZE] = {};

namespace {
const char kFile[] = "o_rn_elv";
constexpr u32 kDynFlags = 0x8000001; // size class added from the node's radius + 15

// One sine term of a shake: k is the angle step per timer tick, a the amplitude in height units.
struct Shake {
    s32 k;
    f32 a;
};
// The amplitudes add up to 0.76 here, 0.96 for the bridge and 0.69 for the lift, which bounds each
// shake before the bounce is added.
const Shake kElvShake[4] = {{11261, 0.11f}, {3728, 0.15f}, {229, 0.2f}, {41, 0.3f}};
const Shake kBridgeShake[4] = {{12432, 0.12f}, {3728, 0.15f}, {240, 0.19f}, {19, 0.5f}};
const Shake kLiftShake[4] = {{12432, 0.1f}, {3728, 0.14f}, {240, 0.15f}, {19, 0.3f}};

// Depends on t alone, so a platform whose timer stands still keeps one fixed shake height, and t =
// 0 gives 0 because each sine starts there.
f32 ShakeAt(const Shake* s, s32 t) {
    f32 sum = 0.0f;
    for (s32 i = 0; i < 4; i++)
        sum += s[i].a * kzSin((KZS_ANGLE)(t * s[i].k));
    return sum;
}

// The platforms' land templates (the car floor's node sits 40 below the car; the deck's and the
// pad's at their places).
enum : s32 { LAND_CAR, LAND_DECK, LAND_PAD };
const char* const kLandNames[3] = {"object_stg11_cl_elv", "object_stg11_cl_bridge", "object_stg11_cl_mlift"};
DataExportTable<3> g_land = {kLandNames, "prison platform"};
const KZS_OBJECT* Land(s32 n) {
    return g_land.Object(n);
}

ColliShape Box(KZS_VECTOR c, f32 a, f32 b, f32 cc, u32 attr = 0) {
    return PrisonShape(COLLI_FORM_BOX, c, a, b, cc, 0, attr);
}
// The order matters: ElvExec moves the first three walls with door A and the fourth, on the +x
// side, with door B.
const ColliShape kElvWalls[4] = {Box({0, 4.75f, -39}, 39, 4.75f, 1), Box({0, 4.75f, 39}, 39, 4.75f, 1),
                                 Box({-39, 4.75f, 0}, 1, 4.75f, 39), Box({39, 4.75f, 0}, 1, 4.75f, 37)};
const ColliShape kLiftBox = Box({0, 0.5f, 0}, 19, 0.5f, 19, 0x400);

} // namespace

KZS_VECTOR PlatformLocal(const TaskData1* d, KZS_VECTOR home, KZS_VECTOR v) {
    const KZS_VECTOR o = PrisonTurn(d->ang[1], v);
    return {home.x + o.x, home.y + o.y, home.z + o.z};
}

bool PlatformMoveToward(KZS_VECTOR* p, const KZS_VECTOR& target, f32 step) {
    const KZS_VECTOR dv = {target.x - p->x, target.y - p->y, target.z - p->z};
    const f32 len = std::sqrt(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z);
    // The snap prevents overshoot and also catches a length of 0, which would divide by zero
    // below. With 0.7 left and a step of 0.3, the distance goes to 0.4, then 0.1, then arrival.
    if (len <= step) {
        *p = target;
        return true;
    }
    const f32 k = step / len;
    *p = {p->x + dv.x * k, p->y + dv.y * k, p->z + dv.z * k};
    return false;
}

// Overwrites both records instead of adding to them, so the ride steps call it on each frame, even
// without movement; otherwise the last movement would remain there.
void PlatformCarry(Task* task, const KZS_VECTOR& move) {
    if (!task->work56) return;
    FloorCarryWork* rec = reinterpret_cast<FloorCarryWork*>(task->work56);
    rec[0].move = move;
    rec[1].move = move;
}

// A damped spring around 0. After a kick of 0.5 from rest, the velocity is 0.47 and the bounce
// 0.47; a frame later they are about 0.207 and 0.677, and then the velocity turns negative. The
// bounce is added to offset, so the caller must first set offset afresh from the shake or it would
// pile up.
void PlatformBounce(f32* offset, f32* vel, f32* bounce) {
    *vel = *vel * 0.94f - *bounce * 0.5f;
    *bounce += *vel;
    *offset += *bounce;
}

KZS_VECTOR PlatformNearPoint(const KZS_OBJECT& node, bool atModelCentre) {
    KZS_VECTOR at = {node.pos[0], node.pos[1], node.pos[2]};
    if (!atModelCentre || !node.model) return at;
    // Starts from the unit matrix, not the current one on the stack, so the result is in world
    // space. Translating before rotating turns the centre about the node's own position.
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, at.x, at.y, at.z);
    kzRotateY(&m, node.ang[1]);
    kzCalcPoint(&m, &at, &static_cast<const LandColliModel*>(node.model)->centre, 0);
    return at;
}

void PlatformNearFlag(TaskData1* d, const KZS_OBJECT& node, f32 reach, bool atModelCentre) {
    const KZS_VECTOR at = PlatformNearPoint(node, atModelCentre);
    ComObjNearBit(d, &at, reach);
}

// before already contains the previous offset, so the carry covers the ride and the change of
// shake together. If y goes from 100 to 100.3 while the offset falls from 0.1 to 0.05, riders are
// carried up 0.25.
void PlatformFollow(Task* task, KZS_OBJECT* node, const KZS_VECTOR& before, f32 offset, f32 drop) {
    const TaskData1* d = task->data1;
    PlatformCarry(task, {d->pos.x - before.x, d->pos.y + offset - before.y, d->pos.z - before.z});
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y - drop + offset;
    node->pos[2] = d->pos.z;
}

// The node lies inside the record, so it must leave the dynamic land before the memory is freed. A
// node without a model was never added, which is why the model is tested.
void PlatformFree(Task* task, KZS_OBJECT* node, void* w, const char* file, s32 line) {
    if (w && node->model) DynColliRemove(task, node);
    if (w) MemFreeG(w, file, line);
    task->work64 = nullptr;
}

// A platform caught in motion (index 1) is saved as resting at the end it left, because action
// changes only on arrival. It starts again from there when it is created anew.
void PlatformSaveState(Task* task) {
    const TaskData1* d = task->data1;
    if (task->setStatus && d)
        task->setStatus->userByte = (u8)((d->index == 2 ? 2 : 0) + (d->action == 2 ? 1 : 0));
}

void* PlatformAllocate(Task* task, u32 size, const char* file, s32 line) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return nullptr;
    void* w = MemCallocG(1, size, file, line);
    if (!w) {
        GameLogRefuse(file, "platform: no memory for its record; it tries again next frame");
        return nullptr;
    }
    SlotSet(task->work64, w);
    // Without a set status the platform starts at home and unlocked. A byte of 3 gives action 2
    // and index 2, the reverse of PlatformSaveState.
    const u8 user = task->setStatus ? task->setStatus->userByte : 0;
    d->action = (u8)((user & 1) + 1);
    d->index = (user & 2) ? 2 : 0;
    return w;
}

namespace {
template <class W> W* Allocate(Task* task, s32 line) {
    return static_cast<W*>(PlatformAllocate(task, sizeof(W), kFile, line));
}
} // namespace

void PlatformRegister(Task* task, KZS_OBJECT* node, const KZS_OBJECT* land, f32 nodeY) {
    const TaskData1* d = task->data1;
    // PlatformFree recognises a registered node by its model, so a node that failed here must not
    // be added.
    if (!LandNodeFromTemplate(node, land, d->pos.x, nodeY, d->pos.z, d->ang[1])) return; // no land
    DynColliAdd(kDynFlags | LandSizeClass(LandTemplateRadius(land) + 15.0f), node, task);
}

f32 PlatformShake(s32 kind, s32 t) {
    return ShakeAt(kind == SHAKE_ELV ? kElvShake : kind == SHAKE_BRIDGE ? kBridgeShake : kLiftShake, t);
}

namespace {
// The matrix at (x, y + raise, z) turned by the yaw, the texture list chosen, flags 0x2400 set.
bool PlatformDrawBegin(const TaskData1* d, const KZS_VECTOR& at, f32 raise, KZS_TEXTURE_LIST* texList) {
    // Without its texture list (one the data module lacks, or whose archive did not load) the
    // platform is not drawn.
    if (!texList || !kzPushMatrix()) return false;
    // From here on the caller owes a PlatformDrawEnd. When this function returns false, neither
    // the flags nor the matrix have been touched, and PlatformDrawEnd must not be called.
    DrawCtrlSet(0x2400);
    kzSetTextureList(texList);
    kzTranslate(kzMatrixStack.current, at.x, at.y + raise, at.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}
void PlatformDrawEnd() {
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
// A door node's model at its node place, raised by the door's offset.
void DrawRaised(const KZS_OBJECT* node, f32 raise) {
    // Called inside the car's matrix, so the door rides, shakes and turns with the car. Of the
    // node's placement only the position is used.
    if (!node || !node->model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1] + raise, node->pos[2]);
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(node->model));
    kzPopMatrix();
}
// One slot for each export name; a slot shared by two names would mix up their lookups.
DataExportCache g_elv[4], g_bridge[2], g_lift[3];
} // namespace

void ElvDraw(const Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* car, const KZS_OBJECT* doorA,
             const KZS_OBJECT* doorB) {
    const TaskData1* d = task->data1;
    const ElvWork* w = SlotAs<ElvWork*>(task->work64);
    if (!d || !w || !PlatformDrawBegin(d, d->pos, w->offset, texList)) return;
    if (car) LateDrawModel(car);
    DrawRaised(doorA, w->doorA);
    DrawRaised(doorB, w->doorB);
    PlatformDrawEnd();
}

void BridgeDraw(const Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* deck) {
    const TaskData1* d = task->data1;
    const BridgeWork* w = SlotAs<BridgeWork*>(task->work64);
    if (!d || !w || !PlatformDrawBegin(d, d->pos, w->offset, texList)) return;
    if (deck) LateDrawModel(deck);
    PlatformDrawEnd();
}

void MLiftDraw(const Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* base, KZS_MESH_MODEL* pad) {
    const TaskData1* d = task->data1;
    const LiftWork* w = SlotAs<LiftWork*>(task->work64);
    if (!d || !w) return;
    // The base is drawn at home with no raise, so it stays still while the pad shakes and travels.
    if (base && PlatformDrawBegin(d, w->home, 0.0f, texList)) {
        LateDrawModel(base);
        PlatformDrawEnd();
    }
    // The raise of 3 must match the one MLiftRideStep gives the land node, or the pad would be
    // seen at a height other than the one it is stood on.
    if (pad && PlatformDrawBegin(d, d->pos, w->offset + 3.0f, texList)) {
        LateDrawModel(pad);
        PlatformDrawEnd();
    }
}

void ElvDisplay(Task* task) {
    ElvDraw(task, DataTextureListLoaded(&g_elv[0], "texlist_stg11_elv", "elevator"),
            static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_elv[1], "mesh_stg11_elv_car", "elevator")),
            static_cast<KZS_OBJECT*>(DataExportOnce(&g_elv[2], "meshobject_stg11_elv_door_a", "elevator")),
            static_cast<KZS_OBJECT*>(DataExportOnce(&g_elv[3], "meshobject_stg11_elv_door_b", "elevator")));
}

void BridgeDisplay(Task* task) {
    BridgeDraw(
        task, DataTextureListLoaded(&g_bridge[0], "texlist_stg11_bridge", "bridge"),
        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_bridge[1], "mesh_stg11_bridge_deck", "bridge")));
}

void MLiftDisplay(Task* task) {
    MLiftDraw(task, DataTextureListLoaded(&g_lift[0], "texlist_stg11_lift", "lift"),
              static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_lift[1], "mesh_stg11_lift_base", "lift")),
              static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_lift[2], "mesh_stg11_lift_pad", "lift")));
}

// ---- Elevator ---------------------------------------------------------------------------------

void ElvSetUp(Task* task, ElvWork* w, f32 doorA, f32 doorB, const ColliShape* walls, s32 wallCount,
              Task** elevators, const KZS_OBJECT* land) {
    TaskData1* d = task->data1;
    // Has to be taken before the position may jump to the far end below.
    w->home = d->pos;
    // From here on scale holds the far end as a world position, not a size; ElvRideStep uses it as
    // the ride's target.
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    if (d->action == 2) d->pos = d->scale;
    // The drop of 40 is the same one ElvRideStep passes to PlatformFollow; the two must change
    // together.
    PlatformRegister(task, &w->node, land, d->pos.y - 40.0f);
    // Starting with a full idle count lets the first walker set the car off without the 120 frame
    // wait.
    d->byte3 = PLATFORM_IDLE_FULL;
    // A car placed at its far end stands as one that arrived there: its rim (door A) raised, for
    // only its gate sinks at the far end.
    w->doorA = d->action == 2 ? 0.0f : doorA;
    w->doorB = doorB;
    ColliAttach(task, walls, wallCount, 4);
    // An elevator that finds the table full still rides, but bridges do not react to it.
    for (s32 i = 0; i < ELEVATOR_TABLE_SIZE; i++)
        if (!elevators[i]) {
            elevators[i] = task;
            break;
        }
}

void ElvRelease(Task* task, Task** elevators, const char* file, s32 line) {
    // The slot must be emptied before the task goes away, since PlatformElevatorResting reads the
    // data record of each listed task.
    for (s32 i = 0; i < ELEVATOR_TABLE_SIZE; i++)
        if (elevators[i] == task) elevators[i] = nullptr;
    PlatformSaveState(task);
    ElvWork* w = SlotAs<ElvWork*>(task->work64);
    PlatformFree(task, w ? &w->node : nullptr, w, file, line);
}

void ElvCreate(Task* task) {
    ElvWork* w = Allocate<ElvWork>(task, 187);
    // The routines are still unchanged here, so the create can run again on the next frame.
    if (!w) return;
    StageObjectStart(task, ElvExec, ElvDisplay, ElvDestroy);
    ElvSetUp(task, w, -9.5f, -9.5f, kElvWalls, 4, Stage11ElevatorTable, Land(LAND_CAR));
}

// While index is 1 the doors rise first, and the car moves only once both are shut. Otherwise the
// doors sink, and a resting car waits for a player to board. The last part runs in either case and
// has a fixed order: the shake sets the offset, the bounce adds to it, and PlatformFollow uses the
// sum.
void ElvRideStep(Task* task, ElvWork* w, const ElvRide& ride) {
    TaskData1* d = task->data1;
    // Must be read before anything moves, with last frame's offset still in place.
    const KZS_VECTOR before = {d->pos.x, d->pos.y + w->offset, d->pos.z};
    if (d->index == 1) {
        // At 0.2 a frame, the way from -9.5 to 0 takes 48 frames. The clamp makes the door end at
        // exactly 0, which the equality test for the timer further down relies on.
        w->doorA = std::fmin(0.0f, w->doorA + 0.2f);
        w->doorB = std::fmin(0.0f, w->doorB + ride.gateRate);
        if (w->doorA >= 0.0f && w->doorB >= 0.0f) {
            // The timer is still 0 only on the first frame with both doors shut, so this rumble
            // comes once per ride.
            if (d->timer == 0) VibStart(0, 20, 0, 6);
            if (PlatformMoveToward(&d->pos, d->action == 1 ? d->scale : w->home, ride.speed)) {
                d->action = d->action == 1 ? 2 : 1;
                // Bit 0 of ang[0] is a setting, not a rotation: with it set the car locks at the
                // end it reaches and takes no more boarders.
                d->index = (d->ang[0] & 1) ? 2 : 0;
                d->timer = 0;
                w->bounceVel = 0.5f;
                const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
                DustRectBurst(&d->pos, ang, 42.0f, 40.0f, 7.0f, 0.7f, 0.15f);
                SeKeep(ride.seArrive, d, 1, 0, 60);
                SeKeep(SE_LIFT_STOP, d, 1, 0, 60);
            } else {
                SeKeep(ride.seRide, d, 1, 0, 20);
                if (d->timer > 15 && d->timer % ride.vibPeriod == 0)
                    for (s32 p = 0; p < 2; p++)
                        if (PlayerStandsOn(p, task)) VibStart(p, 12, 1, 1);
            }
        }
    } else {
        // At home both doors sink; at the far end only door B does, and door A stays raised.
        const bool both = d->action == 1;
        const f32 a0 = w->doorA, b0 = w->doorB;
        if (both) w->doorA = std::fmax(ride.rimDown, w->doorA - 0.2f);
        w->doorB = std::fmax(ride.gateDown, w->doorB - 0.2f);
        // Judged from the heights before this frame's step, so the sound below comes on the one
        // frame in which the last door gets down. From -9.4 the door is clamped to -9.5 and the
        // sound plays; a frame later b0 is -9.5 and nothing counts as moving.
        const bool moving = (both && a0 > ride.rimDown) || b0 > ride.gateDown;
        if (moving && (!both || w->doorA <= ride.rimDown) && w->doorB <= ride.gateDown) {
            if (ride.doorsDownKept)
                SeKeep(ride.seDoorsDown, d, 1, 0, 60);
            else
                SeStart(ride.seDoorsDown, nullptr, 0, 0);
        }
        if (!moving && d->index == 0) {
            bool found = false;
            for (s32 p = 0; p < 2 && !found; p++) {
                if (!PlayerStandsOn(p, task)) continue;
                found = true;
                // Standing on the car clears the count whether or not it starts. A rider who has
                // arrived must therefore leave the car free for 120 frames before it can be
                // boarded again.
                if (d->byte3 >= PLATFORM_IDLE_FULL) {
                    d->index = 1;
                    w->bounceVel = -0.3f;
                    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
                    DustRectBurstD(&d->pos, ang, 40.0f, 40.0f, 5.0f, 0.5f, 0.1f);
                    SeStart(ride.seStart, nullptr, 0, 0);
                    VibStart(p, 15, 0, 2);
                }
                d->byte3 = 0;
            }
            if (!found && d->byte3 < PLATFORM_IDLE_FULL) d->byte3++;
        }
    }
    // Waits for shut doors, so the shake holds still while they move and the timer measures the
    // ride itself.
    if (d->index != 0 && w->doorA == 0.0f && w->doorB == 0.0f) d->timer++;
    w->offset = PlatformShake(SHAKE_ELV, d->timer);
    PlatformBounce(&w->offset, &w->bounceVel, &w->bounce);
    // Uses the finished offset, so it must stay after the shake and the bounce.
    PlatformFollow(task, &w->node, before, w->offset, 40.0f);
    if (w->node.model || !ride.nearNeedsModel)
        PlatformNearFlag(d, w->node, LandTemplateRadius(&w->node) + ride.nearExtra, ride.nearAtModelCentre);
}

void ElvExec(Task* task) {
    TaskData1* d = task->data1;
    ElvWork* w = SlotAs<ElvWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    const ElvRide ride = {.gateRate = 0.2f,
                          .speed = 0.3f,
                          .rimDown = -9.5f,
                          .gateDown = -9.5f,
                          .vibPeriod = 25,
                          .seStart = SE_ELV_START,
                          .seRide = SE_ELV_RIDE,
                          .seArrive = SE_ELV_ARRIVE,
                          .seDoorsDown = SE_ELV_DOOR,
                          .doorsDownKept = false,
                          .nearExtra = 15.0f,
                          .nearAtModelCentre = false,
                          .nearNeedsModel = false};
    ElvRideStep(task, w, ride);
    // Runs after the ride step so that the walls match this frame's doors. With no offset, a
    // lowered door puts its wall's centre at -5.25; with a half height of 4.75 the top lies at
    // -0.5, just under the car's origin.
    if (d->colli && d->colli->shapeCount == 4) {
        for (s32 i = 0; i < 3; i++)
            d->colli->shapes[i].centre.y = w->doorA + w->offset + 4.25f;
        ColliShape& gate = d->colli->shapes[3];
        gate.centre.y = w->doorB + w->offset + 4.25f;
        if (w->doorB <= -9.5f)
            gate.attr |= 0x10;
        else
            gate.attr &= ~0x10u;
    }
    ColliEnlist(task);
}

void ElvDestroy(Task* task) {
    ElvRelease(task, Stage11ElevatorTable, kFile, 310);
}

// ---- Bridge -----------------------------------------------------------------------------------

void BridgeSetUp(Task* task, BridgeWork* w, const KZS_OBJECT* land) {
    TaskData1* d = task->data1;
    w->home = d->pos;
    // The far end lies along the negative local x axis, so the yaw decides the direction in which
    // the bridge slides.
    w->farEnd = PlatformLocal(d, w->home, {-(f32)BRIDGE_REACH, 0.0f, 0.0f});
    if (d->action == 2) d->pos = w->farEnd;
    PlatformRegister(task, &w->node, land, d->pos.y);
    d->byte3 = PLATFORM_IDLE_FULL;
}

void BridgeCreate(Task* task) {
    BridgeWork* w = Allocate<BridgeWork>(task, 318);
    if (!w) return;
    StageObjectStart(task, BridgeExec, BridgeDisplay, BridgeDestroy);
    BridgeSetUp(task, w, Land(LAND_DECK));
}

// Locked elevators count as resting. One that has been boarded does not, even while its doors are
// still rising, so a bridge can begin to withdraw before the car leaves.
bool PlatformElevatorResting(Task* const* elevators, const KZS_VECTOR& at) {
    for (s32 i = 0; i < ELEVATOR_TABLE_SIZE; i++) {
        const Task* e = elevators[i];
        if (!e || !e->data1 || e->data1->index == 1) continue;
        const f32 dx = e->data1->pos.x - at.x, dy = e->data1->pos.y - at.y, dz = e->data1->pos.z - at.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 450.0f) return true;
    }
    return false;
}

namespace {
// Player 1 in the bridge's frame: behind the bridge when its local x is above 0.
bool PlayerBehindBridge(const TaskData1* d) {
    // Without player 1 the answer is false, and a bridge that asks for the player stays where it
    // is.
    if (!PlayerData1Tbl[0]) return false;
    const KZS_VECTOR rel = {PlayerData1Tbl[0]->pos.x - d->pos.x, 0.0f, PlayerData1Tbl[0]->pos.z - d->pos.z};
    // A home of zero turns the point into a pure direction; the dot product with it gives the sign
    // of the local x. Height plays no part.
    const KZS_VECTOR axis = PlatformLocal(d, {0, 0, 0}, {1.0f, 0.0f, 0.0f});
    return rel.x * axis.x + rel.z * axis.z > 0.0f;
}
} // namespace

// A resting bridge compares its end with the elevator table and starts when the two disagree. A
// locked one (index 2) enters neither branch and never slides, though it still shakes.
void BridgeRideStep(Task* task, BridgeWork* w, const BridgeRide& ride) {
    TaskData1* d = task->data1;
    const KZS_VECTOR before = {d->pos.x, d->pos.y + w->offset, d->pos.z};
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    if (d->index == 1) {
        const bool out = d->action == 1;
        // At speed 8, a slide of 140 takes 17 full steps to 136 and snaps to its end on the 18th.
        if (PlatformMoveToward(&d->pos, out ? w->farEnd : w->home, ride.speed)) {
            const KZS_VECTOR at = PlatformLocal(d, d->pos, {-67.5f, 0.0f, 0.0f});
            DustRectBurstD(&at, ang, 128.0f, 33.0f, 7.0f, 0.7f, 0.1f);
            d->index = 0;
            d->action = out ? 2 : 1;
            w->bounceVel = 0.3f;
        } else if (out && ride.slideSound) {
            SeKeep(SE_BRIDGE_SLIDE, d, 1, 0, 10);
        }
    } else if (d->index == 0) {
        const bool found = PlatformElevatorResting(ride.elevators, w->farEnd);
        if ((found && d->action == 1) || (!found && d->action == 2)) {
            if (d->byte3 >= PLATFORM_IDLE_FULL && (!ride.playerBehind || PlayerBehindBridge(d))) {
                const KZS_VECTOR at = PlatformLocal(d, d->pos, {-67.5f, 0.0f, 0.0f});
                DustRectBurstD(&at, ang, 135.0f, 33.0f, 7.0f, 0.7f, 0.1f);
                d->index = 1;
                w->bounceVel = -0.15f;
            }
            // Cleared even when the start was refused, so the count grows only on frames where the
            // bridge's end agrees with the elevators.
            d->byte3 = 0;
        } else if (d->byte3 < PLATFORM_IDLE_FULL) {
            d->byte3++;
        }
    }
    // Unlike the elevator's, this timer is not reset on arrival, so a resting bridge keeps the
    // height its shake last had.
    if (d->index != 0) d->timer++;
    w->offset = PlatformShake(SHAKE_BRIDGE, d->timer);
    PlatformBounce(&w->offset, &w->bounceVel, &w->bounce);
    PlatformFollow(task, &w->node, before, w->offset, 0.0f);
    PlatformNearFlag(d, w->node, LandTemplateRadius(&w->node) + 15.0f, true);
}

void BridgeExec(Task* task) {
    TaskData1* d = task->data1;
    BridgeWork* w = SlotAs<BridgeWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    BridgeRideStep(task, w, {8.0f, true, false, Stage11ElevatorTable});
}

void BridgeDestroy(Task* task) {
    PlatformSaveState(task);
    BridgeWork* w = SlotAs<BridgeWork*>(task->work64);
    PlatformFree(task, w ? &w->node : nullptr, w, kFile, 392);
}

// ---- Lift -------------------------------------------------------------------------------------

void MLiftCreate(Task* task) {
    MLiftSetUp(task, Land(LAND_PAD));
}

void MLiftSetUp(Task* task, const KZS_OBJECT* land) {
    LiftWork* w = Allocate<LiftWork>(task, 400);
    if (!w) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, MLiftExec, MLiftDisplay, MLiftDestroy);
    w->home = d->pos;
    // The far end is straight above home: a parameter of 30 gives a rise of 50.
    w->farEnd = PlatformLocal(d, w->home, {0.0f, SetParamFloat(d->scale.x) + 20.0f, 0.0f});
    if (d->action == 2) d->pos = w->farEnd;
    PlatformRegister(task, &w->node, land, d->pos.y); // raised by 3 from the first frame on
    // One free frame lifts this to 91, past the limit of 90, so a lift restored at its far end
    // comes down at once if nobody stands on it.
    d->byte3 = 90;
    ColliAttach(task, &kLiftBox, 1, 4);
}

void MLiftExec(Task* task) {
    TaskData1* d = task->data1;
    LiftWork* w = SlotAs<LiftWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    MLiftRideStep(task, w, false);
}

// Works like the other ride steps but keeps two counts while resting: rideCount for frames stood
// on and byte3 for free frames. Each is cleared when the other grows, and both are cleared at a
// start.
void MLiftRideStep(Task* task, LiftWork* w, bool countWraps) {
    TaskData1* d = task->data1;
    const KZS_VECTOR before = {d->pos.x, d->pos.y + w->offset, d->pos.z};
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    KZS_VECTOR pad = PlatformLocal(d, d->pos, {0.0f, 3.0f, 0.0f});
    if (d->index == 1) {
        const bool up = d->action == 1;
        if (PlatformMoveToward(&d->pos, up ? w->farEnd : w->home, 0.5f)) {
            pad = PlatformLocal(d, d->pos, {0.0f, 3.0f, 0.0f}); // where the pad arrived
            DustRectBurstD(&pad, ang, 18.0f, 18.0f, 7.0f, 0.7f, 0.1f);
            d->action = up ? 2 : 1;
            d->index = 0;
            SeKeepOwned(SE_LIFT_STOP, d, &pad, 1, 100, 60);
            w->bounceVel = 0.3f;
        } else {
            SeKeepOwned(SE_LIFT_MOVE, d, &pad, 1, 100, up ? 3 : 60);
        }
    } else if (d->index == 0) {
        bool standing = false;
        // Stops at the first player found, so two riders do not make the count run twice as fast.
        for (s32 p = 0; p < 2 && !standing; p++) {
            if (!PlayerStandsOn(p, task)) continue;
            standing = true;
            if (w->rideCount < 10000) w->rideCount++;
            // The small dip marks a fresh step onto a lift at home that has been free for more
            // than 30 frames; a short hop off and on does not repeat it. It must come before the
            // idle count is cleared.
            if (w->rideCount == 1 && d->byte3 > 30 && d->action == 1) {
                DustRectBurstD(&pad, ang, 18.0f, 18.0f, 3.0f, 0.7f, 0.1f);
                w->bounceVel = -0.08f;
            }
            d->byte3 = 0;
        }
        if (!standing) {
            w->rideCount = 0;
            // The count can get as far as 255 only at home, because at the far end the start at 91
            // clears it.
            if (countWraps || d->byte3 < 255) d->byte3++;
        }
        // The rise begins on the 31st frame in a row of standing, the descent on the 91st free
        // one.
        if ((d->action == 1 && w->rideCount > 30) || (d->action == 2 && d->byte3 > 90)) {
            DustRectBurstD(&pad, ang, 18.0f, 18.0f, 7.0f, 0.7f, 0.1f);
            d->index = 1;
            w->bounceVel = -0.15f;
            // Action still names the end being left, so this rumble belongs to the rise alone.
            if (d->action == 1) VibStart(0, 15, 2, 2);
            w->rideCount = 0;
            d->byte3 = 0;
        }
    }
    if (d->index != 0) d->timer++;
    w->offset = PlatformShake(SHAKE_LIFT, d->timer);
    PlatformBounce(&w->offset, &w->bounceVel, &w->bounce);
    // The constant raise of 3 is left out, as it would cancel in a difference; only the node needs
    // it.
    PlatformCarry(task, {d->pos.x - before.x, d->pos.y + w->offset - before.y, d->pos.z - before.z});
    w->node.pos[0] = d->pos.x;
    w->node.pos[1] = d->pos.y + w->offset + 3.0f;
    w->node.pos[2] = d->pos.z;
    PlatformNearFlag(d, w->node, LandTemplateRadius(&w->node) + 15.0f, true);
    if (d->colli && d->colli->shapeCount) {
        // Equal centre and half height keep the box's bottom at 0 while its top follows the pad:
        // an offset of 0 gives a box from 0 to 1.5.
        d->colli->shapes[0].centre.y = (w->offset + 1.5f) * 0.5f;
        d->colli->shapes[0].b = (w->offset + 1.5f) * 0.5f;
        // The box has changed size and place, so the radius has to be worked out again before it
        // is enlisted.
        ColliCalcRadius(task);
    }
    ColliEnlist(task);
}

void MLiftDestroy(Task* task) {
    PlatformSaveState(task);
    LiftWork* w = SlotAs<LiftWork*>(task->work64);
    PlatformFree(task, w ? &w->node : nullptr, w, kFile, 480);
}
