// Geometry helpers of the graphics library: vectors, planes, lines, Bezier curves, boxes and
// capsules, and the matrix helpers that act on a given matrix or, when it is null, on the
// current matrix of the stack. Used by collision, land, camera and objects as much as by
// drawing. Several distance routines share a floor: a squared distance below 0.025 is zero.
#pragma once
#include "src/Kzutil/kzmath.h"

struct KZS_MESH_MODEL;

struct KZS_PLANE {
    KZS_VECTOR point;  // a point on the plane
    KZS_VECTOR normal; // need not be unit
};
static_assert(sizeof(KZS_PLANE) == 24);

struct KZS_LINE {
    KZS_VECTOR point;
    KZS_VECTOR direction; // need not be unit
};
static_assert(sizeof(KZS_LINE) == 24);

struct KZS_BEZIER {
    KZS_VECTOR p[4];
};
static_assert(sizeof(KZS_BEZIER) == 48);

struct KZS_CAPSULE {
    KZS_VECTOR start;
    KZS_VECTOR end;
    f32 radius;
};
static_assert(sizeof(KZS_CAPSULE) == 28);

// Corners of a convex box: 0-3 one face, corner i + 4 opposite corner i, numbered so that the
// face normals of kzCapsuleHitsBox point out of the box.
struct KZS_BOX8 {
    KZS_VECTOR c[8];
};
static_assert(sizeof(KZS_BOX8) == 96);

// Squared distances below this count as zero.
constexpr f32 KZ_DISTANCE_FLOOR = 0.025f;

// The library's saved matrix that kzSubtractFromSaved works on.
extern KZS_MATRIX kzSavedMatrix;

// ---- Scalars and vectors ----
f32 kzInnerProduct(const KZS_VECTOR* a, const KZS_VECTOR* b);
// out := b x a (that is -(a x b)); returns |out|.
f32 kzOuterProduct(const KZS_VECTOR* a, KZS_VECTOR* out, const KZS_VECTOR* b);
f32 kzLengthSquared(const KZS_VECTOR* v);
f32 LengthSquaredXYZ(f32 x, f32 y, f32 z);
f32 kzVectorLength(const KZS_VECTOR* v);
// |b - a|; 0 when the squared distance is below the floor.
f32 kzDistance(const KZS_VECTOR* a, const KZS_VECTOR* b);
// out := (p1 - p0) x (p2 - p0), not normalised.
void kzTriangleNormal(const KZS_VECTOR* p3, KZS_VECTOR* out);
void kzBezierPoint(const KZS_BEZIER* curve, KZS_VECTOR* out, f32 t);
f32 kzTruncate(f32 x);
f32 kzRoundAway(f32 x);
f32 kzFraction(f32 x);

// ---- Matrices (null = the current matrix) ----
s32 kzPushMatrixFrom(const KZS_MATRIX* m);
s32 kzPopMatrixN(s32 n);
void kzCopyMatrix(KZS_MATRIX* dst, const KZS_MATRIX* src);
void kzLoadIdentity();
void kzTranslateOpt(KZS_MATRIX* m, f32 x, f32 y, f32 z);
void kzTranslateV(const KZS_VECTOR* v, KZS_MATRIX* m);
void kzScaleOpt(KZS_MATRIX* m, f32 x, f32 y, f32 z);
void kzRotateAxis(KZS_MATRIX* m, const KZS_VECTOR* axis, KZS_ANGLE a);
// current := current x Ry x Rx x Rz, zero angles skipped.
void kzRotateYXZ(KZS_ANGLE ay, KZS_ANGLE ax, KZS_ANGLE az);
void kzInvertMatrixOpt(KZS_MATRIX* m);
void kzClearTranslation(KZS_MATRIX* m);
void kzSubtractFromSaved(const KZS_MATRIX* m);
// dst[i] := current x src[i] with translation.
void kzCalcPoints(s32 count, KZS_VECTOR* dst, const KZS_VECTOR* src);
// current := current mirrored in the plane.
void kzReflectPlane(const KZS_PLANE* plane);
// Screen x, y (640 x 480 virtual units) of a point under the current matrix, the renderer's
// projection and the current viewport.
void kzProjectPoint(f32* out2, const KZS_VECTOR* point);

// ---- Planes and lines ----
f32 kzPlaneDistance(const KZS_PLANE* plane, KZS_VECTOR* foot, const KZS_VECTOR* q);
f32 kzLineDistance(const KZS_LINE* line, KZS_VECTOR* foot, const KZS_VECTOR* q);
f32 kzLinePlaneIntersect(KZS_VECTOR* out, const KZS_LINE* line, const KZS_PLANE* plane);
f32 kzIntersectPlanes(KZS_LINE* out, const KZS_PLANE* a, const KZS_PLANE* b);

// ---- Boxes ----
void kzBoxFromCorners(const KZS_VECTOR* corners8, KZS_VECTOR* outMax, KZS_VECTOR* outMin);
void kzCapsuleBounds(const KZS_CAPSULE* capsule, KZS_VECTOR* outMax, KZS_VECTOR* outMin);
s32 kzBoxesOverlap(const KZS_VECTOR* minA, const KZS_VECTOR* maxB, const KZS_VECTOR* maxA,
                   const KZS_VECTOR* minB);
s32 kzCapsuleHitsBox(const KZS_CAPSULE* capsule, const KZS_BOX8* box);
// Bounds under the current matrix of every vertex of the model's position attributes; returns
// the number of such attributes (0: the bounds are not written).
s32 MeshModelBounds(const KZS_MESH_MODEL* model, KZS_VECTOR* outMax, KZS_VECTOR* outMin);
