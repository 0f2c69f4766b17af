// A collision record of one shape, written in place: ColliAttachOne(task, {.form = COLLI_FORM_SPHERE,
// .state = 1, .a = 5.0f}, 3); the fields not named are zero (tag, push mask, angles always). As
// ColliAttach (the record keeps its own copy): 1, or 0 when it could not be made.
#pragma once
#include "src/c_colli.h"

struct ColliOneShape {
    u8 form = 0;
    u8 state = 0;
    u32 attr = 0;
    KZS_VECTOR centre = {0.0f, 0.0f, 0.0f};
    f32 a = 0.0f, b = 0.0f, c = 0.0f;
};

inline s32 ColliAttachOne(Task* task, const ColliOneShape& one, s32 kind) {
    ColliShape s = {};
    s.form = one.form;
    s.state = one.state;
    s.attr = one.attr;
    s.centre = one.centre;
    s.a = one.a;
    s.b = one.b;
    s.c = one.c;
    return ColliAttach(task, &s, 1, kind);
}
