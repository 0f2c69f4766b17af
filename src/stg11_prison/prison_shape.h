// The collision shapes of the prison stages' objects (stages 9 and 11): each pushes every kind
// (push mask 0x77), with its form, centre, extents and, where given, tag and attributes.
#pragma once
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
