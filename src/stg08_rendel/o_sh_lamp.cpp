// The rotating warning lamps (see o_sh_lamp.h).
#include "src/stg08_rendel/o_sh_lamp.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/stage_object_start.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/task.h"

// Collects the visible lamps during their own display calls and draws them later from one shared
// task. Each lamp's exec advances a phase, its display appends position, yaw and phase to this
// list, and the first lamp to need it creates the drawing task. That task walks the list with fog
// off and empties it after the last screen. List, count and task pointer are shared by all lamps,
// so the task's destructor resets the count and the pointer.
ManDrawRecord ManDrawList[MANDRAW_MAX];
s32 ManDrawCount = 0;
Task* ManDrawTask = nullptr;

namespace {
// The lamp and glow models and the lamp's texture list (stage data).
enum : s32 { N_LAMP, N_GLOW, N_LIST, N_COUNT };
const char* const kNames[N_COUNT] = {"mesh_stg08_lamp", "mesh_stg08_lamp_glow", "texlist_stg08_lamp"};
DataExportTable<N_COUNT> g_data = {kNames, "warning lamp"};
} // namespace

void LightLampCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    StageObjectStart(task, LightLampExec, LightLampCollect);
}

void LightLampExec(Task* task) {
    if (StageObjectCulled(task)) return;
    // Runs through the full 16-bit circle in 65536 / 512 = 128 frames. The phase only drives the
    // glow's brightness; the model is turned by the placement's yaw.
    task->data1->timer = (s16)(task->data1->timer + 512);
}

void LightLampCollect(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &d->pos, 0);
    // The view looks along negative z, and the margin of 25 keeps lamps whose origin is just
    // behind the camera.
    if (view.z > 25.0f) return; // behind the camera
    if (!ManDrawTask) {
        ManDrawTask = TaskNewLinked(4, NullRoutine, "ManDraw");
        if (!ManDrawTask) return;
        ManDrawTask->disp = ManDrawDisplay;
        ManDrawTask->dest = ManDrawDestruct;
    }
    if (ManDrawCount >= MANDRAW_MAX) return;
    ManDrawList[ManDrawCount++] = {d->pos, d->ang[1], d->timer, 0};
}

void ManDrawDisplay(Task*) {
    // Without the lamps' own list nothing is drawn; the records of the frame are let go all the same.
    const bool listed = g_data.SetList(N_LIST);
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    for (s32 i = 0; listed && i < ManDrawCount && i < MANDRAW_MAX; i++) {
        const ManDrawRecord& r = ManDrawList[i];
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, r.pos.x, r.pos.y, r.pos.z);
        kzRotateY(kzMatrixStack.current, r.rotY);
        LateDrawModel(g_data.Mesh(N_LAMP));
        // The cast to u16 makes the wrapped negative half of the phase continue from 32768
        // upwards. Phase 0 gives a fully transparent glow and 16384 a fully opaque one; the
        // absolute value makes two pulses per circle, one every 64 frames.
        const f32 s = std::fabs(std::sin((f32)(u16)r.spin * (6.28318531f / 65536.0f)));
        LateDrawModelParam(g_data.Mesh(N_GLOW), ArgbLerp(0x00FFFFFFu, 0xFFFFFFFFu, s));
        kzPopMatrix();
    }
    KzFogEnable = fog;
    kzUpdateFog();
    if (CameraCurScreen >= CameraScreenCount - 1) ManDrawCount = 0;
}

void ManDrawDestruct(Task*) {
    ManDrawTask = nullptr;
    ManDrawCount = 0;
}
