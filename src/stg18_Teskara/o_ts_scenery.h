// Stage 18's standable scenery, each scaled uniformly by scale x + 1: solid pieces in the dynamic
// collision list ("CANOE", "CHIN", "CHIN2", "CHIN3", "SHELF", "PALM"; their collision is tested
// only while a player is near), the post "STAKE" with a collision shape, and the basin "POOL" with
// four walls, a solid rim (a child's dynamic land, on only while a player is near it and within 20
// of its height) and an animated water surface.
#pragma once

struct Task;

namespace stg18 {
void CanoeCreate(Task* task);
void ChinCreate(Task* task);
void Chin2Create(Task* task);
void Chin3Create(Task* task);
void ShelfCreate(Task* task);
void PalmCreate(Task* task);
void SceneryExec(Task* task);
void SceneryDisplay(Task* task);
void StakeCreate(Task* task);
void StakeDisplay(Task* task);
void PoolCreate(Task* task);
void PoolDisplay(Task* task);
void PoolWaterDisplay(Task* task);
void PoolRimExec(Task* task);
} // namespace stg18
