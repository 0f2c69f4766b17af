// Stage 32's doors. "BIGSHUTTER": a large shutter whose panels slide apart once its switch is on
// (the inner parts 65 units at 0.5 a frame, then the outer 65.5 at 1 a frame; then it is gone for
// good); a switch turned off while it opens snaps it shut. Its solid parts are child pieces that
// exist only while a player is near it and within 50 of its height. "METEOSHUT": a shutter that
// a blast (collision tag 19) breaks open.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

namespace stg32 {
enum : u8 { SHUTTER_CLOSED = 0, SHUTTER_OPENING = 1, SHUTTER_OPEN = 2 };
enum : u8 { METEOSHUT_CLOSED = 0, METEOSHUT_BROKEN = 1 };
constexpr f32 SHUTTER_INNER_MAX = 65.0f;
constexpr f32 SHUTTER_OUTER_MAX = 65.5f;

struct BigShutterWork {
    f32 inner, outer; // slides
};
struct BigShutterPieceWork {
    u8 side;  // 1: the panel itself, 0: its inner part
    u8 panel; // the panel's node
};

void BigShutterCreate(Task* task);
void BigShutterExec(Task* task);
void BigShutterDisplay(Task* task);
void BigShutterDestroy(Task* task);
void BigShutterPieceStart(Task* task);
void BigShutterPieceExec(Task* task);
void BigShutterPieceDestroy(Task* task);
BigShutterWork* BigShutterWorkOf(const Task* task);
// The world point of a piece of the shutter (position, facing) with the slides.
KZS_VECTOR BigShutterPiecePlace(const TaskData1* shutter, const BigShutterWork* w, s32 panel, s32 side);

void MeteoShutCreate(Task* task);
void MeteoShutExec(Task* task);
void MeteoShutDisplay(Task* task);
void MeteoShutDestroy(Task* task);
} // namespace stg32
