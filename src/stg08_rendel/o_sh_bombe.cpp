// The breakable pieces (see o_sh_bombe.h).
#include "src/stg08_rendel/o_sh_bombe.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/o_sh_tank.h"
#include "src/task.h"

namespace {
// The piece's model, texture list and burst piece tree (stage data).
// Without its texture list the display draws nothing (it would take whatever list an earlier
// display left current).
enum : s32 { N_MODEL, N_LIST, N_PIECES, N_COUNT };
const char* const kNames[N_COUNT] = {"mesh_stg08_bombe", "texlist_stg08_bombe", "object_stg08_bombe_pieces"};
DataExportTable<N_COUNT> g_data = {kNames, "breakable piece"};
const ColliShape kShape[1] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0x00, 0x2000, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 0.0f, 0, {0, 0, 0}}};
} // namespace

void Stg08BombeCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    StageObjectStart(task, Stg08BombeExec, Stg08BombeDisplay);
    // The shape is attached once here, but it takes part in collision only on frames when
    // Stg08BombeExec enlists it.
    ColliAttach(task, kShape, 1, 4);
}

void Stg08BombeExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || StageObjectCulled(task)) return;
    // The strike is tested before this frame's enlisting, and the burst branch returns early, so a
    // piece being retired is not enlisted again.
    if (Stg08StruckByAttack(task)) {
        ScoreAdd(BOMBE_POINTS);
        // Place and yaw are copied out first, so the burst and its sound do not read the task
        // data.
        const KZS_VECTOR at = d->pos;
        const KZS_ANGLE yaw = d->ang[1];
        // The ground is looked up from one unit above the piece's foot, and the height found
        // becomes the floor for the flying parts.
        const f32 floor = LandGetGroundHeight(at.x, at.y + 1.0f, at.z, nullptr);
        const KZS_VECTOR start = {0.0f, 0.7f, 0.0f};
        CrashPart parts[6];
        // The limit of 6 must match the size of parts; the count returned, not the limit, is what
        // the burst is given.
        const s32 n = CrashPartsFromTree(g_data.Object(N_PIECES), g_data.List(N_LIST), parts, 6);
        CrashPiecesFromList(&at, yaw, parts, n, 0.9f, 0.5f, &start, floor, 0x70);
        ComObjSePlay(9, &at);
        SetObjectRetireNoRespawn(task);
        return;
    }
    ColliEnlist(task);
}

void Stg08BombeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // Nothing is drawn without the texture list, and since the push is tested last, every early
    // return leaves the matrix stack balanced.
    if (!d || !g_data.SetList(N_LIST) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(g_data.Mesh(N_MODEL));
    kzPopMatrix();
}
