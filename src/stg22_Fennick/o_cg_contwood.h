// The boxes of stage 22 that fall along the current gravity inside the travel range of their SET
// parameters (extents along x, y and z from the spawn point; negative: the range lies on the
// negative side): the solid box SGOLID, the wooden container CGWOOD (any attack breaks it) and the
// iron container CGIRON (only an attacker with the object-breaking upgrade breaks it). When
// gravity turns they slide, bounce at the ends of their range (an arrival faster than 2 thumps:
// sound, dust and a rumble), and a broken one may free an animal and never comes back.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_TEXTURE_LIST;

// The work record (its 16-byte slot holds the pointer; the bounce factor is the task's user word).
struct GravityBoxWork {
    KZS_VECTOR start;
    KZS_VECTOR velocity;
};
static_assert(sizeof(GravityBoxWork) == 24);

enum : u8 { GBOX_WHOLE = 0, GBOX_BREAKING = 1, GBOX_BROKEN = 2 };
enum : s32 { GBOX_SOLID = 0, GBOX_WOOD = 1, GBOX_IRON = 2 };

namespace stg22 {
void SolidBoxCreate(Task* task);
void ContWoodCreate(Task* task);
void ContIronCreate(Task* task);
void SolidBoxExec(Task* task);
void ContWoodExec(Task* task);
void ContIronExec(Task* task);
void GravityBoxDraw(Task* task); // SGOLID's; the containers have their own
void WoodBoxDraw(Task* task);
void IronBoxDraw(Task* task);
void GravityBoxFree(Task* task);
// The landing thump: sound 16, a dust burst on the box's face toward gravity, a rumble for a
// player within 150.
void ContainerImpact(Task* task);
} // namespace stg22

GravityBoxWork* GravityBoxWorkOf(const Task* task);
f32 GravityBoxBounce(const Task* task);
// The per-frame gravity gain of a kind (0.055, 0.054, 0.056).
f32 GravityBoxGain(s32 kind);
// One motion step of a box along the axis with extent e from start: the position is kept inside
// the range; an arrival at an end faster than 2 reports true (a thump) and every arrival turns
// the speed back into the range times the bounce factor.
bool GravityBoxAxisStep(f32* pos, f32* vel, f32 start, f32 e, f32 bounce);
// Fourteen kind-D dust puffs from the point in random directions (each draws its size, speed and
// start distance in that order).
void Stg22DustBurst(const KZS_VECTOR* at);
// The resting level of a box's panels along the gravity axis: the coordinate of the box face
// toward the gravity (10 from its centre, 10 above the position) on the axis where |GravityDir|
// passes 0.9; none (CONT_NO_GROUND) when it passes on no axis.
f32 Stg22PanelFaceFloor(const TaskData1* d);
// The 24 box panels (rows of 16, 4 and 4) from 10 above the position, resting at floor.
void Stg22BoxPanels(const TaskData1* d, f32 floor, KZS_TEXTURE_LIST* tex);
// Whether the animal of a contents byte comes out for the fraction r (0 to 1), and its kind.
bool GravityBoxAnimal(u8 contents, f32 r, s32* kind);
