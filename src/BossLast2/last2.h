// The second final boss (stage 66, "boss_last2"): the fight in space. The stage module builds the
// scene (black sky, a planet travelling with the camera, a red tint that grows as the fight drags
// on) and the star field that streams past the camera; the boss and the players' super forms
// come with their own files.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;

// ---- Stage module (last2_stage.cpp) ----
void LastBoss2StageInit();
void LastBoss2StageFree();
void LastBoss2StageStart(Task* task);
// The stage task's exec after the first frame: the background time factor.
void LastBoss2TimeStep(Task* task);
void LastBoss2BgDisplay(Task* task);
void LastBoss2RedOverlay(Task* task);
// 0 up to frame 7200, rising to 1 at frame 18000.
f32 LastBoss2TimeFactor(s32 frame);
// The factor the stage task keeps (0 without a stage task).
f32 LastBoss2TimeFactorOf(const Task* stageTask);

// ---- Boss (boss_l2.cpp) ----
extern Task* LastBoss2Task;
Task* LastBoss2Create();

// ---- Star field and shared helpers (ef_b2_hosi.cpp) ----
// The field is a cloud of the floating-lights kind (its record HosiWork: 600 points in one group,
// kept by HosiTask), centred 500 in front of screen 0's camera.
enum : s32 { LAST2_STARS = 600 };
constexpr f32 LAST2_STAR_RADIUS = 500.0f;
extern Task* HosiTask;
extern KZS_TEXTURE_LIST LastBoss2ModelTex; // "modeltex_bosslast2"
extern KZS_TEXTURE_LIST LastBoss2EffTex;   // "efftex_bosslast2"
extern KZS_TEXTURE_LIST LastBoss2Eff2Tex;  // "efftex2_bosslast1"
extern KZS_TEXTURE_LIST LastBoss2TitleTex; // "titletex_bosslast2"
// The star field (once: nothing when HosiTask exists or an allocation fails).
Task* LastBoss2HosiCreate();
void LastBoss2HosiExec(Task* task);
void LastBoss2HosiDisplay(Task* task);
// The point 500 in front of screen s's camera (the origin without one).
void CameraPointAhead(KZS_VECTOR* out, s32 s);
void LastBoss2TexturesLoad();
void LastBoss2TexturesRelease();
