// Helpers shared by the land files: collision models of objects, object matrices without the
// library stack, and the walk over a collision model's polygons as triangles.
#pragma once
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"

inline LandColliModel* LandModelOf(const KZS_OBJECT* o) {
    return o ? (LandColliModel*)o->model : nullptr;
}

inline void LandMatrixIdentity(KZS_MATRIX* m) {
    *m = KZS_MATRIX{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
}

// m := m x diag(x, y, z).
inline void LandMatrixScale(KZS_MATRIX* m, f32 x, f32 y, f32 z) {
    for (s32 r = 0; r < 3; r++) {
        m->m[r * 4 + 0] *= x;
        m->m[r * 4 + 1] *= y;
        m->m[r * 4 + 2] *= z;
    }
}

inline f32 LandScaleMax(const KZS_OBJECT* o) {
    f32 s = o->scale[0];
    if (o->scale[1] > s) s = o->scale[1];
    if (o->scale[2] > s) s = o->scale[2];
    return s;
}

inline f32 LandScaleMin(const KZS_OBJECT* o) {
    f32 s = o->scale[0];
    if (o->scale[1] < s) s = o->scale[1];
    if (o->scale[2] < s) s = o->scale[2];
    return s;
}

// The model centre rotated by the object's angles (Y, X, Z with KZOBJ_ROTATE_YXZ, else Z, Y, X)
// plus the position.
inline void LandRotatedCentre(const KZS_OBJECT* o, const LandColliModel* m, KZS_VECTOR* out) {
    KZS_MATRIX r;
    LandMatrixIdentity(&r);
    if (o->evalFlags & KZOBJ_ROTATE_YXZ) {
        kzRotateY(&r, o->ang[1]);
        kzRotateX(&r, o->ang[0]);
        kzRotateZ(&r, o->ang[2]);
    } else {
        kzRotateZYX(&r, o->ang[2], o->ang[1], o->ang[0]);
    }
    kzCalcPoint(&r, out, &m->centre, 1);
    out->x += o->pos[0];
    out->y += o->pos[1];
    out->z += o->pos[2];
}

// Calls fn(c0, c1, c2, attribute) for every triangle of the model's mesh sets, vertices
// transformed by m (or copied as they are when m is null). Polygons of n vertices give n - 2
// triangles in strip order. Indices outside the point array end the polygon; a strip longer
// than 1024 ends its mesh set. Arrays of a file image or the data module are read only within it
// (an index list that runs past it ends its mesh set there). Returns 0 when fn asked to stop (by returning
// false), else 1.
template <typename Fn> s32 LandModelTriangles(const LandColliModel* model, const KZS_MATRIX* m, Fn&& fn);

s32 LandModelTrianglesCheck(const LandColliModel* model); // logs a malformed model once

template <typename Fn> s32 LandModelTriangles(const LandColliModel* model, const KZS_MATRIX* m, Fn&& fn) {
    if (!model || !model->points || !model->meshSets || model->pointCount <= 0) return 1;
    const s32 points = (s32)ConvertCountWithin(model->points, (u32)model->pointCount, sizeof(KZS_VECTOR),
                                               "land collision model: points", model);
    const u32 sets = ConvertCountWithin(model->meshSets, model->meshSetCount, sizeof(LandMeshSet),
                                        "land collision model: mesh sets", model);
    const u32 materials =
        model->materials ? ConvertCountWithin(model->materials, model->materialCount, sizeof(LandMaterial),
                                              "land collision model: materials", model)
                         : 0;
    bool bad = false;
    for (u32 s = 0; s < sets; s++) {
        const LandMeshSet& set = model->meshSets[s];
        if (!set.indices) continue;
        u32 kind = set.typeAndMaterial >> 14, material = set.typeAndMaterial & 0x3FFF;
        u32 attribute = 0;
        if (material < materials) attribute = model->materials[material].attribute;
        const s16* ix = set.indices;
        // Halfwords of the index list that may be read (unbounded for a list made with a set of no
        // file image).
        const u32 roomBytes = ConvertRoomHeld(&set, ix, "land collision model: index list");
        const u32 room = roomBytes == CONVERT_ROOM_MADE ? 0xFFFFFFFFu : roomBytes / 2;
        for (u32 p = 0; p < set.polygonCount; p++) {
            const u32 used = (u32)(ix - set.indices);
            if (kind >= 2 && used >= room) {
                ConvertCountWithin(set.indices, used + 1, 2, "land collision model: index list");
                break;
            }
            u32 n, flip = 0;
            if (kind == 0)
                n = 3;
            else if (kind == 1)
                n = 4;
            else {
                u16 head = (u16)*ix++;
                n = head & 0x7FFF;
                flip = head >> 15;
                if (n > 1024) {
                    bad = true;
                    break;
                }
            }
            if ((u64)(ix - set.indices) + n > room) {
                ConvertCountWithin(set.indices, (u32)(ix - set.indices) + n, 2,
                                   "land collision model: index list");
                break;
            }
            KZS_VECTOR v[3];
            for (u32 i = 0; i < n; i++) {
                s16 k = ix[i];
                if (k < 0 || k >= points) {
                    bad = true;
                    break;
                }
                KZS_VECTOR w = model->points[k];
                if (m) kzCalcPoint(m, &w, &w, 0);
                if (i < 2) {
                    v[i] = w;
                    continue;
                }
                v[2] = w;
                KZS_VECTOR a = v[0], b = v[1], c = v[2];
                if (((i - 2) + flip) & 1) {
                    KZS_VECTOR t = b;
                    b = c;
                    c = t;
                }
                if (!fn(a, b, c, attribute)) return 0;
                v[0] = v[1];
                v[1] = v[2];
            }
            ix += n;
        }
    }
    if (bad) LandModelTrianglesCheck(model);
    return 1;
}

// The cached polygon of each contact of the last sphere test (LandContacts), for callers that
// collect the touched polygons themselves (the camera collision).
extern const LandPoly* LandContactPoly[LAND_CONTACT_MAX];
