// The synthetic stage's data module: one land table per stage number 3 to 59, exported as
// "objLandTable0003" ... "objLandTable0059" like the game's data module, each the flat floor of
// arena_data.cpp (which also holds stage 0's, the garden stage's and the bosses' arenas; stage
// 22's adds two undrawn panel entries past the floor's), beside
// an empty land texture list per stage ("texlist_landtx00" ..., with stage 3's variants
// "texlist_landtx03_main" and "texlist_landtx03_suimen"), stage 13's motion table
// "header_stg13" (stage 10's is in stage_motions_data.cpp), stage 22's UV scroll table "uvcd_stg22" with its
// count "uvcdCount_stg22" (no rows), stage 43's "uvcinfo_stg43", "uvcCount_stg43" (no rows),
// "objLandTable0043_uv" and "texlist_landtx43_uv", stage 44's "uvcinfo_stg44", "uvcCount_stg44"
// (one row without an object) and "objLandTable0044_uv" (empty), and the empty scrolled lands of
// stages 30 and 33 ("objLandTable0030_uv", "objLandTable0033_uv"). Built as a 32-bit shared object
// with the game's own land and model records.
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/land.h"
#include "src/stage_frame.h"
#include "tools/stage_data/flat_floor.h"
#include "tools/stage_data/play_stages.h"

// Stage 13's own motions ("header_stg13"): one motion for slot 299, a row with slot 5000 that
// lies outside the shared table (skipped), and the end row.
static KZS_MOTION g_stage13Motion = {nullptr, 30, 2, 1};
extern "C" {
__attribute__((visibility("default"))) StageMotionRecord header_stg13[3] = {
    {299, 4, &g_stage13Motion}, {5000, 4, &g_stage13Motion}, {-1, 0, nullptr}};
}

// Stage 22's main land: the floor, then one entry for each panel model (stage22_panels_data.cpp),
// drawn-flagged without collision bits and past the table's drawn part (the land itself draws
// none of them: the stage's panel trees stand in their place): the first panel 300 to the right
// of the floor's centre and 200 into the screen, the second as far to the left, turned half round.
extern "C" KZS_MESH_MODEL model_fenni_bk0607_nc_1ti, model_fenni_bk0607_nc_2ti;
namespace {
KZS_OBJECT g_stage22PanelNodes[2] = {{0,
                                      &model_fenni_bk0607_nc_1ti,
                                      {300.0f, -20.0f, -200.0f},
                                      {0, 0, 0},
                                      {1.0f, 1.0f, 1.0f},
                                      nullptr,
                                      nullptr,
                                      0.0f},
                                     {0,
                                      &model_fenni_bk0607_nc_2ti,
                                      {-300.0f, -20.0f, -200.0f},
                                      {0, 0x8000, 0},
                                      {1.0f, 1.0f, 1.0f},
                                      nullptr,
                                      nullptr,
                                      0.0f}};
constinit LandEntry g_stage22Land[3] = {
    {}, // the floor's
    {{300.0f, -20.0f, -200.0f}, 20.0f, &g_stage22PanelNodes[0], 0, 0, LAND_DRAWN},
    {{-300.0f, -20.0f, -200.0f}, 20.0f, &g_stage22PanelNodes[1], 0, 0, LAND_DRAWN}};

LandTable StageLand(int stage) {
    return stage == 22 ? StageFloorTableWith(g_stage22Land, 3) : StageFloorTable();
}
} // namespace

#define STAGE_LAND(nn)                                                                                       \
    extern "C" {                                                                                             \
    __attribute__((visibility("default"))) LandTable objLandTable00##nn = StageLand(1##nn - 100);            \
    __attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx##nn = {nullptr, 0};               \
    }

extern "C" {
__attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx03_main = {nullptr, 0};
__attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx03_suimen = {nullptr, 0};
// Stage 22's UV scroll rows (12 bytes each: object, UV animation, mode) and their count.
__attribute__((visibility("default"))) u32 uvcd_stg22[3] = {0, 0, 0};
__attribute__((visibility("default"))) s32 uvcdCount_stg22 = 0;
// Stage 43's UV scroll rows (20 bytes each: kind, object, UV keys, v and u speed; none), its
// scrolled land (no entries) and that land's texture list.
__attribute__((visibility("default"))) u32 uvcinfo_stg43[5] = {0, 0, 0, 0, 0};
__attribute__((visibility("default"))) s32 uvcCount_stg43 = 0;
__attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx43_uv = {nullptr, 0};
// Stage 44's texture-scroll rows (16 bytes each: object, UV keys, v speed, u speed; one row
// without an object) and their count.
__attribute__((visibility("default"))) u32 uvcinfo_stg44[4] = {0, 0, 0, 0};
__attribute__((visibility("default"))) s32 uvcCount_stg44 = 1;
}
extern "C" {
__attribute__((visibility("default"))) LandTable objLandTable0030_uv = {}; // no entries
__attribute__((visibility("default"))) LandTable objLandTable0033_uv = {}; // no entries
__attribute__((visibility("default"))) LandTable objLandTable0043_uv = {}; // no entries
__attribute__((visibility("default"))) LandTable objLandTable0044_uv = {}; // no entries
}
// Stage 0's and the garden stage's land are on the floor's own file (arena_data.cpp).
extern "C" {
__attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx00 = {nullptr, 0};
__attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx90 = {nullptr, 0};
}
PLAY_STAGE_NUMBERS(STAGE_LAND)
