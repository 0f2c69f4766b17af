// The harbour's background (see mh_sea.h).
#include "src/stg10_juvaro/mh_sea.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/fog_task.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/stage_frame.h"
#include "src/stg12_kelvash/sea.h"
#include "src/stg10_juvaro/o_mh_missile.h"
#include "src/task.h"
#include "src/texture.h"

// Only the first MhWaveCount entries are live. MhWaveStep closes gaps by moving entries down, so a
// pointer from MhWaveAdd holds only until the next step.
MhWave MhWaveTable[MH_WAVE_MAX];
s32 MhWaveCount = 0;
// The upper limit of a vertex height under a wave. MhBgStep sets it from the missile's state: 0
// while it waits, then 800, and 2000 late in the ride.
f32 MhWaveHeightCap = 0.0f;
Task* Stg10BgTask = nullptr;
FogRecord Stg10FogA;
FogRecord Stg10FogB;
// Bit 1 says that the sky was drawn, bit 2 the sea; each display clears its own bit first and sets
// it after drawing.
u8 Stg10BgDrawn = 0;

namespace {
constexpr s32 kSide = MH_SEA_SIDE;
constexpr u32 kFoamColour = 0xd0ffffffu;
// The sea node and the sky tree, from the data module.
DataExportCache g_sea, g_sky;

KZS_TEXTURE_NAME g_seaNames[MH_SEA_TEXTURES] = {
    {"tx_sea001", 0, nullptr}, {"tx_sea002", 0, nullptr}, {"tx_sea003", 0, nullptr}, {"tx_sea004", 0, nullptr},
    {"tx_sea005", 0, nullptr}, {"tx_sea006", 0, nullptr}, {"tx_sea007", 0, nullptr}, {"tx_sea008", 0, nullptr},
    {"tx_sea009", 0, nullptr}, {"tx_sea010", 0, nullptr}, {"tx_sea011", 0, nullptr}, {"tx_sea012", 0, nullptr},
    {"tx_sea013", 0, nullptr}, {"tx_sea014", 0, nullptr}, {"tx_sea015", 0, nullptr}, {"tx_sea016", 0, nullptr},
    {"tx_sea017", 0, nullptr}, {"tx_sea018", 0, nullptr}, {"tx_sea019", 0, nullptr}, {"tx_sea020", 0, nullptr}};

// The sky dome's two pictures.
KZS_TEXTURE_NAME g_skyNames[2] = {{"prnbg8_1", 0, nullptr}, {"prnbg_2", 0, nullptr}};
KZS_TEXTURE_LIST g_skyTex = {g_skyNames, 2};

// Where the sea stays once it is frozen; Stg10BgDisplay writes it and Stg10BgSeaDisplay reads it.
KZS_VECTOR g_seaSaved = {0.0f, 0.0f, 0.0f};
const StageMotionRecord* g_motions = nullptr; // "header_stg10" while registered

s32 DrawChunkNode(void* model) {
    return kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(model));
}

const CameraView* View() {
    return CameraViewDrawn();
}

// The background task keeps its flags in data1's index byte; without a task or record no flag is
// set.
u8 Flags(const Task* task) {
    return task && task->data1 ? task->data1->index : 0;
}
} // namespace

KZS_OBJECT* MhSeaObject = nullptr;
KZS_TEXTURE_LIST MhSeaTextures = {g_seaNames, MH_SEA_TEXTURES};
// Two header words, four words for each vertex of the largest grid (three for position, one for
// colour) and one end word.
u32 MhSeaScratch[2 + 4 * MH_SEA_SIDE * MH_SEA_SIDE + 1];

// Returns null when the table is full. Only the age is reset: a reused slot still holds the old
// wave's values, so the caller has to fill in the rest.
MhWave* MhWaveAdd() {
    if (MhWaveCount < 0) MhWaveCount = 0;
    if (MhWaveCount >= MH_WAVE_MAX) return nullptr;
    MhWave* w = &MhWaveTable[MhWaveCount++];
    w->age = 0;
    return w;
}

// Ages and shifts the waves, and packs those that stay in the same pass; kept never runs ahead of
// i, so no unread entry is overwritten. A wave stays MH_WAVE_FADE steps beyond its life before it
// is dropped.
void MhWaveStep(f32 dx, f32 dz) {
    if (MhWaveCount > MH_WAVE_MAX) MhWaveCount = MH_WAVE_MAX;
    s32 kept = 0;
    for (s32 i = 0; i < MhWaveCount; i++) {
        MhWave w = MhWaveTable[i];
        w.age++;
        w.x += dx;
        w.z += dz;
        if (w.age - w.life >= MH_WAVE_FADE) continue;
        MhWaveTable[kept++] = w;
    }
    MhWaveCount = kept;
}

KZS_OBJECT* MhSeaTake() {
    MhSeaObject = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sea, "object_stg10_sea", "BgExec"));
    return MhSeaObject;
}

// Builds a changed copy of the grid in the scratch buffer and draws the model with it. The source
// vertices are read afresh each time and stay as loaded, so wave heights do not pile up from frame
// to frame.
void MhSeaDraw() {
    KZS_CHUNK_MODEL* model = MhSeaObject ? static_cast<KZS_CHUNK_MODEL*>(MhSeaObject->model) : nullptr;
    SeaGrid grid;
    // The sea draws with its archive's list, and not without it.
    if (!SeaGridOf(model, &grid, "MhSeaDraw") || !TexListHoldsTexture(&MhSeaTextures)) return;
    const u32* src = grid.list;
    const s32 count = (s32)grid.count;
    // Takes the side of the largest square that fits the vertex count, as 31 for 1000. The loop
    // after it corrects a root that was rounded up.
    s32 n = (s32)std::sqrt((f32)(count > 0 ? count : 0));
    while (n * n > count) n--;
    if (n > kSide) n = kSide; // the scratch buffer holds the stage's grid size
    const u32 used = (u32)(n * n);
    // Keeps the low half of each header word and writes new sizes into the upper half: for a side
    // of 2 there are 4 vertices, so 1 + 4 * 4 = 17 words.
    MhSeaScratch[0] = (src[0] & 0xFFFFu) | ((1u + 4u * used) << 16);
    MhSeaScratch[1] = (src[1] & 0xFFFFu) | (used << 16);
    if (n > 0) {
        const s32 frame = GameFrameCount < 0 ? 0 : GameFrameCount;
        // The colours travel through the rows without the vertices moving. The row offset u rises
        // by one every MH_SEA_ROW_FRAMES frames and t is the part of the way to the next row;
        // after n rows the cycle starts over.
        const s32 c = frame % (MH_SEA_ROW_FRAMES * n);
        const s32 u = c / MH_SEA_ROW_FRAMES;
        const f32 t = (f32)(c % MH_SEA_ROW_FRAMES) / (f32)MH_SEA_ROW_FRAMES;
        const s32 waves = MhWaveCount < 0 ? 0 : MhWaveCount > MH_WAVE_MAX ? MH_WAVE_MAX : MhWaveCount;
        for (s32 i = 0; i < n; i++) {
            s32 rowA = u + i, rowB = u + i + 1;
            if (rowA >= n) rowA -= n;
            if (rowB >= n) rowB -= n;
            for (s32 k = 0; k < n; k++) {
                const u32* sv = &src[2 + 4 * (i * n + k)];
                u32* out = &MhSeaScratch[2 + 4 * (i * n + k)];
                f32 p[3];
                std::memcpy(p, sv, 12);
                f32 foam = 0.0f;
                for (s32 wi = 0; wi < waves; wi++) {
                    const MhWave& w = MhWaveTable[wi];
                    const f32 dx = p[0] - w.x, dz = p[2] - w.z;
                    const f32 K = std::sqrt(dx * dx + dz * dz);
                    // A vertex the wave has not reached yet (also one so far, or so damaged,
                    // that its lag is no integer) keeps its height.
                    const f32 lag = 0.07f * K;
                    if (!(lag < (f32)w.age + 1.0f)) continue;
                    // The wave front needs 0.07 steps for each unit of distance, so a vertex 100
                    // away starts to move at age 7. L is the time since the front came by, and the
                    // movement ends when it reaches the wave's life.
                    const s32 L = w.age - (s32)lag;
                    if (L < 0 || L >= w.life || w.life <= 0) continue;
                    f32 N = 1.0f - (f32)L / (f32)w.life;
                    if (N == 0.0f) continue;
                    // The swing dies away with time through N and with distance through the
                    // divisor, which is 2 at a distance of 200 and so halves it there.
                    N = kzSin((KZS_ANGLE)(w.frequency * L)) * N / (0.005f * K + 1.0f);
                    foam += N;
                    const f32 h = N * w.amplitude;
                    // The height is set, not added, so of several waves at one vertex the last in
                    // the table decides it, while their foam adds up. The cap limits crests only;
                    // troughs go through as they are.
                    p[1] = h < MhWaveHeightCap ? h : MhWaveHeightCap;
                }
                std::memcpy(out, p, 12);
                f32 f = foam * 0.5f;
                f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
                // The fourth word of a vertex is its colour: first the blend of two neighbouring
                // rows, then a blend towards the foam colour by half the summed swing, held
                // between 0 and 1.
                const u32 base = ArgbLerp(src[2 + 4 * (rowA * n + k) + 3], src[2 + 4 * (rowB * n + k) + 3], t);
                out[3] = ArgbLerp(base, kFoamColour, f);
            }
        }
    }
    MhSeaScratch[2 + 4 * used] = SeaGridEndWord(grid, used);
    // The model borrows the scratch buffer for one draw and gets its own chunks back afterwards.
    void* kept = model->vertexChunks;
    model->vertexChunks = MhSeaScratch;
    kzSetTextureList(&MhSeaTextures);
    const s32 frame = GameFrameCount < 0 ? 0 : GameFrameCount;
    // The picture changes every second frame and runs through the list in a loop.
    SeaTextureIdSet(model, (u32)((frame / 2) % MH_SEA_TEXTURES));
    kzDrawModel(model);
    model->vertexChunks = kept;
}

void Stg10BgExec(Task* task) {
    MhBgStep(task, 10);
}

// Sets the background's flags from the missile's state. Freezing takes two stages: this step only
// asks for it, and the next Stg10BgDisplay notes the camera position and marks the sea as frozen.
// While the missile waits, or there is none, all flags are cleared and the sea follows the camera
// again.
void MhBgStep(Task* task, s32 musicFrames) {
    MhWaveStep(0.0f, 0.0f);
    TaskData1* d = task ? task->data1 : nullptr;
    const Task* m = MhMissileTask;
    const TaskData1* md = m ? m->data1 : nullptr;
    if (md && md->action != MH_MISSILE_WAIT) {
        MhWaveHeightCap = 800.0f;
        if (d && !(d->index & (MH_BG_FROZEN | MH_BG_FREEZE_ASKED))) d->index |= MH_BG_FREEZE_ASKED;
        // The cast reads the timer as unsigned, so a count past 32767 still passes as more than
        // 240.
        if ((md->action == MH_MISSILE_RIDE || md->action == MH_MISSILE_JUMPED) && (u16)md->timer > 240) {
            if (d) d->index = (u8)((d->index & ~(MH_BG_FROZEN | MH_BG_FREEZE_ASKED)) | MH_BG_HIDDEN);
            MhWaveHeightCap = 2000.0f;
        }
    } else {
        if (d) d->index = 0;
        MhWaveHeightCap = 0.0f;
    }
    // Asks for the music on each call during the first frames only, ten of them when called from
    // Stg10BgExec.
    if (GameFrameCount < musicFrames) MusicSelect("j_uvaro1.adx");
}

void Stg10BgDisplay(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    const CameraView* v = View();
    Stg10BgDrawn &= (u8)~1u;
    const KZS_VECTOR P = {v ? v->pos.x : 0.0f, -0.1f, v ? v->pos.z : 0.0f};
    // This comes before the hidden test and takes the position of the camera being drawn, so the
    // sea stops exactly where it was last centred.
    if (d && (d->index & MH_BG_FREEZE_ASKED)) {
        g_seaSaved = P;
        d->index = (u8)((d->index & ~MH_BG_FREEZE_ASKED) | MH_BG_FROZEN);
    }
    if (d && (d->index & MH_BG_HIDDEN)) {
        // Once hidden, neither sky nor sea is drawn, and the second fog record takes over from the
        // first.
        FogRecordA = &Stg10FogB;
        FogRecordB = nullptr;
        FogBlend = 0.0f;
        return;
    }
    // The sky is drawn without fog; fog is switched on again at the end whether or not the sky was
    // drawn.
    KzFogEnable = 0;
    kzUpdateFog();
    auto* sky = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky, "object_stg10_sky", "BgExec"));
    // The matrix push comes last in the condition, so when an earlier test fails there is nothing
    // to pop.
    if (v && sky && v->pos.y < (f32)MH_SKY_CEILING && TexListSetIfLoaded(&g_skyTex) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, P.x, P.y, P.z);
        kzSetDrawMatrices();
        kzDrawObjectCallback(sky, DrawChunkNode);
        kzPopMatrix();
        Stg10BgDrawn |= 1;
    }
    FogRecordA = &Stg10FogA;
    FogRecordB = nullptr;
    FogBlend = 0.0f;
    KzFogEnable = 1;
    kzUpdateFog();
}

// Draws around the camera, or around the saved point once frozen. The sea node is fetched on each
// call, as MhSeaDraw takes its model from MhSeaObject.
void Stg10BgSeaDisplay(Task* task) {
    const u8 flags = Flags(task);
    Stg10BgDrawn &= (u8)~2u;
    if (flags & MH_BG_HIDDEN) return;
    const CameraView* v = View();
    KZS_VECTOR P = {v ? v->pos.x : 0.0f, -0.1f, v ? v->pos.z : 0.0f};
    if (flags & MH_BG_FROZEN) P = g_seaSaved;
    const KZS_OBJECT* sea = MhSeaTake();
    if (!sea || !kzPushMatrix()) return;
    // Together with the -0.1 above, the sea lies 0.6 below zero before the node's own offset is
    // added.
    kzTranslate(kzMatrixStack.current, P.x, P.y - 0.5f, P.z);
    kzTranslate(kzMatrixStack.current, sea->pos[0], sea->pos[1], sea->pos[2]);
    MhSeaDraw();
    kzPopMatrix();
    Stg10BgDrawn |= 2;
}

// The record is remembered so that Stg10MotionsRelease removes the very one that was added.
void Stg10MotionsRegister() {
    g_motions = static_cast<const StageMotionRecord*>(StageExportNamed("header_stg10"));
    StageMotionTableAdd(g_motions);
}

void Stg10MotionsRelease() {
    StageMotionTableRemove(g_motions);
    g_motions = nullptr;
}

// The model lists above (the sky's and the sea's), for the stage's texture binding.
KZS_TEXTURE_LIST* SeaSkyTextureLists[] = {&g_skyTex, &MhSeaTextures, nullptr};
