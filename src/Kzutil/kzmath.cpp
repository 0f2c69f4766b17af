// Matrix stack, rotations by 16-bit angles, point transforms, the sine table and the set of
// addresses converted in the current byte-order conversion pass.
#include "src/Kzutil/kzmath.h"

#include <cmath>
#include <cstring>

#include "engine/shader_manager.h"

#include "src/Kzutil/kzclaim.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

// Keeps the stack of 3x4 matrices whose top slot is the implied operand of routines without a
// matrix argument. kzInitMatrixStack has to run first: until current is set, push and pop refuse
// and the current-matrix routines change nothing. Rotate, translate and scale routines edit a
// matrix in place, with rotations by KZS_ANGLE taking their factors from the sine table through
// kzSin and kzCos. The byte-order half is separate: ByteSwapBegin opens a pass, ByteSwapSeen
// records each address met and reports repeats, and ByteSwapEnd closes the pass.
KZS_MATRIX_STACK kzMatrixStack;
KZS_MATRIX kzUnitMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
f32 kzIdentity4x4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Used only when start-up has not handed the library a storage block.
static KZS_MATRIX MatrixStackFallback[KZ_MATRIX_STACK_SLOTS];

const f32 kzSinTable[1025] = {
#include "src/Kzutil/kzsintab.inc"
};

static const f32 KZ_EPSILON = 1.1920929e-7f;

// ---------------------------------------------------------------------------------------------
// Stack
// ---------------------------------------------------------------------------------------------

s32 kzInitMatrixStack() {
    KZS_MATRIX_STACK& st = kzMatrixStack;
    // A block already handed over is kept, so a second call reuses the same storage and simply
    // returns the stack to slot 0.
    if (st.storage == nullptr) st.storage = MatrixStackFallback;
    st.base = st.storage;
    st.current = st.storage;
    // limit names the last slot itself, not one past it: from slot 0, 31 pushes succeed and the
    // next is refused.
    st.limit = st.storage + (KZ_MATRIX_STACK_SLOTS - 1);
    static const KZS_MATRIX unit = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    // kzUnitMatrix is a writable global, so it is restored from the constant before slot 0 is
    // copied from it.
    kzUnitMatrix = unit;
    *st.base = kzUnitMatrix;
    return 1;
}

s32 kzPushMatrix() {
    KZS_MATRIX_STACK& st = kzMatrixStack;
    // The test is on the slot about to be written. With current at slot 31, current + 1 lies above
    // limit and the push is refused before anything is stored.
    if (st.current == nullptr || st.current + 1 > st.limit) return 0;
    // The new top starts as a copy of the old one, so later changes build on the parent transform
    // and a pop drops them.
    st.current[1] = st.current[0];
    st.current++;
    return 1;
}

s32 kzPopMatrix() {
    KZS_MATRIX_STACK& st = kzMatrixStack;
    // Slot 0 cannot be popped; a surplus pop returns 0 and leaves current on base.
    if (st.current == nullptr || st.current - 1 < st.base) return 0;
    st.current--;
    return 1;
}

KZS_MATRIX* kzGetMatrix(KZS_MATRIX* dst) {
    // dst comes back even when nothing was copied, so the return value does not tell whether a
    // current matrix existed.
    if (dst != nullptr && kzMatrixStack.current != nullptr) *dst = *kzMatrixStack.current;
    return dst;
}

// ---------------------------------------------------------------------------------------------
// Building and combining
// ---------------------------------------------------------------------------------------------

KZS_MATRIX* kzTranslate(KZS_MATRIX* mat, f32 x, f32 y, f32 z) {
    if (mat == nullptr) return nullptr;
    f32* m = mat->m;
    // Post-multiplying by a translation changes column 3 alone: the offset goes through the
    // rotation-scale part and is added to the old translation. With a scale of 2 and an old x
    // translation of 5, moving by x = 3 gives 2 * 3 + 5 = 11.
    for (int r = 0; r < 3; r++)
        m[r * 4 + 3] += m[r * 4 + 0] * x + m[r * 4 + 1] * y + m[r * 4 + 2] * z;
    return mat;
}

// Post-multiplies a rotation in the plane of columns i and j: col i := col i c + col j s,
// col j := col j c - col i s.
static void RotateColumns(f32* m, int i, int j, f32 c, f32 s) {
    // Both old values of a row are read before either is written, since each new column needs
    // both. Column 3 is left alone, so a rotation never moves the matrix's origin.
    for (int r = 0; r < 3; r++) {
        f32 ci = m[r * 4 + i];
        f32 cj = m[r * 4 + j];
        m[r * 4 + i] = ci * c + cj * s;
        m[r * 4 + j] = cj * c - ci * s;
    }
}

void kzRotateX(KZS_MATRIX* m, KZS_ANGLE a) {
    // A zero angle leaves the matrix untouched, which saves two table lookups and six element
    // updates.
    if (m == nullptr || a == 0) return;
    RotateColumns(m->m, 1, 2, kzCos(a), kzSin(a));
}

void kzRotateY(KZS_MATRIX* m, KZS_ANGLE a) {
    if (m == nullptr || a == 0) return;
    // col0 := col0 c - col2 s, col2 := col0 s + col2 c: the same form with the columns swapped.
    RotateColumns(m->m, 2, 0, kzCos(a), kzSin(a));
}

void kzRotateZ(KZS_MATRIX* m, KZS_ANGLE a) {
    if (m == nullptr || a == 0) return;
    RotateColumns(m->m, 0, 1, kzCos(a), kzSin(a));
}

void kzRotateXOpt(KZS_ANGLE a, KZS_MATRIX* m) {
    // If m and the current matrix are both null, kzRotateX receives null and does nothing.
    kzRotateX(m ? m : kzMatrixStack.current, a);
}

s32 kzRotateYOpt(KZS_ANGLE a, KZS_MATRIX* m) {
    kzRotateY(m ? m : kzMatrixStack.current, a);
    return 0;
}

void kzRotateZOpt(KZS_ANGLE a, KZS_MATRIX* m) {
    kzRotateZ(m ? m : kzMatrixStack.current, a);
}

void kzRotateZYX(KZS_MATRIX* m, KZS_ANGLE az, KZS_ANGLE ay, KZS_ANGLE ax) {
    if (m == nullptr) m = kzMatrixStack.current;
    // Each step post-multiplies, so the call order is Z, Y, X while a point is turned about X
    // first and Z last. Reordering the calls changes the result.
    kzRotateZ(m, az);
    kzRotateY(m, ay);
    kzRotateX(m, ax);
}

void kzRotateByAngles(const KZS_ANGLE* angles, s32 order) {
    KZS_MATRIX* m = kzMatrixStack.current;
    if (angles == nullptr || m == nullptr) return;
    // Any non-zero order takes the second branch, where the Z rotation is applied last and so acts
    // first on the points.
    if (order == 0) {
        kzRotateZ(m, angles[2]);
        kzRotateY(m, angles[1]);
        kzRotateX(m, angles[0]);
    } else {
        kzRotateY(m, angles[1]);
        kzRotateX(m, angles[0]);
        kzRotateZ(m, angles[2]);
    }
}

void kzRotateQuaternion(const KZS_VECTOR* q, f32 w) {
    KZS_MATRIX* cur = kzMatrixStack.current;
    if (q == nullptr || cur == nullptr) return;
    const f32 x = q->x, y = q->y, z = q->z;
    f32 m4[16];
    // Starting from the identity leaves entries 12 to 14 at zero; kzMatrixFrom4x4 reads those as
    // the translation, so the product keeps the origin of the current matrix.
    std::memcpy(m4, kzIdentity4x4, sizeof m4);
    // Renderer form: element [j][i] of the 4x4 holds R[i][j].
    m4[0 * 4 + 0] = 1.0f - 2.0f * (y * y + z * z);
    // The minus sign sits here because the 4x4 form is the transpose. For x = y = 0 and z = w =
    // 0.7071 this entry is -1 and becomes r.m[1], the same as kzMakeRotateZ gives for a quarter
    // turn.
    m4[1 * 4 + 0] = 2.0f * (x * y - z * w);
    m4[2 * 4 + 0] = 2.0f * (x * z + y * w);
    m4[0 * 4 + 1] = 2.0f * (x * y + z * w);
    m4[1 * 4 + 1] = 1.0f - 2.0f * (x * x + z * z);
    m4[2 * 4 + 1] = 2.0f * (y * z - x * w);
    m4[0 * 4 + 2] = 2.0f * (x * z - y * w);
    m4[1 * 4 + 2] = 2.0f * (y * z + x * w);
    m4[2 * 4 + 2] = 1.0f - 2.0f * (x * x + y * y);
    KZS_MATRIX r;
    kzMatrixFrom4x4(&r, m4);
    kzMultiplyMatrix(cur, cur, &r);
}

s32 kzScale(f32 x, f32 y, f32 z) {
    KZS_MATRIX* cur = kzMatrixStack.current;
    if (cur == nullptr) return 0;
    f32* m = cur->m;
    // Only columns 0 to 2 are scaled. The translation stays, so the object grows about its own
    // origin rather than the parent's.
    for (int r = 0; r < 3; r++) {
        m[r * 4 + 0] *= x;
        m[r * 4 + 1] *= y;
        m[r * 4 + 2] *= z;
    }
    return 1;
}

s32 kzScaleV(const KZS_VECTOR* v) {
    if (v == nullptr) return 0;
    return kzScale(v->x, v->y, v->z);
}

void kzMultiplyMatrix(const KZS_MATRIX* a, KZS_MATRIX* out, const KZS_MATRIX* b) {
    if (a == nullptr || out == nullptr || b == nullptr) return;
    // Working from copies lets out be the same matrix as a or b, as kzRotateQuaternion does with
    // the current matrix.
    const KZS_MATRIX A = *a;
    const KZS_MATRIX B = *b;
    const f32* pa = A.m;
    const f32* pb = B.m;
    f32* o = out->m;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            o[r * 4 + c] =
                pa[r * 4 + 0] * pb[0 * 4 + c] + pa[r * 4 + 1] * pb[1 * 4 + c] + pa[r * 4 + 2] * pb[2 * 4 + c];
        // The unstored bottom row of b counts as 0, 0, 0, 1, so a's translation is added once and
        // unscaled.
        o[r * 4 + 3] = pa[r * 4 + 0] * pb[3] + pa[r * 4 + 1] * pb[7] + pa[r * 4 + 2] * pb[11] + pa[r * 4 + 3];
    }
}

s32 kzInvertMatrix(const KZS_MATRIX* src, KZS_MATRIX* dst) {
    // The result is 1 for null arguments and singular matrices too, so it cannot serve as a
    // success test.
    if (src == nullptr || dst == nullptr) return 1;
    f32 a[16];
    kzMatrixTo4x4(a, src);
    f32 inv[16];
    ShaderManager::Adjugate<0xFFFFu>(a, inv);
    const f32 det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The limit is an absolute one on the determinant, so small scales count as singular: a
    // uniform 0.004 gives 6.4e-8 and zeros, while 0.005 gives 1.25e-7 and is inverted.
    if (std::fabs(det) <= KZ_EPSILON) {
        std::memset(inv, 0, sizeof inv);
    } else {
        const f32 rdet = 1.0f / det;
        for (int i = 0; i < 16; i++)
            inv[i] *= rdet;
    }
    kzMatrixFrom4x4(dst, inv);
    return 1;
}

void kzNormalMatrix(const KZS_MATRIX* src, KZS_MATRIX* dst) {
    if (src == nullptr || dst == nullptr) return;
    f32 a[16];
    kzMatrixTo4x4(a, src);
    // The 4x4 form's last column is 0, 0, 0, 1, so the determinant's fourth product is a zero
    // added to the other three: left out, the sum is the same (a zero only where it is one) as
    // long as that entry of the adjugate is finite, which entries below 2^40 make sure of.
    bool bounded = true;
    // NaN and infinite entries fail this comparison as well, so they also take the longer route.
    for (int i = 0; i < 16; i++)
        bounded = bounded && std::fabs(a[i]) < 1.0e12f;
    if (!bounded) {
        kzInvertMatrix(src, dst);
        // The transpose also clears the translation, matching what the short route stores in
        // column 3.
        kzTransposeMatrix(dst, dst);
        return;
    }
    f32 inv[16];
    ShaderManager::Adjugate<0x777u>(a, inv); // entries 0-2, 4-6, 8-10: the 3x3 part
    const f32 det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8];
    if (std::fabs(det) <= KZ_EPSILON) {
        *dst = {};
        return;
    }
    const f32 rdet = 1.0f / det;
    // The entries are copied without swapping rows and columns. inv belongs to the transposed 4x4
    // form, and the swap back to 3x4 and the normal matrix's own transpose cancel out.
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            dst->m[r * 4 + c] = inv[r * 4 + c] * rdet;
        dst->m[r * 4 + 3] = 0.0f;
    }
}

void kzTransposeMatrix(KZS_MATRIX* dst, const KZS_MATRIX* src) {
    if (dst == nullptr || src == nullptr) return;
    // Without the copy, a call with dst equal to src would read elements already overwritten by
    // their mirror images.
    const KZS_MATRIX s = *src;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            dst->m[r * 4 + c] = s.m[c * 4 + r];
        dst->m[r * 4 + 3] = 0.0f;
    }
}

void kzMakeTranslate(KZS_MATRIX* m, f32 x, f32 y, f32 z) {
    if (m == nullptr) return;
    *m = {{1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z}};
}

void kzMakeRotateZ(KZS_MATRIX* m, KZS_ANGLE a) {
    if (m == nullptr) return;
    // This overwrites the matrix instead of multiplying into it. A quarter turn, 0x4000, gives c =
    // 0 and s = 1 and takes (1, 0, 0) to (0, 1, 0).
    const f32 c = kzCos(a), s = kzSin(a);
    *m = {{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0}};
}

void kzMakeAxisRotation(const KZS_VECTOR* axis, KZS_MATRIX* dst, f32 radians) {
    if (axis == nullptr || dst == nullptr) return;
    KZS_VECTOR u;
    // An axis no longer than KZ_EPSILON becomes the zero vector; the result is then cos(radians)
    // on the diagonal and zeros elsewhere, not a rotation.
    kzNormalizeVector(&u, axis);
    // The angle is in radians and goes to the standard library, not through the sine table.
    // Mirrored elements below share the k product and differ in the sign of the s term.
    const f32 c = std::cos(radians), s = std::sin(radians), k = 1.0f - c;
    f32* m = dst->m;
    m[0] = c + k * u.x * u.x;
    m[1] = k * u.x * u.y - s * u.z;
    m[2] = k * u.x * u.z + s * u.y;
    m[3] = 0.0f;
    m[4] = k * u.x * u.y + s * u.z;
    m[5] = c + k * u.y * u.y;
    m[6] = k * u.y * u.z - s * u.x;
    m[7] = 0.0f;
    m[8] = k * u.x * u.z - s * u.y;
    m[9] = k * u.y * u.z + s * u.x;
    m[10] = c + k * u.z * u.z;
    m[11] = 0.0f;
}

// out must be neither a nor b, because its components are written while the inputs are still being
// read.
static void Cross(KZS_VECTOR* out, const KZS_VECTOR& a, const KZS_VECTOR& b) {
    out->x = a.y * b.z - a.z * b.y;
    out->y = a.z * b.x - a.x * b.z;
    out->z = a.x * b.y - a.y * b.x;
}

static f32 Dot(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void kzLookAt(const KZS_VECTOR* eye, const KZS_VECTOR* target, const KZS_VECTOR* up) {
    KZS_MATRIX* cur = kzMatrixStack.current;
    if (cur == nullptr || eye == nullptr || target == nullptr || up == nullptr) return;
    // The difference runs from target to eye, so the camera's +z axis points backwards and the
    // view looks along -z. For an eye at (0, 0, 5) and a target at the origin, z is (0, 0, 1) and
    // its translation is -5.
    KZS_VECTOR d = {eye->x - target->x, eye->y - target->y, eye->z - target->z};
    KZS_VECTOR z, x, y, t;
    kzNormalizeVector(&z, &d);
    // up must not be parallel to the viewing direction: the cross product would be zero, and with
    // it the x and y rows of the view matrix.
    Cross(&t, *up, z);
    kzNormalizeVector(&x, &t);
    // z and x are already perpendicular unit vectors, so y needs no normalising.
    Cross(&y, z, x);
    *cur = {{x.x, x.y, x.z, -Dot(x, *eye), y.x, y.y, y.z, -Dot(y, *eye), z.x, z.y, z.z, -Dot(z, *eye)}};
}

f32* kzMatrixTo4x4(f32* dst4, const KZS_MATRIX* src) {
    if (src == nullptr || dst4 == nullptr) return dst4;
    const KZS_MATRIX s = *src;
    for (int i = 0; i < 4; i++) {
        dst4[i * 4 + 0] = s.m[0 * 4 + i];
        dst4[i * 4 + 1] = s.m[1 * 4 + i];
        dst4[i * 4 + 2] = s.m[2 * 4 + i];
        dst4[i * 4 + 3] = i == 3 ? 1.0f : 0.0f;
    }
    return dst4;
}

KZS_MATRIX* kzMatrixFrom4x4(KZS_MATRIX* dst, const f32* src4) {
    if (dst == nullptr || src4 == nullptr) return dst;
    f32 s[16];
    // The copy allows dst to overlap the source. Entries 3, 7, 11 and 15 are dropped, so only a
    // matrix whose last column is 0, 0, 0, 1 survives a round trip.
    std::memcpy(s, src4, sizeof s);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++)
            dst->m[i * 4 + j] = s[j * 4 + i];
    return dst;
}

// ---------------------------------------------------------------------------------------------
// Points and vectors
// ---------------------------------------------------------------------------------------------

const KZS_MATRIX* kzCalcPoint(const KZS_MATRIX* mat, KZS_VECTOR* dst, const KZS_VECTOR* src, u8 vectorOnly) {
    if (mat == nullptr || dst == nullptr || src == nullptr) return mat;
    const f32* m = mat->m;
    // The source is read in full before dst is written, which is what allows transforming a point
    // in place.
    const f32 x = src->x, y = src->y, z = src->z;
    f32 rx = m[0] * x + m[1] * y + m[2] * z;
    f32 ry = m[4] * x + m[5] * y + m[6] * z;
    f32 rz = m[8] * x + m[9] * y + m[10] * z;
    if (!vectorOnly) {
        rx += m[3];
        ry += m[7];
        rz += m[11];
    }
    dst->x = rx;
    dst->y = ry;
    dst->z = rz;
    return mat;
}

const KZS_MATRIX* kzCalcPointCurrent(const KZS_VECTOR* src, KZS_VECTOR* dst) {
    // Source comes before destination here, the reverse of kzCalcPoint.
    return kzCalcPoint(kzMatrixStack.current, dst, src, 0);
}

const KZS_MATRIX* kzCalcPointOpt(const KZS_MATRIX* m, KZS_VECTOR* dst, const KZS_VECTOR* src) {
    return kzCalcPoint(m ? m : kzMatrixStack.current, dst, src, 0);
}

const KZS_VECTOR* kzCalcVector(const KZS_VECTOR* src, KZS_VECTOR* dst, const KZS_MATRIX* m) {
    kzCalcPoint(m, dst, src, 1);
    return src;
}

const KZS_VECTOR* kzCalcVectorOpt(const KZS_VECTOR* src, KZS_VECTOR* dst, const KZS_MATRIX* m) {
    return kzCalcVector(src, dst, m ? m : kzMatrixStack.current);
}

KZS_VECTOR* kzAddVector(KZS_VECTOR* a, const KZS_VECTOR* b) {
    if (a == nullptr || b == nullptr) return a;
    a->x += b->x;
    a->y += b->y;
    a->z += b->z;
    return a;
}

f32 kzUnitVector(KZS_VECTOR* v) {
    if (v == nullptr) return 0.0f;
    f32 sq = v->x * v->x + v->y * v->y + v->z * v->z;
    // Written as a negated test so that a NaN sum also becomes 0; the vector is then left as it
    // was and 0 is returned.
    if (!(sq > 0.0f)) sq = 0.0f;
    const f32 len = std::sqrt(sq);
    // Any positive length is normalised here, unlike kzNormalizeVector: a vector of length 1e-10
    // becomes a unit vector here but (0, 0, 0) there.
    if (len > 0.0f) {
        const f32 r = 1.0f / len;
        v->x *= r;
        v->y *= r;
        v->z *= r;
    }
    return len;
}

void kzNormalizeVector(KZS_VECTOR* dst, const KZS_VECTOR* src) {
    if (dst == nullptr || src == nullptr) return;
    const f32 len = std::sqrt(src->x * src->x + src->y * src->y + src->z * src->z);
    if (len > KZ_EPSILON) {
        *dst = {src->x / len, src->y / len, src->z / len};
    } else {
        *dst = {0.0f, 0.0f, 0.0f};
    }
}

// Sine at the 4096-step index i, read by the quadrant rule of step q: the second value of an
// interpolation (i = q + 1) uses the quadrant of the first.
static inline f32 SinStep(u32 q, u32 i) {
    // The quadrant must come from q. For q = 4095 the second value has i = 4096, and the last case
    // reads entry 0; by i's own bits the first case would read entry 4096, outside the table. An
    // index of 1024 can occur, hence 1025 entries.
    switch (q & 0xC00) {
    case 0x000:
        return kzSinTable[i];
    case 0x400:
        return kzSinTable[2048 - i];
    case 0x800:
        return -kzSinTable[i - 2048];
    default:
        return -kzSinTable[4096 - i];
    }
}

static inline f32 CosStep(u32 q, u32 i) {
    // Cosine reads the same quarter wave from the other end, with its signs shifted by one
    // quadrant; indices again stay within 0 to 1024.
    switch (q & 0xC00) {
    case 0x000:
        return kzSinTable[1024 - i];
    case 0x400:
        return -kzSinTable[i - 1024];
    case 0x800:
        return -kzSinTable[3072 - i];
    default:
        return kzSinTable[i - 3072];
    }
}

f32 kzSin(KZS_ANGLE a) {
    // Bits 4 to 15 select one of 4096 steps and higher bits are masked off, so angles wrap at
    // 65536 and negative ones need no special case.
    const u32 i = ((u32)a >> 4) & 0xFFF;
    const u32 f = (u32)a & 0xF;
    const f32 s0 = SinStep(i, i);
    if (f == 0) return s0;
    const f32 s1 = SinStep(i, i + 1);
    // The low four bits are sixteenths of a step. For a = 24, i is 1 and f is 8, giving the
    // midpoint of entries 1 and 2.
    return s0 + (s1 - s0) * (f32)f * 0.0625f;
}

f32 kzCos(KZS_ANGLE a) {
    const u32 i = ((u32)a >> 4) & 0xFFF;
    const u32 f = (u32)a & 0xF;
    // Same split and interpolation as kzSin, so both functions agree on where a step begins.
    const f32 c0 = CosStep(i, i);
    if (f == 0) return c0;
    const f32 c1 = CosStep(i, i + 1);
    return c0 + (c1 - c0) * (f32)f * 0.0625f;
}

// ---------------------------------------------------------------------------------------------
// Byte order and the conversion pass
// ---------------------------------------------------------------------------------------------

u16 kzSwapFloatToShort(f32 storedBigEndian) {
    // The bytes are swapped as an integer, since the stored pattern is not yet a meaningful float.
    const u32 bits = kzSwap32(SlotAs<u32>(storedBigEndian));
    const s32 value = kzFloatToInt(SlotAs<f32>(bits));
    // Only the low 16 bits are kept: 300.0 becomes 0x012C and is returned as 0x2C01, while 70000.0
    // wraps to 4464 before the swap.
    return kzSwap16((u16)value);
}

s32 ByteSwapPassDepth;

// The converted-address set: open addressing over address words, emptied in O(1) by moving
// to a new generation. Starts in a static table and grows through the memory manager when a
// pass converts more words than it holds.
struct ByteSwapSlot {
    u32 address;
    u32 generation; // the slot is in the set only when this equals ByteSwapSet.generation
};

// The generation is never 0 and at least one slot stays free. Zeroed slots therefore read as
// empty, and every probe comes to an end.
struct ByteSwapAddressSet {
    ByteSwapSlot* slots;
    u32 capacity; // a power of two
    u32 count;    // entries of the current generation
    u32 generation;
};

enum : u32 { BYTESWAP_STATIC_SLOTS = 1u << 15 };
static ByteSwapSlot ByteSwapStaticSlots[BYTESWAP_STATIC_SLOTS];
static ByteSwapAddressSet ByteSwapSet = {ByteSwapStaticSlots, BYTESWAP_STATIC_SLOTS, 0, 1};

static void ByteSwapSetClear() {
    ByteSwapAddressSet& set = ByteSwapSet;
    set.count = 0;
    set.generation++;
    // After 2^32 clears the counter would match zeroed slots and old stamps would become valid
    // again, so the table is wiped once and counting restarts at 1.
    if (set.generation == 0) {
        std::memset(set.slots, 0, set.capacity * sizeof(ByteSwapSlot));
        set.generation = 1;
    }
}

static inline u32 ByteSwapHash(u32 address, u32 mask) {
    // Bit 0 does not influence the slot, but lookups compare the whole address. The mask requires
    // a capacity that is a power of two.
    return ((address >> 1) * 0x9E3779B1u >> 7) & mask;
}

// The caller must know that the address is absent and that a slot is free: duplicates are not
// checked, a full table would loop forever, and count is left to the caller.
static void ByteSwapSetInsert(ByteSwapSlot* slots, u32 mask, u32 generation, u32 address) {
    u32 i = ByteSwapHash(address, mask);
    while (slots[i].generation == generation)
        i = (i + 1) & mask;
    slots[i].address = address;
    slots[i].generation = generation;
}

// Doubles the table; false when the memory manager has no room (the set then stays full and
// addresses beyond it are reported as new).
static bool ByteSwapSetGrow() {
    ByteSwapAddressSet& set = ByteSwapSet;
    const u32 capacity = set.capacity * 2;
    ByteSwapSlot* slots = (ByteSwapSlot*)MEM_CALLOC(capacity, sizeof(ByteSwapSlot));
    if (slots == nullptr) return false;
    // A slot's position depends on the mask, so live entries are hashed again rather than copied.
    // Stale ones are left behind, and count stays valid.
    for (u32 i = 0; i < set.capacity; i++)
        if (set.slots[i].generation == set.generation)
            ByteSwapSetInsert(slots, capacity - 1, 1, set.slots[i].address);
    // The first table is static and did not come from the memory manager, so it must not be freed.
    if (set.slots != ByteSwapStaticSlots) MEM_FREE(set.slots);
    set.slots = slots;
    set.capacity = capacity;
    set.generation = 1;
    return true;
}

void ByteSwapBegin() {
    ByteSwapPassDepth++;
    // There is one set for all nesting levels, so opening or closing an inner pass also forgets
    // what the outer pass recorded.
    ByteSwapSetClear();
    ConvertClaimsRelease();
}

void ByteSwapEnd() {
    ByteSwapPassDepth--;
    ByteSwapSetClear();
    ConvertClaimsRelease();
}

s32 ByteSwapSeen(const void* address) {
    if (ByteSwapPassDepth <= 0) return 0;
    ByteSwapAddressSet& set = ByteSwapSet;
    // The size check on KZS_MATRIX_STACK fixes pointers at four bytes, so the cast keeps the whole
    // address.
    const u32 key = (u32)(uintptr_t)address;
    const u32 mask = set.capacity - 1;
    u32 i = ByteSwapHash(key, mask);
    // Entries are never removed singly, so the first slot of another generation proves the address
    // absent and is also where it can be stored.
    while (set.slots[i].generation == set.generation) {
        if (set.slots[i].address == key) return 1;
        i = (i + 1) & mask;
    }
    // Growth starts above three quarters full: with 32768 slots, at the 24577th entry. The index i
    // belongs to the old table, so after growing the key is inserted afresh. If growing fails, the
    // old table goes on filling.
    if ((set.count + 1) * 4 > set.capacity * 3 && ByteSwapSetGrow()) {
        ByteSwapSetInsert(set.slots, set.capacity - 1, set.generation, key);
    } else if (set.count + 1 >= set.capacity) {
        GameLogWarn("ByteSwapSeen: converted-address set is full");
        return 0;
    } else {
        set.slots[i].address = key;
        set.slots[i].generation = set.generation;
    }
    set.count++;
    return 0;
}
