// The prison compound's elevator, bridge, lift and wall (see o_tp_elv.h). The record layouts,
// shakes, land blocks and carry records are the prison stage's (o_rn_elv).
#include "src/stg09_pibboprison/o_tp_elv.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg11_prison/o_rn_elv.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

// Runs an elevator, a bridge, a lift and a falling wall. The first three hand their motion and
// drawing to the prison stage's shared steps and supply only settings, models, shapes and land
// templates, while the wall's states are worked out here in full. This table links them: the
// elevator passes it to its set-up and release, the bridge to its ride step, and the wall searches
// it for a resting elevator nearby and starts to fall when there is none. Each task keeps its
// record in work64, which the execs check before use and the destroy routines give back.
Task* Stage09ElevatorTable[5] = {};
static_assert(sizeof(Stage09ElevatorTable) / sizeof(Task*) == ELEVATOR_TABLE_SIZE);

namespace {
const char kFile[] = "o_tp_elv";
// Each is minus twice the matching half height in kElvWalls, 2 x 4.75 and 2 x 18.15, so a lowered
// panel has sunk by its whole height. Change them together with the shapes.
constexpr f32 kRimDown = -9.5f, kGateDown = -36.3f;
enum : s32 { SE_PI_ELV_START = 6, SE_PI_ELV_RIDE = 10, SE_PI_ELV_ARRIVE = 11, SE_PI_STOP = 4129 };

ColliShape Box(u8 tag, u32 attr, KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    return PrisonShape(COLLI_FORM_BOX, c, a, b, cc, tag, attr);
}
// The order matters: PiElvExec moves entries 0 to 2 with the rim and entries 3 to 5 with the gate.
const ColliShape kElvWalls[6] = {
    Box(0, 0x2000, {10, 4.75f, -39}, 34, 4.75f, 1),   Box(0, 0x2000, {10, 4.75f, 39}, 34, 4.75f, 1),
    Box(0, 0x2000, {39, 4.75f, 0}, 1, 4.75f, 37),     Box(0, 0x2000, {-39, 18.15f, 0}, 1, 18.15f, 39),
    Box(0, 0x2000, {-29, 18.15f, 39}, 10, 18.15f, 1), Box(0, 0x2000, {-29, 18.15f, -39}, 10, 18.15f, 1)};
// Entry 1 is the moving panel, whose centre PiWallExec rewrites every frame. The other four are
// the fixed frame around it: below, at both sides and on top.
const ColliShape kWallShapes[5] = {
    Box(12, 0x800000, {0, -7, 5}, 35, 5.5f, 10), Box(12, 0x800000, {0, 25, 0}, 35, 30, 5),
    Box(12, 0x800000, {37, 25, 0}, 5, 30, 10), Box(12, 0x800000, {-37, 25, 0}, 5, 30, 10),
    Box(12, 0x800000, {0, 57, 0}, 35, 7.5f, 10)};

// An elevator of the table resting (not moving) within 450 of the point.
bool RestingElevatorNear(const KZS_VECTOR& at) {
    return PlatformElevatorResting(Stage09ElevatorTable, at);
}

// The structures' texture lists.
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_elvNames[16] = {
    TEX("zud128_ig001"), TEX("zud128_ig002"), TEX("zud64_ig001"), TEX("zud64_ig002"),
    TEX("zud64_ig003"),  TEX("zud64_ig004"),  TEX("zud64_ig005"), TEX("zud64_ig006"),
    TEX("zud64_ig007"),  TEX("zud64_ig008"),  TEX("zud64_ig009"), TEX("zud64_ig010"),
    TEX("zud64_ig015"),  TEX("zud64_ig016"),  TEX("pr128_14"),    TEX("pr128_16")};
KZS_TEXTURE_NAME g_bridgeNames[7] = {TEX("zud128_ig003"), TEX("zud64_ig002"), TEX("zud64_ig007"),
                                     TEX("pr128_12"),     TEX("pr128_2"),     TEX("pr64_1"),
                                     TEX("pr64_3")};
KZS_TEXTURE_NAME g_liftNames[7] = {TEX("zud64_ig002"), TEX("zud64_ig014"), TEX("zud64_ig016"),
                                   TEX("pr128_15"),    TEX("pr128_5"),     TEX("pr64_1"),
                                   TEX("pr64_3")};
KZS_TEXTURE_NAME g_wallNames[5] = {TEX("zud128_ig001"), TEX("zud64_ig001"), TEX("zud64_ig014"),
                                   TEX("pr128_2"), TEX("pr32_1")};
#undef TEX
DataExportCache g_elv[3], g_bridge[1], g_lift[2], g_wall[2];
// The platforms' land templates (the car floor's node 40 below the car).
enum : s32 { LAND_CAR, LAND_DECK, LAND_PAD };
// Listed in the order of the enum above, whose values are used as indexes into this table.
const char* const kLandNames[3] = {"object_stg09_cl_elv", "object_stg09_cl_bridge", "object_stg09_cl_mlift"};
DataExportTable<3> g_land = {kLandNames, "prison compound platform"};

template <class W> W* Allocate(Task* task, s32 line) {
    return static_cast<W*>(PlatformAllocate(task, sizeof(W), kFile, line));
}
} // namespace

// The counts must follow the lengths of the name arrays above.
KZS_TEXTURE_LIST Stage09ElvTextures = {g_elvNames, 16};
KZS_TEXTURE_LIST Stage09BridgeTextures = {g_bridgeNames, 7};
KZS_TEXTURE_LIST Stage09LiftTextures = {g_liftNames, 7};
KZS_TEXTURE_LIST Stage09WallTextures = {g_wallNames, 5};

// ---- Elevator ---------------------------------------------------------------------------------

void PiElvCreate(Task* task) {
    ElvWork* w = Allocate<ElvWork>(task, 98);
    // Without a record no routine is installed, so the task is left without a half-built elevator.
    if (!w) return;
    StageObjectStart(task, PiElvExec, PiElvDisplay, PiElvDestroy);
    ElvSetUp(task, w, kRimDown, 0.0f, kElvWalls, 6, Stage09ElevatorTable, g_land.Object(LAND_CAR));
}

void PiElvExec(Task* task) {
    TaskData1* d = task->data1;
    ElvWork* w = SlotAs<ElvWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    const ElvRide ride = {.gateRate = 0.32f,
                          .speed = 0.6f,
                          .rimDown = kRimDown,
                          .gateDown = kGateDown,
                          .vibPeriod = 18,
                          .seStart = SE_PI_ELV_START,
                          .seRide = SE_PI_ELV_RIDE,
                          .seArrive = SE_PI_ELV_ARRIVE,
                          .seDoorsDown = SE_PI_STOP,
                          .doorsDownKept = true,
                          .nearExtra = 30.0f,
                          .nearAtModelCentre = true,
                          .nearNeedsModel = true};
    // The step runs before the shapes are moved and enlisted, so collision uses this frame's door
    // positions and not the last one's.
    ElvRideStep(task, w, ride);
    // The loops below use fixed indexes up to 5, so they run only when all six shapes are there.
    if (d->colli && d->colli->shapeCount == 6) {
        for (s32 i = 0; i < 3; i++)
            d->colli->shapes[i].centre.y = w->doorA + w->offset + 4.25f;
        for (s32 i = 3; i < 6; i++) {
            ColliShape& gate = d->colli->shapes[i];
            // With the gate fully down and no offset the centre lies at -36.3 + 17.65 = -18.65.
            // Adding the half height of 18.15 puts the top edge at -0.5, just under the car's
            // origin. Fully up, at doorB 0, the centre is 17.65.
            gate.centre.y = w->doorB + w->offset + 17.65f;
            // An exact comparison, so it relies on the ride step leaving doorB at precisely the
            // gateDown value it was given. The attribute bit is set only in that end position and
            // cleared as soon as the gate leaves it.
            if (w->doorB == kGateDown)
                gate.attr |= 0x10;
            else
                gate.attr &= ~0x10u;
        }
    }
    ColliEnlist(task);
}

void PiElvDestroy(Task* task) {
    ElvRelease(task, Stage09ElevatorTable, kFile, 196);
}

// ---- Bridge -----------------------------------------------------------------------------------

void PiBridgeCreate(Task* task) {
    BridgeWork* w = Allocate<BridgeWork>(task, 204);
    if (!w) return;
    StageObjectStart(task, PiBridgeExec, PiBridgeDisplay, PiPlatformDestroy);
    BridgeSetUp(task, w, g_land.Object(LAND_DECK));
}

void PiBridgeExec(Task* task) {
    TaskData1* d = task->data1;
    BridgeWork* w = SlotAs<BridgeWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    // The table gives the shared step this stage's elevators to work with.
    BridgeRideStep(task, w, {1.5f, false, true, Stage09ElevatorTable});
}

// ---- Lift -------------------------------------------------------------------------------------

void PiLiftCreate(Task* task) {
    // Must come first: it installs the prison stage's routines, and finding MLiftExec in place
    // afterwards shows that it succeeded. StageObjectStart then puts this stage's routines over
    // them.
    MLiftSetUp(task, g_land.Object(LAND_PAD));
    if (task->exec != MLiftExec) return; // culled or out of memory: tried again next frame
    StageObjectStart(task, PiLiftExec, PiLiftDisplay, PiPlatformDestroy);
    // This stage's pad has no collision shape of its own (only its land node).
    if (task->data1 && task->data1->colli) ColliDetach(task);
}

void PiLiftExec(Task* task) {
    TaskData1* d = task->data1;
    LiftWork* w = SlotAs<LiftWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    MLiftRideStep(task, w, true); // the idle count wraps after 255
}

// The bridge and the lift leave their user byte alone: culled, they come back at home.
void PiPlatformDestroy(Task* task) {
    // Serves two record types through one pointer, which works only while the land node stays the
    // first member of both. The same address is therefore passed twice, as the record and as its
    // node.
    auto* node = SlotAs<KZS_OBJECT*>(task->work64); // each record begins with its land node
    PlatformFree(task, node, node, kFile, 230);
}

// ---- Wall -------------------------------------------------------------------------------------

void PiWallCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    // The velocity is not set below, so the wall relies on the record arriving zeroed.
    PiWallWork* w = static_cast<PiWallWork*>(MemCallocG(1, sizeof(PiWallWork), kFile, 290));
    if (!w) {
        GameLogRefuse(kFile, "wall: no memory for its record; it tries again next frame");
        return;
    }
    SlotSet(task->work64, w);
    StageObjectStart(task, PiWallExec, PiWallDisplay, PiWallDestroy);
    // The panel starts raised by 50 and comes to rest at 0.
    w->height = 50.0f;
    ColliAttach(task, kWallShapes, 5, 4);
    d->action = 0;
    // A nonzero user byte means the wall came down before this task was made, so it starts in the
    // settled state at height 0, with no fall and no dust.
    if (task->setStatus && task->setStatus->userByte) {
        d->action = 2;
        w->height = 0.0f;
    }
}

void PiWallExec(Task* task) {
    TaskData1* d = task->data1;
    PiWallWork* w = SlotAs<PiWallWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    // Action 0 waits raised, 1 falls, and every other value settles on the ground. The steps only
    // go forward; nothing here leads back to 0.
    switch (d->action) {
    case 0:
        // The wall holds as long as a resting elevator is near. An elevator that starts moving no
        // longer counts, so its departure sets off the fall.
        if (!RestingElevatorNear(d->pos)) {
            d->action = 1;
            d->timer = 0;
        }
        break;
    case 1:
        // The fall has a constant speed taken from scale x, not an acceleration.
        w->height -= SetParamSpeed(d->scale.x, 0.0f);
        if (w->height <= 0.0f) {
            const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
            DustRectBurstD(&d->pos, ang, 30.0f, 5.0f, 6.0f, 1.0f, 0.5f);
            d->action = 2;
            // This kick starts the rebound that the settling state plays out; without it the panel
            // would stop dead on landing. The height may be slightly below 0 here and is corrected
            // by the clamp there.
            w->vel += 0.5f;
            d->timer = 0;
        }
        break;
    default:
        // A damped spring. From height 0 and velocity 0.5 the first frame gives 0.5 and 0.48 - 0.2
        // = 0.28, the second 0.78 and about -0.04, so the panel is already turning back. The
        // velocity uses the height just updated, so swapping the two lines changes the bounce.
        // With both at 0, as after a restored start, nothing moves.
        w->height += w->vel;
        w->vel = w->vel * 0.96f - w->height * 0.4f;
        // The ground stops the panel and turns its velocity upward again. The factor 0.96 and the
        // spring's pull take energy from each hop, so the bounces fade.
        if (w->height <= 0.0f) {
            w->height = 0.0f;
            w->vel = std::fabs(w->vel);
        }
        break;
    }
    // Keeps the blocking box on the drawn panel: height 50 puts its centre at 75, and height 0 at
    // 25, the value in kWallShapes. It is moved before the enlisting so that collision sees the
    // current position.
    if (d->colli && d->colli->shapeCount > 1) d->colli->shapes[1].centre.y = w->height + 25.0f;
    ColliEnlist(task);
}

void PiWallDestroy(Task* task) {
    // A wall that has started down never rises again: the user byte brings it back down, or a
    // wall beside an elevator that no longer moves would come back up for good.
    if (task->setStatus && task->data1 && task->data1->action != 0) task->setStatus->userByte = 1;
    if (PiWallWork* w = SlotAs<PiWallWork*>(task->work64)) MemFreeG(w, kFile, 340);
    // Emptied after the free so that no later read of the slot finds the released record.
    task->work64 = nullptr;
}

// ---- Displays ---------------------------------------------------------------------------------

void PiElvDisplay(Task* task) {
    ElvDraw(task, &Stage09ElvTextures,
            static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_elv[0], "mesh_stg09_elv_car", "elevator")),
            static_cast<KZS_OBJECT*>(DataExportOnce(&g_elv[1], "meshobject_stg09_elv_rim", "elevator")),
            static_cast<KZS_OBJECT*>(DataExportOnce(&g_elv[2], "meshobject_stg09_elv_gate", "elevator")));
}

void PiBridgeDisplay(Task* task) {
    BridgeDraw(
        task, &Stage09BridgeTextures,
        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_bridge[0], "mesh_stg09_bridge_deck", "bridge")));
}

void PiLiftDisplay(Task* task) {
    MLiftDraw(task, &Stage09LiftTextures,
              static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_lift[0], "mesh_stg09_lift_base", "lift")),
              static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_lift[1], "mesh_stg09_lift_pad", "lift")));
}

void PiWallDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const PiWallWork* w = SlotAs<PiWallWork*>(task->work64);
    // The push is the last condition, so each early return leaves the matrix stack as it was.
    if (!d || !w || !TexListSetIfLoaded(&Stage09WallTextures) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (auto* frame = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_wall[0], "mesh_stg09_wall_frame", "wall")))
        LateDrawModel(frame);
    if (auto* panel = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_wall[1], "mesh_stg09_wall_panel", "wall"))) {
        // Applied after the frame is drawn, so only the panel rises and falls. It uses the same
        // height as the collision box, without the 25 added there for the box's centre.
        kzTranslate(kzMatrixStack.current, 0.0f, w->height, 0.0f);
        LateDrawModel(panel);
    }
    kzPopMatrix();
}
