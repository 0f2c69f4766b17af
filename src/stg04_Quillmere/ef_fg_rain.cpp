// Stage 4's rain (see ef_fg_rain.h).
#include "src/stg04_Quillmere/ef_fg_rain.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/stg03_Jungle/ef_gf_hosi.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"

// Keeps a cloud of raindrops around each player and draws it as upright streaks. RainTaskCreate
// has FocusCloudCreate build the task and its HosiWork record, then adds the display routine.
// RainExec moves the drops and RainDisplay reads the same array, both taking layer k as the
// groupSize points that start at k * groupSize.
Task* Stage4RainTask[2] = {nullptr, nullptr};

namespace {
KZS_TEXTURE_NAME g_texNames[1] = {{"zud32_wj002_x", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};
} // namespace

// The named lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* FgRainTextureLists[] = {&g_tex, nullptr};

Task* RainTaskCreate(s32 player, s32 n, Task** slot) {
    Task* task = FocusCloudCreate(player, n, RAIN_LAYERS, RAIN_RADIUS, RainExec, "AmeExec", slot);
    if (task) task->disp4 = RainDisplay;
    return task;
}

void RainExec(Task* task) {
    KZS_VECTOR shift;
    if (!FocusCloudShift(task, -3.0f, &shift)) return;
    HosiWork* w = HosiWorkOf(task);
    for (s32 k = 0; k < RAIN_LAYERS; k++) {
        // Layer k falls 0.5 * k further than layer 0, so layer 4 gains 2.0 a frame. A time stop
        // must drop this extra too, or the deeper layers would go on falling.
        const KZS_VECTOR s = {shift.x, TimeStopMask ? shift.y : shift.y - 0.5f * (f32)k, shift.z};
        FocusCloudMove(w->points + k * w->groupSize, w->groupSize, s, RAIN_RADIUS);
    }
}

void RainDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const HosiWork* w = HosiWorkOf(task);
    const s32 s = CameraCurScreen;
    if (!d || !w || d->action != 0 || s != d->byte3) return;
    // The rain draws with its picture, and not without it.
    if (TaskLevelsHiddenHere() || !TexListSetIfLoaded(&g_tex)) return;
    const CameraView* v = s >= 0 && s < 4 ? CameraViewPtr[s] : nullptr;
    const u8 fog = KzFogEnable; // given back as found after the rain
    KzFogEnable = 0;
    kzUpdateFog();
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzSetBlend(8, 0);
        kzSetTexture(0);
        SpriteDrawBegin(1);
        // The added 0.05 keeps a streak from vanishing: a level camera gives 2.35, one looking
        // straight down 0.05. Without a view the angle counts as 0.
        const f32 length = std::fabs(kzCos(v ? v->ang[0] : 0) * 2.3f) + 0.05f;
        for (s32 k = 0; k < RAIN_LAYERS; k++)
            BillboardDrawListRotated(w->points + k * w->groupSize, w->groupSize, 0.0f, 0.05f, length, 0);
        kzPopMatrix();
        // The low 26 attribute bits are kept and the top six replaced once the streaks are drawn.
        if (kzCurrentTexState)
            kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    }
    KzFogEnable = fog;
    kzUpdateFog();
}
