// Stage 36's background display: the set pieces, machines, screw machines, chase lights, colour
// rings and the ground spot, each switched by the area mask but the screw machines, which show in
// every area (see src/stg35_WendrelDrumlow/ef_wd_setpiece.h). Models, nodes, motions and UV records
// are stage data still to come: the placements the display fixes are here.
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stg35_WendrelDrumlow/ef_wd_groundspot.h"
#include "src/stg35_WendrelDrumlow/ef_wd_lights.h"
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"
#include "src/stg36_WendrelPibbo/stg36.h"
#include "src/task.h"

namespace {
constexpr u32 kUvAreas[46] = {0x2,   0x2,   0x2,  0x6,   0x6,   0x30,  0x20,  0x420, 0x460, 0x460, 0x460, 0xE,
                              0xE,   0x30,  0x460, 0x2,  0x400, 0xE,   0xE,   0x440, 0x440, 0x900, 0x900, 0x1E,
                              0x1E,  0x1C,  0x18, 0xB00, 0xB00, 0x1E,  0x1C,  0xB00, 0x300, 0xE,   0x1E,  0x1E,
                              0x18,  0x18,  0x30, 0x440, 0xC0,  0xC0,  0x900, 0x900, 0x300, 0x20};
SetPieceUv g_uv[46];

struct Place {
    f32 x, y, z;
    u32 area;
    KZS_ANGLE yaw;
};
constexpr Place kMachines[6] = {{0.0f, 0.0f, -250.2f, 0xE, 0},
                                {-720.0f, -608.0f, -1170.2f, 0x440, 0},
                                {-1740.2f, -1308.0f, -1540.0f, 0x900, 16384},
                                {-1991.76f, -1242.25f, -2084.41f, 0x200, 0},
                                {-1991.76f, -1300.25f, -2441.41f, 0x300, 0},
                                {-1992.0f, -1238.0f, -2645.0f, 0x300, 0}};
KZS_OBJECT* g_machine[6] = {};
const KZS_MOTION* g_machineMotion[6] = {};

constexpr Place kWaves[3] = {{0.0f, 0.0f, -150.0f, 0xE, 0},
                             {-720.0f, -608.0f, -1070.0f, 0x440, 0},
                             {-1640.0f, -1308.0f, -1540.0f, 0x900, 16384}};
KZS_OBJECT* g_wave = nullptr;
const KZS_MOTION* g_waveMotion = nullptr;

constexpr Place kScrews[6] = {{-1740.0f, -1294.0f, -1461.0f, 0, 16384}, {-79.0f, 14.0f, -250.0f, 0, 0},
                              {79.0f, 14.0f, -250.0f, 0, -32768},       {-799.0f, -594.0f, -1170.0f, 0, 0},
                              {-641.0f, -594.0f, -1170.0f, 0, -32768},  {-1740.0f, -1294.0f, -1619.0f, 0, -16384}};
KZS_OBJECT* g_screw = nullptr;
const KZS_MOTION* g_screwMotion = nullptr;
constexpr s32 kScrewFrames = 205;

constexpr Place kChaseA[2] = {{0.0f, 803.8f, 0.0f, 0x2, 0}, {0.0f, 46.0f, 0.0f, 0x6, 0}};
constexpr Place kChaseB[3] = {{-0.024f, 46.0f, -499.639f, 0xC, 0},
                              {-250.0f, 46.0f, -500.0f, 0x18, 0},
                              {-1990.0f, -1262.0f, -1540.0f, 0x900, 0}};
ChaseLampSet g_chaseA = {};
ChaseLampSet g_chaseB = {};

bool Enter(const Place& p, f32 yOffset) {
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, p.x, p.y + yOffset, p.z);
    if (p.yaw) kzRotateY(m, p.yaw);
    return true;
}

// The machine variant: constant colour 0.2, texture 0, tint 0x80808080, frame (t mod 2n) / 2.
void Machine(s32 i) {
    if (!SetPieceShown(kMachines[i].area) || !Enter(kMachines[i], 0.0f)) return;
    const s32 n = SetPieceMotionFrames(g_machineMotion[i]);
    ConstMaterialColour = {0.2f, 0.2f, 0.2f, 0.2f};
    SetPieceGlowMotionDraw(g_machine[i], g_machineMotion[i], nullptr,
                           (f32)((u32)GameFrameCount % (u32)(2 * n)) * 0.5f, 0x80808080u);
    kzPopMatrix();
}

void Waves() {
    const s32 n = SetPieceMotionFrames(g_waveMotion);
    s32 l = (s32)((f32)n / 0.375f);
    if (l < 1) l = 1;
    for (s32 k = 0; k < 2; k++) {
        for (s32 q = k; q <= k + 2; q += 2) {
            const f32 frame = (f32)((s32)((f32)q * (f32)n / 1.5f + (f32)GameFrameCount) % l) * 0.375f;
            for (const Place& p : kWaves) {
                if (!SetPieceShown(p.area) || !Enter(p, 62.0f * (f32)k - 31.0f)) continue;
                SetPieceGlowMotionDraw(g_wave, g_waveMotion, nullptr, frame, 0x60606060u);
                kzPopMatrix();
            }
        }
    }
}

void Screws(f32 yOffset, s32 frame) {
    for (const Place& p : kScrews) {
        SetPieceShownCount++;
        if (!g_screw || !g_screwMotion) {
            SetPieceMissing("screw machine");
            continue;
        }
        if (!Enter(p, yOffset)) continue;
        kzSetMotion(g_screwMotion, (f32)frame);
        kzDrawMotionTree(g_screw);
        kzPopMatrix();
    }
}

void Chase(const Place& p, const ChaseLampSet* set) {
    if (!SetPieceShown(p.area) || !Enter(p, 0.0f)) return;
    MirrorChaseLightsDraw(set);
    kzPopMatrix();
}

void Ring(const Place& p, f32 sweep, s32 pulses) {
    if (!SetPieceShown(p.area) || !Enter(p, 0.0f)) return;
    ColourRingArrayDraw(sweep, pulses, p.area);
    kzPopMatrix();
}
} // namespace

void Stage36BgDisplay(Task* task) {
    SetPieceFrameBegin();
    const s32 cell = SetPieceTextureCell((u32)GameFrameCount);
    for (s32 i = 0; i < 46; i++) {
        g_uv[i].area = kUvAreas[i];
        SetPieceUvDraw(g_uv[i].area, g_uv[i].node, g_uv[i].uv, cell, (u32)GameFrameCount);
    }
    for (s32 i = 0; i < 6; i++)
        Machine(i);
    Waves();
    if (SetPieceShown(0x54)) GroundSpotDraw(task, "texlist_landtx36");
    const s32 n = g_screwMotion && g_screwMotion->frameCount ? (s32)g_screwMotion->frameCount : kScrewFrames;
    Screws(0.0f, (s32)((u32)GameFrameCount % (u32)n));
    Screws(-28.0f, (s32)(((u32)(n / 4) + (u32)GameFrameCount) % (u32)n));
    for (const Place& p : kChaseA)
        Chase(p, &g_chaseA);
    for (const Place& p : kChaseB)
        Chase(p, &g_chaseB);
    Ring({-450.0f, -30.0f, -770.0f, 0x38, 0}, 90.0f, 3);
    Ring({-990.0f, -638.0f, -1270.0f, 0x440, -16384}, -180.0f, 4);
}
