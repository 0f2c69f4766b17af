// The harbour's background: the sky dome and the animated sea that follow the camera, the small
// table of circular waves that the rocket launch sends across the sea, the freeze and hiding of
// both during the rocket's flight (with the second fog record), and the stage's own motions of
// "header_stg10". The two-player harbour keeps its own background task but uses the wave table,
// the sea drawing and the motion routines declared here.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"

struct Task;
struct FogRecord;

// One circular wave train on the sea (centre in the sea model's frame).
struct MhWave {
    f32 x, z;
    f32 amplitude;
    s32 frequency; // 16-bit angle units per frame of age
    s32 age;       // frames since creation
    s32 life;      // frames the train lasts at one point
};
static_assert(sizeof(MhWave) == 24);

enum : s32 {
    MH_WAVE_MAX = 5,
    MH_WAVE_FADE = 456,    // a wave goes once its age less its life reaches this
    MH_SEA_SIDE = 11,      // the sea grid is 11 x 11 vertices
    MH_SEA_TEXTURES = 20,
    MH_SEA_ROW_FRAMES = 50,
    MH_SKY_CEILING = 1300, // no sky above this camera height
};

// Background flags: the BgExec task's TaskData1 index byte.
enum : u8 {
    MH_BG_HIDDEN = 0x01,       // sky and sea not drawn, fog record B
    MH_BG_FROZEN = 0x02,       // the sea stays at the saved position
    MH_BG_FREEZE_ASKED = 0x04, // the next sky pass saves the position
};

extern MhWave MhWaveTable[MH_WAVE_MAX]; // live waves packed at the front
extern s32 MhWaveCount;
extern f32 MhWaveHeightCap; // highest crest drawn: 0, 800 during the launch, 2000 in the high flight

// The sea node that the sea is drawn from (its model is the grid's chunk model: the data module's,
// taken by the sea display; null draws nothing), the twenty water textures, and the frame's
// displaced copy of the vertex list.
extern KZS_OBJECT* MhSeaObject;
extern KZS_TEXTURE_LIST MhSeaTextures;
extern u32 MhSeaScratch[2 + 4 * MH_SEA_SIDE * MH_SEA_SIDE + 1];

// The stage's background task (the first "BgExec" made by the init) and the fog records A and B.
extern Task* Stg10BgTask;
extern FogRecord Stg10FogA;
extern FogRecord Stg10FogB;
// What the last background passes drew (bit 0 sky, bit 1 sea), for checks.
extern u8 Stg10BgDrawn;

// The next free wave (age 0, counted in) or null when five are live; the caller fills the rest.
MhWave* MhWaveAdd();
// Every live wave one frame older and moved by (dx, dz); the spent ones leave the table.
void MhWaveStep(f32 dx, f32 dz);
// The sea at the current matrix: the colour rows scroll, the waves raise and whiten the grid,
// the water textures cycle.
void MhSeaDraw();
// Takes the sea node from the data module ("object_stg10_sea"; one line when it is missing) into
// MhSeaObject and returns it.
KZS_OBJECT* MhSeaTake();

void Stg10BgExec(Task* task);
// One step of the harbour background (the exec of stage 10's "BgExec" with 10, stage 57's with
// 57): the waves age, the launch raises the crest cap and freezes, then hides, sky and sea; while
// the frame count is below musicFrames the harbour's music name is selected (nothing starts).
void MhBgStep(Task* task, s32 musicFrames);
void Stg10BgDisplay(Task* task);
void Stg10BgSeaDisplay(Task* task);

// "header_stg10" into the free slots of the shared motion table, and out again (the players are
// stood first).
void Stg10MotionsRegister();
void Stg10MotionsRelease();
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* SeaSkyTextureLists[];
