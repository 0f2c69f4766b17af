// Splashes and water ripples: the per-player "SplashExec" task that throws droplet rings when its
// player lands in or runs through shallow water, the expanding ripple rings "ObjectWaterripple",
// and the splash column with its burst of drops for something big falling into water.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/particlecore.h"
#include "src/task.h"

// Colour of the splash droplets; set whenever a splash task is made.
extern u32 SplashColour;
// Installed by stages with water (WaterRippleCreate); null: none.
extern Task* (*RippleHook)(const KZS_VECTOR* centre, const KZS_VECTOR* growth, f32 startScale);

Task* SplashTaskCreate(s32 player);
void SplashExec(Task* task);
void SplashFree(Task* task);

// A ripple ring growing from startScale by growth.x a frame up to growth.z (0.025 and 1.0 when
// growth is null), then fading.
Task* WaterRippleCreate(const KZS_VECTOR* centre, const KZS_VECTOR* growth, f32 startScale);
void WaterRippleInit(Task* task);
void WaterRippleExec(Task* task);
void WaterRippleDraw(Task* task);
void WaterRippleFree(Task* task);

// The ripple ring of the game data ("object_waterripple"), shared by the bubbles' rings; null
// (logged once per loaded module) when the data has none.
KZS_OBJECT* WaterRippleObject();
// The splash texture list the ripples and splash columns draw with (null until loaded).
extern KZS_TEXTURE_LIST* SplashTexList;
// Loads the stage's splash archive ("BSPLASHDL" on stage 18, "BSPLASHLB1" on 34, 37, 38 and 65,
// "BSPLASH" elsewhere) into SplashTexList (a list loaded before is released first); and releases it.
void SplashTexLoad();
void SplashTexRelease();

Particle* SplashDropSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale);
// A splash column of size a (when a > 0) and a burst of drops of strength b (when b > 0) with
// three ripples while RippleHook is set; returns the column task or null.
Task* SplashBurstCreate(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 a, f32 b);
void SplashColumnExec(Task* task);
// The column's display: the splash shape with its motion, then a wider, flatter copy.
void SplashColumnDraw(Task* task);
