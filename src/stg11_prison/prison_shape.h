// The collision shapes of the prison stages' objects (stages 9 and 11): each pushes every kind
// (push mask 0x77), with its form, centre, extents and, where given, tag and attributes.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"

constexpr ColliShape PrisonShape(u8 form, KZS_VECTOR centre, f32 a, f32 b, f32 c, u8 tag = 0, u32 attr = 0) {
    ColliShape s{};
    s.tag = tag;
    s.form = form;
    s.pushMask = 0x77;
    s.attr = attr;
    s.centre = centre;
    s.a = a;
    s.b = b;
    s.c = c;
    return s;
}

// A direction in an object's frame turned into the world's: about y by `yaw`, then about z by
// `roll`.
inline KZS_VECTOR PrisonTurn(KZS_ANGLE yaw, KZS_VECTOR v, KZS_ANGLE roll = 0) {
    KZS_MATRIX m = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    kzRotateY(&m, yaw);
    kzRotateZ(&m, roll);
    KZS_VECTOR out;
    kzCalcVector(&v, &out, &m);
    return out;
}
