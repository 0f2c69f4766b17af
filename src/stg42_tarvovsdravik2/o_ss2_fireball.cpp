// Stage 42's fire mine (see o_ss2_fireball.h).
#include "src/stg42_tarvovsdravik2/o_ss2_fireball.h"

#include <cstring>

#include "src/Camera/camera_file.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/stg40_Tollask/o_fc_meteo.h"
#include "src/task.h"

using namespace stg42;

namespace {
// Sets up, runs and draws one fire mine, leaving the fuse, the culling, the drawing and the burst
// to the shared FireMine routines. FireBallCreate runs until the mine is in range, then attaches
// the hit sphere and a camera sphere and hands over to FireBallExec. When the fuse routine reports
// the end, Burst throws the pieces and retires the object. The camera entry is held in the task's
// user word until FireBallEnd.
enum Name : s32 { N_BALL, N_PIECE0, N_PIECE1, L_PIECE0, L_PIECE1, N_COUNT };
const char* const kNames[N_COUNT] = {"object_stg42_fireball", "object_stg42_fireball_piece0",
                                     "object_stg42_fireball_piece1", "texlist_stg42_fireball_piece0",
                                     "texlist_stg42_fireball_piece1"};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 42 fire ball"};

const ColliShape kBallShape = {0, COLLI_FORM_SPHERE, 0x70, 0x36, 0x400, {0.0f, 0.0f, 0.0f}, 32.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

void Burst(Task* task) {
    TaskData1* d = task->data1;
    d->index = 1;
    KZS_CHUNK_MODEL* const pieces[2] = {g_ex.RootModel(N_PIECE0), g_ex.RootModel(N_PIECE1)};
    KZS_TEXTURE_LIST* const lists[2] = {g_ex.List(L_PIECE0), g_ex.List(L_PIECE1)};
    FireMineBurst(&d->pos, pieces, lists, -1, 0.0f);
    // Not brought back by the placement itself: the stage's object wrap makes it spawnable.
    SetObjectRetireNoRespawn(task);
}
} // namespace

CameraSetRecord* stg42::FireBallCameraEntry(const Task* task) {
    return task ? SlotAs<CameraSetRecord*>(task->userWord) : nullptr;
}

void stg42::FireBallCreate(Task* task) {
    // The range test comes first, so a culled mine has attached no hit sphere and taken no camera
    // entry.
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->exec = FireBallExec;
    task->disp = FireBallDisp;
    task->dest = FireBallEnd;
    ColliAttach(task, &kBallShape, 1, 4);
    // A sphere of radius 55 round the ball (the record keeps the squared radius in its last word).
    s32 words[10] = {1};
    // The floats are copied bit for bit into the integer record: words 1 to 3 hold the centre, 4
    // to 6 stay 0 and 7 to 9 hold the sizes.
    std::memcpy(&words[1], &d->pos, sizeof(KZS_VECTOR));
    const f32 size[3] = {55.0f, 0.0f, 3025.0f};
    std::memcpy(&words[7], size, sizeof(size));
    SlotSet(task->userWord, CameraSetAddCollision(words));
}

void stg42::FireBallExec(Task* task) {
    if (FireMineCull(task)) return;
    if (FireMineFuse(task, false, true)) Burst(task);
}

void stg42::FireBallDisp(Task* task) {
    FireMineDraw(task->data1, g_ex.RootModel(N_BALL));
}

void stg42::FireBallEnd(Task* task) {
    // The entry is not freed here: its mode is set to 0 and the pointer dropped, so the task
    // cannot reach it again.
    if (CameraSetRecord* r = FireBallCameraEntry(task)) r->mode = 0;
    SlotSet(task->userWord, (CameraSetRecord*)nullptr);
}
