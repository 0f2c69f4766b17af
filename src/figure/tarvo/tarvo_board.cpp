// Hero-type module: jumps off ramps. Running fast enough on a ramp object, the jump button
// launches the body along the ramp's direction with a trick motion; the landing scores the rank
// (the landing rule is shared with the rail trick jump).
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/adx.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/player_action.h"
#include "src/player_request.h"
#include "src/player_steer.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"

namespace {

// Byte 1 of a placed object's SET status entry (0 without an entry).
u8 SetByte1(const Task* t) {
    return t && t->setStatus ? t->setStatus->userByte : 0;
}

// v turned by an object's angles as the object is drawn (z, then y, then x).
KZS_VECTOR ByObjectAngles(const TaskData1* o, KZS_VECTOR v) {
    KZS_MATRIX r = kzUnitMatrix;
    kzRotateZYX(&r, o->ang[2], o->ang[1], o->ang[0]);
    KZS_VECTOR out{};
    kzCalcVector(&v, &out, &r);
    return out;
}

// The player takes the ramp's angles: the heading along its z axis, the tilt of its y axis.
void AnglesFromRamp(const PlayerWork* pw, const TaskData1* ramp) {
    const KZS_VECTOR fwd = ByObjectAngles(ramp, {0.0f, 0.0f, 1.0f});
    const KZS_VECTOR up = ByObjectAngles(ramp, {0.0f, 1.0f, 0.0f});
    KZS_ANGLE ax = 0, az = 0;
    VecToAnglesXZ(&ax, &az, up.x, up.y, up.z);
    PlayerSetAngles(pw->pl, ax & 0xFFFF, kzAngleFromRadians(atan2f(fwd.x, fwd.z)) & 0xFFFF, az & 0xFFFF);
}

} // namespace

s32 TarvoRampJumpCheck(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    PlayerWork* pw = &tw->head;
    Task* ramp = pw->carrier;
    if ((d->status & PLST_FREE) || pw->spd.x <= pw->phys.runSpeed || !ramp || !ramp->data1 ||
        ramp->data1->kind != 24)
        return 0;
    PlayerWork64* m = PlayerMove(w);
    // The ramp's own motion carries over into the launch.
    KZS_VECTOR carry = {0.0f, 0.0f, 0.0f};
    if (ramp->work56) {
        const f32* rec = reinterpret_cast<const f32*>(ramp->work56);
        carry = {rec[4], rec[5], rec[6]};
    }
    d->action = 75;
    const f32 dash = pw->phys.dashSpeed;
    s32 band;
    f32 z;
    if (pw->spd.x < dash) {
        z = 2.4f, band = 0;
    } else if (pw->spd.x < dash + 2.4f) {
        z = pw->spd.x - dash, band = 1;
    } else {
        z = 0.0f, band = 2;
    }
    static const s32 kRival[3] = {1544, 1542, 1540};
    if (pw->charId == LIRRA_ID)
        VoiceStart(2, 2674);
    else if (pw->charId == TARVO_ID)
        VoiceStart(2, kRival[band] + 1);
    else if (pw->charId == DRAVIK_ID)
        VoiceStart(2, kRival[band]);
    const KZS_VECTOR launch = ByObjectAngles(ramp->data1, {0.0f, 0.7f, z});
    m->push = {carry.x + launch.x, carry.y + launch.y, carry.z + launch.z};
    AnglesFromRamp(pw, ramp->data1);
    TarvoMotion(pw, 117);
    pw->motion.next = PLMOTION_FALL;
    tw->trickRank = SetByte1(ramp) ? 255 : 2;
    d->status &= (u16)~0x2502;
    TarvoJumpSound(d, pw);
    pw->jumpHold = 0;
    return 1;
}
