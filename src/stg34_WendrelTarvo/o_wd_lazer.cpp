// Stage 34's laser fence (see o_wd_lazer.h).
#include "src/stg34_WendrelTarvo/o_wd_lazer.h"

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/stage_fog.h"
#include "src/stg22_Fennick/o_cg_lazer.h"
#include "src/task.h"
#include "src/uvanim.h"

// The hazard: a sphere of radius 2 that pushes nothing and strikes the player kinds; the wall
// form strikes them too.
const LaserStyle LaserStyle34 = {{0, COLLI_FORM_SPHERE, 0x70, 0xE3, 0x400, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
                                 125, 0xE3};

namespace {
// The posts, the beam (10 long at scale 1) and the fence's texture list, from the data module.
enum Name : s32 { N_POST_RIGHT, N_POST_LEFT, N_BEAM, L_FENCE, N_COUNT };
const char* const kNames[N_COUNT] = {"object_stg34_lazer_post_right", "object_stg34_lazer_post_left",
                                     "object_stg34_lazer_beam", "texlist_stg34_lazer"};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 34 laser fence"};

// The fence's frame: its list, at its place turned by rotation y then z, moved down to the lowest
// row; fog off, the fog found kept in fog. False (nothing pushed) without the list or when the
// matrix stack is full.
bool FrameBegin(const TaskData1* d, const LaserSize& z, u8* fog) {
    if (!g_ex.SetList(L_FENCE) || !kzPushMatrix()) return false;
    *fog = KzFogEnable;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    kzRotateZ(m, d->ang[2]);
    kzTranslate(m, 0.0f, -(f32)(z.n - 1) * (z.g + 10.0f) * 0.5f, 0.0f);
    StageDrawFog(0);
    return true;
}

void FrameEnd(u8 fog) {
    StageDrawFog(fog);
    kzPopMatrix();
}

void ModelAt(KZS_CHUNK_MODEL* model, f32 x) {
    if (!model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, x, 0.0f, 0.0f);
    kzDrawModel(model);
    kzPopMatrix();
}
} // namespace

namespace stg34 {
void LazerCreate(Task* task) {
    LaserSetup(task, &LaserStyle34, LazerExec);
    if (task->exec != LazerExec) return; // culled, or tried again
    task->disp = LazerDrawPosts;
    task->disp2 = LazerDrawBeams;
}

void LazerExec(Task* task) {
    LaserStep(task, &LaserStyle34);
}

// Each row's right post at +W and left post at -W, the rows G + 10 apart.
void LazerDrawPosts(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    const LaserSize z = LaserSizeOf(d);
    u8 fog = 0;
    if (!FrameBegin(d, z, &fog)) return;
    KZS_CHUNK_MODEL* right = g_ex.RootModel(N_POST_RIGHT);
    KZS_CHUNK_MODEL* left = g_ex.RootModel(N_POST_LEFT);
    for (s32 i = 0; i < z.n; i++) {
        ModelAt(right, z.w);
        ModelAt(left, -z.w);
        kzTranslate(kzMatrixStack.current, 0.0f, z.g + 10.0f, 0.0f);
    }
    FrameEnd(fog);
}

// Each row's beam piece of the frame (row i at frame + 20 i), with the chunks' own blend bits
// ignored; the usual blending again afterwards.
void LazerDrawBeams(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    const LaserSize z = LaserSizeOf(d);
    u8 fog = 0;
    if (!FrameBegin(d, z, &fog)) return;
    const u32 flags = DrawCtrlFlags;
    DrawCtrlFlags = flags | DRAWCTRL_KEEP_BLEND;
    KZS_CHUNK_MODEL* beam = g_ex.RootModel(N_BEAM);
    for (s32 i = 0; i < z.n; i++) {
        f32 s, e;
        LaserPulse(GameFrameCount + 20 * i, z.w, TimeStopMask != 0, &s, &e);
        if (beam && kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, (e + s) * 0.5f, 0.0f, 0.0f);
            const KZS_VECTOR length = {(e - s) * 0.1f, 1.0f, 1.0f};
            DrawModelScaled(&length, beam);
            kzPopMatrix();
        }
        kzTranslate(kzMatrixStack.current, 0.0f, z.g + 10.0f, 0.0f);
    }
    DrawCtrlFlags = flags;
    kzSetBlend(8, 0);
    kzSetBlend(6, 1);
    FrameEnd(fog);
}
} // namespace stg34
