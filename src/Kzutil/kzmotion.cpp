// Motion playback states, key search and the interpolators of key channels.
#include "src/Kzutil/kzmotion.h"

#include <cmath>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"

KzMotionState MotionStateA;
KzMotionState MotionStateB;
KzMotionState* MotionStateCurrent = &MotionStateA;
KzMotionState* MotionStateShape = &MotionStateA;
KzMotionState* MotionStateShapeB = &MotionStateB;

// Stands for a null motion: no data, no frames, no channels.
static const KZS_MOTION kzEmptyMotion = {nullptr, 0, 0, 0};

static void MotionStateFill(KzMotionState* st, const KZS_MOTION* motion, f32 frame) {
    if (!motion) motion = &kzEmptyMotion;
    u32 n = motion->channelInfo & 0xFF3F;
    // A motion of a file names a node table in an image (one elsewhere is a word never relocated):
    // the motion then poses nothing.
    void* data = motion->data;
    if (data && ConvertRoomHeld(motion, data, "kzMotion: node table") == 0) data = nullptr;
    st->data = data;
    st->countsOffset = 4 * n;
    st->entrySize = 8 * n;
    st->keyCursor = (void**)data;
    st->countCursor = data ? (u32*)((u8*)data + 4 * n) : nullptr;
    st->frame = frame;
    st->frameCount = motion->frameCount;
    st->nodeIndex = 0;
    st->type = motion->type;
}

void kzMotionPrepare(const KZS_MOTION* motion, f32 frame) {
    KzMotionState* st = MotionStateCurrent;
    MotionStateFill(st, motion, frame);
    u32 kind = motion ? (motion->channelInfo >> 6) & 3 : 0;
    switch (kind) {
    case 0:
        st->vectorInterp = kzInterpLinear3;
        break;
    case 1:
        st->vectorInterp = kzInterpSpline3;
        break;
    case 2:
        st->vectorInterp = kzInterpLinear2;
        break;
    default:
        st->vectorInterp = nullptr;
        break; //! kind 3 has no vector interpolator
    }
    st->angleInterp = kind == 3 ? kzInterpAngle1 : kzInterpAngle3;
    st->angle1Interp = kzInterpAngle1;
}

void kzSetMotion2(const KZS_MOTION* motion, f32 frame) {
    MotionStateFill(MotionStateShape, motion, frame);
}

static inline u32 KeyFrame(const void* keys, u32 keySize, u32 i) {
    return *(const u32*)((const u8*)keys + keySize * i);
}

// Bisection on the key frames; returns the index of the key at or before frame.
// A frame out of every integer's range (NaN, a huge value a record gave) is taken as the
// processor's truncation gives it, without an undefined cast: the last key.
static u32 KeySearch(const void* keys, u32 keySize, u32 count, f32 frame) {
    u32 f = (u32)kzFloatToInt(frame);
    u32 lo = 0, hi = count;
    while (hi != lo && hi - lo != 1) {
        u32 mid = (lo + hi) / 2;
        if (f >= KeyFrame(keys, keySize, mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

void kzFindMotionKeys(const void* keys, u32 keySize, u32 count, f32 frame, const void** a, const void** b,
                      f32* t) {
    // Keys of a file image or the data module are searched only within it.
    if (keys) count = ConvertCountWithin(keys, count, keySize, "motion keys");
    if (!keys || count == 0) {
        *a = *b = nullptr;
        *t = 0.0f;
        return;
    }
    u32 lo = KeySearch(keys, keySize, count, frame);
    const u8* ka = (const u8*)keys + keySize * lo;
    const u8* kb = lo < count - 1 ? ka + keySize : (const u8*)keys;
    u32 fa = *(const u32*)ka;
    s32 d = (s32)(*(const u32*)kb - fa);
    f32 dt = frame - (f32)fa;
    *a = ka;
    *b = kb;
    *t = d >= 1 ? dt / (f32)d : dt;
}

void kzInterpLinear3(const void* keys, u32 count, f32 frame, f32* out) {
    const void *pa, *pb;
    f32 t;
    kzFindMotionKeys(keys, sizeof(KZS_KEY_VECTOR), count, frame, &pa, &pb, &t);
    if (!pa) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const KZS_KEY_VECTOR* a = (const KZS_KEY_VECTOR*)pa;
    const KZS_KEY_VECTOR* b = (const KZS_KEY_VECTOR*)pb;
    out[0] = a->x + (b->x - a->x) * t;
    out[1] = a->y + (b->y - a->y) * t;
    out[2] = a->z + (b->z - a->z) * t;
}

void kzInterpLinear2(const void* keys, u32 count, f32 frame, f32* out) {
    kzInterpLinear3(keys, count, frame, out);
    out[2] = 0.0f;
}

// Key frames of a file far from the frame played make t (and the turn) beyond any angle: the turn
// is truncated as the processor does, one out of range to 0x80000000.
static inline KZS_ANGLE AngleLerp(KZS_ANGLE a, KZS_ANGLE b, f32 t) {
    s32 d = (int16_t)(u16)((u32)b - (u32)a);
    return (KZS_ANGLE)((u32)a + (u32)kzFloatToInt((f32)d * t));
}

void kzInterpAngle3(const void* keys, u32 count, f32 frame, KZS_ANGLE* out) {
    const void *pa, *pb;
    f32 t;
    kzFindMotionKeys(keys, sizeof(KZS_KEY_ANGLE3), count, frame, &pa, &pb, &t);
    if (!pa) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const KZS_KEY_ANGLE3* a = (const KZS_KEY_ANGLE3*)pa;
    const KZS_KEY_ANGLE3* b = (const KZS_KEY_ANGLE3*)pb;
    for (int i = 0; i < 3; i++)
        out[i] = AngleLerp(a->ang[i], b->ang[i], t);
}

void kzInterpAngle1(const void* keys, u32 count, f32 frame, KZS_ANGLE* out) {
    const void *pa, *pb;
    f32 t;
    kzFindMotionKeys(keys, sizeof(KZS_KEY_ANGLE1), count, frame, &pa, &pb, &t);
    if (!pa) {
        *out = 0;
        return;
    }
    *out = AngleLerp(((const KZS_KEY_ANGLE1*)pa)->ang, ((const KZS_KEY_ANGLE1*)pb)->ang, t);
}

void kzInterpSpline3(const void* keys, u32 count, f32 frame, f32* out) {
    if (keys) count = ConvertCountWithin(keys, count, sizeof(KZS_KEY_VECTOR), "motion keys");
    if (!keys || count == 0) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const KZS_KEY_VECTOR* k = (const KZS_KEY_VECTOR*)keys;
    u32 n = count;
    u32 lo = KeySearch(keys, sizeof(KZS_KEY_VECTOR), count, frame);
    const KZS_KEY_VECTOR* p = &k[lo];
    const KZS_KEY_VECTOR* q = &k[(lo + 1) % n];
    const KZS_KEY_VECTOR* r = &k[(lo + n - 1) % n];
    const KZS_KEY_VECTOR* s = &k[(lo + 2) % n];
    u32 d = q->frame - p->frame;
    f32 dt = frame - (f32)p->frame;
    f32 t = (s32)d > 0 ? dt / (f32)d : dt; //! (f32)d of the unsigned difference
    f32 t2 = t * t, t3 = t2 * t;
    f32 wp = 1.5f * t3 - 2.5f * t2 + 1.0f;
    f32 wr = (2.0f * t2 - t3 - t) * 0.5f;
    f32 wq = 2.0f * t2 - 1.5f * t3 + 0.5f * t;
    f32 ws = (t3 - t2) * 0.5f;
    out[0] = p->x * wp + r->x * wr + q->x * wq + s->x * ws;
    out[1] = p->y * wp + r->y * wr + q->y * wq + s->y * ws;
    out[2] = p->z * wp + r->z * wr + q->z * wq + s->z * ws;
}

void kzQuaternionNlerp(const f32* b, const f32* a, f32* out, f32 t) {
    f32 dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    f32 q[4];
    f32 s = 1.0f - t;
    for (int i = 0; i < 4; i++)
        q[i] = dot > 0.0f ? a[i] * s + b[i] * t : a[i] * s - b[i] * t;
    f32 len2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    f32 inv = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
    for (int i = 0; i < 4; i++)
        out[i] = q[i] * inv;
}

void kzInterpQuaternion(const void* keys, u32 count, f32 frame, f32* out) {
    const void *pa, *pb;
    f32 t;
    kzFindMotionKeys(keys, sizeof(KZS_KEY_QUAT), count, frame, &pa, &pb, &t);
    if (!pa) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    kzQuaternionNlerp(&((const KZS_KEY_QUAT*)pb)->x, &((const KZS_KEY_QUAT*)pa)->x, out, t);
}
