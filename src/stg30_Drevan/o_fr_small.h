// The smaller objects of stage 30: placed meteors (spinning or still), the scrolling and blinking
// signs, the bobbing light bar, the wind ring, the floating platforms with up to four parts, the
// liftable picture and the tunnel sound trigger. Their models and texture lists come from the
// data module by name (a missing one draws nothing after one log line); the meteors' spheres
// follow their models' radii, and our own shapes stand for the collision of the signs, the bar
// and the platforms.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/datalib.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

namespace stg30 {
// Meteors (o_fr_meteo): METEO_MOVE and METEO_MOVE_FAR spin, METEO_SET and METEO_SET_FAR stand.
void MeteoMoveCreate(Task* task);
void MeteoSetCreate(Task* task);
void MeteoDisplay(Task* task);
// The sphere radius of a meteor kind (0.7 of the model's, 0 without it, plus 10 for kinds 0 and 3).
f32 MeteoRadius(s32 kind);

// Signs (o_fr_sign).
void SignTrickCreate(Task* task);
void SignEndECreate(Task* task);
void SignShipCreate(Task* task);
void SignEndCreate(Task* task);
void SignEndExec(Task* task);
void ArrowCreate(Task* task);
// An arrow sign at its SET place: the variant's (scale x >= 1: the second) texture list and base,
// then the base's first child and that child's sibling at their nodes, blinking in turn. look
// holds the two variants' trees (0, 1) and texture lists (2, 3).
void ArrowDraw(const TaskData1* d, DataExportTable<4>* look);
void LightBarCreate(Task* task);
void LightBarExec(Task* task);
// The lit lamp and the next one of the light bar at a frame (numbered backward when reversed).
void LightBarLamps(s32 frame, bool reversed, s32* lit, s32* next);

// The wind ring and the tunnel sound (o_fr_ringkaz).
void RingKazCreate(Task* task);
void RingKazExec(Task* task);
void SeTunnelCreate(Task* task);
void SeTunnelExec(Task* task);

// Floating platforms (o_fr_stage).
void PlatformCreate(Task* task);
void PlatformDisplay(Task* task);
void PlatformDestroy(Task* task);
// Which of the four parts rotation x enables (bit i set: part i).
u32 PlatformParts(s32 rotX);

// The liftable picture (o_fr_pic).
void PicCreate(Task* task);
} // namespace stg30
