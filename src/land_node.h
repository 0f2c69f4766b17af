// A land node copied from its template and set at an object's place: turned about y only
// (LandNodePlace), or carried whole by the object's matrix (LandNodeCarried). Either way it
// takes its own translation and turn (the template's no-translate and no-rotate flags cleared).
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"

inline void LandNodePlace(KZS_OBJECT* node, const KZS_VECTOR& at, KZS_ANGLE yaw) {
    node->evalFlags &= ~(u32)(KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE);
    node->pos[0] = at.x;
    node->pos[1] = at.y;
    node->pos[2] = at.z;
    node->ang[0] = 0;
    node->ang[1] = yaw;
    node->ang[2] = 0;
}

// The template copied into node with the object's three turns, and placed where the template's
// own offset lands under the object's matrix m. Returns that place.
inline KZS_VECTOR LandNodeCarried(KZS_OBJECT* node, const KZS_OBJECT& tmpl, const KZS_ANGLE* ang,
                                  const KZS_MATRIX& m) {
    LandNodeCopy(node, &tmpl);
    node->evalFlags &= ~(u32)(KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE);
    node->ang[0] = ang[0];
    node->ang[1] = ang[1];
    node->ang[2] = ang[2];
    const KZS_VECTOR local = {tmpl.pos[0], tmpl.pos[1], tmpl.pos[2]};
    KZS_VECTOR world;
    kzCalcPoint(&m, &world, &local, 0);
    node->pos[0] = world.x;
    node->pos[1] = world.y;
    node->pos[2] = world.z;
    return world;
}
