// Street lights, the fan, lamp posts, ambient sound emitters and the police car's siren of the
// city street.
//
// GLIGHT / GLIGHT2: a glowing halo (third display pass) whose trail streaks when the view moves;
// the light record (two trails, one per screen) rides in the TaskWork64 slot. GLIGHT2 packs its
// parameters 1-3 (red, green, blue in 0..1, each clamped to 255) every frame into rotation x as
// the halo colour 0xFF000000 | RGB and into rotation y as the streak colour 0x50000000 | RGB.
// FUN: a fan whose blades turn (timer += 384 a frame) over a solid drum. TREEST: a lamp post
// whose head faces the camera. SE_KAZE: gusts around player 1 inside its box; SE_TOPPU: a
// continuous gust sound. The siren rides on a police car (index 1) or stands alone (index 0,
// culled by distance); its pitch follows the change of its distance to the camera.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/stg14_highway/o_rh_light.h"

struct Task;

// The highway light's record (two trails).
using Stg17LightRecord = GlowLightRecord;
Stg17LightRecord* Stg17LightRecordOf(const Task* task);

// A light farther than this behind the view draws nothing; beyond the trail distance its trail is
// emptied.
inline constexpr f32 GLIGHT_BEHIND = 100.0f;
inline constexpr f32 GLIGHT_TRAIL_DEPTH = 350.0f;

void Stg17GLightCreate(Task* task);
void Stg17GLight2Create(Task* task);
void Stg17GLight2Exec(Task* task);
void Stg17GLightHalo(Task* task);
void Stg17GLight2Halo(Task* task); // "GLIGHT2": the halo and trail in the light's own colour
void Stg17GLightFree(Task* task);
// The halo pass of a light whose view-space depth is given (positive in front of the camera).
void Stg17GLightHaloAt(Task* task, const KZS_VECTOR* view, f32 depth);

void Stg17FanCreate(Task* task);
void Stg17FanExec(Task* task);
void Stg17FanDisplay(Task* task);
void Stg17TreeStCreate(Task* task);
void Stg17TreeStDisplay(Task* task);
void Stg17SeKazeCreate(Task* task);
void Stg17SeKazeExec(Task* task);
void Stg17SeToppuCreate(Task* task);
void Stg17SeToppuExec(Task* task);
void Stg17SirenStart(Task* task);
void Stg17SirenExec(Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg17LightTextureLists[];
