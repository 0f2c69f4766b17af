// Stage 7's water levels, debris field and background routines (see suimen.h).
#include "src/stg07_coalmine/suimen.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/land.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/fog_task.h"
#include "src/datalib.h"
#include "src/stage_object_start.h"
#include "src/uvanim.h"
#include "src/OBJECT/o_bubble.h"
#include "src/OBJECT/o_switch.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/stg07_coalmine/o_cm_mine.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"
#include "src/vibration.h"
#include "src/figure/tarvo/time_stop.h"

// Keeps one of three water levels in force and runs what depends on it. The manager turns the
// switch flags into WaterLevel, marks the old level's children for release and, once none is left,
// spawns the lift and the surfaces listed for the new level. Surfaces register their collision
// node and draw a sheet whose vertices are rewritten before the draw. Height queries read the same
// table filtered by WaterLevel, so their answer changes at once, ahead of the visible surfaces.
// The background display compares the camera with that height to pick the fog, to run or pause the
// debris field and to gate the ambient sound.
s32 WaterLevel = 0;
Task* SuimenManagerTask = nullptr;
Task* MizugomiTask = nullptr;
FogRecord Stg07FogUnder;
FogRecord Stg07FogAbove;
KZS_TEXTURE_LIST SuimenWaterTex = {nullptr, 0};

namespace {
const char kDebrisFile[] = "ef_cm_mizugomi";

// The surfaces' nodes sit at their rectangles' centres; their flat meshes are the four corners.
// Each node's land model is the data module's collision model of that surface, taken when the
// surface is made (a module loaded later serves); without it the surface draws but has no land.
const char* const kSurfaceLand[WATER_SURFACE_COUNT] = {
    "object_stg07_cl_suimen00", "object_stg07_cl_suimen01", "object_stg07_cl_suimen02", "object_stg07_cl_suimen03",
    "object_stg07_cl_suimen04", "object_stg07_cl_suimen05", "object_stg07_cl_suimen06", "object_stg07_cl_suimen07",
    "object_stg07_cl_suimen08", "object_stg07_cl_suimen09", "object_stg07_cl_suimen10", "object_stg07_cl_suimen11",
    "object_stg07_cl_suimen12", "object_stg07_cl_suimen13", "object_stg07_cl_suimen14", "object_stg07_cl_suimen15"};
DataExportTable<WATER_SURFACE_COUNT> g_surfaceLand = {kSurfaceLand, "water surfaces"};
#define NODE(i, x, y, z) {0, nullptr, {x, y, z}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0}
// The model fields start null: WaterSurfaceCreate fills them and WaterSurfaceDestruct clears them,
// so these nodes must stay writable although the table that points at them is const.
KZS_OBJECT g_nodes[WATER_SURFACE_COUNT] = {
    NODE(0, -340.0f, 120.0f, -245.0f),     NODE(1, 0.0f, 120.0f, 0.0f),        NODE(2, 335.0f, 120.0f, -367.5f),
    NODE(3, -600.0f, 120.0f, 242.5f),      NODE(4, -550.0f, 120.007f, -140.0f), NODE(5, 218.7f, -87.246f, -278.5f),
    NODE(6, 394.7f, -87.246f, -315.0f),    NODE(7, 270.0f, -90.0f, -270.0f),    NODE(8, 325.0f, -93.875f, -550.0f),
    NODE(9, 0.0f, -90.0f, 0.0f),           NODE(10, -550.0f, -90.0008f, -140.0f), NODE(11, 0.0f, -248.0f, 0.0f),
    NODE(12, 325.0f, -248.0f, -650.0f),    NODE(13, 175.0f, -248.0f, 355.0f),   NODE(14, 145.5f, -248.0f, 545.0f),
    NODE(15, 325.0f, -248.136f, -314.0f)};
#undef NODE
#define QUAD(hx, hz) {{-hx, 0.0f, hz}, {-hx, 0.0f, -hz}, {hx, 0.0f, hz}, {hx, 0.0f, -hz}}
// Half extents in x and z about the node, so surface 1 with 270, 270 at the origin covers -270 to
// 270 both ways. The corner order is the one SheetCorners uses.
const f32 kQuads[WATER_SURFACE_COUNT][4][3] = {
    QUAD(70.0f, 25.0f),   QUAD(270.0f, 270.0f), QUAD(65.0f, 392.5f), QUAD(25.0f, 242.5f),
    QUAD(140.0f, 140.0f), QUAD(78.7f, 61.5f),   QUAD(42.3f, 25.0f),  QUAD(130.0f, 70.0f),
    QUAD(25.0f, 210.0f),  QUAD(200.0f, 200.0f), QUAD(140.0f, 140.0f), QUAD(200.0f, 200.0f),
    QUAD(25.0f, 110.0f),  QUAD(35.0f, 155.0f),  QUAD(150.5f, 35.0f), QUAD(25.0f, 26.0f)};
#undef QUAD

KZS_TEXTURE_NAME g_debrisNames[1] = {{"zud32_mi001", 0, nullptr}};
KZS_TEXTURE_LIST g_debrisTex = {g_debrisNames, 1};

// The task owns this record and, as a second allocation, its points. The slot belongs to the
// caller and is only cleared through here.
struct DebrisWork {
    KZS_VECTOR* points;
    s32 count;
    Task** slot;
    u32 spare;
};
// Holds with 4-byte pointers; 8-byte ones would make the record larger.
static_assert(sizeof(DebrisWork) == 16);

// Takes a fresh draw from the game's generator on each call; a draw of 16384 gives 0.5.
f32 Rnd() {
    return (f32)GameRandom() / 32768.0f;
}

const CameraView* View() {
    return CameraViewDrawn();
}

// Only marks the children; a surface releases itself when its own exec sees the mark, so the ring
// is not changed while it is walked. The ring closes on its first child, hence the second stop
// condition.
void ChildrenRetire(Task* manager) {
    Task* first = manager->child;
    if (!first) return;
    Task* c = first;
    do {
        c->userWord = 1;
        c = c->next;
    } while (c && c != first);
}

// The flag is set even while the fog is locked; only the update that applies it is held back.
void FogSend(u8 on) {
    KzFogEnable = on;
    if (!KzFogLock) kzUpdateFog();
}
} // namespace

// With flag 0 the length is uniform in distance, not in volume, so points crowd the centre: about
// half fall within half the radius, which is an eighth of the volume. With flag 1 and radius 100
// the length lies between 95 and 100.
void RandomVectorInSphere(KZS_VECTOR* out, f32 radius, s32 flag) {
    const f32 length = flag ? radius - 5.0f * Rnd() : radius * Rnd();
    // 182.04445 is 65536 / 360, turning degrees into binary angles: a draw of 0.25 gives 90
    // degrees, or 0x4000.
    const KZS_ANGLE a = (KZS_ANGLE)(Rnd() * 360.0f * 182.04445f);
    const KZS_ANGLE b = (KZS_ANGLE)(Rnd() * 360.0f * 182.04445f);
    KZS_MATRIX m = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    kzRotateZ(&m, a);
    kzRotateX(&m, b);
    const KZS_VECTOR up = {0.0f, length, 0.0f};
    kzCalcVector(&up, out, &m);
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* SuimenTextureLists[] = {&g_debrisTex, nullptr};

// Rows 0-6 belong to level 0, 7-10 to level 1 and 11-15 to level 2. A row's index must match its
// name in kSurfaceLand, because WaterSurfaceCreate finds the land model by the row's position
// here.
const WaterSurfaceRecord WaterSurfaceTable[WATER_SURFACE_COUNT] = {
    {0, &g_nodes[0], 0, kQuads[0], 4},   {0, &g_nodes[1], 0, kQuads[1], 4},   {0, &g_nodes[2], 0, kQuads[2], 4},
    {0, &g_nodes[3], 0, kQuads[3], 4},   {0, &g_nodes[4], 0, kQuads[4], 4},   {0, &g_nodes[5], 0, kQuads[5], 4},
    {0, &g_nodes[6], 0, kQuads[6], 4},   {1, &g_nodes[7], 0, kQuads[7], 4},   {1, &g_nodes[8], 0, kQuads[8], 4},
    {1, &g_nodes[9], 0, kQuads[9], 4},   {1, &g_nodes[10], 1, kQuads[10], 4}, {2, &g_nodes[11], 1, kQuads[11], 4},
    {2, &g_nodes[12], 0, kQuads[12], 4}, {2, &g_nodes[13], 0, kQuads[13], 4}, {2, &g_nodes[14], 0, kQuads[14], 4},
    {2, &g_nodes[15], 0, kQuads[15], 4}};

// ---- Manager ----------------------------------------------------------------------------------

Task* SuimenManagerCreate() {
    // Null also means that a manager already exists, not just that the spawn failed.
    if (SuimenManagerTask) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 1, SuimenManagerWait, "SuimenManager");
    if (!t) return nullptr;
    // byte3 holds the level last applied; the exec sees a change when it differs from WaterLevel.
    t->data1->byte3 = 0;
    SuimenManagerTask = t;
    WaterLevel = 0;
    return t;
}

void SuimenManagerWait(Task* task) {
    TaskData1* d = task->data1;
    d->timer++;
    // The switch to the real exec waits for player 1 and for the timer to pass 3, so until then no
    // surfaces exist and no height hook is set.
    if (PlayerData1Tbl[0] && d->timer > 3) {
        StageObjectStart(task, SuimenManagerExec, SuimenManagerDisplay, SuimenManagerDestruct);
        // A hook that is already in place is left alone; the destructor likewise removes only this
        // one.
        if (!WaterHeightHook) WaterHeightHook = WaterSurfaceHeightAt;
    }
}

// The steps depend on their order: the reset comes before the switches are read, the switches
// settle WaterLevel before the change is detected, and building comes last because it needs the
// applied level and an empty child list.
void SuimenManagerExec(Task* task) {
    TaskData1* d = task->data1;
    // 1. The first frames of a stage (and of every restart) start at level 0.
    if ((WaterLevel != 0 || d->byte3 != 0) && GameFrameCount < 5) {
        // Both values are reset together, so step 4 sees no difference and a restart plays no
        // flood sound.
        d->byte3 = 0;
        WaterLevel = 0;
        ChildrenRetire(task);
    }
    // 2. Radio group: the last switch turned on of another level wins; exactly one stays on.
    s32 candidate = -1;
    // The loop overwrites its candidate on the way up, so with two other switches on at once the
    // higher level number wins: at level 0 with flags 2 and 3 on, level 2 is taken.
    for (s32 level = 0; level < WATER_LEVEL_COUNT; level++)
        if (level != WaterLevel && (SwitchFlags[level + 1] & 1)) candidate = level;
    if (candidate >= 0) WaterLevel = candidate;
    for (s32 level = 0; level < WATER_LEVEL_COUNT; level++) {
        u8& s = SwitchFlags[level + 1];
        // Bit 0 is left on for the current level alone, bit 1 is set on all three and the other
        // bits are kept. At level 1 with plain flags this gives 2, 3, 2, so bit 0 on another
        // switch next frame can only be a new choice.
        s = (u8)((s & ~1u) | (level == WaterLevel ? 1u : 0u) | 2u);
    }
    // 3. The stop sound and the strong rumble after a change.
    if (task->userWord != 0) {
        // Counts down from the 100 set in step 4. As this step runs first, the count starts on the
        // following frame, and a further change meanwhile restarts it, leaving one stop sound at
        // the end.
        task->userWord--;
        if (task->userWord == 0) {
            SeStart(2, nullptr, 0, 0);
            VibStart(0, 50, 0, 6);
        }
    }
    // 4. A level change: flood sound, rumble, every child retires.
    if (d->byte3 != WaterLevel && WaterLevel <= 2) {
        // The first argument is 1 when the level number rises, which means the water falls, and 0
        // when the water rises.
        SeKeep(d->byte3 < WaterLevel ? 1 : 0, d, 1, 0, WATER_SOUND_FRAMES);
        task->userWord = WATER_SOUND_FRAMES;
        VibStartRamp(0, 2, 38, 10);
        ChildrenRetire(task);
        // Recording the level here makes the change fire once; without it the sound and the
        // retiring would repeat on each frame.
        d->byte3 = (u8)WaterLevel;
    }
    // 5. Building the level's lift and surfaces.
    if (!task->child && GameFrameCount >= 5) {
        // Retired children leave in their own exec, so the build waits for the list to empty. Old
        // and new surfaces therefore never share the list, and the old nodes are let go before new
        // ones are taken.
        if (d->byte3 < 3) {
            if (Task* lift = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, MineLiftCreate, task)) {
                // The lift starts at -24.53 for level 0 and at -234.53 for levels 1 and 2, turned
                // a quarter about y.
                lift->data1->pos = {0.0f, d->byte3 == 0 ? -24.53f : -234.53f, 0.0f};
                lift->data1->ang[0] = 0;
                lift->data1->ang[1] = 0x4000;
                lift->data1->ang[2] = 0;
                lift->data1->index = 1;
            }
        }
        // The draw kind travels in the action byte, where WaterSurfaceDisplay reads it to choose
        // between the two sheets.
        for (const WaterSurfaceRecord& r : WaterSurfaceTable)
            if (r.level == WaterLevel)
                if (Task* s = WaterSurfaceCreate(task, r)) s->data1->action = r.drawKind;
    }
}

namespace {
DataExportCache g_backdrop[2];
} // namespace

void SuimenManagerDisplay(Task*) {
    if (TaskLevelsHiddenHere()) return;
    // Bound before the level test, so the water list is current even at the lowest level, where
    // nothing is drawn here.
    kzSetTextureList(&SuimenWaterTex);
    if (WaterLevel >= 2) return; // the lowest level has no backdrop
    KZS_OBJECT* tree = static_cast<KZS_OBJECT*>(
        WaterLevel == 0 ? DataExportOnce(&g_backdrop[0], "object_stg07_suimen_backdrop0", "water levels")
                        : DataExportOnce(&g_backdrop[1], "object_stg07_suimen_backdrop1", "water levels"));
    if (!tree) return;
    kzDrawObject(tree);
    // The animation step is written after the draw, so it shows the next time this model is drawn.
    if (tree->model)
        ModelTextureNumberSet(static_cast<KZS_CHUNK_MODEL*>(tree->model), ClockStep(GameFrameCount, 1, 15));
}

void SuimenManagerDestruct(Task* task) {
    // Both globals are cleared only if they still refer to this manager, so a successor's hook or
    // pointer survives.
    if (WaterHeightHook == WaterSurfaceHeightAt) WaterHeightHook = nullptr;
    if (SuimenManagerTask == task) SuimenManagerTask = nullptr;
}

// ---- Surfaces ---------------------------------------------------------------------------------

void WaterSurfaceBounds(const WaterSurfaceRecord& rec, KZS_VECTOR* centre, f32* halfX, f32* halfZ) {
    // The first point seeds both limits, so the zeros count only for an empty list, which yields a
    // zero-sized rectangle at the node. Surface 0, with half extents 70 and 25 at x -340, z -245,
    // spans x -410 to -270 and z -270 to -220.
    f32 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (s32 i = 0; i < rec.pointCount; i++)
        for (s32 a = 0; a < 3; a++) {
            const f32 v = rec.points[i][a];
            if (i == 0 || v < lo[a]) lo[a] = v;
            if (i == 0 || v > hi[a]) hi[a] = v;
        }
    const f32* p = rec.node->pos;
    *centre = {(lo[0] + hi[0]) / 2.0f + p[0], (lo[1] + hi[1]) / 2.0f + p[1], (lo[2] + hi[2]) / 2.0f + p[2]};
    *halfX = (hi[0] - lo[0]) / 2.0f;
    *halfZ = (hi[2] - lo[2]) / 2.0f;
}

// The point's own height is ignored, so callers must compare it with the result themselves. Above
// the origin the answer is 120, -90 or -248 for levels 0, 1 and 2. WATER_NONE lies far below the
// stage, so a test for being under water fails where there is none.
f32 WaterSurfaceHeightAt(const KZS_VECTOR* p) {
    if (!p) return WATER_NONE;
    for (const WaterSurfaceRecord& r : WaterSurfaceTable) {
        if (r.level != WaterLevel) continue;
        KZS_VECTOR c;
        f32 hx, hz;
        WaterSurfaceBounds(r, &c, &hx, &hz);
        if (c.x - hx < p->x && p->x < c.x + hx && c.z - hz < p->z && p->z < c.z + hz) return c.y;
    }
    return WATER_NONE;
}

// The record must be a row of WaterSurfaceTable itself: it is matched by address, and a copy would
// get no land model.
Task* WaterSurfaceCreate(Task* manager, const WaterSurfaceRecord& rec) {
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, WaterSurfaceExec, manager);
    if (!t) return nullptr;
    t->disp2 = WaterSurfaceDisplay;
    t->dest = WaterSurfaceDestruct;
    const KZS_OBJECT* tmpl = nullptr;
    for (s32 i = 0; i < WATER_SURFACE_COUNT; i++)
        if (&WaterSurfaceTable[i] == &rec) tmpl = g_surfaceLand.Object(i);
    rec.node->model = tmpl ? tmpl->model : nullptr;
    if (const LandColliModel* m = static_cast<const LandColliModel*>(rec.node->model))
        Stage05LandAdd(3u | Stage05SizeClass(m->radius + 15.0f), rec.node, t);
    // The slot borrows a pointer to the static table row; nothing is allocated, so the destructor
    // clears it without freeing.
    t->work64 = reinterpret_cast<TaskWork64*>(const_cast<WaterSurfaceRecord*>(&rec));
    t->userWord = 0;
    return t;
}

void WaterSurfaceExec(Task* task) {
    if (task->userWord) {
        task->data1->status &= (u16)~0x100u;
        TaskRelease(task);
    }
}

namespace {
// The two water sheets: chunk models rewritten in place before each draw (vertex positions and
// colours, strip texture coordinates, texture number). A vertex carries a position and an ARGB
// colour (vertex chunk 35); the strips (chunk 65) read texture coordinates in 1/255 units.
constexpr u32 kSheetRim = 0xDCB2B2B2u;   // alpha 220, grey 178
constexpr u32 kSheetPatch = 0xA0B2B2B2u; // the patch centre: alpha 160, grey 178
// Four corners, six ring vertices and the patch centre. The cut-out's six strips hold 28 vertex
// entries and fill 100 of the 128 polygon words, so added strips need both limits checked.
constexpr s32 kSheetMaxVerts = 11;
constexpr s32 kSheetMaxWords = 128;

struct SheetStrip {
    u8 count;
    u8 index[5];
};
// The cut-out sheet: the rectangle's corners 0-3 (-x +z, -x -z, +x +z, +x -z) joined to the
// patch's ring 4-9 in four bands, and the patch a fan of six triangles about vertex 10 (two
// strips of three triangles).
constexpr SheetStrip kCutoutStrips[] = {{4, {0, 4, 2, 9}},    {5, {9, 2, 7, 3, 5}}, {4, {3, 5, 1, 6}},
                                        {5, {6, 1, 8, 0, 4}}, {5, {9, 7, 10, 5, 6}}, {5, {6, 8, 10, 4, 9}}};
constexpr SheetStrip kQuadStrips[] = {{4, {0, 1, 2, 3}}};

// The model points into this struct's own arrays, so a copied Sheet would still draw from the
// original's data.
struct Sheet {
    u32 vertexWords[2 + kSheetMaxVerts * 4 + 1];
    u16 polygonWords[kSheetMaxWords];
    KZS_CHUNK_MODEL model;
};
Sheet g_cutout;
Sheet g_quad;

// Writes the sheet's lists for its vertices (x, z at y 0) and strips; the texture number steps
// through the surface animation (entries 15-28) with the game frame.
void SheetWrite(Sheet& s, const f32 (*xz)[2], s32 count, u32 lastColour, const SheetStrip* strips, s32 stripCount,
                f32 radius) {
    // The head word's upper half counts the words that follow it before the end mark: one count
    // word and four per vertex, so 45 for 11 vertices.
    u32* v = s.vertexWords;
    *v++ = ((1u + (u32)count * 4u) << 16) | 35u;
    *v++ = (u32)count << 16;
    for (s32 i = 0; i < count; i++) {
        const f32 p[3] = {xz[i][0], 0.0f, xz[i][1]};
        std::memcpy(v, p, 12);
        // Only the last vertex can differ in colour, so a sheet with a patch must put its centre
        // last.
        v[3] = i == count - 1 ? lastColour : kSheetRim;
        v += 4;
    }
    *v = 0xFFu;
    u16* w = s.polygonWords;
    // Read before the word is overwritten, so its top two bits carry over from the last write;
    // they start at zero because the sheets are static.
    const u16 keep = (u16)(w[1] & 0xC000u);
    *w++ = 8; // texture
    *w++ = (u16)(keep | (15 + ClockStep(GameFrameCount, 1, 14)));
    *w++ = 17; // diffuse material, white
    *w++ = 2;
    *w++ = 0xFFFF;
    *w++ = 0xFFFF;
    *w++ = 65; // strips with texture coordinates
    // The size slot is reserved here and filled once the strips are written; it counts the words
    // after itself, 91 for the cut-out.
    u16* size = w++;
    u16* body = w;
    *w++ = (u16)stripCount;
    for (s32 k = 0; k < stripCount; k++) {
        *w++ = strips[k].count;
        for (s32 j = 0; j < strips[k].count; j++) {
            // Coordinates come from the position within the rectangle, so the texture keeps one
            // scale on surfaces of any size: x 0 gives 1280 and z 0 gives -1025. The cast passes
            // through s16 because converting a negative float straight to an unsigned type is
            // undefined.
            const f32* q = xz[strips[k].index[j]];
            *w++ = strips[k].index[j];
            *w++ = (u16)(s16)((q[0] + 270.0f) * 4.7407408f);
            *w++ = (u16)(s16)(255.0f - (q[1] + 270.0f) * 4.7407408f);
        }
    }
    *size = (u16)(w - body);
    *w = 0x00FF;
    s.model = {s.vertexWords, s.polygonWords, {0.0f, 0.0f, 0.0f}, radius};
}

void SheetCorners(f32 (*xz)[2], f32 hx, f32 hz) {
    xz[0][0] = -hx, xz[0][1] = hz;
    xz[1][0] = -hx, xz[1][1] = -hz;
    xz[2][0] = hx, xz[2][1] = hz;
    xz[3][0] = hx, xz[3][1] = -hz;
}

// Pins the patch to the sheet: with half width 70 and the player at x 90, ring vertices from 65 to
// 115 end up between 65 and 70. Unclamped, the patch would stick out past the rim.
f32 Clamp(f32 v, f32 h) {
    return v < -h ? -h : v > h ? h : v;
}

// The half diagonal plus a margin of 50: about 124.3 for a 70 by 25 sheet.
f32 SheetRadius(f32 hx, f32 hz) {
    return std::sqrt(hx * hx + hz * hz) + 50.0f;
}
} // namespace

void WaterSheetDrawQuad(f32 hx, f32 hz) {
    f32 xz[4][2];
    SheetCorners(xz, hx, hz);
    SheetWrite(g_quad, xz, 4, kSheetRim, kQuadStrips, 1, SheetRadius(hx, hz));
    kzSetTextureList(&SuimenWaterTex);
    kzDrawModel(&g_quad.model);
}

void WaterSheetDrawCutout(const KZS_VECTOR* local, f32 hx, f32 hz) {
    if (!local) {
        WaterSheetDrawQuad(hx, hz);
        return;
    }
    f32 xz[kSheetMaxVerts][2];
    SheetCorners(xz, hx, hz);
    // The patch shrinks with the player's distance from the surface: radius 25 at the surface, 10
    // at 30 units away and 0 from 50 on. At 0 the ring collapses onto the centre, so the same
    // strips draw a sheet with no visible patch.
    f32 r = 25.0f - std::fabs(local->y) * 0.5f;
    if (r <= 0.0f) r = 0.0f;
    // Maps six steps of about 60 degrees, starting at +x and turning through +z, to the vertex
    // numbers the strips expect: step 0 is vertex 7 at +x and step 3 is vertex 8 at -x. Reordering
    // either side alone would cross the triangles.
    static const s32 kRingVertex[6] = {7, 9, 4, 8, 6, 5};
    for (s32 k = 0; k < 6; k++) {
        const KZS_ANGLE a = (KZS_ANGLE)(0x4000 - k * 0x2AAA);
        xz[kRingVertex[k]][0] = Clamp(local->x + r * kzSin(a), hx);
        xz[kRingVertex[k]][1] = Clamp(local->z + r * kzCos(a), hz);
    }
    xz[10][0] = Clamp(local->x, hx);
    xz[10][1] = Clamp(local->z, hz);
    SheetWrite(g_cutout, xz, kSheetMaxVerts, kSheetPatch, kCutoutStrips, (s32)std::size(kCutoutStrips),
               SheetRadius(hx, hz));
    kzSetTextureList(&SuimenWaterTex);
    kzDrawModel(&g_cutout.model);
}

void WaterSurfaceDisplay(Task* task) {
    if (TaskLevelsHiddenHere() || !PlayerData1Tbl[0]) return;
    const WaterSurfaceRecord* rec = reinterpret_cast<const WaterSurfaceRecord*>(task->work64);
    const CameraView* v = View();
    if (!rec || !v) return;
    // Saved because these globals are shared by other drawing; they are put back at the end even
    // when the surface is skipped.
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    DrawCtrlFlags = (flags & ~0x220u) | 0x8810u;
    KzChunkBlendBits = 0x2500u; // source alpha, inverse source alpha
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = 0xB00; // ignore light, ignore specular, use alpha
    KzChunkStateDirty |= 8u;
    // Replaces the top six bits with the same two blend factors, 4 and 5, and keeps the lower 26.
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    KZS_VECTOR c;
    f32 hx, hz;
    WaterSurfaceBounds(*rec, &c, &hx, &hz);
    // The sheet is drawn only with the camera at or above it. The push is tested last, so the pop
    // inside the block always has a matching push.
    if (c.y <= v->pos.y && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, c.x, c.y, c.z);
        if (task->data1->action == 0) {
            const TaskData1* p =
                CameraCurScreen >= 0 && CameraCurScreen < 4 ? PlayerData1Tbl[CameraCurScreen] : nullptr;
            KZS_VECTOR local;
            // Uses the player of the screen being drawn, so in split screen the patch follows each
            // view's own player. On surface 1 a player at height 110 gives a local y of -10 and a
            // patch radius of 20.
            if (p) local = {p->pos.x - c.x, p->pos.y - c.y, p->pos.z - c.z};
            WaterSheetDrawCutout(p ? &local : nullptr, hx, hz);
        } else {
            WaterSheetDrawQuad(hx, hz);
        }
        kzPopMatrix();
    }
    DrawCtrlFlags = flags;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
}

void WaterSurfaceDestruct(Task* task) {
    const WaterSurfaceRecord* r = reinterpret_cast<const WaterSurfaceRecord*>(task->work64);
    // The collision entry is removed by its node, before the node's model is cleared.
    DynColliRemove(task, r ? r->node : nullptr);
    if (r) r->node->model = nullptr; // the module's model is taken again when the surface is made
    task->work64 = nullptr;
}

// ---- Debris -----------------------------------------------------------------------------------

void PlayerCameraMidpoint(KZS_VECTOR* out) {
    // Without player 1 the output is left untouched, so callers should hold a usable value in it
    // beforehand.
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    const CameraView* v = CameraViewPtr[0];
    if (v)
        *out = {(p->pos.x + v->pos.x) / 2.0f, (p->pos.y + v->pos.y) / 2.0f, (p->pos.z + v->pos.z) / 2.0f};
    else
        *out = p->pos;
}

f32 MizugomiWave(s32 f) {
    // The amplitudes add up to 0.44, which bounds the result either way; the debris exec uses its
    // absolute value.
    return 0.06f * kzSin(FrameAngle(f, 368)) + 0.08f * kzSin(FrameAngle(f, 176)) +
           0.3f * kzSin(FrameAngle(f, 21));
}

Task* MizugomiCreate(Task** slot) {
    if (!PlayerData1Tbl[0]) return nullptr;
    Task* t = TaskNewLinked(1, MizugomiExecute, "MizugomiExec");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    DebrisWork* w = t->data1 ? static_cast<DebrisWork*>(MemCallocG(1, sizeof(DebrisWork), kDebrisFile, 300)) : nullptr;
    KZS_VECTOR* pts =
        w ? static_cast<KZS_VECTOR*>(MemCallocG(MIZUGOMI_POINTS, sizeof(KZS_VECTOR), kDebrisFile, 301)) : nullptr;
    // One test covers a failure of any of the three allocations. The destructor is not installed
    // yet, so the work record has to be freed by hand here.
    if (!pts) {
        if (w) MemFreeG(w, kDebrisFile, 303);
        TaskRelease(t);
        return nullptr;
    }
    // Setting the centre now keeps the first exec from seeing a huge jump and throwing the whole
    // field to its rim.
    PlayerCameraMidpoint(&t->data1->pos);
    w->points = pts;
    w->count = MIZUGOMI_POINTS;
    w->slot = slot;
    for (s32 i = 0; i < MIZUGOMI_POINTS; i++) RandomVectorInSphere(&pts[i], 100.0f, 0);
    SlotSet(t->work64, w);
    t->disp = MizugomiDisplay;
    t->dest = MizugomiDestruct;
    if (slot) *slot = t;
    return t;
}

void MizugomiExecute(Task* task) {
    TaskData1* d = task->data1;
    DebrisWork* w = SlotAs<DebrisWork*>(task->work64);
    if (!PlayerData1Tbl[d->byte3 & 1] || !w) {
        TaskRelease(task);
        return;
    }
    // Nothing drifts while time stands still (only Tarvo's stages stop it).
    if (TimeStopMask) return;
    KZS_VECTOR m = d->pos;
    PlayerCameraMidpoint(&m);
    // Old centre minus new: points are stored as offsets, so if the centre moves +2 in x, each
    // offset loses 2 and the speck stays put in the world.
    const KZS_VECTOR delta = {d->pos.x - m.x, d->pos.y - m.y, d->pos.z - m.z};
    // Stored before the action test, so the centre keeps following while the field is paused and
    // no built-up jump hits the points when it resumes.
    d->pos = m;
    if (d->action != 0) return;
    const s32 f = GameFrameCount;
    const f32 wave = std::fabs(MizugomiWave(f));
    KZS_MATRIX r = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    kzRotateX(&r, FrameAngle(f, 16));
    kzRotateZ(&r, FrameAngle(f, 8));
    const KZS_VECTOR up = {0.0f, wave, 0.0f};
    KZS_VECTOR drift;
    kzCalcVector(&up, &drift, &r);
    const KZS_VECTOR shift = {delta.x + drift.x, delta.y + drift.y * 0.5f, delta.z + drift.z};
    for (s32 i = 0; i < w->count; i++) {
        KZS_VECTOR q = {w->points[i].x + shift.x, w->points[i].y + shift.y, w->points[i].z + shift.z};
        // 10000 is the square of radius 100. A point that leaves is dropped at random 94 to 100
        // from the centre, near the rim, which keeps the whole field within the radius.
        if (q.x * q.x + q.y * q.y + q.z * q.z > 10000.0f)
            RandomVectorInSphere(&w->points[i], 100.0f - Rnd(), 1);
        else
            w->points[i] = q;
    }
}

// The pointer is borrowed from the task and is valid only until the task's destructor frees the
// points.
const KZS_VECTOR* MizugomiPoints(const Task* task, s32* count) {
    const DebrisWork* w = task ? SlotAs<DebrisWork*>(task->work64) : nullptr;
    if (count) *count = w ? w->count : 0;
    return w ? w->points : nullptr;
}

void MizugomiSpecksDraw(const Task* task, KZS_TEXTURE_LIST* list) {
    const TaskData1* d = task ? task->data1 : nullptr;
    s32 n = 0;
    const KZS_VECTOR* pts = MizugomiPoints(task, &n);
    if (!d || d->action != 0 || !pts) return;
    SpecksDraw(&d->pos, pts, n, list, 0.075f);
}

void SpecksDraw(const KZS_VECTOR* centre, const KZS_VECTOR* points, s32 count, KZS_TEXTURE_LIST* list,
                f32 size) {
    // Without its textures (the stage's archive did not load, and its load said so) nothing
    // is drawn: untextured, every speck would show as a plain quad.
    if (!TexListSetIfLoaded(list)) return;
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    FogSend(0);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, centre->x, centre->y, centre->z);
        kzSetTexture(0);
        SpriteDrawBegin(1);
        BillboardDrawList(points, count, 0.0f, size, size, 0xFF809050u);
        kzPopMatrix();
    }
    FogSend(fog);
}

// Changes the blend bits and the current texture list but issues no draw call of its own.
void MizugomiDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (d->action != 0) return;
    const u8 fog = KzFogEnable; // given back as found after the debris
    FogSend(0);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        if (kzCurrentTexState)
            kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x90000000u;
        kzSetTextureList(&g_debrisTex);
        kzPopMatrix();
    }
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    FogSend(fog);
}

void MizugomiDestruct(Task* task) {
    DebrisWork* w = SlotAs<DebrisWork*>(task->work64);
    if (!w) return;
    // The slot is cleared only if it still names this task, so a newer task stored there is kept.
    if (w->slot && *w->slot == task) *w->slot = nullptr;
    // The points go first, since their address is held in the record freed next.
    if (w->points) MemFreeG(w->points, kDebrisFile, 360);
    MemFreeG(w, kDebrisFile, 361);
    task->work64 = nullptr;
}

// ---- Background -------------------------------------------------------------------------------

void Stg07BgExec(Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p || GameFrameCount % 3 != 0) return;
    // With a run on one frame in three and a 0.3 chance, the sound comes about once in ten frames
    // while index is 0, the camera not under water. The random draw is made before index is looked
    // at, so it is used up in both cases.
    if (!(Rnd() < 0.3f) || task->data1->index != 0) return;
    const f32 r1 = Rnd(), r2 = Rnd(), r3 = Rnd();
    // The spot lies in a box centred on player 1, up to 150 away in x and z and 100 in y.
    const KZS_VECTOR at = {p->pos.x + (r1 - 0.5f) * 300.0f, p->pos.y + (r2 - 0.5f) * 200.0f,
                           p->pos.z + (r3 - 0.5f) * 300.0f};
    SeStartAt(6, &at, nullptr, 0, 0);
}

void Stg07BgDisplay(Task* task) {
    const CameraView* v = View();
    if (!v || TaskLevelsHiddenHere()) return;
    const f32 h = WaterSurfaceHeightAt(&v->pos);
    // With no water under the camera the height is WATER_NONE and this is false. At level 0 a
    // camera at height 100 over the origin is under, as the surface there is at 120.
    const bool under = v->pos.y < h;
    FogRecordA = under ? &Stg07FogUnder : &Stg07FogAbove;
    FogRecordB = nullptr;
    if (MizugomiTask && MizugomiTask->data1) MizugomiTask->data1->action = under ? 0 : 1;
    // Read by Stg07BgExec, which therefore acts on the view that was drawn last.
    task->data1->index = under ? 1 : 0;
}
