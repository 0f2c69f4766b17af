// A land node copied from its template and set at an object's place, turned about y only: it
// takes its own translation and turn (the template's no-translate and no-rotate flags cleared).
#pragma once
#include "src/Kzutil/kzmodel.h"

inline void LandNodePlace(KZS_OBJECT* node, const KZS_VECTOR& at, KZS_ANGLE yaw) {
    node->evalFlags &= ~(u32)(KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE);
    node->pos[0] = at.x;
    node->pos[1] = at.y;
    node->pos[2] = at.z;
    node->ang[0] = 0;
    node->ang[1] = yaw;
    node->ang[2] = 0;
}
