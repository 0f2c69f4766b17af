// Floor switch: the knob's spring physics under its pushers (players and the liftable objects'
// positions), the four behaviours on the switch flag, the lamp and its glow.
#include "src/OBJECT/o_switch.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
const char kFile[] = "o_switch";
const f32 kRadToAngle = 10430.378f;
const f32 kDegToRad = 0.017453292f;

using kzvec::Len;

// Frees the record that SwitchExec allocated and empties the slot, so a later SwitchWorkOf gives
// null instead of a stale pointer.
void SwitchFree(Task* task) {
    if (SwitchWork* w = SwitchWorkOf(task)) MemFreeG(w, kFile, 1316);
    task->work16 = nullptr;
}

// The switch's texture list and its base, lamp cap and knob are the data module's.
const char* const kSwitchNames[4] = {"texlist_switch", "object_switch_base", "object_switch_lamp",
                                     "object_switch_knob"};
DataExportTable<4> g_switch = {kSwitchNames, "floor switch"};

// The base; the lamp cap in a constant colour from white toward its glow colour (without fog
// while it glows above half); the knob moved by its offset, tilted, wobbling and, while the
// flag is on, spinning, coloured from its dark tint toward the glow colour.
void SwitchDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const SwitchWork* w = SwitchWorkOf(task);
    if (!w) return;
    if (!g_switch.SetList(0)) return; // nothing without its own list
    auto* base = static_cast<KZS_OBJECT*>(g_switch.Get(1));
    auto* lamp = static_cast<KZS_OBJECT*>(g_switch.Get(2));
    auto* knob = static_cast<KZS_OBJECT*>(g_switch.Get(3));
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, d->ang[1]);
    kzRotateZ(m, d->ang[2]);
    if (base) kzDrawObject(base);
    f32 glow = (f32)w->glow / 256.0f;
    if (w->type == SWITCH_TIMED) glow *= FrameBlinkFactor(15, 30, 6);
    if (lamp) {
        const u32 colour = ArgbLerp(0xFFFFFFFFu, 0xFFEEEEDDu, glow);
        const u8 fog = KzFogEnable;
        // The fog setting is saved and put back around the lamp cap alone. Both tests read the
        // same unchanged glow, so whenever fog is turned off it is also restored.
        if (glow > 0.5f) {
            KzFogEnable = 0;
            kzUpdateFog();
        }
        ObjectDrawColour(lamp, colour);
        if (glow > 0.5f) {
            KzFogEnable = fog;
            kzUpdateFog();
        }
    }
    if (knob && kzPushMatrix()) {
        m = kzMatrixStack.current;
        kzTranslate(m, 0.0f, w->offset[1], 0.0f);
        // KnobStep measures pushers along the world's axes, so the base's y turn is taken back
        // before tilting. With a switch turned only about y, the knob then leans away from its
        // pusher whichever way the base faces.
        kzRotateY(m, -d->ang[1]);
        kzRotateX(m, w->tiltX);
        kzRotateZ(m, w->tiltZ);
        const f32 frame = (f32)GameFrameCount;
        kzScale(1.0f + 0.1f * std::sin(5.0f * frame * kDegToRad),
                1.0f + 0.04f * std::cos(3.0f * frame * kDegToRad),
                1.0f + 0.1f * std::sin(5.0f * (frame + 30.0f) * kDegToRad));
        // A full turn is 65536 angle units, so 364 per frame is about 2 degrees, or one turn in
        // some 180 frames.
        if (SwitchFlags[w->number & (SWITCH_COUNT - 1)] & 1) kzRotateY(m, (KZS_ANGLE)(GameFrameCount * 364));
        ObjectDrawColour(knob, ArgbLerp(0xFFB0B0BFu, 0xFFEEEEDDu, glow));
        kzPopMatrix();
    }
    kzPopMatrix();
}

// The knob's spring, the pushers and the tilt.
void KnobStep(TaskData1* d, SwitchWork* w) {
    // The step works on a trial position, the offset plus last step's velocity. The spring, the
    // limits and the pushers correct it before anything is written back to the record.
    KZS_VECTOR p = {w->offset[0] + w->vel[0], w->offset[1] + w->vel[1], w->offset[2] + w->vel[2]};
    KZS_VECTOR v = {w->vel[0], w->vel[1], w->vel[2]};
    f32 len = Len(p);
    if (len > 0.001f) {
        v.x -= 0.01875f * p.x;
        v.y -= 0.01875f * p.y;
        v.z -= 0.01875f * p.z;
    }
    w->pushed = 0;
    // The press count runs down only while the knob is within 1 of rest and slower than 0.5 (0.25
    // is the square). Between 1 and 3.2 nothing changes, so a knob trembling near the press limit
    // does not flicker between pressed and released.
    if (len < 1.0f && v.x * v.x + v.y * v.y + v.z * v.z < 0.25f) {
        w->held = 0;
        if (d->byte3) d->byte3--;
    }
    // A firm push refills the count to 10, so the press outlasts it by ten calm steps near rest.
    if (len > 3.2f) {
        w->pushed = w->held = 1;
        d->byte3 = SWITCH_PRESS_HOLD;
    }
    if (len > 8.0f) {
        const f32 k = 8.0f / len;
        p = {p.x * k, p.y * k, p.z * k};
    }
    if (p.y < -5.0f) p.y = -5.0f;
    v = {v.x * 0.95f, v.y * 0.95f, v.z * 0.95f};
    // The pushers act on the knob's tip, 5 above its offset; the same 5 is taken off again when
    // the offset is stored.
    const KZS_VECTOR tip = {p.x, p.y + 5.0f, p.z};
    KZS_VECTOR sum = {0.0f, 0.0f, 0.0f};
    s32 n = 0;
    // Each pusher is tried against the same starting tip and the results are averaged. One out of
    // reach returns the tip unchanged but still counts: if one moves it by 4 and another not at
    // all, the knob moves by 2.
    auto push = [&](const KZS_VECTOR* at, f32 r) {
        const KZS_VECTOR rel = {at->x - d->pos.x, at->y - d->pos.y, at->z - d->pos.z};
        const KZS_VECTOR t = SwitchKnobPush(&rel, &tip, r);
        sum = {sum.x + t.x, sum.y + t.y, sum.z + t.z};
        n++;
    };
    for (s32 i = 0; i < 2; i++)
        if (PlayerData1Tbl[i]) push(&PlayerData1Tbl[i]->pos, 8.0f);
    for (KZS_VECTOR* at : HoldablePosTable)
        if (at) push(at, 12.0f);
    // With no pushers the tip stays as it is, which also avoids dividing by zero.
    const KZS_VECTOR avg = n ? KZS_VECTOR{sum.x / (f32)n, sum.y / (f32)n, sum.z / (f32)n} : tip;
    // A fifth of the displacement goes into the velocity, so a push of 4 adds 0.8 and the knob
    // keeps swinging after the pusher has left.
    v = {v.x + (avg.x - tip.x) * 0.2f, v.y + (avg.y - tip.y) * 0.2f, v.z + (avg.z - tip.z) * 0.2f};
    const f32 vl = Len(v);
    if (vl > 25.0f) v = {v.x * 25.0f / vl, v.y * 25.0f / vl, v.z * 25.0f / vl};
    w->vel[0] = v.x, w->vel[1] = v.y, w->vel[2] = v.z;
    w->offset[0] = avg.x, w->offset[1] = avg.y - 5.0f, w->offset[2] = avg.z;
    f32 x = w->offset[0], z = w->offset[2];
    f32 s = std::sqrt(x * x + z * z);
    // 65.61 is 8.1 squared. Limiting the sideways distance to 8 keeps the value under the roots at
    // 1.61 or more, so the tilt is always defined and stays short of lying flat. Only these local
    // copies are limited, not the stored offset.
    if (s > 8.0f) {
        x *= 8.0f / s;
        z *= 8.0f / s;
        s = 8.0f;
    }
    if (s != 0.0f) w->tiltZ = kzFloatToInt(-std::atan2(x, std::sqrt(65.61f - x * x)) * kRadToAngle);
    w->tiltX = kzFloatToInt(std::atan2(z, std::sqrt(65.61f - s * s)) * kRadToAngle);
}

// Steps until the timed lamp's next flip, shrinking as time runs out. With 140 steps left the lamp
// stays lit for 7 and dark for 5; from 40 down it flips each step.
s16 BlinkCount(s16 timer, bool lit) {
    if (timer <= 40) return 1;
    return (s16)(1.0f + (f32)(timer - 40) * (lit ? 0.06f : 0.04f));
}

void Behave(TaskData1* d, SwitchWork* w) {
    // This refers to the very byte that SwitchSet writes, so reading it after a call gives the new
    // state within the same step.
    u8& flag = SwitchFlags[w->number];
    const bool pressed = d->byte3 != 0;
    switch (w->type) {
    case SWITCH_HOLD:
        SwitchSet(w->number, pressed);
        d->index = pressed ? 1 : 0;
        if (pressed) w->glow = 255;
        break;
    case SWITCH_TIMED: {
        const s16 duration = (s16)SwitchDuration(d->scale.z);
        // A change made elsewhere to the same switch number is picked up here too: switching on
        // restarts the full count, switching off ends it. The mark left by this switch's own last
        // press is consumed one step later, so a duration of 5 runs five steps after the press
        // ends.
        if (flag & SWITCH_CHANGED) {
            flag &= (u8)~SWITCH_CHANGED;
            if (flag & SWITCH_ON) {
                d->index = 1;
                w->glow = 255;
                d->timer = duration;
            } else {
                d->index = 0;
                d->timer = 0;
            }
        }
        if (pressed) {
            SwitchSet(w->number, true);
            d->index = 1;
            w->glow = 255;
            d->timer = duration;
            w->blink = BlinkCount(d->timer, true);
        } else if (flag & SWITCH_ON) {
            if (--w->blink <= 0) {
                d->index ^= 1;
                w->blink = BlinkCount(d->timer, d->index != 0);
            }
            if (--d->timer <= 0) {
                d->timer = 0;
                SwitchSet(w->number, false);
                d->index = 0;
            }
        }
        break;
    }
    case SWITCH_ONESHOT:
        if (pressed) SwitchSet(w->number, true);
        d->index = flag & SWITCH_ON;
        break;
    default: // toggle
        // The latch lets one press toggle once, however long it lasts; it opens again when the
        // press count has reached zero.
        if (pressed && !w->latch) SwitchSet(w->number, !(flag & SWITCH_ON));
        w->latch = pressed ? 1 : 0;
        d->index = flag & SWITCH_ON;
        if (d->index) w->glow = 255;
        break;
    }
    // An unlit lamp fades by 30 a step, 255, 225 and so on to 45, then settles at 20. The limit of
    // 50 keeps the byte from wrapping below zero.
    if (!d->index) w->glow = w->glow >= 50 ? (u8)(w->glow - 30) : 20;
}
} // namespace

SwitchWork* SwitchWorkOf(const Task* task) {
    return SlotAs<SwitchWork*>(task->work16);
}

s32 SwitchDuration(f32 param) {
    // A value that is not a number fails both comparisons and gives 5 as well. The upper limit
    // keeps the result within the 16-bit timer.
    return param > 5.0f && param < 30000.0f ? SetParamInt(param) : 5;
}

void SwitchSet(s32 number, bool on) {
    if (number < 0 || number >= SWITCH_COUNT) return;
    u8& flag = SwitchFlags[number];
    if (on) {
        // The sound plays only on a real change of state, but the change mark is set on every
        // call, even when the switch already was in that state.
        if (!(flag & SWITCH_ON)) SeStart(SE_SWITCH_ON, nullptr, 0, 0);
        flag |= SWITCH_ON | SWITCH_CHANGED;
    } else {
        if (flag & SWITCH_ON) SeStart(SE_SWITCH_OFF, nullptr, 0, 0);
        flag = (u8)((flag & ~SWITCH_ON) | SWITCH_CHANGED);
    }
}

KZS_VECTOR SwitchKnobPush(const KZS_VECTOR* d, const KZS_VECTOR* t, f32 r) {
    const f32 dy = d->y - t->y;
    const f32 hx = t->x - d->x, hz = t->z - d->z;
    const f32 h = std::sqrt(hx * hx + hz * hz);
    // A pusher above the tip acts as a sphere and drives the tip out to its surface. With radius
    // 8, a pusher at height 10 straight over a tip at height 5 moves it down to height 2.
    if (dy > 0.0f) {
        const KZS_VECTOR rel = {t->x - d->x, t->y - d->y, t->z - d->z};
        const f32 dist = Len(rel);
        if (dist >= r || dist == 0.0f) return *t;
        return {d->x + rel.x * r / dist, d->y + rel.y * r / dist, d->z + rel.z * r / dist};
    }
    // Below the pusher: the tip only moves sideways. Far below, the pusher meets an upright
    // segment 20 long hanging from the tip.
    const f32 below = -dy >= 20.0f ? -dy - 20.0f : 0.0f;
    const f32 dist = std::sqrt(h * h + below * below);
    // A tip exactly over the pusher has no sideways direction to go and stays put. Passing this
    // test also means that the depth below is less than the radius, so the root that follows is of
    // a positive number.
    if (dist >= r || h == 0.0f) return *t;
    const f32 reach = std::sqrt(r * r - below * below);
    return {d->x + hx * reach / h, t->y, d->z + hz * reach / h};
}

void SwitchExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == 0) {
        if (ComObjCull(task)) return;
        SwitchWork* w = static_cast<SwitchWork*>(MemCallocG(1, sizeof(SwitchWork), kFile, 517));
        // The action is still 0 here, so a failed allocation is tried again on the next step.
        if (!w) return;
        SlotSet(task->work16, w);
        task->disp = SwitchDisplay;
        task->dest = SwitchFree;
        const s32 type = SetParamInt(d->scale.x), number = SetParamInt(d->scale.y);
        // A type outside 0 to 4 becomes 4, the toggle, and a number outside the table becomes 31,
        // so Behave can index the flags without a test of its own.
        w->type = (s16)(type >= 0 && type <= 4 ? type : 4);
        w->number = (u16)(number >= 0 && number < SWITCH_COUNT ? number : SWITCH_COUNT - 1);
        d->byte3 = 0;
        d->timer = 0;
        d->index = 0;
        d->action = 1;
        return;
    }
    if (ComObjCull(task)) return;
    SwitchWork* w = SwitchWorkOf(task);
    if (!w) return;
    // The knob goes first because it sets the press count that Behave reads in the same step.
    KnobStep(d, w);
    Behave(d, w);
}
