// Stage 38's background displays: the hall's pieces placed on node lists switched by the land
// area mask, animated by the frame count (flipbook atlases, texture ids, turning motion pieces and
// three 16-model tables), and the second pass's water surface and rising and sinking sheets.
// Every list, model, motion and texture list comes from the data module by name; a missing one is
// logged once and its piece is not drawn.
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/stg38_WendrelGrotha/stg38.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
enum Name : s32 {
    // flipbooks (one cell every 2 frames) and their areas
    F_HALL,
    F_HALL_LOW,
    F_DEEP,
    F_FAR,
    F_DEEP2,
    F_GATE2,
    F_FAR2,
    F_TOP2,
    // the turning motion pieces
    M_TURN,
    M_TURN_MOTION,
    M_TURN2,
    M_TURN2_MOTION,
    // the roots drawn with a texture id
    X_DEEP,
    X_FAR,
    X_SURFACE,
    // the roots of the three model tables
    A1_0,
    A1_1,
    A1_2,
    A1_3,
    A2_0,
    A2_1,
    A2_2,
    A2_3,
    A2_4,
    A3_0,
    A3_1,
    A3_2,
    A3_3,
    A3_4,
    // the second pass's sheets
    W_UP,
    W_DOWN,
    // the groups' texture lists
    L_FLIP,
    L_TURN,
    L_TEX,
    L_ANIME,
    L_TURN2,
    L_SURFACE,
    L_SHEET,
    N_COUNT
};
const char* const kNames[N_COUNT] = {
    "object_stg38_flip_hall",  "object_stg38_flip_hall_low", "object_stg38_flip_deep",
    "object_stg38_flip_far",   "object_stg38_flip_deep2",    "object_stg38_flip_gate2",
    "object_stg38_flip_far2",  "object_stg38_flip_top2",     "object_stg38_turn",
    "motion_stg38_turn",       "object_stg38_turn2",         "motion_stg38_turn2",
    "object_stg38_tex_deep",   "object_stg38_tex_far",       "object_stg38_water_surface",
    "object_stg38_anime1_0",   "object_stg38_anime1_1",      "object_stg38_anime1_2",
    "object_stg38_anime1_3",   "object_stg38_anime2_0",      "object_stg38_anime2_1",
    "object_stg38_anime2_2",   "object_stg38_anime2_3",      "object_stg38_anime2_4",
    "object_stg38_anime3_0",   "object_stg38_anime3_1",      "object_stg38_anime3_2",
    "object_stg38_anime3_3",   "object_stg38_anime3_4",      "object_stg38_sheet_up",
    "object_stg38_sheet_down", "texlist_stg38_flip",         "texlist_stg38_turn",
    "texlist_stg38_tex",       "texlist_stg38_anime",        "texlist_stg38_turn2",
    "texlist_stg38_surface",   "texlist_stg38_sheet",
};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 38 background"};
// The three 16-model tables: each entry is the root model of a tree of its own.
const char* const kTableNames[3][16] = {
    {"object_stg38_anime1_m00", "object_stg38_anime1_m01", "object_stg38_anime1_m02",
     "object_stg38_anime1_m03", "object_stg38_anime1_m04", "object_stg38_anime1_m05",
     "object_stg38_anime1_m06", "object_stg38_anime1_m07", "object_stg38_anime1_m08",
     "object_stg38_anime1_m09", "object_stg38_anime1_m10", "object_stg38_anime1_m11",
     "object_stg38_anime1_m12", "object_stg38_anime1_m13", "object_stg38_anime1_m14",
     "object_stg38_anime1_m15"},
    {"object_stg38_anime2_m00", "object_stg38_anime2_m01", "object_stg38_anime2_m02",
     "object_stg38_anime2_m03", "object_stg38_anime2_m04", "object_stg38_anime2_m05",
     "object_stg38_anime2_m06", "object_stg38_anime2_m07", "object_stg38_anime2_m08",
     "object_stg38_anime2_m09", "object_stg38_anime2_m10", "object_stg38_anime2_m11",
     "object_stg38_anime2_m12", "object_stg38_anime2_m13", "object_stg38_anime2_m14",
     "object_stg38_anime2_m15"},
    {"object_stg38_anime3_m00", "object_stg38_anime3_m01", "object_stg38_anime3_m02",
     "object_stg38_anime3_m03", "object_stg38_anime3_m04", "object_stg38_anime3_m05",
     "object_stg38_anime3_m06", "object_stg38_anime3_m07", "object_stg38_anime3_m08",
     "object_stg38_anime3_m09", "object_stg38_anime3_m10", "object_stg38_anime3_m11",
     "object_stg38_anime3_m12", "object_stg38_anime3_m13", "object_stg38_anime3_m14",
     "object_stg38_anime3_m15"},
};
DataExportCache g_tableCache[3][16] = {};

bool In(u32 area) {
    return ((u32)LandAreaMask[0] & area) != 0;
}
// Entry i of model table t (0 to 2).
KZS_CHUNK_MODEL* TableModel(s32 t, u32 i) {
    return DataChunkModelOnce(&g_tableCache[t][i % 16], kTableNames[t][i % 16], "stage 38 background");
}

// A root drawn with the table's model when its area is shown.
struct TableRoot {
    s32 root;
    u32 area;
};
const TableRoot kTable1[] = {{A1_0, 0x6}, {A1_1, 0x200802}, {A1_2, 0x1800}, {A1_3, 0x1000}};
const TableRoot kTable2[] = {{A2_0, 0x200006}, {A2_1, 0x200802}, {A2_2, 0xC}, {A2_3, 0x1800}, {A2_4, 0x1000}};
const TableRoot kTable3[] = {{A3_0, 0x6}, {A3_1, 0x802}, {A3_2, 0xC}, {A3_3, 0x1800}, {A3_4, 0x1000}};

template <size_t N> void DrawTable(s32 table, const TableRoot (&roots)[N], u32 frame) {
    KZS_CHUNK_MODEL* model = TableModel(table, frame % 16);
    if (!model) return;
    for (const TableRoot& r : roots)
        if (In(r.area)) Stage38NodesDraw(g_ex.Object(r.root), model);
}
} // namespace

void Stage38BgDisplay(Task*) {
    const u32 frame = (u32)GameFrameCount;
    // Each piece draws only with its own list.
    const bool flip = g_ex.SetList(L_FLIP);
    if (flip) {
        NodeListDrawFlipbook(0x600806, g_ex.Object(F_HALL), 2);
        NodeListDrawFlipbook(0x600002, g_ex.Object(F_HALL_LOW), 2);
    }
    if (In(0x600006) && g_ex.SetList(L_TURN)) {
        // Frame (frame mod (4n - 3)) / 4 of an n-frame motion, four quarter turns.
        const KZS_MOTION* motion = static_cast<const KZS_MOTION*>(g_ex.Get(M_TURN_MOTION));
        const u32 n = NodeMotionFrames(motion);
        NodeMotionDrawTurned(g_ex.Object(M_TURN), motion, (f32)CyclePlace(frame, 4 * (s64)n - 3) * 0.25f, 4, 0x4000);
    }
    if (flip && g_ex.SetList(L_FLIP)) {
        NodeListDrawFlipbook(0xC, g_ex.Object(F_DEEP), 2);
        NodeListDrawFlipbook(0x1000, g_ex.Object(F_FAR), 2);
    }
    const bool tex = g_ex.SetList(L_TEX);
    if (tex && In(0xC)) Stage38NodesDrawTexId(g_ex.Object(X_DEEP), (s32)(frame % 13));
    if (tex && In(0x1000)) Stage38NodesDrawTexId(g_ex.Object(X_FAR), (s32)(frame % 13));
    if (g_ex.SetList(L_ANIME)) {
        DrawCtrlFlags |= 0x2400u;
        DrawTable(0, kTable1, frame);
        DrawTable(1, kTable2, frame);
        DrawTable(2, kTable3, frame);
        DrawCtrlFlags &= ~0x2400u;
    }
    if (flip && g_ex.SetList(L_FLIP)) {
        NodeListDrawFlipbook(0xC, g_ex.Object(F_DEEP2), 2);
        NodeListDrawFlipbook(0x1800, g_ex.Object(F_GATE2), 2);
        NodeListDrawFlipbook(0x1000, g_ex.Object(F_FAR2), 2);
        NodeListDrawFlipbook(0x600000, g_ex.Object(F_TOP2), 2);
    }
    if (In(0x600000) && g_ex.SetList(L_TURN2) && kzPushMatrix()) {
        // Raised 630; frame (frame mod (3n - 2)) / 3, two half turns.
        const KZS_MOTION* motion = static_cast<const KZS_MOTION*>(g_ex.Get(M_TURN2_MOTION));
        const u32 n = NodeMotionFrames(motion);
        kzTranslate(kzMatrixStack.current, 0.0f, 630.0f, 0.0f);
        NodeMotionDrawTurned(g_ex.Object(M_TURN2), motion, (f32)CyclePlace(frame, 3 * (s64)n - 2) / 3.0f, 2, 0x8000);
        kzPopMatrix();
    }
}

void Stage38BgDisplay2(Task*) {
    using namespace stg38;
    const u32 frame = (u32)GameFrameCount;
    if (FogState == FOG_ABOVE && In(0x400000) && g_ex.SetList(L_SURFACE))
        Stage38NodesDrawTexId(g_ex.Object(X_SURFACE), (s32)(frame % 14));
    if (FogState != FOG_UNDER) return;
    // Under water: the sheets without fog in a translucent pass, one rising and one sinking by the
    // sheets' own counter, which stops while the stage loop is in state 17.
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    {
        NodeTranslucentPass pass;
        const f32 shift = (f32)((u32)SheetCounter % 180) / 180.0f * 635.0f;
        const bool sheets = g_ex.SetList(L_SHEET);
        for (s32 dir = 0; sheets && dir < 2; dir++) {
            if (!kzPushMatrix()) break;
            kzTranslate(kzMatrixStack.current, 0.0f, dir == 0 ? shift : -shift, 0.0f);
            NodeListDrawFlipbook(0x600806, g_ex.Object(dir == 0 ? W_UP : W_DOWN), 1);
            kzPopMatrix();
        }
    }
    KzFogEnable = fog;
    kzUpdateFog();
    if (StageLoopState != 17) SheetCounter++;
}
