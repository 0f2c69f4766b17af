// The time-stop switch and its count-down manager (see o_wd_switch.h).
#include "src/stg34_WendrelTarvo/o_wd_switch.h"

#include <cmath>

#include "src/datalib.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_flash.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"

// Frames of stopped time left. The switches write it and the manager counts it down.
s32 CountDownTime = 0;
// The time as the manager left it on its last run; a difference means that a switch has set a new
// one.
s32 CountDownPrevTime = 0;
// 0 while a pushed lever holds the count at its full time.
u8 CountDownRunning = 1;
s32 CountDownTickDelay = 0;
// 1 while the ring is held bright, 0 while it fades.
u8 CountDownTickPhase = 0;
u8 CountDownGlow = 255;
// The single manager that the switches share; cleared when that task is destroyed.
Task* CountDownManager = nullptr;

namespace {
const char* const kFile = "o_wd_switch";

const ColliShape kBaseShape = {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 12.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kKnobShape = {0, COLLI_FORM_SPHERE, 0x70, 0, COLLI_ATTR_VULNERABLE, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f,
                               0.0f, 0, {0, 0, 0}};

// The switch's parts, their texture list and the knob's tree and motion are the data module's.
DataExportCache g_base, g_lever, g_spin[3], g_ring, g_list, g_knob, g_knobMotion;
const char* const kSpinNames[3] = {"mesh_stg34_wdswitch_spin0", "mesh_stg34_wdswitch_spin1", "mesh_stg34_wdswitch_spin2"};
// The three turning parts' turn about Y per frame.
constexpr s32 kSpinRates[3] = {256, -240, -2};

KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 34 switch"));
}

constexpr f32 kNear2 = 160000.0f; // 400 squared

// Bounds both the drawing and, for a lever at rest, its movement. False without a player 1.
bool Player1Near(const TaskData1* d) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return false;
    const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
    return dx * dx + dy * dy + dz * dz <= kNear2;
}

// A parameter below 1 gives 0, which stops no time.
s32 StopTime(const TaskData1* d) {
    return SetParamInt(d->scale.z) < 1 ? 0 : SetParamInt(d->scale.z);
}

using kzvec::Len;

// Runs between 0 and 3. The knob's collision and the drawn lever both use it, so they rise and
// sink together.
f32 KnobBob() {
    return (kzCos((KZS_ANGLE)(GameFrameCount * 512)) + 1.0f) * 3.0f * 0.5f;
}

// The comparison keeps the end of another task from clearing the pointer to the current manager.
void ManagerDestroy(Task* task) {
    if (CountDownManager == task) CountDownManager = nullptr;
}
} // namespace

WdSwitchLeverWork* WdSwitchLeverOf(const Task* task) {
    return task ? SlotAs<WdSwitchLeverWork*>(task->work16) : nullptr;
}

// The ticks quicken as time runs out. With 150 frames left x is 110: the bright phase waits 1 + 6
// = 7 frames and the fading one 1 + 4 = 5. From 40 frames down the delay stays at 1.
s32 CountDownTickDelayFor(s32 time, u8 phase) {
    const s32 x = time - 40;
    if (x <= 0) return 1;
    return 1 + (s32)((f32)x * (phase ? 0.06f : 0.04f));
}

// Does nothing when a manager already exists. If the spawn fails, or the task has no data, the
// pointer stays null and a later call can try again.
void CountDownManagerCreate() {
    if (CountDownManager) return;
    Task* t = TaskSpawn(TASK_DATA1, 2, CountDownTimerManagerTaskExec, "CountDownTimerManagerTaskExec");
    if (!t) return;
    if (!t->data1) {
        TaskRelease(t);
        return;
    }
    t->dest = ManagerDestroy;
    CountDownManager = t;
    CountDownTime = CountDownPrevTime = CountDownTickDelay = 0;
    CountDownTickPhase = 0;
    CountDownGlow = 255;
}

// Runs the count, its ticking sound and the ring's glow. It writes TimeStopMask on each run, so
// while a manager is alive a value set elsewhere lasts only until then.
void CountDownTimerManagerTaskExec(Task* task) {
    // The tick delay is reset from the time as it stands before this frame's count.
    if (CountDownTime != CountDownPrevTime) {
        // A newly set time starts with a sound and a bright ring. A held lever writes the same
        // time again and again, which is no change and so stays quiet.
        SeStart(0x800E, task, 0, 127);
        CountDownTickPhase = 1;
        CountDownGlow = 255;
        CountDownTickDelay = CountDownTickDelayFor(CountDownTime, CountDownTickPhase);
    } else if (CountDownTime > 0 && CountDownRunning) {
        if (CountDownTickDelay > 0) {
            CountDownTickDelay--;
        } else {
            // The two phases take turns: going bright is silent, and the sound comes as the fading
            // begins.
            if (CountDownTickPhase == 0) {
                CountDownTickPhase = 1;
                CountDownGlow = 255;
            } else {
                SeStart(0x800E, task, 0, 127);
                CountDownTickPhase = 0;
            }
            // Taken after the flip, so the delay belongs to the phase that has just begun.
            CountDownTickDelay = CountDownTickDelayFor(CountDownTime, CountDownTickPhase);
        }
    }
    if (CountDownTime > 0) {
        // The frame that reaches zero still stops time: a time of 3 gives three stopped frames,
        // and the run after them clears the mask.
        if (CountDownRunning && --CountDownTime == 0) {
            SeStart(0x1002, task, 0, 127);
            if (CountDownTickPhase == 1) SeStart(0x800E, task, 0, 127);
            CountDownTickPhase = 0;
        }
        TimeStopMask = 2;
    } else {
        CountDownTickDelay = 0;
        TimeStopMask = 0;
    }
    // Stored after the count, or the manager's own step down would look like a new setting on the
    // next run.
    CountDownPrevTime = CountDownTime;
    // Fades by 30 a frame, 255, 225 and so on to 75 and 45, and then rests at 20; the test at 50
    // keeps the byte from wrapping below zero.
    if (CountDownTickPhase == 0) CountDownGlow = CountDownGlow < 50 ? 20 : (u8)(CountDownGlow - 30);
}

// The first successful run sets the switch up; later runs move the lever and enlist the base's
// collision.
void WdSwitchExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == WDSW_SETUP) {
        if (ComObjCull(task)) return;
        if (!CountDownManager) CountDownManagerCreate();
        auto* w = static_cast<WdSwitchLeverWork*>(MemCallocG(1, sizeof(WdSwitchLeverWork), kFile, 0));
        // The action is still the setup one, so the next run tries again; the manager made above
        // is then found and not made twice.
        if (!w) return;
        SlotSet(task->work16, w);
        task->dest = WdSwitchDestroy;
        task->disp = WdSwitchDraw;
        task->disp2 = WdSwitchDrawKnob;
        // Frames of rest that the lever still owes before the count may run; 0 means that it holds
        // nothing.
        d->byte3 = 0;
        d->action = WDSW_RUNNING;
        ColliAttach(task, &kBaseShape, 1, 4);
        if (Task* knob = TaskSpawnChild(TASK_DATA1, WdSwitchKnobStart, task)) {
            // A knob without data is given up, and the switch goes on with its lever alone.
            if (!knob->data1) TaskRelease(knob);
        }
        return;
    }
    //! A lever still holding the count (byte 3) springs back out of range too: left over there, it
    //! would hold the time stopped until player 1 came back.
    if (Player1Near(d) || d->byte3 != 0) WdSwitchLever(task);
    // The base is solid only on a switch that stands upright.
    if (d->ang[0] == 0 && d->ang[2] == 0) ColliEnlist(task);
}

// One frame of the lever, worked out in the switch's own frame as a shift of the knob from rest:
// spring and damping first, then the hold on the count, then the players' push, and last the tilt
// for drawing.
void WdSwitchLever(Task* task) {
    TaskData1* d = task->data1;
    WdSwitchLeverWork* w = WdSwitchLeverOf(task);
    if (!w) return;
    KZS_VECTOR p = {w->offset.x + w->speed.x, w->offset.y + w->speed.y, w->offset.z + w->speed.z};
    KZS_VECTOR v = w->speed;
    const f32 m = Len(p);
    if (m > 0.001f) {
        // The spring takes 0.01875 of the shift off the speed.
        v.x -= 0.125f * 0.15f * p.x;
        v.y -= 0.125f * 0.15f * p.y;
        v.z -= 0.125f * 0.15f * p.z;
    }
    // A calm lever, near its rest and slower than 0.5, works off its hold one frame at a time;
    // when the hold reaches zero the count starts to run.
    if (m < 1.0f && v.x * v.x + v.y * v.y + v.z * v.z < 0.25f && d->byte3 != 0) {
        if (--d->byte3 == 0) CountDownRunning = 1;
    }
    // Pushed out past 0.8, the lever renews the hold and the full time. This comes after the
    // release above and so overrules it between 0.8 and 1.0: the lever must come within 0.8 for
    // the time to start.
    if (m > 0.8f) {
        d->byte3 = 10;
        CountDownTime = StopTime(d);
        CountDownRunning = 0;
    }
    // The shift is cut to a length of 8 with its direction kept: (12, 0, 5) has length 13 and
    // becomes about (7.4, 0, 3.1).
    if (m > 8.0f) {
        const f32 k = 8.0f / m;
        p = {p.x * k, p.y * k, p.z * k};
    }
    if (p.y < -0.04f) p.y = -0.04f;
    v = {v.x * 0.95f, v.y * 0.95f, v.z * 0.95f};
    // The players push the knob.
    const KZS_VECTOR t = {p.x, p.y + WDSW_KNOB_HEIGHT, p.z};
    // Undoes the switch's three turns, so a player's offset can be compared with a knob whose rest
    // position is straight up.
    KZS_MATRIX inv = ComObjIdentity;
    kzRotateZ(&inv, -d->ang[2]);
    kzRotateX(&inv, -d->ang[0]);
    kzRotateY(&inv, -d->ang[1]);
    KZS_VECTOR sum = {0.0f, 0.0f, 0.0f};
    s32 n = 0;
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* pd = PlayerData1Tbl[i];
        if (!pd) continue;
        const KZS_VECTOR rel = {pd->pos.x - d->pos.x, pd->pos.y + 7.5f - d->pos.y, pd->pos.z - d->pos.z};
        KZS_VECTOR q;
        kzCalcPoint(&inv, &q, &rel, 1);
        const KZS_VECTOR dd = {q.x - t.x, q.y - t.y, q.z - t.z};
        // The distance at which a player touches the knob: the player's radius plus 3.5, or 3.5
        // alone without player work.
        const f32 r = (PlayerWorkTbl[i] ? PlayerWorkTbl[i]->phys.radius : 0.0f) - 1.5f + 5.0f;
        // A player who does not touch the knob votes for its present place, so with two players
        // present one player's push counts half.
        KZS_VECTOR target = t;
        if (dd.y > 0.0f) {
            const f32 len = Len(dd);
            // Puts the knob r away from the player on the line between them. With an offset of (0,
            // 3, 4), length 5, and r of 7.5, the knob goes to the player's point minus (0, 4.5,
            // 6). The test above zero guards the division.
            if (len < r && len > 0.0f) target = {q.x - dd.x * r / len, q.y - dd.y * r / len, q.z - dd.z * r / len};
        } else {
            // A player lower than the knob pushes it sideways only. Up to 20 below counts as
            // level; at 26 below, 6 is left over, and with 8 across the distance is 10.
            const f32 below = -dd.y > 20.0f ? -dd.y - 20.0f : 0.0f;
            const f32 flat = std::sqrt(dd.x * dd.x + dd.z * dd.z);
            const f32 dist = std::sqrt(flat * flat + below * below);
            if (dist < r && dist > 0.0f) target = {q.x - dd.x * r / dist, t.y, q.z - dd.z * r / dist};
        }
        sum = {sum.x + target.x, sum.y + target.y, sum.z + target.z};
        n++;
    }
    const KZS_VECTOR target = n ? KZS_VECTOR{sum.x / n, sum.y / n, sum.z / n} : t;
    // Besides moving the knob at once, the push adds a fifth of itself to the speed, which carries
    // the lever on afterwards.
    v = {v.x + (target.x - t.x) * 0.2f, v.y + (target.y - t.y) * 0.2f, v.z + (target.z - t.z) * 0.2f};
    const f32 vl = Len(v);
    if (vl > 25.0f) v = {v.x * 25.0f / vl, v.y * 25.0f / vl, v.z * 25.0f / vl};
    w->offset = {target.x, target.y - WDSW_KNOB_HEIGHT, target.z};
    // The push can force the knob down again, so the lower limit is applied a second time.
    if (w->offset.y < -0.04f) w->offset.y = -0.04f;
    w->speed = v;
    s32 a = 0, b = 0;
    DirToAnglesB(&a, w->offset.x, w->offset.y + WDSW_KNOB_HEIGHT, w->offset.z, &b);
    w->tiltX = a;
    w->tiltZ = b;
}

// Leaves its own routine in place while the switch has no data. The position set here ignores the
// switch's turns; the knob's exec works it out in full.
void WdSwitchKnobStart(Task* task) {
    const Task* sw = task->parent;
    if (!sw || !sw->data1) return;
    task->exec = WdSwitchKnobExec;
    task->dest = EnemyTaskDestructor;
    const WdSwitchLeverWork* w = WdSwitchLeverOf(sw);
    const KZS_VECTOR o = w ? w->offset : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    task->data1->pos = {sw->data1->pos.x + o.x, sw->data1->pos.y + o.y + WDSW_KNOB_HEIGHT, sw->data1->pos.z + o.z};
    ColliAttach(task, &kKnobShape, 1, 2);
    EnemyWorkNew(task);
}

void WdSwitchKnobExec(Task* task) {
    const Task* sw = task->parent;
    TaskData1* d = task->data1;
    if (!sw || !sw->data1 || !d) return;
    const TaskData1* sd = sw->data1;
    const WdSwitchLeverWork* w = WdSwitchLeverOf(sw);
    // Builds the knob's place from the switch outward: its placing, the bob, then the tilt about Z
    // and X in the order the lever is drawn with, so the sphere follows the visible lever.
    KZS_MATRIX m = ComObjIdentity;
    JunglePlacedMatrix(sd, &m, false);
    kzTranslate(&m, 0.0f, KnobBob() + (w ? w->offset.y : 0.0f), 0.0f);
    if (w) {
        kzRotateZ(&m, w->tiltZ);
        kzRotateX(&m, w->tiltX);
    }
    const KZS_VECTOR up = {0.0f, WDSW_KNOB_HEIGHT, 0.0f};
    kzCalcPoint(&m, &d->pos, &up, 0);
    // The bit is cleared as it is used, so one strike counts once. It sets the full time and lets
    // it run at once, without the lever's hold, and the knob is not enlisted on that frame.
    if (d->status & 0x4) {
        d->status &= (u16)~0x4;
        FlashStart(d->pos.x, d->pos.y, d->pos.z, 20.0f, 3, 30.0f);
        CountDownTime = StopTime(sd);
        CountDownRunning = 1;
    } else {
        ColliEnlist(task);
    }
}

void WdSwitchDraw(Task* task) {
    const TaskData1* d = task->data1;
    const WdSwitchLeverWork* w = WdSwitchLeverOf(task);
    if (!d || !w || !Player1Near(d)) return;
    // Every vertex of the ring takes the glow's colour.
    const u32 ring = ArgbLerp(0xFFEEEEDDu, 0xFF30304Fu, (f32)CountDownGlow / 255.0f);
    if (!kzPushMatrix()) return;
    // The base, the lever, the spinners and the ring draw with the switch's list alone.
    const bool listed = DataTextureListSetOnce(&g_list, "texlist_stg34_wdswitch", "stage 34 switch");
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    KZS_MESH_MODEL* base = Mesh(&g_base, "mesh_stg34_wdswitch_base");
    LateDrawModel(listed ? base : nullptr);
    // The base is already drawn and stays still; the bob and tilt from here on carry the lever,
    // the turning parts and the ring.
    kzTranslate(kzMatrixStack.current, 0.0f, KnobBob(), 0.0f);
    kzRotateZ(kzMatrixStack.current, w->tiltZ);
    kzRotateX(kzMatrixStack.current, w->tiltX);
    KZS_MESH_MODEL* lever = Mesh(&g_lever, "mesh_stg34_wdswitch_lever");
    LateDrawModel(listed ? lever : nullptr);
    for (s32 i = 0; i < 3; i++) {
        if (!kzPushMatrix()) break;
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(GameFrameCount * kSpinRates[i]));
        KZS_MESH_MODEL* spin = Mesh(&g_spin[i], kSpinNames[i]);
        LateDrawModel(listed ? spin : nullptr);
        kzPopMatrix();
    }
    if (KZS_MESH_MODEL* m = Mesh(&g_ring, "mesh_stg34_wdswitch_ring"); listed && m) LateDrawModelParam(m, ring);
    kzPopMatrix();
}

void WdSwitchDrawKnob(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !Player1Near(d)) return;
    // Drawn at the child's position, which already includes bob and tilt, so the matrix needs just
    // a shift. Once the child is gone nothing is drawn.
    const Task* c = task->child;
    if (!c || !c->data1) return;
    // The knob's motion at the frame counter, round its length.
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_knob, "object_stg34_wdswitch_knob", "stage 34 switch"));
    const auto* motion = static_cast<const KZS_MOTION*>(DataExportOnce(&g_knobMotion, "motion_stg34_wdswitch_knob", "stage 34 switch"));
    if (!tree || !motion || !DataTextureListSetOnce(&g_list, "texlist_stg34_wdswitch", "stage 34 switch") ||
        !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, c->data1->pos.x, c->data1->pos.y, c->data1->pos.z);
    // A motion without frames counts as one frame long, which avoids a remainder by zero. With 30
    // frames, counter 95 shows frame 5.
    const u32 length = motion->frameCount ? motion->frameCount : 1u;
    kzDrawMotion(motion, tree, (f32)((u32)GameFrameCount % length));
    kzPopMatrix();
}

void WdSwitchDestroy(Task* task) {
    if (WdSwitchLeverWork* w = WdSwitchLeverOf(task)) MemFreeG(w, kFile, 0);
    SlotSet(task->work16, static_cast<WdSwitchLeverWork*>(nullptr));
    // Time starts again when a switch goes; a manager with time left sets the mask again on its
    // next run.
    TimeStopMask = 0;
}
