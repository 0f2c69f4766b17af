// Tank and security camera (see o_rn_tank.h).
#include "src/stg11_prison/o_rn_tank.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/task.h"

namespace {
const char kFile[] = "o_rn_tank";
constexpr u32 kWhite = 0xFFFFFFFF, kRed = 0xFFFF5050, kDark = 0xFF803838;

ColliShape Sphere(f32 r, u8 tag, u32 attr) {
    return PrisonShape(COLLI_FORM_SPHERE, {0.0f, 0.0f, 0.0f}, r, 0.0f, 0.0f, tag, attr);
}
const ColliShape kTankTarget = Sphere(2.0f, 12, 0x800000);
const ColliShape kCamTarget = Sphere(4.0f, 12, 0x800000);
const ColliShape kCamBody = Sphere(8.5f, 0, 0);
const ColliShape kTankBody = PrisonShape(COLLI_FORM_CYLINDER, {0.0f, 27.5f, 0.0f}, 15.0f, 29.5f, 0.0f);

// One index picks both the name and its cache slot, so a look needs a slot for each name. The cast
// is unchecked: T has to match what the export really holds.
template <class T> T* LookExport(const Task* task, s32 n) {
    const PrisonDeviceLook* look = PrisonLookOf(task);
    return static_cast<T*>(DataExportOnce(&look->cache[n], look->names[n], look->user));
}
KZS_TEXTURE_LIST* TankTexList(const Task* task) {
    const PrisonDeviceLook* look = PrisonLookOf(task);
    // A list given directly in the look wins; the export is looked up only without one.
    return look->tankTex ? look->tankTex : LookExport<KZS_TEXTURE_LIST>(task, PRISON_LOOK_TANK_TEX);
}
KZS_TEXTURE_LIST* CamTexList(const Task* task) {
    const PrisonDeviceLook* look = PrisonLookOf(task);
    return look->camTex ? look->camTex : LookExport<KZS_TEXTURE_LIST>(task, PRISON_LOOK_CAM_TEX);
}
KZS_OBJECT* CamHead(const Task* task) {
    return LookExport<KZS_OBJECT>(task, PRISON_LOOK_CAM_HEAD);
}
// The head node's position in mount space (the mount's origin without the head).
KZS_VECTOR CamHeadPoint(const Task* task) {
    const KZS_OBJECT* head = CamHead(task);
    return head ? KZS_VECTOR{head->pos[0], head->pos[1], head->pos[2]} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}
DataExportCache g_stage11Cache[7];

f32 Rand() {
    // Fifteen random bits give 0 up to 32767/32768, so 1 is never reached.
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}


// A lock-on target child at the point: enemy record, one sphere of list kind 2.
Task* TargetChild(Task* parent, TaskRoutine exec, const KZS_VECTOR& at, u8 number, const ColliShape* shape) {
    Task* t = TaskSpawnChild(TASK_DATA1, exec, parent);
    if (!t) return nullptr;
    t->data1->pos = at;
    t->data1->byte3 = number;
    if (!EnemyWorkNew(t)) return nullptr;
    // The destructor is set only after the enemy record exists.
    t->dest = EnemyTaskDestructor;
    ColliAttach(t, shape, 1, 2);
    return t;
}

// The probe starts one unit above the point. The slope angles are required by the call and thrown
// away.
f32 GroundUnder(const KZS_VECTOR& p) {
    KZS_ANGLE rot[3] = {0, 0, 0};
    return LandGetGroundHeight(p.x, p.y + 1.0f, p.z, rot);
}
} // namespace

// The names stand in the order of the PRISON_LOOK_ indices, seven of them for the seven cache
// slots; moving one makes LookExport fetch the wrong data.
const PrisonDeviceLook Stage11DeviceLook = {
    "prison device",
    nullptr,
    nullptr,
    {"texlist_stg11_tank", "mesh_stg11_tank_body", "mesh_stg11_tank_top", "object_stg11_tank_pieces",
     "texlist_stg11_cam", "object_stg11_cam_mount", "object_stg11_cam_head"},
    0,
    1,
    0,
    g_stage11Cache};

const PrisonDeviceLook* PrisonLookOf(const Task* task) {
    const auto* look = task ? SlotAs<const PrisonDeviceLook*>(task->userWord) : nullptr;
    // An empty word means the stage's own look, so objects that want this look need not set one.
    return look ? look : &Stage11DeviceLook;
}
// Call it before CamCreate, which takes the place of the head target from the look's head node.
void PrisonLookSet(Task* task, const PrisonDeviceLook* look) {
    SlotSet(task->userWord, look);
}

// ---- Tank -------------------------------------------------------------------------------------

TankWork* TankWorkOf(const Task* task) {
    return task ? SlotAs<TankWork*>(task->work64) : nullptr;
}

// Target 1 is turned half round and raised. For a tank at the origin with yaw 0 the points are
// (15, 0, 0) and (-15, 27.5, 0), both on the radius of the body cylinder.
KZS_VECTOR TankTargetPoint(const Task* tank, s32 i) {
    const TaskData1* d = tank->data1;
    const KZS_VECTOR o = PrisonTurn((KZS_ANGLE)(d->ang[1] + i * 0x8000), {15.0f, 27.5f * (f32)i, 0.0f});
    return {d->pos.x + o.x, d->pos.y + o.y, d->pos.z + o.z};
}

void TankCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    TankWork* w = static_cast<TankWork*>(MemCallocG(1, sizeof(TankWork), kFile, 88));
    if (!w) {
        GameLogRefuse(kFile, "tank: no memory for its record; it tries again next frame");
        return;
    }
    SlotSet(task->work64, w);
    StageObjectStart(task, TankExec, TankDisplay, TankDestroy);
    // Restored before the targets are made, so those already shot stay away: a saved 1 brings back
    // only target 1.
    d->index = task->setStatus ? task->setStatus->userByte : 0;
    for (s32 i = 0; i < TANK_TARGETS; i++)
        if (!(d->index & (1u << i)))
            TargetChild(task, TankTargetExec, TankTargetPoint(task, i), (u8)i, &kTankTarget);
    ColliAttach(task, &kTankBody, 1, 4);
    d->action = 0;
    // Scale is working storage here: y is the progress of the colour blend, and z holds the bits
    // of a packed colour, not a number, so it must be read and written through the slot helpers.
    d->scale.y = 0.0f;
    SlotSet(d->scale.z, kWhite);
}

void TankTargetExec(Task* task) {
    TaskData1* d = task->data1;
    Task* tank = task->parent;
    if (!d || !tank || !tank->data1) return;
    if (d->status & 0x4) {
        // TankExec acts on this bit in its own run; the mask keeps the index within 0 to 3.
        tank->data1->index |= (u8)(1u << (d->byte3 & 1));
        const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
        DustSpawn(&d->pos, &still, 6.0f);
        FlashStart(d->pos.x, d->pos.y, d->pos.z, 20.0f, 3, 30.0f);
        SeStart(SE_TANK_HIT, nullptr, 0, 0);
        // The hit pushes the tank's top, and the spring at the end of TankExec lets it settle.
        if (TankWork* w = TankWorkOf(tank)) w->vel.y += 1.5f;
        task->exec = TaskRelease;
        return;
    }
    ColliEnlist(task);
}

void TankExec(Task* task) {
    TaskData1* d = task->data1;
    TankWork* w = TankWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    // Index 3 means both targets are shot. The tank then bursts and leaves at once, without smoke,
    // collision or spring for this run.
    if (d->index >= 3) {
        const KZS_VECTOR v = {0.0f, 0.8f, 0.0f};
        CrashPart parts[TANK_PIECES];
        const KZS_OBJECT* tree = LookExport<KZS_OBJECT>(task, PRISON_LOOK_TANK_PIECES);
        // The count returned is passed on, so only the entries of the array that were filled are
        // thrown.
        const s32 n = CrashPartsFromTree(tree, TankTexList(task), parts, TANK_PIECES);
        CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.9f, 0.5f, &v, GroundUnder(d->pos), 0x70);
        SeStart(SE_TANK_BURST, nullptr, 0, 0); // unplaced, as the valve hits
        ScoreAdd(20);
        SetObjectRetireOrRelease(task);
        return;
    }
    for (s32 i = 0; i < TANK_TARGETS; i++) {
        // Each shot target smokes with a chance of 7 percent per frame, or about one puff in 14
        // frames.
        if (!(d->index & (1u << i)) || !(Rand() < 0.07f)) continue;
        const KZS_VECTOR at = TankTargetPoint(task, i);
        // Turned the same way as the target's point, so the smoke leaves outward on that target's
        // side and rises.
        const KZS_VECTOR dir = PrisonTurn((KZS_ANGLE)(d->ang[1] + i * 0x8000), {0.15f, 0.24f, 0.0f});
        BlackSmokeSpawn(&at, &dir, 3.0f + Rand());
    }
    // From the first hit the top blends from white to red in about 20 frames, then swings between
    // red and dark, about 30 frames down and 20 back. A tank that respawns with one target shot
    // starts again from white, as the create resets the action.
    if (d->index) {
        f32 t = d->scale.y;
        u32 colour = kWhite;
        switch (d->action) {
        case 0:
            t = 0.0f;
            d->action = 1;
            break;
        case 1:
            t += 0.05f;
            if (t >= 1.0f)
                colour = kRed, t = 0.0f, d->action = 2;
            else
                colour = ArgbLerp(kWhite, kRed, t);
            break;
        case 2:
            t += 1.0f / 30.0f;
            if (t >= 1.0f)
                colour = kDark, t = 0.0f, d->action = 3;
            else
                colour = ArgbLerp(kRed, kDark, t);
            break;
        default:
            t += 0.05f;
            if (t >= 1.0f)
                colour = kRed, t = 0.0f, d->action = 2;
            else
                colour = ArgbLerp(kDark, kRed, t);
            break;
        }
        d->scale.y = t;
        SlotSet(d->scale.z, colour);
    }
    ColliEnlist(task);
    // A damped spring on each axis. After a hit the speed of 1.5 moves y to 1.5, leaving 1.5 * 0.8
    // - 1.5 * 0.62 = 0.27, so y reaches 1.77 and then swings back. At rest all values stay 0.
    w->off = {w->off.x + w->vel.x, w->off.y + w->vel.y, w->off.z + w->vel.z};
    w->vel.x = w->vel.x * 0.82f - w->off.x * 0.63f;
    w->vel.y = w->vel.y * 0.8f - w->off.y * 0.62f;
    w->vel.z = w->vel.z * 0.82f - w->off.z * 0.68f;
}

void TankDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const TankWork* w = TankWorkOf(task);
    KZS_TEXTURE_LIST* list = TankTexList(task); // not drawn without it
    if (!d || !w || !list || !kzPushMatrix()) return;
    kzSetTextureList(list);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (auto* body = LookExport<KZS_MESH_MODEL>(task, PRISON_LOOK_TANK_BODY))
        LateDrawModel(body);
    if (auto* top = LookExport<KZS_MESH_MODEL>(task, PRISON_LOOK_TANK_TOP)) {
        // The sign of the y swing is dropped: offsets of 1.5 and -1.5 both draw the top 1.5 lower,
        // so it dips twice per swing and does not rise above its rest place.
        kzTranslate(kzMatrixStack.current, w->off.x, -std::fabs(w->off.y), w->off.z);
        // The colour goes to the top alone; the body is drawn without it.
        LateDrawModelParam(top, SlotAs<u32>(d->scale.z));
    }
    kzPopMatrix();
}

// The index is saved so that shot targets stay shot after a respawn. Smoke, colour and swing are
// not kept.
void TankDestroy(Task* task) {
    TaskReleaseChildren(task);
    if (task->data1 && task->setStatus) task->setStatus->userByte = task->data1->index;
    if (TankWork* w = TankWorkOf(task)) MemFreeG(w, kFile, 203);
    task->work64 = nullptr;
}

// ---- Camera -----------------------------------------------------------------------------------

void CamCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    StageObjectStart(task, CamExec, CamDisplay, CamDestroy);
    // Any nonzero saved byte means the head is gone; action 1 is that state.
    d->action = (task->setStatus && task->setStatus->userByte) ? 1 : 0;
    // A camera placed again after its head was shot comes back headless: no head target for the
    // lock-on where no head is drawn.
    if (d->action == 0) {
        // Placed once, with the mount's yaw. The head turns about its own node, so this point
        // stays right while it looks around.
        const KZS_VECTOR o = PrisonTurn(d->ang[1], CamHeadPoint(task));
        TargetChild(task, CamHeadTargetExec, {d->pos.x + o.x, d->pos.y + o.y, d->pos.z + o.z}, 0, &kCamTarget);
    }
    ColliAttach(task, &kCamBody, 1, 4);
    // The timer is no clock here: it holds the head's heading in world angle units and starts
    // along the mount.
    d->timer = (s16)d->ang[1];
}

void CamExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    if (!d->action) {
        // The result is the player's number plus one, and 0 means nobody in range; hence the n - 1
        // below. The head then keeps its last heading.
        const s32 n = PlayerInSphere(&d->pos, (f32)CAM_WATCH_RANGE);
        const TaskData1* p = n ? PlayerData1Tbl[n - 1] : nullptr;
        if (p) {
            // The cast to 16 bits picks the shorter way round. From heading -0x7000 to 0x7000 the
            // difference is 0xE000, which becomes -0x2000. The limit then applies to that turn.
            s32 diff = (s16)(AngleToPlayer(task, n - 1) - d->timer);
            if (diff > CAM_TURN_MAX) diff = CAM_TURN_MAX;
            if (diff < -CAM_TURN_MAX) diff = -CAM_TURN_MAX;
            d->timer = (s16)(d->timer + diff);
        }
        // Set by CamHeadTargetExec when the head was hit. The action set below keeps this block
        // from running a second time.
        if (d->index) {
            const KZS_VECTOR o = PrisonTurn(d->ang[1], CamHeadPoint(task));
            const KZS_VECTOR at = {d->pos.x + o.x, d->pos.y + o.y - 10.0f, d->pos.z + o.z};
            // The falling head starts with the heading it had when shot, so the change from drawn
            // head to wreck does not jump.
            const KZS_ANGLE ang[3] = {0, d->timer, 0};
            const KZS_VECTOR vel = {0.0f, 0.2f, 0.0f};
            const KZS_VECTOR spin = {0.0f, 0.0f, 0.0f};
            const KZS_OBJECT* head = CamHead(task);
            void* model = head ? head->model : nullptr;
            CrashPieceAdd(&at, ang, model, CamTexList(task), GroundUnder(at), &spin, &vel, 0x70);
            const PrisonDeviceLook* look = PrisonLookOf(task);
            ScoreAdd(20);
            ComObjSePlay(1, look->soundAtMount ? &d->pos : &at);
            d->action = 1;
            // Affects this one frame only: on later runs the action is 1, the block above is
            // skipped and the mount is enlisted again.
            if (!look->enlistOnBreak) return;
        }
    }
    ColliEnlist(task);
}

void CamDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_TEXTURE_LIST* list = CamTexList(task); // not drawn without it
    if (!d || !list || !kzPushMatrix()) return;
    kzSetTextureList(list);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The same export is read as a mesh or as an object tree, so the look's flag must agree with
    // the data behind the name.
    if (PrisonLookOf(task)->mountMesh) {
        if (auto* mount = LookExport<KZS_MESH_MODEL>(task, PRISON_LOOK_CAM_MOUNT)) LateDrawModel(mount);
    } else if (auto* mount = LookExport<KZS_OBJECT>(task, PRISON_LOOK_CAM_MOUNT)) {
        kzDrawObject(mount);
    }
    KZS_OBJECT* head = CamHead(task);
    if (head && d->action != 1) {
        // The head turns about its node: the node's own place is taken by the translation.
        KZS_OBJECT turned = *head;
        turned.pos[0] = turned.pos[1] = turned.pos[2] = 0.0f;
        kzTranslate(kzMatrixStack.current, head->pos[0], head->pos[1], head->pos[2]);
        // The mount's yaw is already in the matrix, so only the difference is added: mount 0x4000
        // with heading 0x5000 turns by 0x1000.
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(s16)(d->timer - d->ang[1]));
        kzDrawObject(&turned);
    }
    kzPopMatrix();
}

void CamDestroy(Task* task) {
    TaskReleaseChildren(task);
    // Written only for a lost head; otherwise the saved byte stays as it was. The heading is not
    // kept and starts from the mount again.
    if (task->setStatus && task->data1 && task->data1->action == 1) task->setStatus->userByte = 1;
}

void CamHeadTargetExec(Task* task) {
    TaskData1* d = task->data1;
    Task* parent = task->parent;
    if (!d) return;
    if (d->status & 0x4) {
        // CamExec only asks whether the index is nonzero, so any bit breaks the head; CamCreate
        // numbers its target 0. Without a parent the effects still play and the target still goes.
        if (parent && parent->data1) parent->data1->index |= (u8)(1u << (d->byte3 & 7));
        const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
        DustSpawn(&d->pos, &still, 6.0f);
        FlashStart(d->pos.x, d->pos.y, d->pos.z, 20.0f, 3, 30.0f);
        task->exec = TaskRelease;
        return;
    }
    ColliEnlist(task);
}
