// Rocket missile: the launcher with its hatch and button, the missile's rise, aim, flight and
// blast, the body child that carries its collision, and the link table its watchers hold.
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_thrust.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"
#include "src/texture.h"

// Drives a launcher task whose missile opens its hatch, rises, turns toward a target, flies there
// and returns to the launcher. The launcher's exec steps the state in data1's action and keeps the
// missile's pose in the work record. The display draws from that record, and a child task copies
// the pose each frame to carry the missile's collision. The link table joins missiles to other
// objects: a missile comes up while some slot holds its key, and on arrival it writes the address
// of its position into the words registered under that key. That address lies inside the work
// record, so the words are cleared before the record is freed.
ObjLink ObjLinkTable[OBJ_LINK_MAX] = {{-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
                                      {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
                                      {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
                                      {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}};

namespace {
const char kFile[] = "o_rocketmissile";
const f32 kRadToAngle = 10430.38f;
// Both the distance per frame and the arrival distance, so a missile cannot step past its target.
const f32 kFlightStep = 5.1f;

// The centre lies 4.7 along the body's x axis, so the shape swings with the angles PlaceBody
// writes.
const ColliShape kBodyShape = {0, COLLI_FORM_CAPSULE, 0x77, 0xF6, 0x600, {4.7f, 0.4f, 0.0f}, 2.4f, 6.0f, 5.0f,
                               0, {0, 0, 0x4000}};

// The launcher's land template is the data module's.
const KZS_OBJECT* Stand() {
    // One cache serves all launchers, so the name is not looked up again for each of them.
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(
        DataExportOnce(&land, "object_rocketmissile_cl_stand", "rocket missile"));
}

// Fifteen random bits scaled to 0 up to just under 1, so subtracting 0.5 gives a scatter around
// zero.
f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

// After creation ang[2] is packed: bit 0x8000 is the half turn of an upside-down launcher and the
// low five bits are the key. It must not be used as a plain angle.
bool Inverted(const TaskData1* d) {
    return (d->ang[2] & 0x8000) != 0;
}
s32 Mode(const TaskData1* d) {
    return d->ang[0] & 3;
}
// 0 to 31. The same number selects the link slots, the switch flag in mode 2 and the enemy count
// in mode 3.
s32 Key(const TaskData1* d) {
    return d->ang[2] & 31;
}

// Every watcher's link word that holds the address of this missile's flight position is cleared.
void LinksForget(const RocketMissileWork* w) {
    // Matching the address rather than the key spares words that point at another missile with the
    // same key.
    for (ObjLink& l : ObjLinkTable)
        if (l.out && *l.out == &w->flightPos) *l.out = nullptr;
}

// A free slot's key of -1 masks to 0xFFFF, which no key of 0 to 31 equals, so free slots do not
// count.
bool Watched(s32 key) {
    for (const ObjLink& l : ObjLinkTable)
        if ((l.key & 0xFFFF) == key) return true;
    return false;
}

// The 16-bit difference picks the shorter way round: from 0xFF00 to 0x0100 it is +512, cut to 320.
// The result is not wrapped, so callers must compare angles through an s16 cast.
s32 Approach(s32 from, s32 to) {
    s32 diff = (s16)(to - from);
    if (diff > 320) diff = 320;
    if (diff < -320) diff = -320;
    return from + diff;
}

bool OnButton(s32 p, const KZS_VECTOR* button) {
    const TaskData1* pd = PlayerData1Tbl[p];
    return pd && kzDistance(button, &pd->pos) < 6.5f && (pd->status & 0x3);
}

// Leaves the flame alone; Exploded and the end of the rise clear it themselves.
void ResetMissile(TaskData1* d, RocketMissileWork* w) {
    w->flightPos = d->pos;
    w->pitch = 0;
    w->yaw = d->ang[1];
    w->roll = 0;
    w->hatch = 0.0f;
    w->unfold = 0.0f;
}

// Hovers and turns the missile, yaw first and pitch only on frames where the yaw already matches.
// Once both match, the hatch closes, then the flame builds up, then the flight begins.
void Aim(Task* task, TaskData1* d, RocketMissileWork* w) {
    const KZS_VECTOR& target = d->scale;
    const f32 dx = target.x - w->flightPos.x, dy = target.y - w->flightPos.y, dz = target.z - w->flightPos.z;
    const f32 h = std::sqrt(dx * dx + dz * dz);
    const bool inv = Inverted(d);
    const s32 yawT =
        inv ? 0x8000 - kzAngleFromRadians(std::atan2(dz, dx)) : kzAngleFromRadians(-std::atan2(dz, dx));
    // An inverted missile is drawn with an extra half turn about z, which reverses its nose, so
    // its yaw is half a turn further and its pitch negated. For a target along +x and 45 degrees
    // up, the upright angles are yaw 0 and pitch 0x2000, the inverted ones yaw 0x8000 and pitch
    // -0x2000.
    const s32 pitchT = inv ? -kzAngleFromRadians(std::atan2(dy, h)) : kzAngleFromRadians(std::atan2(dy, h));
    if ((s16)(yawT - w->yaw) != 0)
        w->yaw = Approach(w->yaw, yawT);
    else
        w->pitch = Approach(w->pitch, pitchT);
    // A sway of 10 degrees either way, 182.04445 being angle units per degree; at 1024 a frame one
    // swing takes 64 frames.
    w->roll = (s32)(kzSin((KZS_ANGLE)(d->timer * 1024)) * 10.0f * 182.04445f);
    // The timer starts at 0 when aiming begins, so the bob of 0.3 sets in from the exact height
    // where the rise ended.
    w->flightPos.y = d->pos.y + (inv ? -9.0f : 9.0f) + 0.3f * kzSin((KZS_ANGLE)(d->timer * 0x600));
    d->timer++;
    const KZS_VECTOR a = RocketMissileNozzle(w->flightPos, w->yaw, w->pitch);
    KZS_VECTOR v = RocketTurned(w->yaw, w->pitch, {-2.7f, 0.0f, 0.0f});
    v.x += (Rand() - 0.5f) * 0.8f;
    v.y += (Rand() - 0.5f) * 0.8f;
    v.z += (Rand() - 0.5f) * 0.8f;
    SeKeepOwned(SE_MISSILE_ENGINE, task, &a, 1, 0, 30);
    const f32 s = 3.5f + 2.0f * Rand();
    ThrustSpawnSized(&v, &a, s, d->pos.y + 1.5f + s);
    if ((s16)(yawT - w->yaw) != 0 || (s16)(pitchT - w->pitch) != 0) return;
    // About 20 frames at 0.05 from fully open. Later frames go below zero and are put back to 0,
    // so they fall through to the flame, which needs 15 frames at 0.07.
    w->hatch -= 0.05f;
    if (w->hatch > 0.0f) return;
    w->hatch = 0.0f;
    w->flame += 0.07f;
    if (w->flame < 1.0f) return;
    w->flame = 1.0f;
    d->timer = 0;
    d->action = MISSILE_FLYING;
    VibStart(w->presser, 50, 0, 5);
}

void Fly(Task* task, TaskData1* d, RocketMissileWork* w) {
    f32 len;
    KZS_VECTOR v;
    if (RocketMissileFlightStep(&w->flightPos, d->scale, Key(d), &len, &v)) d->action = MISSILE_EXPLODED;
    const KZS_VECTOR a = RocketMissileNozzle(w->flightPos, w->yaw, w->pitch);
    SeKeepOwned(SE_MISSILE_ENGINE, task, &a, 1, 0, 30);
    // len is the distance before this frame's move, so no exhaust is spawned from 10.2 units
    // inward.
    if (len > 2.0f * kFlightStep) {
        v.x += (Rand() - 0.5f) * 0.3f;
        v.y += (Rand() - 0.5f) * 0.3f;
        v.z += (Rand() - 0.5f) * 0.3f;
        ThrustSpawn(&v, &a, 3.0f + 2.0f * Rand());
    }
}

// Runs on the step after the arrival, which leaves the address in the watchers' words until then.
// Mode 0 makes the launcher ready again, mode 1 spends it, and mode 2 also turns its switch off
// and marks it changed, so the switch must come on again. Mode 3 keeps its action, so it does not
// launch a second time.
void Exploded(TaskData1* d, RocketMissileWork* w) {
    switch (Mode(d)) {
    case 0:
        d->action = MISSILE_READY;
        break;
    case 1:
        d->action = MISSILE_SPENT;
        break;
    case 2:
        d->action = MISSILE_READY;
        SwitchFlags[Key(d)] = (u8)((SwitchFlags[Key(d)] & ~SWITCH_ON) | SWITCH_CHANGED);
        break;
    default:
        break;
    }
    ResetMissile(d, w);
    w->flame = 0.0f;
    // Ends the exemption from time stop that the button press gave.
    d->index = 0;
    LinksForget(w);
}

void PlaceBody(Task* body, const Task* parent, const RocketMissileWork* w) {
    TaskData1* b = body->data1;
    b->pos = w->flightPos;
    b->ang[0] = 0;
    // The half turn is added for an inverted launcher because the body has no turn about x or
    // extra turn about z as the drawn missile does.
    b->ang[1] = w->yaw + (Inverted(parent->data1) ? 0x8000 : 0);
    b->ang[2] = w->pitch;
}
} // namespace

ObjLink* ObjLinkWatch(s32 key, void** out) {
    // The word starts empty whether or not a slot is free: a drum keeps its word in the field that
    // held a SET parameter, which a refused watch would leave to read as an announced link.
    if (out) *out = nullptr;
    // A slot counts as free by its null out, not by its key.
    for (ObjLink& l : ObjLinkTable) {
        if (l.out) continue;
        l.key = key;
        l.out = out;
        return &l;
    }
    return nullptr;
}

// Frees the first slot that holds out; the word is emptied before the slot lets go of it.
ObjLink* ObjLinkUnwatch(void** out) {
    for (ObjLink& l : ObjLinkTable) {
        if (l.out != out || !out) continue;
        *out = nullptr;
        l.out = nullptr;
        l.key = -1;
        return &l;
    }
    return nullptr;
}

// Does not write through the out pointers, since the words they name may already be gone.
void ObjLinkTableClear() {
    for (ObjLink& l : ObjLinkTable)
        l = {-1, nullptr};
}

bool RocketMissileFlightStep(KZS_VECTOR* pos, const KZS_VECTOR& target, s32 key, f32* len, KZS_VECTOR* half) {
    const KZS_VECTOR diff = {target.x - pos->x, target.y - pos->y, target.z - pos->z};
    *len = std::sqrt(diff.x * diff.x + diff.y * diff.y + diff.z * diff.z);
    // From 12 units away the distances are 12, 6.9 and 1.8, and the third call lands. A missile
    // already on its target lands here too, which keeps a zero length out of the division below.
    if (*len < kFlightStep) {
        *pos = target;
        // Watchers receive the address of the caller's position, not a copy, so it is valid only
        // while that record lives.
        for (ObjLink& l : ObjLinkTable)
            if ((l.key & 0xFFFF) == key && l.out) *l.out = pos;
        const KZS_VECTOR flash = {diff.x * 0.2f, diff.y * 0.2f, diff.z * 0.2f};
        SparkSpawn(pos, &flash, 15.0f);
        *half = {diff.x * 0.5f, diff.y * 0.5f, diff.z * 0.5f};
        return true;
    }
    const f32 k = kFlightStep / *len;
    const KZS_VECTOR step = {diff.x * k, diff.y * k, diff.z * k};
    *pos = {pos->x + step.x, pos->y + step.y, pos->z + step.z};
    *half = {step.x * 0.5f, step.y * 0.5f, step.z * 0.5f};
    return false;
}

KZS_VECTOR RocketMissileNozzle(const KZS_VECTOR& pos, s32 yaw, s32 pitch) {
    const KZS_VECTOR o = RocketTurned(yaw, pitch, {-0.2f, 0.0f, 0.0f});
    return {pos.x + o.x, pos.y + o.y, pos.z + o.z};
}

RocketMissileWork* RocketMissileWorkOf(const Task* task) {
    return task ? SlotAs<RocketMissileWork*>(task->work64) : nullptr;
}

void RocketMissileCreate(Task* task) {
    TaskData1* d = task->data1;
    // A culled launcher leaves before anything is allocated.
    if (!d || ComObjCull(task)) return;
    RocketMissileWork* w = ComObjWorkNew<RocketMissileWork>(task, kFile, 261, RocketMissileDisplay,
                                                            RocketMissileExec, RocketMissileDestroy);
    if (!w) return;
    d->action = MISSILE_READY;
    // The SET parameters arrive in the scale fields; from here on scale is the target point in
    // floats.
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    w->flightPos = d->pos;
    w->yaw = d->ang[1];
    const bool inverted = (d->ang[0] & 0x10) != 0;
    if (const KZS_OBJECT* stand = Stand(); stand && stand->model) {
        ComObjLandPlace(&w->node, stand, d);
        w->node.evalFlags &= ~3u;
        // The tilt comes from the flag in ang[0], because ang[2] carries the key.
        if (inverted) w->node.ang[2] = 0x8000;
        w->node.scale[0] = w->node.scale[1] = w->node.scale[2] = 1.0f;
        DynColliAdd(1u | LandSizeClass(ComObjLandRadius(stand) + 5.0f), &w->node, task);
    }
    d->ang[0] &= 0x1F;
    // Repacks the key with the half-turn bit: 0x1234 becomes 0x14, or 0x8014 when inverted.
    // Inverted and Key rely on this.
    d->ang[2] = (d->ang[2] & 0x1F) | (inverted ? 0x8000 : 0);
    TaskSpawnChild(TASK_DATA1, RocketMissileBodyStart, task);
    // The byte is written by RocketMissileDestroy, so a spent launcher stays spent when it is
    // created again.
    if (task->setStatus && task->setStatus->userByte) d->action = MISSILE_SPENT;
}

void RocketMissileExec(Task* task) {
    TaskData1* d = task->data1;
    RocketMissileWork* w = RocketMissileWorkOf(task);
    if (!d || !w) return;
    // Depends on the order of the action values: ready to spent may be culled, while flying and
    // exploded run on however far the missile has gone.
    if (d->action < MISSILE_FLYING && ComObjCull(task)) return;
    const bool inv = Inverted(d);
    // The matrix below holds only the yaw, so the half turn about z is written out by negating x
    // and y.
    const KZS_VECTOR local = inv ? KZS_VECTOR{15.1f, -2.6f, 0.0f} : KZS_VECTOR{-15.1f, 2.6f, 0.0f};
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, d->ang[1]);
    KZS_VECTOR off;
    kzCalcVector(&local, &off, &m);
    const KZS_VECTOR button = {d->pos.x + off.x, d->pos.y + off.y, d->pos.z + off.z};
    w->presser = 0;
    bool on = OnButton(0, &button);
    if (!on) {
        w->presser = 1;
        on = OnButton(1, &button);
    }
    if (on) {
        // Latches on a fresh step onto the button. Someone who never stepped off does not set it,
        // though released at 0 is still enough to start the aiming.
        if (d->index == 0 && w->released > 0.0f) d->index = 1;
        w->released = 0.0f;
    } else {
        w->released = 1.0f;
    }
    // Placed after the button test, so a press during a time stop still latches index and lets the
    // missile run.
    if (TimeStopMask && !d->index) return;
    switch (d->action) {
    case MISSILE_READY:
        ResetMissile(d, w);
        // Rising is assumed first, and the tests below take it back when the mode's condition or a
        // watcher is lacking.
        d->action = MISSILE_RISING;
        if (Mode(d) == 2 && !(SwitchFlags[Key(d)] & SWITCH_ON)) d->action = MISSILE_READY;
        if (Mode(d) == 3 && !(PlayerInSphere(&d->pos, 100.0f) && EnemyKindCount[Key(d)] == 0))
            d->action = MISSILE_READY;
        if (!Watched(Key(d))) {
            d->action = MISSILE_READY;
            return;
        }
        if (d->action == MISSILE_RISING) SeStartAt(SE_MISSILE_RISE, &d->pos, nullptr, 0, 0);
        break;
    case MISSILE_RISING: {
        w->hatch += 0.05f;
        if (w->hatch < 1.0f) break;
        w->hatch = 1.0f;
        const f32 top = d->pos.y + (inv ? -9.0f : 9.0f);
        const f32 gap = top - w->flightPos.y;
        // The 9 units take about 180 frames at 0.05; snapping within one step keeps the missile
        // from jittering about the top.
        if (std::fabs(gap) > 0.05f) {
            w->flightPos.y += gap > 0.0f ? 0.05f : -0.05f;
            break;
        }
        w->flightPos.y = top;
        // Reaches 7 on the 24th frame and holds there until a player stands on the button.
        w->unfold = w->unfold + 0.3f >= 7.0f ? 7.0f : w->unfold + 0.3f;
        if (w->unfold == 7.0f && w->released == 0.0f) {
            w->flame = 0.0f;
            d->timer = 0;
            d->action = MISSILE_AIMING;
        }
        break;
    }
    case MISSILE_AIMING:
        Aim(task, d, w);
        break;
    case MISSILE_FLYING:
        Fly(task, d, w);
        break;
    case MISSILE_EXPLODED:
        Exploded(d, w);
        break;
    default:
        break;
    }
    // Not reached during a time stop or without a watcher, so the near flag then keeps its last
    // value.
    const KZS_VECTOR nodePos = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
    if (PlayerInSphere(&nodePos, ComObjLandRadius(Stand()) + 32.0f))
        d->status |= MISSILE_NEAR;
    else
        d->status &= (u16)~MISSILE_NEAR;
}

// The launcher (mesh tree) and its hatch motion, the button, the missile and its unfold motion
// and the engine flame are the data module's; the texture lists name the stage textures.
KZS_TEXTURE_NAME g_launcherNames[2] = {{"sikake_02_128", 0, nullptr}, {"sikake_03_64", 0, nullptr}};
KZS_TEXTURE_LIST g_launcherList = {g_launcherNames, 2};
KZS_TEXTURE_NAME g_buttonNames[2] = {{"sikake_04_64", 0, nullptr}, {"sikake_15_64", 0, nullptr}};
KZS_TEXTURE_LIST g_buttonList = {g_buttonNames, 2};
KZS_TEXTURE_NAME g_missileNames[3] = {
    {"sikake_01_128", 0, nullptr}, {"sikake_02_128", 0, nullptr}, {"sikake_03_64", 0, nullptr}};
KZS_TEXTURE_LIST g_missileList = {g_missileNames, 3};
KZS_TEXTURE_NAME g_flameNames[1] = {{"sikake_01_128", 0, nullptr}};
KZS_TEXTURE_LIST g_flameList = {g_flameNames, 1};
// The order must match kMissileNames, since these values index it through g_missile.
enum : s32 { RM_LAUNCHER, RM_HATCH, RM_BUTTON, RM_MISSILE, RM_UNFOLD, RM_FLAME, RM_COUNT };
const char* const kMissileNames[RM_COUNT] = {
    "meshobject_rocketmissile_launcher", "motion_rocketmissile_hatch",
    "object_rocketmissile_button",       "object_rocketmissile",
    "motion_rocketmissile_unfold",       "object_rocketmissile_flame"};
DataExportTable<RM_COUNT> g_missile = {kMissileNames, "rocket missile"};

void RocketMissileDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const RocketMissileWork* w = RocketMissileWorkOf(task);
    if (!w) return;
    auto* launcher = static_cast<KZS_OBJECT*>(g_missile.Get(RM_LAUNCHER));
    auto* hatch = static_cast<const KZS_MOTION*>(g_missile.Get(RM_HATCH));
    KZS_CHUNK_MODEL* button = g_missile.RootModel(RM_BUTTON);
    auto* missile = static_cast<KZS_OBJECT*>(g_missile.Get(RM_MISSILE));
    auto* unfold = static_cast<const KZS_MOTION*>(g_missile.Get(RM_UNFOLD));
    KZS_CHUNK_MODEL* flame = g_missile.RootModel(RM_FLAME);
    // The launcher and its button.
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        if (Inverted(d)) kzRotateZ(m, 0x8000);
        if (launcher && TexListSetIfLoaded(&g_launcherList)) {
            const KZS_ANGLE angles[3] = {0, d->ang[1], 0};
            PointLightPick(&d->pos, ComObjLandRadius(Stand()));
            PointLightSwitchOn(&d->pos, angles);
            if (hatch)
                kzDrawMeshMotion(hatch, launcher, w->hatch);
            else
                kzDrawMeshObject(launcher);
            PointLightSwitchOff();
        }
        if (button && TexListSetIfLoaded(&g_buttonList)) {
            const u8 fog = KzFogEnable;
            KzFogEnable = 0;
            kzUpdateFog();
            // Up, the button sits at 2.6, the height the exec tests against; pressed, it sinks by
            // 1 to 1.6.
            kzTranslate(m, -15.1f, 1.6f + w->released, 0.0f);
            kzDrawModel(button);
            KzFogEnable = fog;
            kzUpdateFog();
        }
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
    // The missile in flight and its flickering flame.
    if (d->action == MISSILE_READY || d->action == MISSILE_SPENT || d->action == MISSILE_EXPLODED) return;
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, w->flightPos.x, w->flightPos.y, w->flightPos.z);
    if (w->yaw) kzRotateY(m, w->yaw);
    if (w->pitch) kzRotateZ(m, w->pitch);
    if (w->roll) kzRotateX(m, w->roll);
    if (Inverted(d)) kzRotateZ(m, 0x8000);
    if (missile && TexListSetIfLoaded(&g_missileList)) {
        if (unfold)
            kzDrawMotion(unfold, missile, w->unfold);
        else
            kzDrawObject(missile);
    }
    if (flame && TexListSetIfLoaded(&g_flameList)) {
        const u32 flags = DrawCtrlFlags;
        DrawCtrlFlags = (flags & ~0x220u) | DRAWCTRL_CONST_MATERIAL;
        // Odd frames show 60 percent of the glow, so a full flame flickers between 1.0 and 0.6.
        const f32 c = (GameFrameCount & 1) ? w->flame * 0.6f : w->flame;
        ConstMaterialColour = {1.0f, c, c, c};

        kzDrawModel(flame);
        DrawCtrlFlags = flags;
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    kzPopMatrix();
}

void RocketMissileDestroy(Task* task) {
    RocketMissileWork* w = RocketMissileWorkOf(task);
    if (task->data1 && task->data1->action == MISSILE_SPENT && task->setStatus) task->setStatus->userByte = 1;
    // The model is set only if the stand was found and registered. The node lives in the work
    // record, so it must leave the collision list before the record is freed.
    if (w && w->node.model) DynColliRemove(task, &w->node);
    // The body child reads this record through its parent, so it goes first.
    TaskReleaseChildren(task);
    // A missile freed between its arrival and its next step (a cull) leaves no watcher its address.
    if (w) LinksForget(w);
    if (w) MemFreeG(w, kFile, 346);
    task->work64 = nullptr;
}

void RocketMissileBodyStart(Task* task) {
    const Task* parent = task->parent;
    const RocketMissileWork* w = RocketMissileWorkOf(parent);
    if (!w || !task->data1) return;
    ColliAttach(task, &kBodyShape, 1, 4);
    task->exec = RocketMissileBodyExec;
    task->dest = NullRoutine;
    // Places the body at once, so it has a valid pose before its first regular step.
    PlaceBody(task, parent, w);
}

void RocketMissileBodyExec(Task* task) {
    Task* parent = task->parent;
    const RocketMissileWork* w = RocketMissileWorkOf(parent);
    if (!w || !task->data1) return;
    PlaceBody(task, parent, w);
    ColliShape* shape = task->data1->colli ? task->data1->colli->shapes : nullptr;
    if (parent->data1->action == MISSILE_FLYING) {
        // The count is kept in the parent's userWord and stops at 16. The first 15 flying frames
        // leave the mode bits as they were, and from the 16th they are set to 2, the other state
        // bits being kept.
        if (parent->userWord <= 15) parent->userWord++;
        if (parent->userWord > 15 && shape) shape->state = (u8)((shape->state & ~3) | 2);
    } else {
        // Outside the flight the mode bits are cleared and the count restarts, so each launch gets
        // the same delay.
        if (shape) shape->state = (u8)(shape->state & ~3);
        parent->userWord = 0;
    }
    ColliEnlist(task);
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonRocketMissileTextureLists[] = {&g_launcherList, &g_buttonList, &g_missileList, &g_flameList, nullptr};
