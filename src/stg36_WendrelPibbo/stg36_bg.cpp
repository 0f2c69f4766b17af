// Stage 36's background display: the set pieces, machines, screw machines, chase lights, colour
// rings and the ground spot, each switched by the area mask but the screw machines, which show in
// every area (see src/stg35_WendrelDrumlow/ef_wd_setpiece.h). The placements the display fixes are
// here; the models, placed lists, motions, texture lists and UV records come from the data module
// by name.
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stg35_WendrelDrumlow/ef_wd_groundspot.h"
#include "src/stg35_WendrelDrumlow/ef_wd_lights.h"
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"
#include "src/stg36_WendrelPibbo/stg36.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// These values index both kNames and g_cache, so the order here must match the strings below. Each
// machine's motion has to come directly after its object, because Machine finds it by adding 1.
enum Name : s32 {
    X_MACHINES,   // the UV pieces' placed list (46 nodes)
    X_MACHINE_UV, // their UV records (46 pointers; a null one: no UV animation)
    X_MACHINE,    // the first three machines share one object and motion
    X_MACHINE_MOTION,
    X_MACHINE3,
    X_MACHINE3_MOTION,
    X_MACHINE4,
    X_MACHINE4_MOTION,
    X_MACHINE5,
    X_MACHINE5_MOTION,
    X_WAVE,
    X_WAVE_MOTION,
    X_SCREW,
    X_SCREW_MOTION,
    X_LAMP,
    X_CHASE_A, // the lamp sets' placed lists (four groups of six, group by group)
    X_CHASE_B,
    L_MACHINE,
    L_MACHINE_WAVE,
    L_WAVE,
    L_SCREW,
    L_RED_SQUARE,
    L_LAND, // the land texture list: its second texture is the ground spot's
    X_COUNT
};
// Sized by X_COUNT, so a name left out at the end compiles as a null pointer instead of failing.
const char* const kNames[X_COUNT] = {
    "object_stg36_machines",      "stg36_machine_uvanims",      "object_stg36_machine",
    "motion_stg36_machine",       "object_stg36_machine3",      "motion_stg36_machine3",
    "object_stg36_machine4",      "motion_stg36_machine4",      "object_stg36_machine5",
    "motion_stg36_machine5",      "object_stg36_wave",          "motion_stg36_wave",
    "object_stg36_screw",         "motion_stg36_screw",         "object_stg36_lamp",
    "object_stg36_chase_lamps_a", "object_stg36_chase_lamps_b", "texlist_stg36_machine",
    "texlist_stg36_machine_wave", "texlist_stg36_wave",         "texlist_stg36_screw",
    "texlist_stg36_red_square",   "texlist_landtx36",
};
DataExportCache g_cache[X_COUNT] = {};
const SetPieceExports kEx = {kNames, g_cache, "stage 36 set pieces"};

// One area mask per UV piece, by the piece's index in the placed list. For example 0x460 is 0x400
// + 0x40 + 0x20, so that piece belongs to three areas.
constexpr u32 kUvAreas[46] = {0x2,  0x2,  0x2,   0x6,   0x6,   0x30, 0x20,  0x420, 0x460, 0x460, 0x460, 0xE,
                              0xE,  0x30, 0x460, 0x2,   0x400, 0xE,  0xE,   0x440, 0x440, 0x900, 0x900, 0x1E,
                              0x1E, 0x1C, 0x18,  0xB00, 0xB00, 0x1E, 0x1C,  0xB00, 0x300, 0xE,   0x1E,  0x1E,
                              0x18, 0x18, 0x30,  0x440, 0xC0,  0xC0, 0x900, 0x900, 0x300, 0x20};
// Handed over together with kUvAreas and the count 46; all three must change together when the
// list grows.
KZS_OBJECT* g_uvNodes[46] = {};

// A placement: position, area mask and turn about Y. The mask counts only where the drawing
// function tests it; Screws does not.
struct Place {
    f32 x, y, z;
    u32 area;
    KZS_ANGLE yaw;
};
// Row i takes its object and motion from kMachineNames[i], so both tables must keep the same
// order.
constexpr Place kMachines[6] = {{0.0f, 0.0f, -250.2f, 0xE, 0},
                                {-720.0f, -608.0f, -1170.2f, 0x440, 0},
                                {-1740.2f, -1308.0f, -1540.0f, 0x900, 16384},
                                {-1991.76f, -1242.25f, -2084.41f, 0x200, 0},
                                {-1991.76f, -1300.25f, -2441.41f, 0x300, 0},
                                {-1992.0f, -1238.0f, -2645.0f, 0x300, 0}};
// Each machine's object and motion names.
constexpr s32 kMachineNames[6] = {X_MACHINE, X_MACHINE, X_MACHINE, X_MACHINE3, X_MACHINE4, X_MACHINE5};

// Wave i belongs to machine i, with the same mask and yaw, about 100 in front of it: z goes from
// -250.2 to -150 for the first. The third is turned by 16384, so its offset runs along x instead,
// from -1740.2 to -1640.
constexpr Place kWaves[3] = {{0.0f, 0.0f, -150.0f, 0xE, 0},
                             {-720.0f, -608.0f, -1070.0f, 0x440, 0},
                             {-1640.0f, -1308.0f, -1540.0f, 0x900, 16384}};

// The screws stand in pairs, 79 to either side of one of the first three machines and 14 above its
// y. For the second machine, x = -720 gives -799 and -641, and y = -608 gives -594.
constexpr Place kScrews[6] = {
    {-1740.0f, -1294.0f, -1461.0f, 0, 16384}, {-79.0f, 14.0f, -250.0f, 0, 0},
    {79.0f, 14.0f, -250.0f, 0, -32768},       {-799.0f, -594.0f, -1170.0f, 0, 0},
    {-641.0f, -594.0f, -1170.0f, 0, -32768},  {-1740.0f, -1294.0f, -1619.0f, 0, -16384}};
// Stands in for the motion's length when the motion is missing or has no frames, which also keeps
// the remainders in the display from dividing by zero.
constexpr s32 kScrewFrames = 205;

constexpr Place kChaseA[2] = {{0.0f, 803.8f, 0.0f, 0x2, 0}, {0.0f, 46.0f, 0.0f, 0x6, 0}};
constexpr Place kChaseB[3] = {{-0.024f, 46.0f, -499.639f, 0xC, 0},
                              {-250.0f, 46.0f, -500.0f, 0x18, 0},
                              {-1990.0f, -1262.0f, -1540.0f, 0x900, 0}};
// Both sets are refilled on every display call before Chase reads them.
ChaseLampSet g_chaseA = {};
ChaseLampSet g_chaseB = {};

// On true the matrix stack is one deeper and the caller must pop it; on false nothing was pushed
// and a pop would unbalance the stack.
bool Enter(const Place& p, f32 yOffset) {
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    // Moving before turning makes the yaw spin the piece about its own place, not about the stage
    // origin.
    kzTranslate(m, p.x, p.y + yOffset, p.z);
    if (p.yaw) kzRotateY(m, p.yaw);
    return true;
}

// The machine variant: constant colour 0.2, texture 0, tint 0x80808080, frame (t mod 2n) / 2.
void Machine(s32 i) {
    // Enter comes last in the test, so an early return leaves no matrix pushed.
    if (!SetPieceShown(kMachines[i].area) || !Enter(kMachines[i], 0.0f)) return;
    KZS_OBJECT* object = SetPieceObject(kEx, kMachineNames[i]);
    const KZS_MOTION* motion = SetPieceMotion(kEx, kMachineNames[i] + 1);
    const s32 n = SetPieceMotionFrames(motion);
    ConstMaterialColour = {0.2f, 0.2f, 0.2f, 0.2f};
    if (object && object->model) ModelTextureNumberSet(static_cast<KZS_CHUNK_MODEL*>(object->model), 0);
    // The motion plays at half speed: with n = 100 the counts 0 to 199 give frames 0 to 99.5, then
    // it starts over. The unsigned cast keeps the remainder from going negative, and n must not be
    // 0.
    SetPieceGlowMotionDraw(object, motion, nullptr, (f32)((u32)GameFrameCount % (u32)(2 * n)) * 0.5f,
                           0x80808080u);
    kzPopMatrix();
}

void Waves() {
    KZS_OBJECT* const g_wave = SetPieceObject(kEx, X_WAVE);
    const KZS_MOTION* const g_waveMotion = SetPieceMotion(kEx, X_WAVE_MOTION);
    // Each callback draws every shown wave at one height and one frame; y reaches Enter as the
    // offset added to the placement's own y.
    SetPieceWaves(g_waveMotion, [&](f32 y, f32 phase, s32 steps) {
        const f32 frame = SetPieceWaveFrame(phase, steps);
        for (const Place& p : kWaves) {
            if (!SetPieceShown(p.area) || !Enter(p, y)) continue;
            SetPieceGlowMotionDraw(g_wave, g_waveMotion, nullptr, frame, 0x60606060u);
            kzPopMatrix();
        }
    });
}

// Draws one layer of all the screws at a shared frame; the display calls it twice with different
// heights and frames.
void Screws(f32 yOffset, s32 frame) {
    KZS_OBJECT* const g_screw = SetPieceObject(kEx, X_SCREW);
    const KZS_MOTION* const g_screwMotion = SetPieceMotion(kEx, X_SCREW_MOTION);
    for (const Place& p : kScrews) {
        // Counted before the checks, so a screw that ends up not drawn is included.
        SetPieceShownCount++;
        if (!g_screw || !g_screwMotion) {
            SetPieceMissing("screw machine");
            continue;
        }
        if (!Enter(p, yOffset)) continue;
        kzDrawMotion(g_screwMotion, g_screw, (f32)frame); // each node through kzDrawModelNode
        kzPopMatrix();
    }
}

// The set's lamp nodes must be filled before this call; it only places and draws them.
void Chase(const Place& p, const ChaseLampSet* set) {
    if (!SetPieceShown(p.area) || !Enter(p, 0.0f)) return;
    MirrorChaseLightsDraw(set);
    kzPopMatrix();
}

// The mask is used twice: to decide whether the ring shows, and as an argument of the ring drawing
// itself.
void Ring(const Place& p, f32 sweep, s32 pulses) {
    if (!SetPieceShown(p.area) || !Enter(p, 0.0f)) return;
    ColourRingArrayDraw(sweep, pulses, p.area);
    kzPopMatrix();
}
} // namespace

void Stage36BgDisplay(Task* task) {
    SetPieceMachinesDraw(kEx, X_MACHINES, X_MACHINE_UV, L_MACHINE, kUvAreas, g_uvNodes, 46,
                         (u32)GameFrameCount);
    if (SetPieceTexList(kEx, L_MACHINE_WAVE)) {
        for (s32 i = 0; i < 6; i++)
            Machine(i);
    }
    if (SetPieceTexList(kEx, L_WAVE)) Waves();
    // 0x54 covers the areas 0x40, 0x10 and 0x4.
    if (SetPieceShown(0x54)) GroundSpotDraw(task, kEx, L_LAND);
    const KZS_MOTION* screwMotion = SetPieceMotion(kEx, X_SCREW_MOTION);
    const s32 n = screwMotion && screwMotion->frameCount ? (s32)screwMotion->frameCount : kScrewFrames;
    if (SetPieceTexList(kEx, L_SCREW)) {
        Screws(0.0f, (s32)((u32)GameFrameCount % (u32)n));
        // The lower layer runs a quarter cycle ahead. With n = 205 the lead is 51, so at count 200
        // the upper layer is at frame 200 and this one at 251 % 205 = 46.
        Screws(-28.0f, (s32)(((u32)(n / 4) + (u32)GameFrameCount) % (u32)n));
    }
    WendrelLampModel = SetPieceModel(kEx, X_LAMP);
    // The lamp table is filled as one flat run, so the placed list's order decides the grouping:
    // with groups of six, node 13 becomes lamp 1 of group 2, counting from 0.
    SetPieceChainNodes(SetPieceObject(kEx, X_CHASE_A), &g_chaseA.lamp[0][0], CHASE_GROUPS * CHASE_LAMPS);
    SetPieceChainNodes(SetPieceObject(kEx, X_CHASE_B), &g_chaseB.lamp[0][0], CHASE_GROUPS * CHASE_LAMPS);
    if (SetPieceTexList(kEx, L_RED_SQUARE)) {
        for (const Place& p : kChaseA)
            Chase(p, &g_chaseA);
        for (const Place& p : kChaseB)
            Chase(p, &g_chaseB);
    }
    // Chosen before the two Ring calls, which pass no models themselves.
    WendrelRingModelsSet(36);
    Ring({-450.0f, -30.0f, -770.0f, 0x38, 0}, 90.0f, 3);
    Ring({-990.0f, -638.0f, -1270.0f, 0x440, -16384}, -180.0f, 4);
}
