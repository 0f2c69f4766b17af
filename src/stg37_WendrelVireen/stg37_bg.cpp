// Stage 37's background displays: the shaft's pieces switched by the area mask (2 the top, 4 the
// middle, 8 the bottom), animated by the frame count. The models, node lists, model tables and
// texture lists come from the data module by name (a missing one is logged once and its piece is
// not drawn).
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Draws the shaft in two passes from data looked up by name through g_ex. The blocks mostly follow
// one pattern: test the area mask, bind a texture list, then draw the pieces that use it, animated
// from GameFrameCount. The bound list and the draw flags carry over from one draw to the next, so
// the order of the blocks matters. The enum's order must match kNames and the index sums in the
// pair loop.
enum Name : s32 {
    N_UPPER, N_FLIP1, N_FLIP2, N_TURN, N_TURN_MOTION, N_DEEP, N_DEEP_MODEL, N_TEXNODE, N_PAIR00, N_PAIR01, N_PAIR10,
    N_PAIR11, N_PAIR20, N_PAIR21, T_PAIR0, T_PAIR1, T_PAIR2, N_DEEP2, N_DEEP2_MODEL, N_TOP0, N_TOP1, N_TOP3, T_TOP,
    N_SHARED, N_SHARED_MOTION, N_SURFACE, T_GLOW, N_FALL1, N_FALL2, L_UPPER, L_FLIP, L_TURN, L_DEEP, L_PAIR, L_TOP,
    L_SHARED, L_SURFACE, L_GLOW, L_FALL, N_COUNT
};
// Matched to the enum by position. The array bound rejects a surplus name, but a missing one would
// compile and leave a null at the end.
const char* const kNames[N_COUNT] = {
    "object_stg37_upper", "object_stg37_flip_top", "object_stg37_flip_mid", "object_stg37_turn", "motion_stg37_turn",
    "object_stg37_deep", "object_stg37_deep_model", "object_stg37_tex_deep", "object_stg37_pair0_a",
    "object_stg37_pair0_b", "object_stg37_pair1_a", "object_stg37_pair1_b", "object_stg37_pair2_a",
    "object_stg37_pair2_b", "stg37_pair0_models", "stg37_pair1_models", "stg37_pair2_models", "object_stg37_deep2",
    "object_stg37_deep2_model", "object_stg37_top0", "object_stg37_top1", "object_stg37_top3", "stg37_top_nodes",
    "object_stg37_shared", "motion_stg37_shared", "object_stg37_surface", "stg37_glow_models",
    "object_stg37_fall_up", "object_stg37_fall_down", "texlist_stg37_upper", "texlist_stg37_flip",
    "texlist_stg37_turn", "texlist_stg37_deep", "texlist_stg37_pair", "texlist_stg37_top", "texlist_stg37_shared",
    "texlist_stg37_surface", "texlist_stg37_glow", "texlist_stg37_fall",
};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 37 background"};

bool In(u32 area) {
    return (area & (u32)LandAreaMask[0]) != 0;
}
} // namespace

void Stage37BgDisplay(Task*) {
    const u32 frame = (u32)GameFrameCount;
    if (In(0x2)) {
        if (KZS_CHUNK_MODEL* upper = g_ex.RootModel(N_UPPER); upper && g_ex.SetList(L_UPPER)) {
            if (frame & 1)
                kzDrawModel(upper);
            else
                ModelDrawTinted(0x80808080u, upper);
        }
    }
    // No area test here because the flipbook draw takes the mask itself. With d = 2, frame 10 is
    // cell 5, a shift of 64 in both u and v.
    if (g_ex.SetList(L_FLIP)) {
        NodeListDrawFlipbook(0x2, g_ex.Object(N_FLIP1), 2);
        NodeListDrawFlipbook(0x6, g_ex.Object(N_FLIP2), 2);
    }
    if (In(0x6) && g_ex.SetList(L_TURN)) {
        // Frame (frame mod (2n - 1)) / 2 of an n-frame motion, four quarter turns.
        const KZS_MOTION* motion = g_ex.As<const KZS_MOTION>(N_TURN_MOTION);
        const u32 n = NodeMotionFrames(motion);
        // With n = 30 the cycle is 59 frames and the place runs from 0 to 58, so the pose goes
        // from 0 to 29, the last frame, in half steps. Without a motion n is 1 and the cycle is 1,
        // not 0.
        NodeMotionDrawTurned(g_ex.Object(N_TURN), motion, (f32)CyclePlace(frame, 2 * (s64)n - 1) * 0.5f, 4, 0x4000);
    }
    if (In(0xC) && g_ex.SetList(L_DEEP)) {
        NodeListDrawFlipbook2(g_ex.Object(N_DEEP), g_ex.RootModel(N_DEEP_MODEL));
        NodeListDrawTexId(g_ex.Object(N_TEXNODE), (s32)(frame % 13));
    }
    const bool pairs = g_ex.SetList(L_PAIR);
    // Set for the pair draws and cleared after the loop; a missing model uses continue, not
    // return, so that the clear is still reached.
    DrawCtrlFlags |= 0x2400u;
    static const u32 kSecond[3] = {0x2, 0xC, 0xC};
    for (s32 i = 0; pairs && i < 3; i++) {
        // The index i picks the table and both lists: i = 1 uses T_PAIR1, N_PAIR10 and N_PAIR11.
        // This relies on those enum entries staying consecutive.
        KZS_CHUNK_MODEL* m = g_ex.Entry<KZS_CHUNK_MODEL>(T_PAIR0 + i, frame % 16, 16);
        if (!m) continue;
        if (In(0x6)) NodeListDrawModel(g_ex.Object(N_PAIR00 + 2 * i), m);
        if (In(kSecond[i])) NodeListDrawModel(g_ex.Object(N_PAIR01 + 2 * i), m);
    }
    DrawCtrlFlags &= ~0x2400u;
    // The pair block bound its own list, so the deep list has to be bound again.
    if (In(0xC) && g_ex.SetList(L_DEEP)) NodeListDrawFlipbook2(g_ex.Object(N_DEEP2), g_ex.RootModel(N_DEEP2_MODEL));
    if (In(0x2) && g_ex.SetList(L_TOP)) {
        const KZS_OBJECT* top[4] = {g_ex.Object(N_TOP0), g_ex.Object(N_TOP1),
                                    g_ex.Entry<KZS_OBJECT>(T_TOP, frame % 32, 32), g_ex.Object(N_TOP3)};
        for (const KZS_OBJECT* n : top) NodeDrawTexId(n, (s32)(frame % 16));
    }
    if (g_ex.SetList(L_SHARED))
        NodeMotionDrawTurned(g_ex.Object(N_SHARED), g_ex.As<const KZS_MOTION>(N_SHARED_MOTION), (f32)frame, 1, 0);
    if (In(0x2) && g_ex.SetList(L_SURFACE)) NodeDrawTexId(g_ex.Object(N_SURFACE), (s32)(frame % 14));
}

void Stage37BgDisplay2(Task*) {
    const u32 frame = (u32)GameFrameCount;
    // Its destructor puts the draw mode back on every way out, including the two early returns
    // below.
    NodeTranslucentPass pass;
    if (In(0x6)) {
        if (KZS_CHUNK_MODEL* m = g_ex.Entry<KZS_CHUNK_MODEL>(T_GLOW, frame % 20, 20); m && g_ex.SetList(L_GLOW))
            kzDrawModel(m);
    }
    // Runs from 0 to about 631.5 in 180 frames and starts over; frame 90 gives 317.5.
    const f32 shift = (f32)(frame % 180) / 180.0f * 635.0f;
    if (!g_ex.SetList(L_FALL)) return;
    for (s32 dir = 0; dir < 2; dir++) {
        // On failure nothing was pushed, so leaving without a pop keeps the stack balanced. Each
        // direction pops its own shift, so that the two do not add up.
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, 0.0f, dir == 0 ? shift : -shift, 0.0f);
        NodeListDrawFlipbook(0x6, g_ex.Object(dir == 0 ? N_FALL1 : N_FALL2), 1);
        kzPopMatrix();
    }
}
