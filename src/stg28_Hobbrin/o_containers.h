// The breakable containers as the stages 23, 25, 26, 28, 47, 48, 54 and 59 place them
// (CONTWOOD, CONTIRON, SOLIDBOX). They stack, drop, break, score, throw dust and free an animal
// as the common boxes do, with three differences of their own: their panel pieces carry the
// stages' own panel textures, a container still in its breaking steps keeps its collision
// enlisted whatever player 1's upgrades, and they draw without the dynamic point lights (on the
// stages 60 to 62 a wooden container near the camera is hidden unless it is the one nearest to
// the camera's target, which is drawn half transparent). The solid box is the common one in
// every step, so the lists place the common SolidBoxCreate.
#pragma once

struct Task;

struct KZS_TEXTURE_LIST;

namespace stg28 {
// The containers' named panel lists (null-ended), for the placing stage's archive binding.
extern KZS_TEXTURE_LIST* ContainerTextureLists[];
void ContWoodCreate(Task* task);
void ContWoodExec(Task* task);
void ContWoodDisplay(Task* task);
void ContIronCreate(Task* task);
void ContIronExec(Task* task);
void ContIronDisplay(Task* task);
} // namespace stg28
