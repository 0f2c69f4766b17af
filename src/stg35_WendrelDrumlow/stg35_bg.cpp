// Stage 35's background display: the set pieces, colour rings, chase and running lights and the
// ground spot, each switched by the area mask (see ef_wd_setpiece.h). The placements the display
// fixes are here; the models, placed lists, motions, texture lists and UV records come from the
// data module by name.
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stg35_WendrelDrumlow/ef_wd_groundspot.h"
#include "src/stg35_WendrelDrumlow/ef_wd_lights.h"
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"
#include "src/stg35_WendrelDrumlow/stg35.h"
#include "src/task.h"

namespace {
// The values index kNames and g_cache, so a new entry must go into kNames at the same position.
// X_GLOW0 to X_GLOW3 must stay consecutive because the display reaches them as X_GLOW0 + i.
enum Name : s32 {
    X_MACHINES,   // the UV pieces' placed list (61 nodes)
    X_MACHINE_UV, // their UV records (61 pointers; a null one: no UV animation)
    X_GLOW0,
    X_GLOW1,
    X_GLOW2,
    X_GLOW3,
    X_SPIN, // the first node of the spinning parts' sibling chain
    X_WAVE_A,
    X_WAVE_A_MOTION,
    X_WAVE_B,
    X_WAVE_B_MOTION,
    X_LAMP,
    X_CHASE,  // the chase lamps' placed list (four groups of six, group by group)
    X_DOTS,   // the running dots' placed list (rows of 15, 12, 12 and 15)
    X_ARROWS, // the running arrows' placed list (two rows of 6)
    L_MACHINE,
    L_POISON,
    L_SPIN,
    L_WAVE_A,
    L_WAVE_B,
    L_RED_SQUARE,
    L_DOT,
    L_ARROW,
    L_LAND, // the land texture list: its second texture is the ground spot's
    X_COUNT
};
// A name missing at the end would still compile and leave a null pointer in the last place.
const char* const kNames[X_COUNT] = {
    "object_stg35_machines",    "stg35_machine_uvanims",    "object_stg35_glow0",
    "object_stg35_glow1",       "object_stg35_glow2",       "object_stg35_glow3",
    "object_stg35_spin",        "object_stg35_wave_a",      "motion_stg35_wave_a",
    "object_stg35_wave_b",      "motion_stg35_wave_b",      "object_stg35_lamp",
    "object_stg35_chase_lamps", "object_stg35_run_dots",    "object_stg35_run_arrows",
    "texlist_stg35_machine",    "texlist_stg35_poison",     "texlist_stg35_spin",
    "texlist_stg35_wave_a",     "texlist_stg35_wave_b",     "texlist_stg35_red_square",
    "texlist_stg35_dot",        "texlist_stg35_arrow",      "texlist_landtx35",
};
// One cache entry per name under the same index; kEx hands both arrays to the lookups together.
DataExportCache g_cache[X_COUNT] = {};
const SetPieceExports kEx = {kNames, g_cache, "stage 35 set pieces"};

// One area mask per placed machine node, in chain order. The second, 0x1C, is areas 0x4, 0x8 and
// 0x10 together, so that piece shows while player 1 is in one of these three.
constexpr u32 kUvAreas[61] = {
    0x8,     0x1C,   0x8,     0x1E,    0x18,    0x30,    0x60,    0xC0,    0x1C0,   0xC0,    0xC0,
    0x1C0,   0x1E,   0x70,    0x70,    0x3C0,   0x6,     0x6,     0xE,     0xE,     0xE,     0xE,
    0x380,   0x380,  0xF00,   0xF00,   0x10000, 0x10000, 0xE0000, 0xE0000, 0x10000, 0xE,     0xE,
    0x70,    0x70,   0x1C000, 0x1C000, 0xC,     0x70,    0x8000,  0x6,     0xE,     0x70,    0x70,
    0x380,   0xE00,  0x7000,  0x1C000, 0x1C000, 0x18000, 0x10000, 0xC0000, 0x60000, 0x80000, 0xC0000,
    0x78000, 0x1E00, 0x1C00,  0x3C00,  0x3800,  0x1C00,
};
// Holds the node pointers for SetPieceMachinesDraw. The call passes 61 once for this array and for
// kUvAreas, so the lengths must change together.
KZS_OBJECT* g_uvNodes[61] = {};

// A glow piece with a node of its own: the position is fixed here, while the model pointer stays
// null until the display fills it in.
struct Glow {
    u32 area;
    KZS_OBJECT node;
};
Glow g_glow[4] = {
    {0x3E00, {0, nullptr, {270.0f, -35.0f, -1570.0f}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0}},
    {0x3800, {0, nullptr, {545.0f, -180.1f, -1570.0f}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0}},
    {0x60000, {0, nullptr, {572.0f, -2780.05f, -2530.0f}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0}},
    {0xC0000, {0, nullptr, {570.0f, -2715.0f, -3220.02f}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0}}};

// The spinning parts' chain: per group its turn rate, node count and areas.
struct Spin {
    // Angle units per game frame; a negative rate turns the other way.
    s32 rate;
    // How many nodes of the shared chain belong to this group, counted on from where the group
    // before it ended.
    s32 count;
    u32 area;
};
// The counts use 11 chain nodes in order, so changing one moves all later groups onto other nodes.
// At rate 128 a turn of 65536 units takes 512 frames, at 64 it takes 1024.
constexpr Spin kSpins[5] = {
    {128, 2, 0x78000}, {96, 2, 0x70000}, {64, 2, 0x70000}, {-112, 3, 0x70000}, {-80, 2, 0x70000}};

// A wave element's placement: offset, whether the column height counts, areas, yaw.
struct Place {
    f32 x, y, z;
    u32 area;
    KZS_ANGLE yaw;
};
// The first three stand 200 apart in z and are drawn with different phases by WavesA, so their
// order matters.
constexpr Place kWaveA[7] = {{0.0f, 0.0f, 0.0f, 0x6, 0},
                             {0.0f, 0.0f, -200.0f, 0x6, 0},
                             {0.0f, 0.0f, -400.0f, 0xE, 0},
                             {-500.0f, 0.0f, -1100.0f, 0x380, 0},
                             {-230.0f, 0.0f, -1570.0f, 0xE00, -16384},
                             {570.0f, 151.0f, -2595.0f, 0xE0000, 0},
                             {570.0f, -2679.0f, -2845.0f, 0xE0000, 0}};
// Each element sits 100.2 beyond its partner in kWaveA: along -z as a rule, along +x for the
// fifth, which has a quarter turn. An element that is moved needs its partner moved as well.
constexpr Place kWaveB[7] = {{0.0f, 0.0f, -100.2f, 0x6, 0},
                             {0.0f, 0.0f, -300.2f, 0x6, 0},
                             {0.0f, 0.0f, -500.2f, 0xE, 0},
                             {-500.0f, 0.0f, -1200.2f, 0x380, 0},
                             {-129.8f, 0.0f, -1569.5f, 0xE00, -16384},
                             {570.0f, 150.0f, -2695.2f, 0xE0000, 0},
                             {570.0f, -2680.0f, -2945.2f, 0xE0000, 0}};

// Three placements of one and the same lamp set; only the matrix differs between them.
constexpr Place kChase[3] = {{-0.004f, 46.0f, -699.999f, 0xE, 0},
                             {-500.004f, 654.0f, -699.999f, 0x70, 0},
                             {569.996f, 196.0f, -2109.999f, 0x1C000, 0}};
ChaseLampSet g_chase = {};
KZS_OBJECT* g_dots[15 + 12 + 12 + 15] = {};
KZS_OBJECT* g_arrows[12] = {};

// The area is tested before the push, so a hidden element costs no matrix work and each successful
// push meets its one pop.
void DrawAt(const Place& p, f32 yOffset, KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame) {
    if (!SetPieceShown(p.area) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    // Moving first and turning second makes the element rotate about its own place rather than
    // about the stage's origin.
    kzTranslate(m, p.x, p.y + yOffset, p.z);
    if (p.yaw) kzRotateY(m, p.yaw);
    SetPieceGlowMotionDraw(object, motion, nullptr, frame, 0x60606060u);
    kzPopMatrix();
}

// SetPieceWaves calls the lambda with a height, a phase and a step count, and every call draws all
// seven elements at that height.
void WavesA() {
    KZS_OBJECT* const g_waveA = SetPieceObject(kEx, X_WAVE_A);
    const KZS_MOTION* const g_waveAMotion = SetPieceMotion(kEx, X_WAVE_A_MOTION);
    // The first three elements step 53.333 frames of the game apart; the rest go with the first.
    SetPieceWaves(g_waveAMotion, [&](f32 y, f32 phase, s32 steps) {
        // The phase offsets are one and two thirds of 160, which spreads the three elements evenly
        // over that span.
        const f32 f[3] = {SetPieceWaveFrame(phase, steps), SetPieceWaveFrame(phase + 53.333f, steps),
                          SetPieceWaveFrame(phase + 106.667f, steps)};
        DrawAt(kWaveA[0], y, g_waveA, g_waveAMotion, f[0]);
        DrawAt(kWaveA[1], y, g_waveA, g_waveAMotion, f[1]);
        DrawAt(kWaveA[2], y, g_waveA, g_waveAMotion, f[2]);
        for (s32 i = 3; i < 7; i++)
            DrawAt(kWaveA[i], y, g_waveA, g_waveAMotion, f[0]);
    });
}

void WavesB() {
    KZS_OBJECT* const g_waveB = SetPieceObject(kEx, X_WAVE_B);
    const KZS_MOTION* const g_waveBMotion = SetPieceMotion(kEx, X_WAVE_B_MOTION);
    const s32 n = SetPieceMotionFrames(g_waveBMotion);
    // Each motion frame lasts two game frames, in half steps from 0 to n - 0.5. With n = 40, game
    // frame 85 gives 85 % 80 = 5 and so 2.5. The remainder is taken on integers, so a high frame
    // count loses no precision, and n has to be at least 1.
    const f32 frame = (f32)((u32)GameFrameCount % (u32)(2 * n)) * 0.5f;
    for (const Place& p : kWaveB)
        DrawAt(p, 0.0f, g_waveB, g_waveBMotion, frame);
}

void Spins() {
    // One chain serves every group in turn, read only within its data.
    u32 step = 0;
    const KZS_OBJECT* node = SetPieceObject(kEx, X_SPIN);
    // A first node that fails the check becomes null, which makes all the group loops below end at
    // once.
    if (!DataChainNode(nullptr, node, 0, "stage 35 spinners")) node = nullptr;
    for (const Spin& s : kSpins) {
        const bool shown = SetPieceShown(s.area);
        // The chain moves on for hidden groups as well, otherwise the next group would start on
        // the wrong nodes. `step` counts over the whole chain and is not reset per group.
        for (s32 i = 0; i < s.count && node; i++, node = DataSiblingNext(node, ++step, "stage 35 spinners")) {
            // `continue` still runs the loop's advance, so a node without a model is passed over
            // and not repeated.
            if (!shown || !node->model || !kzPushMatrix()) continue;
            KZS_MATRIX* m = kzMatrixStack.current;
            kzTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
            // The turn comes straight from the frame count and nothing is stored: at rate 128,
            // frame 100 adds 12800 to the node's own yaw. The cast brings the sum back to the
            // angle type.
            const KZS_ANGLE yaw = (KZS_ANGLE)(node->ang[1] + s.rate * GameFrameCount);
            if (yaw) kzRotateY(m, yaw);
            kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(node->model));
            kzPopMatrix();
        }
    }
}

// The quarter turn applies to both rings, and the sign of `sweep` is what differs between them.
// The area mask is used for the test here and also passed on to the ring drawing.
void Ring(f32 x, f32 y, f32 z, f32 sweep, u32 area) {
    if (!SetPieceShown(area) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, x, y, z);
    kzRotateY(m, -16384);
    ColourRingArrayDraw(sweep, 4, area);
    kzPopMatrix();
}
} // namespace

// Each group selects its texture list first and is left out if that fails. The order matters
// because a list stays in force for the draws that follow it.
void Stage35BgDisplay(Task* task) {
    SetPieceMachinesDraw(kEx, X_MACHINES, X_MACHINE_UV, L_MACHINE, kUvAreas, g_uvNodes, 61,
                         2u * (u32)GameFrameCount);
    // Each of the 13 cells is held for two frames, so the cycle takes 26: frame 30 gives 15 % 13 =
    // 2.
    const s32 glowCell = (s32)(((u32)GameFrameCount / 2) % 13);
    if (SetPieceTexList(kEx, L_POISON)) {
        for (s32 i = 0; i < 4; i++) {
            Glow& g = g_glow[i];
            // Fetched again on each display. If the model is missing, the draw receives null in
            // place of a node with no model.
            g.node.model = SetPieceModel(kEx, X_GLOW0 + i);
            if (SetPieceShown(g.area)) SetPieceGlowDraw(g.node.model ? &g.node : nullptr, glowCell);
        }
    }
    if (SetPieceTexList(kEx, L_SPIN)) Spins();
    if (SetPieceTexList(kEx, L_WAVE_A)) WavesA();
    if (SetPieceTexList(kEx, L_WAVE_B)) WavesB();
    // Has to come before the two Ring calls, which rely on this choice of models.
    WendrelRingModelsSet(35);
    // x -230 and z -1300 are also limits in Stage35AreaOf, so this ring stands where the areas of
    // its mask meet.
    Ring(-230.0f, -30.0f, -1300.0f, 180.0f, 0x780);
    Ring(720.0f, 120.0f, -1839.5f, -180.0f, 0xF000);
    if (SetPieceShown(0xC0702)) GroundSpotDraw(task, kEx, L_LAND);
    // A global used by the lamp drawing, so it is set before the chase lights below.
    WendrelLampModel = SetPieceModel(kEx, X_LAMP);
    // The two-dimensional lamp table is filled as one flat run, group after group, matching the
    // order of the placed list.
    SetPieceChainNodes(SetPieceObject(kEx, X_CHASE), &g_chase.lamp[0][0], CHASE_GROUPS * CHASE_LAMPS);
    // Selected once and remembered, because all three placements draw with the same list.
    const bool redSquare = SetPieceTexList(kEx, L_RED_SQUARE);
    for (const Place& p : kChase) {
        if (!redSquare || !SetPieceShown(p.area) || !kzPushMatrix()) continue;
        kzTranslate(kzMatrixStack.current, p.x, p.y, p.z);
        MirrorChaseLightsDraw(&g_chase);
        kzPopMatrix();
    }
    // Areas 0x400, 0x800 and 0x1000; elsewhere even the node lookups are skipped.
    if (SetPieceShown(0x1C00)) {
        static const s32 kDotRows[4] = {15, 12, 12, 15};
        SetPieceChainNodes(SetPieceObject(kEx, X_DOTS), g_dots, 15 + 12 + 12 + 15);
        SetPieceChainNodes(SetPieceObject(kEx, X_ARROWS), g_arrows, 12);
        // The push comes second in the condition, so without the texture list no matrix is left on
        // the stack.
        if (SetPieceTexList(kEx, L_DOT) && kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 669.687f, 40.0f, -1569.5f);
            // The start of the current row in g_dots: 0, 15, 27 and 39. The row lengths must add
            // up to the array's 54.
            s32 at = 0;
            for (s32 n : kDotRows) {
                RunLightsDraw(&g_dots[at], n);
                at += n;
            }
            kzPopMatrix();
        }
        if (SetPieceTexList(kEx, L_ARROW) && kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 669.858f, 36.75f, -1569.5f);
            RunLightsDraw(&g_arrows[0], 6);
            RunLightsDraw(&g_arrows[6], 6);
            kzPopMatrix();
        }
    }
}
