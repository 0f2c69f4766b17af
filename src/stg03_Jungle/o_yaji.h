// Stage 3's arrow signs YAJI and YAJI2, scaled by their parameters (P + 1 on each axis; the
// model's culling radius grows with the largest), and the fence SAKU with one solid collision
// box scaled the same way (also placed by stages 4 and 19).
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;

void YajiCreate(Task* task);  // "YAJI"
void Yaji2Create(Task* task); // "YAJI2"
void YajiDisplay(Task* task);
void Yaji2Display(Task* task);
void SakuCreate(Task* task); // "SAKU"
void SakuDisplay(Task* task);
// The factor the sign's culling radius takes for the draw: max(P1, P2, P3) + 1.
f32 YajiRadiusScale(const TaskData1* d);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* SignTextureLists[];
