// The paintings and scorpion carvings (see o_dc_painting.h).
#include "src/stg25_Yorrik/o_dc_painting.h"

#include <cmath>
#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/move.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The paintings and the scorpion carvings are the data module's, each with its texture list.
// The paintings of stage 26 are its own.
DataExportCache g_paintings[2][3], g_paintingLists[2][3], g_scorpions[6], g_scorpionLists[6];
// The first index is the stage's look set and the second the variant. The names, list names and
// caches share this layout, so one pair of indices picks a matching model and texture list.
const char* const kPaintingNames[2][3] = {{"mesh_stg25_painting0", "mesh_stg25_painting1", "mesh_stg25_painting2"}, {"mesh_stg26_painting0", "mesh_stg26_painting1", "mesh_stg26_painting2"}};
const char* const kPaintingListNames[2][3] = {{"texlist_stg25_painting0", "texlist_stg25_painting1", "texlist_stg25_painting2"},
                                              {"texlist_stg26_painting0", "texlist_stg26_painting1", "texlist_stg26_painting2"}};
const char* const kScorpionNames[6] = {"mesh_stg25_scorpion0", "mesh_stg25_scorpion1", "mesh_stg25_scorpion2",
                                       "mesh_stg25_scorpion3", "mesh_stg25_scorpion4", "mesh_stg25_scorpion5"};
const char* const kScorpionListNames[6] = {"texlist_stg25_scorpion0", "texlist_stg25_scorpion1",
                                           "texlist_stg25_scorpion2", "texlist_stg25_scorpion3",
                                           "texlist_stg25_scorpion4", "texlist_stg25_scorpion5"};

// Both kinds start here and differ only in their display routine. Their exec does no more than the
// range test, as nothing about them changes after creation.
void Setup(Task* task, TaskRoutine disp) {
    if (ComObjCull(task)) return;
    // Only the first parameter is prepared, since the displays use it directly as a number. The
    // second and third go through SetParamInt and SetParamMod when they are read.
    SetParamScaleRead(task->data1, SET_X);
    StageObjectStart(task, ObjectDeleteOutOfRange, disp);
}
} // namespace

namespace stg25 {
void PaintingCreate(Task* task) {
    Setup(task, PaintingDisplay);
}

void PaintingDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (d->ang[0]) kzRotateX(kzMatrixStack.current, d->ang[0]);
    // Cleared again before the pop, whether or not the model was drawn, so the setting does not
    // reach later draws.
    DrawCtrlSet(0x2400);
    const s32 k = Stage25LookSet(), v = SetParamMod(d->scale.z, 3);
    const bool listed = DataTextureListSetOnce(&g_paintingLists[k][v], kPaintingListNames[k][v], "PAINTING");
    // A parameter of 0.5 makes the painting 1.5 times as wide and high; its depth stays at 1.
    const f32 s = d->scale.x + 1.0f;
    const KZS_VECTOR size = {s, s, 1.0f};
    // The same two turns as in the matrix above are handed on as angles, with no turn about Z.
    const KZS_ANGLE ang[3] = {d->ang[0], d->ang[1], 0};
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_paintings[k][v], kPaintingNames[k][v], "PAINTING"));
    if (listed && model) DrawMeshModelPlaced(&size, &d->pos, ang, model, 60.0f);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void ScorpionCreate(Task* task) {
    Setup(task, ScorpionDisplay);
}

void ScorpionPlace(const TaskData1* d, KZS_MATRIX* m, KZS_ANGLE lights[3]) {
    // The turns are built on a unit matrix of their own, so the carving's position and the matrix
    // already on the stack stay out of the angles read back.
    KZS_MATRIX turn = kzUnitMatrix;
    if (d->ang[2]) kzRotateZ(&turn, d->ang[2]);
    if (d->ang[0]) kzRotateX(&turn, d->ang[0]);
    if (d->ang[1]) kzRotateY(&turn, d->ang[1]);
    s32 x = 0, y = 0, z = 0;
    // Three turns made in the order Z, X, Y are reduced to one set of angles. Copying the SET
    // angles instead would ignore that order.
    MatrixEulerA(&turn, &x, &y, &z);
    lights[0] = (KZS_ANGLE)x;
    lights[1] = (KZS_ANGLE)y;
    lights[2] = (KZS_ANGLE)z;
    JunglePlacedMatrix(d, m, false);
    // Applied to m alone, so the light angles do not include it. A p2 of 3 is odd and turns the
    // carving by -0x4000, a quarter of the 0x10000 circle; a p2 of 2 leaves it as set.
    if (SetParamInt(d->scale.y) & 1) kzRotateX(m, (KZS_ANGLE)-0x4000);
}

void ScorpionDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    KZS_ANGLE lights[3];
    // Works directly on the current matrix, so it has to follow the push. The angles it returns
    // are used only for the placed draw below.
    ScorpionPlace(d, kzMatrixStack.current, lights);
    // Six carvings, so the variant runs from 0 to 5: a third parameter of 8 picks carving 2.
    const s32 v = SetParamMod(d->scale.z, 6);
    const bool listed = DataTextureListSetOnce(&g_scorpionLists[v], kScorpionListNames[v], "SCORPION");
    const f32 s = d->scale.x + 1.0f;
    const KZS_VECTOR size = {s, s, 1.0f};
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_scorpions[v], kScorpionNames[v], "SCORPION"));
    if (listed && model) DrawMeshModelPlaced(&size, &d->pos, lights, model, 30.0f);
    kzPopMatrix();
}
} // namespace stg25
