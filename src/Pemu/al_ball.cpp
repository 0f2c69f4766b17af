// The emotion ball over a creature's head: its colour from kind and shape, the emotion states that
// grow and shrink a mark out of it, the soft spring that makes it follow the head, and the
// drawing of ball and mark as camera-facing quads.
#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/gamelog.h"

namespace {
// Six colours per record (base, neutral, second axis -, +, first axis -, +): the neutral, hero
// and dark child, then kinds 5..19.
const u8 kBallColours[18][6][3] = {
    {{255, 255, 76}, {255, 255, 0}, {0, 178, 255}, {255, 255, 0}, {0, 255, 178}, {255, 153, 51}},
    {{0, 127, 255}, {0, 127, 255}, {127, 255, 0}, {178, 127, 255}, {255, 153, 153}, {255, 255, 0}},
    {{255, 127, 127}, {255, 127, 127}, {0, 178, 204}, {255, 127, 255}, {0, 0, 255}, {255, 255, 0}},
    {{255, 204, 127}, {255, 204, 0}, {255, 204, 0}, {255, 204, 0}, {255, 204, 0}, {255, 204, 0}},
    {{127, 255, 255}, {76, 178, 255}, {255, 255, 153}, {255, 127, 102}, {0, 255, 255}, {255, 0, 255}},
    {{127, 127, 255}, {76, 0, 204}, {127, 0, 255}, {255, 127, 255}, {255, 255, 0}, {255, 178, 0}},
    {{0, 255, 127}, {153, 255, 153}, {177, 255, 255}, {153, 204, 51}, {0, 204, 255}, {178, 255, 0}},
    {{255, 255, 76}, {0, 127, 255}, {153, 127, 255}, {255, 255, 0}, {204, 255, 76}, {255, 178, 76}},
    {{0, 255, 255}, {204, 255, 0}, {255, 255, 0}, {255, 153, 204}, {0, 51, 255}, {0, 204, 178}},
    {{255, 153, 127}, {255, 127, 76}, {255, 153, 76}, {255, 178, 0}, {255, 153, 153}, {255, 76, 76}},
    {{255, 127, 255}, {0, 127, 255}, {204, 255, 127}, {255, 229, 0}, {255, 255, 0}, {255, 178, 0}},
    {{0, 204, 255}, {0, 127, 255}, {127, 255, 127}, {255, 0, 255}, {255, 153, 153}, {255, 204, 0}},
    {{127, 255, 0}, {0, 127, 255}, {25, 229, 255}, {127, 127, 255}, {25, 25, 255}, {204, 51, 255}},
    {{255, 255, 0}, {153, 255, 0}, {153, 255, 0}, {76, 76, 255}, {255, 255, 102}, {255, 102, 0}},
    {{0, 127, 255}, {0, 255, 255}, {0, 255, 255}, {0, 255, 255}, {255, 0, 0}, {255, 127, 255}},
    {{255, 204, 76}, {255, 127, 127}, {255, 76, 255}, {255, 76, 153}, {255, 127, 25}, {255, 25, 25}},
    {{255, 102, 255}, {255, 229, 0}, {0, 127, 255}, {0, 127, 255}, {255, 255, 51}, {153, 255, 0}},
    {{255, 204, 0}, {255, 178, 255}, {255, 127, 127}, {153, 255, 127}, {0, 127, 255}, {255, 255, 0}},
};

// The grown mix of one record's channel k.
f32 Mix(const u8 rec[6][3], const PemuSlot* s, s32 k) {
    // A zero axis is nudged off zero so that ca + cb below is never a zero divisor; it then counts
    // as the positive side.
    f32 a = s->axisA, b = s->axisB;
    if (a == 0.0f) a = 0.000001f;
    if (b == 0.0f) b = 0.000001f;
    const f32 g = s->growth < 1.0f ? s->growth : 1.0f;
    // The sign of each axis picks its colour, columns 4 and 5 for axisA and 2 and 3 for axisB;
    // column 1 is the neutral they fade towards.
    const f32 A = rec[a >= 0.0f ? 5 : 4][k], B = rec[b >= 0.0f ? 3 : 2][k], N = rec[1][k];
    f32 ca = a < 0.0f ? -a : a, cb = b < 0.0f ? -b : b;
    ca = ca < 1.0f ? ca : 1.0f;
    cb = cb < 1.0f ? cb : 1.0f;
    // Each axis mixes its colour with the neutral by its own strength, and the two results are
    // weighted by their share of the total. With strengths 0.5 and 0.25 the shares are 2/3 and
    // 1/3, giving about 0.33 A + 0.08 B + 0.58 N.
    const f32 mix = cb / (ca + cb) * (cb * B + (1.0f - cb) * N) + ca / (ca + cb) * (ca * A + (1.0f - ca) * N);
    // At growth 0 the result is the base colour alone; from 1 upwards it is the full mix.
    return g * mix + (1.0f - g) * rec[0][k];
}

// How one emotion state moves its mark: the step and cap of height, scale and sideways offset
// while growing, then the steps back. ballEnds makes the ball shrink too, and the state then lasts
// until the ball is whole again.
struct Grow {
    s16 icon;
    f32 height, heightCap, scale, scaleCap, offset, offsetCap;
    f32 heightDown, scaleDown, offsetBack;
    bool ballEnds;
};
// Indexed by state. Rows 0 and 2 only fill their places, since StateStep handles those idle states
// before it reads the table. Icon 10 means no mark is drawn.
const Grow kGrow[6] = {
    {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {1, 0.48f, 2.0f, 0.23f, 3.2f, 0, 0, 0.22f, 0.28f, 0, false},
    {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {2, 0.48f, 2.5f, 0.21f, 4.0f, 0, 0, 0.2f, 0.3f, 0, false},
    {3, 0.1f, 0.7f, 0.2f, 2.8f, 0, 0, 0.08f, 0.25f, 0, true},
    {4, 0.1f, 1.3f, 0.23f, 3.0f, -0.1f, -0.9f, 0.09f, 0.25f, 0.08f, true},
};

// Steps up without passing the cap: 1.92 + 0.48 with a cap of 2.0 gives 2.0.
f32 Up(f32 v, f32 step, f32 cap) {
    return v + step > cap ? cap : v + step;
}
f32 Down(f32 v, f32 step) {
    return v - step < 0.0f ? 0.0f : v - step;
}

// One step of the running state; 1 when it has ended.
s32 StateStep(PemuWork* w, PemuBall* b) {
    // The idle states clear the mark once, then end as soon as a request is waiting in emote.
    if (b->state == 0 || b->state == 2) {
        if (b->markPhase == 0) {
            b->markOffsetX = b->markHeight = b->markOffsetZ = 0.0f;
            b->markScale[0] = b->markScale[1] = 0.0f;
            b->ballOffset[0] = b->ballOffset[1] = b->ballOffset[2] = 0.0f;
            b->ballFrame = 0;
            b->iconKind = 10;
            b->markPhase = 1;
        }
        return w->emote != -1 ? 1 : 0;
    }
    const Grow& g = kGrow[b->state];
    // The first step of a state only sets up the mark; growth begins on the next.
    if (b->markPhase == 0) {
        b->iconKind = g.icon;
        b->markOffsetX = b->markHeight = b->markOffsetZ = 0.0f;
        b->markScale[0] = b->markScale[1] = 0.0f;
        b->markPhase = 1;
        if (g.ballEnds) b->ballPhase = 1;
        return 0;
    }
    if (b->markPhase == 1) {
        b->markHeight = Up(b->markHeight, g.height, g.heightCap);
        b->markScale[0] = Up(b->markScale[0], g.scale, g.scaleCap);
        b->markScale[1] = Up(b->markScale[1], g.scale, g.scaleCap);
        if (g.offset < 0.0f) b->markOffsetX = b->markOffsetX + g.offset < g.offsetCap ? g.offsetCap : b->markOffsetX + g.offset;
        // Growth stops at the caps, but the mark holds there until the timer runs out. An
        // emoteParam of 30 gives 29 growing steps, and 0 still gives one.
        if (w->emoteTimer < 1) b->markPhase = 2;
    } else {
        b->markHeight -= g.heightDown;
        b->markScale[0] = Down(b->markScale[0], g.scaleDown);
        b->markScale[1] = Down(b->markScale[1], g.scaleDown);
        if (g.offsetBack > 0.0f) b->markOffsetX = b->markOffsetX + g.offsetBack > 0.0f ? 0.0f : b->markOffsetX + g.offsetBack;
        // Without a ball change, the state ends when the height falls below zero: state 1 drops
        // from 2.0 by 0.22 and ends on the tenth step.
        if (!g.ballEnds && b->markHeight < 0.0f) {
            b->markHeight = 0.0f;
            return 1;
        }
        if (b->markHeight < 0.0f) b->markHeight = 0.0f;
    }
    if (g.ballEnds) {
        if (b->ballPhase == 1) {
            b->ballScale[0] = Down(b->ballScale[0], 0.1f);
            b->ballScale[1] = Down(b->ballScale[1], 0.1f);
            // Mark and ball watch the same timer, so both turn back on the same step.
            if (w->emoteTimer < 1) b->ballPhase = 2;
        } else if (b->ballPhase == 2) {
            b->ballScale[0] = Up(b->ballScale[0], 0.05f, 1.0f);
            b->ballScale[1] = Up(b->ballScale[1], 0.05f, 1.0f);
            // A ball shrunk to nothing needs 20 steps of 0.05 to return, and its full size is what
            // ends the state.
            if (b->ballScale[0] >= 1.0f) return 1;
        }
    }
    return 0;
}

// Upper degree (inclusive) of each view-angle step; step k draws texture 7 + k.
const u8 kViewSteps[29] = {14,  26,  36,  44,  50,  55,  60,  64,  67,  70,  73,  76,  79,  82, 84,
                           86,  88,  91,  93,  95,  97,  100, 103, 106, 109, 112, 115, 119, 124};

// A quad of the ball or mark drawn facing the camera: its point taken into the view, then
// translated by (dx, 0, 0), turned by roll and scaled.
void FacingQuad(const KZS_VECTOR& point, f32 dx, KZS_ANGLE roll, f32 sx, f32 sy, f32 sz, u32 colour) {
    if (!kzMatrixStack.current) return;
    KZS_VECTOR v = point;
    // The point must be transformed before the push, because the pushed matrix is then replaced by
    // the unit one. That drops the view's rotation, which would otherwise tilt the quad.
    kzCalcPoint(kzMatrixStack.current, &v, &point, 0);
    if (!kzPushMatrix()) return;
    *kzMatrixStack.current = kzUnitMatrix;
    kzTranslate(kzMatrixStack.current, v.x + dx, v.y, v.z);
    if (roll) kzRotateZ(kzMatrixStack.current, roll);
    kzScale(sx, sy, sz);
    // The corners lie 0.55 from the centre, so a scale of 1 draws a quad 1.1 wide.
    const KzWorldTexVertex quad[4] = {{-0.55f, 0.55f, 0.0f, colour, 0.0f, 0.0f},
                                      {-0.55f, -0.55f, 0.0f, colour, 0.0f, 1.0f},
                                      {0.55f, 0.55f, 0.0f, colour, 1.0f, 0.0f},
                                      {0.55f, -0.55f, 0.0f, colour, 1.0f, 1.0f}};
    kzBeginTexturedPolygon3D(1);
    kzDrawTexturedStrip3D(quad, 4);
    kzPopMatrix();
}

// Returns the distance still to go and drags the position along when it trails too far. With
// target 10, position 8 and limitBelow 0.8, the position becomes 9.2 and 0.8 is returned.
f32 Pull(f32* pos, f32 target, f32 limitBelow, f32 limitAbove) {
    f32 d = target - *pos;
    if (d > limitBelow) {
        *pos = target - limitBelow;
        d = limitBelow;
    } else if (d < -limitAbove) {
        *pos = target + limitAbove;
        d = -limitAbove;
    }
    return d;
}
} // namespace

// The ball's state is laid over the work's spare bytes from 128 on, so nothing else may use that
// stretch.
PemuBall* PemuBallOf(Task* task) {
    return reinterpret_cast<PemuBall*>(PemuWorkOf(task)->spare + 128);
}

// Sets the ball's opaque colour by kind: fixed for 20 to 25, one table record for 5 to 19, a blend
// of records for 2, and white for other kinds.
void PemuBallColourInit(Task* task) {
    const PemuSlot* s = PemuSlotOf(task);
    PemuBall* b = PemuBallOf(task);
    const s32 kind = s->kind;
    u32 rgb[3] = {255, 255, 255};
    if (kind >= 20 && kind <= 25) {
        static const u32 kFixed[6] = {0xffffffffu, 0xffffff00u, 0xffffffffu, 0xff4cff00u, 0xff4cff00u, 0xffff0000u};
        b->ballColour = kFixed[kind - 20];
        return;
    }
    for (s32 k = 0; k < 3; ++k) {
        if (kind >= 5 && kind <= 19) {
            // The first three records belong to the child, so kind 5 reads record 3 and kind 19
            // record 17.
            rgb[k] = PemuColourByte(Mix(kBallColours[kind - 2], s, k));
        } else if (kind == 2) {
            const f32 n = Mix(kBallColours[0], s, k);
            const f32 a = Mix(kBallColours[s->alignment >= 0.0f ? 1 : 2], s, k);
            // The size of the alignment, capped at 1, is the weight of the hero or dark record:
            // -0.5 gives half neutral and half dark.
            f32 h = s->alignment < 0.0f ? -s->alignment : s->alignment;
            h = h < 1.0f ? h : 1.0f;
            rgb[k] = PemuColourByte(n * (1.0f - h) + a * h);
        }
    }
    b->ballColour = 0xff000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

// Runs one step of the current state and, when it ends, starts the requested emotion or falls back
// to idle.
void PemuEmoteStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuBall* b = PemuBallOf(task);
    // The state indexes kGrow, so a value outside 0 to 5 must be replaced before the step.
    if (b->state < 0 || b->state > 5) b->state = 0;
    if (StateStep(w, b) == 1) {
        s32 next = w->emote;
        if (next != -1 && (next < 0 || next > 5 || next == 2)) {
            GameLogWarn("PemuEmoteStep: emotion %d has no routine; the idle state runs", next);
            next = 0;
        }
        if (next != -1) {
            b->state = static_cast<s16>(next);
            // The request is consumed here: its parameter becomes the running time, and -1 keeps
            // it from starting again.
            w->emoteTimer = w->emoteParam;
            w->emote = -1;
        } else {
            b->state = 0;
            w->emoteTimer = 0;
        }
        // Zero phases make the next StateStep run the new state's set-up.
        b->markPhase = b->markCount = b->ballPhase = b->stepCount = 0;
    }
    if (w->emoteTimer > 0) --w->emoteTimer;
    ++b->markCount;
    ++b->stepCount;
}

void PemuEmoteInit(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuBall* b = PemuBallOf(task);
    PemuLook* l = PemuLookOf(task);
    // 182.04445 is 65536 / 360, degrees to angle units. The random start keeps balls made together
    // from pulsing in step.
    b->pulseAngle = static_cast<s32>(PemuRand() * 360.0f * 182.04445f);
    l->bobAngle = static_cast<s32>(PemuRand() * 360.0f * 182.04445f);
    b->markVel = {0, 0, 0};
    b->markOffsetX = b->markOffsetZ = 0.0f;
    b->markScale[0] = b->markScale[1] = 3.5f;
    const KZS_VECTOR up = {w->common.pos.x, w->common.pos.y + 5.0f, w->common.pos.z};
    // The anchor has to be set before PemuEmoteBallReset, which places the ball from it.
    b->markPos = b->ballPos = l->ballAnchor = up;
    b->ballVel = {0, 0, 0};
    b->ballScale[0] = b->ballScale[1] = 1.0f;
    b->iconKind = 10;
    b->ballFrame = 0;
    // 0 is a request for the idle state; -1 would mean that none is waiting.
    w->emote = 0;
    w->emoteTimer = 0;
    w->emoteParam = 0;
    PemuEmoteBallReset(task);
}

// Puts ball and mark straight on their targets with no speed. It also steps the emotion, as
// PemuEmoteBallFollow does, so running both in one frame would count the timer down twice.
void PemuEmoteBallReset(Task* task) {
    PemuBall* b = PemuBallOf(task);
    const PemuLook* l = PemuLookOf(task);
    PemuEmoteStep(task);
    b->ballPos = {l->ballAnchor.x, l->ballAnchor.y + b->ballOffset[1], l->ballAnchor.z};
    b->ballVel = {0, 0, 0};
    b->markPos = {b->ballPos.x, b->ballPos.y + b->markHeight, b->ballPos.z};
    b->markVel = {0, 0, 0};
}

void PemuEmoteBallFollow(Task* task) {
    PemuBall* b = PemuBallOf(task);
    const PemuLook* l = PemuLookOf(task);
    PemuEmoteStep(task);
    const f32 t = l->ballAnchor.y + b->ballOffset[1];
    // In height the ball may trail at most 0.8 below its target or 1.0 above it; x and z have no
    // such limit.
    const f32 dy = Pull(&b->ballPos.y, t, 0.8f, 1.0f);
    // A damped spring: a ball at rest 1 unit away gets a speed of 1 * 0.11 * 0.9 = 0.099 in the
    // first frame.
    b->ballVel.x = ((l->ballAnchor.x - b->ballPos.x) * 0.11f + b->ballVel.x) * 0.9f;
    b->ballVel.y = (dy * 0.1f + b->ballVel.y) * 0.95f;
    b->ballVel.z = ((l->ballAnchor.z - b->ballPos.z) * 0.11f + b->ballVel.z) * 0.9f;
    b->ballPos.x += b->ballVel.x;
    b->ballPos.y += b->ballVel.y;
    b->ballPos.z += b->ballVel.z;
    // The mark chases the ball's new position, so the ball has to move first. It is kept within
    // 0.7 of its target on each axis before its own step is added.
    const f32 mdx = Pull(&b->markPos.x, b->ballPos.x, 0.7f, 0.7f);
    const f32 mdy = Pull(&b->markPos.y, b->ballPos.y + b->markHeight, 0.7f, 0.7f);
    const f32 mdz = Pull(&b->markPos.z, b->ballPos.z, 0.7f, 0.7f);
    b->markVel.x = (mdx * 0.5f + b->markVel.x) * 0.45f;
    b->markVel.y = (mdy * 0.1f + b->markVel.y) * 0.8f;
    b->markVel.z = (mdz * 0.5f + b->markVel.z) * 0.45f;
    b->markPos.x += b->markVel.x;
    b->markPos.y += b->markVel.y;
    b->markPos.z += b->markVel.z;
    // A pulse takes about 34 frames (65536 / 1920).
    b->pulseAngle += 1920;
    // The 16 pictures change every third step, so a round takes 48 steps.
    if (b->stepCount % 3 == 0) b->frameIndex = static_cast<u16>((b->frameIndex + 1) % 16);
    b->rollAngle = static_cast<s32>(PemuRand() * 360.0f * 182.04445f);
}

// Turns the angle between head and view into one of 35 pictures, 7 to 41. The steps are narrowest
// around 90 degrees: 90 falls in step 17 (89 to 91) and gives 24, while 0 to 14 share picture 7.
s32 PemuBallViewTexture(s32 degrees) {
    if (degrees < 0) degrees = 0;
    s32 k = 0;
    while (k < 29 && degrees > kViewSteps[k])
        ++k;
    if (k < 29) return 7 + k;
    // 125-129, 130-135, 136-143, 144-153, 154-165, 166 and above.
    static const u8 kTail[5] = {129, 135, 143, 153, 165};
    s32 t = 0;
    while (t < 5 && degrees > kTail[t])
        ++t;
    return 36 + t;
}

void PemuEmoteBallDraw(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    const PemuSlot* s = w ? w->slot : nullptr;
    if (!s || !(w->flags & PEMU_FLAG_BALL) || !kzMatrixStack.current) return;
    PemuBall* b = PemuBallOf(task);
    const PemuLook* l = PemuLookOf(task);
    // The screen points of the ball and of the ball raised along the head's up direction.
    f32 screenA[2] = {0.0f, 0.0f}, screenB[2] = {0.0f, 0.0f};
    // This second point serves only to find which way the head's up direction runs on the screen.
    const KZS_VECTOR tip = {b->ballPos.x + l->headUp.x, b->ballPos.y + l->headUp.y, b->ballPos.z + l->headUp.z};
    if (kzMatrixStack.base && kzPushMatrix()) {
        *kzMatrixStack.current = *kzMatrixStack.base;
        kzProjectPoint(screenA, &b->ballPos);
        kzProjectPoint(screenB, &tip);
        kzPopMatrix();
    }
    const f32 lift = (w->common.status & 0x8000) ? -0.7f : 0.3f;
    if (!AlTexListSet("AL_ICON")) return;
    if (b->iconKind != 10) {
        // p swings between 0.92 and 1.08 and the height takes 2 - p, so the mark flattens as it
        // widens. The added 0x4000 puts it a quarter turn ahead of the ball.
        const f32 p = 0.92f + 0.08f * (kzSin(b->pulseAngle + 0x4000) + 1.0f);
        const KZS_VECTOR at = {b->markPos.x, b->markPos.y + lift, b->markPos.z};
        kzSetTexture(b->iconKind);
        FacingQuad(at, b->markOffsetX, 0, p * b->markScale[0], (2.0f - p) * b->markScale[1], 0.1f, b->ballColour);
    }
    const s32 head = s->lookD[0];
    // These heads hide the ball only; the mark has already been drawn.
    if (head >= 12 && head <= 14) return;
    const f32 p = 0.92f + 0.08f * (kzSin(b->pulseAngle) + 1.0f);
    f32 sx = p * b->ballScale[0], sy = (2.0f - p) * b->ballScale[1];
    const KZS_VECTOR at = {b->ballPos.x, b->ballPos.y + lift, b->ballPos.z};
    KZS_ANGLE roll = 0;
    s32 texture = b->ballFrame;
    bool add = false;
    // A lookC of 1 replaces the ball with the animated pictures 42 to 57, blended additively;
    // other non-zero values draw no ball.
    if (s->lookC == 1) {
        texture = 42 + b->frameIndex % 16;
        add = true;
    } else if (s->lookC != 0) {
        return;
    } else {
        const s32 k = s->kind;
        const bool hero = k == 6 || k == 9 || k == 12 || k == 15 || k == 18 || k == 21;
        const bool dark = k == 7 || k == 10 || k == 13 || k == 16 || k == 19 || k == 22;
        if (k >= 23 && k <= 25) {
        } else if (hero) {
            const CameraView* v = CameraViewPtr[0];
            KZS_VECTOR d = {0.0f, 1.0f, 0.0f};
            if (v) {
                d = {b->ballPos.x - v->pos.x, b->ballPos.y - v->pos.y, b->ballPos.z - v->pos.z};
                const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                // A camera at the ball's own position gives no direction, so straight up stands in
                // and the division by zero is avoided.
                if (len < 0.0000001f) {
                    d = {0.0f, 1.0f, 0.0f};
                } else {
                    d = {d.x / len, d.y / len, d.z / len};
                }
            }
            sx *= 2.0f;
            sy *= 2.0f;
            f32 c = l->headUp.x * d.x + l->headUp.y * d.y + l->headUp.z * d.z;
            // Rounding can push the product just past 1, where acos has no result.
            c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
            texture = PemuBallViewTexture(static_cast<s32>(std::lround(std::acos(c) * 57.29578f)));
            // Turns the picture so that its up follows the head on screen. If the points were not
            // projected, both are still zero and atan2 gives 0.
            roll = -kzAngleFromRadians(std::atan2(screenB[1] - screenA[1], screenB[0] - screenA[0]));
            if (k == 21) {
                kzSetBlend(8, 0);
                kzSetBlend(10, 1);
            }
        } else if (dark) {
            sx *= 1.5f;
            sy *= 1.5f;
            texture = 5;
            if (k == 22) {
                texture = 42 + b->frameIndex % 16;
                kzSetBlend(8, 0);
                kzSetBlend(10, 1);
            }
        } else if (k == 20) {
            texture = 6;
            kzSetBlend(8, 0);
            kzSetBlend(10, 1);
            // PemuEmoteBallFollow draws a new random roll at each call, which makes this ball
            // flicker round.
            roll = b->rollAngle;
            sx *= 1.5f;
            sy *= 1.5f;
        }
    }
    kzSetTexture(texture);
    if (add) EffBlendAdd();
    FacingQuad(at, 0.0f, roll, sx, sy, 1.0f, b->ballColour);
    // Undoes the blend changes made above, so later drawing does not inherit them.
    EffBlendNormal();
}
