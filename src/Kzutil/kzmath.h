// Matrix stack and vector math of the graphics library: the one stack of 3x4 matrices that
// every transform goes through, 16-bit angles with their sine table, point and vector
// transforms, and the byte-order helpers and conversion pass used when console data is
// turned into host order.
#pragma once
#include "src/Kzutil/kztypes.h"

// Twelve floats, row-major, three rows of four: m0 m1 m2 m3 / m4 m5 m6 m7 / m8 m9 m10 m11.
// Columns 0-2 are the rotation-scale part, column 3 the translation. Points are column vectors;
// an operation "by B" post-multiplies (M := M x B), so B acts first on the drawn object.
struct KZS_MATRIX {
    f32 m[12];
};
static_assert(sizeof(KZS_MATRIX) == 48);

enum : s32 {
    KZ_MATRIX_STACK_SLOTS = 32,
    KZ_MATRIX_STACK_BYTES = KZ_MATRIX_STACK_SLOTS * (s32)sizeof(KZS_MATRIX), // 1536
};

// The library's one matrix stack. Callers push and pop inline with the same checks as
// kzPushMatrix/kzPopMatrix, so the pointers are public state. base <= current <= limit.
struct KZS_MATRIX_STACK {
    KZS_MATRIX* storage; // 32 slots (1536 bytes), allocated by game start-up
    KZS_MATRIX* base;    // slot 0, where the camera's view matrix lives
    KZS_MATRIX* current; // the top slot: the matrix of every routine without an explicit one
    KZS_MATRIX* limit;   // the last usable slot, storage + 31
};
static_assert(sizeof(KZS_MATRIX_STACK) == 16);

extern KZS_MATRIX_STACK kzMatrixStack;
// Library identity in 3x4 form, rebuilt by kzInitMatrixStack.
extern KZS_MATRIX kzUnitMatrix;
// Library identity in renderer (4x4 row-vector) form, row-major.
extern f32 kzIdentity4x4[16];

// Angle conversions: 65536 units a turn.
constexpr f32 KZ_ANGLE_TO_RADIANS = 0.00009587378f; // 2 pi / 65536
constexpr f32 KZ_RADIANS_TO_ANGLE = 10430.38f;      // 65536 / 2 pi

// Float to integer with truncation toward zero; NaN and out-of-range values give 0x80000000
// (what the processor's truncating conversion gives) instead of undefined behaviour.
inline s32 kzFloatToInt(f32 value) {
    if (!(value > -2147483904.0f && value < 2147483648.0f)) return (s32)0x80000000u;
    return (s32)value;
}
// The same for a double: truncation toward zero, 0x80000000 for NaN and out-of-range values.
inline s32 kzDoubleToInt(f64 value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return (s32)0x80000000u;
    return (s32)value;
}
// Radians to an angle, truncated toward zero.
inline KZS_ANGLE kzAngleFromRadians(f32 radians) {
    return kzFloatToInt(radians * KZ_RADIANS_TO_ANGLE);
}
inline f32 kzAngleToRadians(KZS_ANGLE a) {
    return (f32)a * KZ_ANGLE_TO_RADIANS;
}

// The quarter-wave sine table: entry k = sin(2 pi k / 4096), k = 0..1024, six decimals.
extern const f32 kzSinTable[1025];

// ---- Stack: 1 on success, 0 on refusal (a refusal changes nothing) ----
// Sets base = current = storage and limit = storage + 31; rebuilds kzUnitMatrix into slot 0.
// When start-up has not set kzMatrixStack.storage, a library-owned block is used.
s32 kzInitMatrixStack();
s32 kzPushMatrix();
s32 kzPopMatrix();
// Copies the current matrix into dst; returns dst (null dst: nothing).
KZS_MATRIX* kzGetMatrix(KZS_MATRIX* dst);

// ---- Building and combining (a null matrix makes them do nothing) ----
KZS_MATRIX* kzTranslate(KZS_MATRIX* m, f32 x, f32 y, f32 z);
void kzRotateX(KZS_MATRIX* m, KZS_ANGLE a);
void kzRotateY(KZS_MATRIX* m, KZS_ANGLE a);
void kzRotateZ(KZS_MATRIX* m, KZS_ANGLE a);
// The same on m, or on the current matrix when m is null.
void kzRotateXOpt(KZS_ANGLE a, KZS_MATRIX* m);
s32 kzRotateYOpt(KZS_ANGLE a, KZS_MATRIX* m); // returns 0
void kzRotateZOpt(KZS_ANGLE a, KZS_MATRIX* m);
// m (or the current matrix when null) := m x Rz(az) x Ry(ay) x Rx(ax); zero angles skipped.
void kzRotateZYX(KZS_MATRIX* m, KZS_ANGLE az, KZS_ANGLE ay, KZS_ANGLE ax);
// angles[0..2] = x, y, z. current := current x Rz x Ry x Rx when order is 0, else
// current x Ry x Rx x Rz; zero angles skipped.
void kzRotateByAngles(const KZS_ANGLE* angles, s32 order);
// current := current x R(q, w); the quaternion is not normalised.
void kzRotateQuaternion(const KZS_VECTOR* q, f32 w);
// current := current x diag(x, y, z); 0 when there is no current matrix.
s32 kzScale(f32 x, f32 y, f32 z);
s32 kzScaleV(const KZS_VECTOR* v);
// out := a x b; out may be a or b; any null: nothing.
void kzMultiplyMatrix(const KZS_MATRIX* a, KZS_MATRIX* out, const KZS_MATRIX* b);
// dst := inverse of src (through the 4x4 form); a singular matrix gives all zeros. Returns 1.
s32 kzInvertMatrix(const KZS_MATRIX* src, KZS_MATRIX* dst);
// dst := the normal matrix of src, the same floats as kzInvertMatrix then kzTransposeMatrix.
void kzNormalMatrix(const KZS_MATRIX* src, KZS_MATRIX* dst);
// dst's rotation part := transpose of src's, dst's translation := 0; dst may be src.
void kzTransposeMatrix(KZS_MATRIX* dst, const KZS_MATRIX* src);
void kzMakeTranslate(KZS_MATRIX* m, f32 x, f32 y, f32 z);
void kzMakeRotateZ(KZS_MATRIX* m, KZS_ANGLE a);
// dst := rotation by radians about the normalised axis (right-hand rule), zero translation.
void kzMakeAxisRotation(const KZS_VECTOR* axis, KZS_MATRIX* dst, f32 radians);
// current := view matrix of a camera at eye looking at target (looking along -z).
void kzLookAt(const KZS_VECTOR* eye, const KZS_VECTOR* target, const KZS_VECTOR* up);
// Renderer form: row 0 = (m0, m4, m8, 0) ... row 3 = (m3, m7, m11, 1). dst4 holds 16 floats.
f32* kzMatrixTo4x4(f32* dst4, const KZS_MATRIX* src);
// Hands a matrix to the shader manager's matrix table as 4 x 4 (kzMatrixTo4x4); Set also
// uploads it as the world matrix. Nothing for a null matrix.
void ShaderModelMatrixSet(s32 id, const KZS_MATRIX* m);
void ShaderModelMatrixStore(s32 id, const KZS_MATRIX* m);
KZS_MATRIX* kzMatrixFrom4x4(KZS_MATRIX* dst, const f32* src4);

// ---- Points and vectors ----
// dst := R src, plus t unless vectorOnly; dst may be src. Returns m.
const KZS_MATRIX* kzCalcPoint(const KZS_MATRIX* m, KZS_VECTOR* dst, const KZS_VECTOR* src, u8 vectorOnly);
// dst := current src with translation; returns the current matrix.
const KZS_MATRIX* kzCalcPointCurrent(const KZS_VECTOR* src, KZS_VECTOR* dst);
const KZS_MATRIX* kzCalcPointOpt(const KZS_MATRIX* m, KZS_VECTOR* dst, const KZS_VECTOR* src);
// dst := R src (no translation); returns src.
const KZS_VECTOR* kzCalcVector(const KZS_VECTOR* src, KZS_VECTOR* dst, const KZS_MATRIX* m);
const KZS_VECTOR* kzCalcVectorOpt(const KZS_VECTOR* src, KZS_VECTOR* dst, const KZS_MATRIX* m);
// a := a + b; returns a.
KZS_VECTOR* kzAddVector(KZS_VECTOR* a, const KZS_VECTOR* b);
// Normalises v in place and returns its former length; a zero vector stays and gives 0.
f32 kzUnitVector(KZS_VECTOR* v);
// dst := src / |src|, or (0, 0, 0) when |src| is not above 1.1920929e-7.
void kzNormalizeVector(KZS_VECTOR* dst, const KZS_VECTOR* src);
f32 kzSin(KZS_ANGLE a);
f32 kzCos(KZS_ANGLE a);

// ---- Byte order and the conversion pass ----
inline u32 kzSwap32(u32 v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
inline u16 kzSwap16(u16 v) {
    return (u16)((v >> 8) | (v << 8));
}
// Takes a float as stored big-endian, truncates it to an integer and returns that integer as
// a big-endian 16-bit value.
u16 kzSwapFloatToShort(f32 storedBigEndian);

// Pass nesting count. Some loaders count it down themselves when their pass ends.
extern s32 ByteSwapPassDepth;
// Opens a pass: count + 1, the set of converted addresses emptied.
void ByteSwapBegin();
// Closes a pass: count - 1, the set emptied.
void ByteSwapEnd();
// While a pass is open: 1 when the address was converted already in this pass, else records it
// and returns 0. With no pass open: 0, nothing recorded.
s32 ByteSwapSeen(const void* address);
