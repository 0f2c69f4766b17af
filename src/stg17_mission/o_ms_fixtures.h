// Street fixtures of the city street: the revolving warning lamp RLIGHT, the sand barrel BUFFER
// with the sand heap "ObjectSand" it leaves, and the stamping press HAMMER.
//
// RLIGHT: timer += 384 a frame; not drawn with its view depth below -25. BUFFER: a player attack
// (or the status hit bit) bursts it once for 20 points and for good; the heap grows 0.3 a frame
// from its third frame up to 7, then fades for 30 frames and goes. HAMMER: a press standing on
// dynamic ground whose stroke follows the frame count (HammerPhase of the city run's crusher,
// speed = rotation z & 0xFFF); its offset is the 16-byte record's first float.
#pragma once
#include "src/gametypes.h"

struct Task;

inline constexpr s32 BUFFER_POINTS = 20;
inline constexpr f32 SAND_HEAP_HEIGHT = 7.0f;

void Stg17RLightCreate(Task* task);
void Stg17RLightExec(Task* task);
void Stg17RLightDisplay(Task* task);
void Stg17BufferCreate(Task* task);
void Stg17BufferExec(Task* task);
void Stg17BufferDisplay(Task* task);
void Stg17SandStart(Task* task);
void Stg17SandExec(Task* task);
void Stg17SandDisplay(Task* task);
void Stg17SandDisplay3(Task* task);
f32 Stg17SandHeight(const Task* task);
void Stg17PressCreate(Task* task);
void Stg17PressExec(Task* task);
void Stg17PressDisplay(Task* task);
f32 Stg17PressOffset(const Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg17FixtureTextureLists[];
