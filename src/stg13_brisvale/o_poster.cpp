// Posters (see o_poster.h).
#include "src/stg13_brisvale/o_poster.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Texture lists from the data module: the posters' ten and POSTER3's own one. Each is made
// current only where the module holds it; a poster without its list is not drawn.
DataExportCache g_posterTex, g_poster3Tex;
bool PosterListSet() {
    return DataTextureListSetOnce(&g_posterTex, "texlist_stg13_poster", "POSTER");
}
bool Poster3ListSet() {
    return DataTextureListSetOnce(&g_poster3Tex, "texlist_stg13_poster3", "POSTER3");
}

constexpr s32 kBlendedTexture = 8;

// Shared start of the three kinds. On false no routine has been set here, so the creators must
// return without choosing a display.
bool Setup(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return false;
    if (SetObjectCullFarSet(task)) return false;
    // PosterTexture gives 0 to 9, so the cast to a byte loses nothing. The displays read this
    // stored number and never go back to parameter 3.
    d->index = (u8)PosterTexture(d->scale.z);
    task->exec = ObjectDeleteOutOfRange;
    task->dest = NullRoutine;
    return true;
}

void Draw(const TaskData1* d, bool (*listSet)(), s32 texture, bool allAngles, bool blended, u32 colour) {
    // Tested before the draw state and the matrix stack are touched, so leaving here needs no
    // clean-up.
    if (!listSet()) return;
    DrawCtrlSet(0x2400);
    kzSetTexture(texture);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        // POSTER and POSTERM pass false: for POSTERM, ang[2] holds the grey level and must not
        // turn the panel.
        if (allAngles) {
            kzRotateZ(kzMatrixStack.current, d->ang[2]);
            kzRotateX(kzMatrixStack.current, d->ang[0]);
        }
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        const f32 w = d->scale.x, h = d->scale.y;
        // The corners lie at plus and minus the half sizes, so parameters 20 and 10 give a panel
        // 40 wide and 20 high.
        const KzWorldTexVertex v[4] = {{-w, -h, -0.5f, colour, 1.0f, 1.0f},
                                       {-w, h, -0.5f, colour, 1.0f, 0.0f},
                                       {w, -h, -0.5f, colour, 0.0f, 1.0f},
                                       {w, h, -0.5f, colour, 0.0f, 0.0f}};
        kzBeginTexturedPolygon3D(blended ? 1 : 0); // the poster's texture, opaque or blended
        kzDrawTexturedStrip3D(v, 4);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}
} // namespace

s32 PosterTexture(f32 value) {
    const s32 n = SetParamInt(value) % 10;
    // The remainder keeps the sign of the value: 13 gives 3, while -3 gives -3 and becomes 7.
    return n < 0 ? n + 10 : n;
}

void PosterCreate(Task* task) {
    if (!Setup(task)) return;
    // PosterDisplay makes the same comparison to pick blending, so the pass and the blend mode
    // must be changed together.
    if (task->data1->index == kBlendedTexture)
        task->disp3 = PosterDisplay;
    else
        task->disp = PosterDisplay;
}

void PosterTintCreate(Task* task) {
    if (!Setup(task)) return;
    const u32 g = (u32)(task->data1->ang[2] & 0xFF);
    // The multiplication copies the grey byte into all three colour channels under full alpha:
    // 0x80 gives 0xFF808080, and 0 gives black.
    task->userWord = 0xFF000000u | g * 0x10101u;
    if (task->data1->index == kBlendedTexture)
        task->disp2 = PosterTintDisplay;
    else
        task->disp = PosterTintDisplay;
}

void PosterFreeCreate(Task* task) {
    if (!Setup(task)) return;
    // The index from Setup is not used by this display, which passes texture 0 of its own list.
    task->disp3 = PosterFreeDisplay;
}

void PosterDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (d) Draw(d, PosterListSet, d->index, false, d->index == kBlendedTexture, 0xFFFFFFFFu);
}

void PosterTintDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (d) Draw(d, PosterListSet, d->index, false, d->index == kBlendedTexture, task->userWord);
}

void PosterFreeDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (d) Draw(d, Poster3ListSet, 0, true, true, 0xFFFFFFFFu);
}
