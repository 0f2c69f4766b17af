// The freed-animal counter task: exec, display and destructor.
#include "src/animal_counter.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzscreen.h"
#include "src/gamelog.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

// Up to two digits at the bottom right, scaled by the pop, one record per player.
DigitsRecord AnimalCounterDigits[2] = {
    {DIGITS_SCALE | DIGITS_MAX, LAYOUT_FROM_X, {0, 0}, 99, 0, 560.0f, 392.0f, 0, 1.0f, 0xFFFFFFFFu},
    {DIGITS_SCALE | DIGITS_MAX, LAYOUT_FROM_X, {0, 0}, 99, 0, 560.0f, 392.0f, 0, 1.0f, 0xFFFFFFFFu},
};

Task* MinimalCounterTasks[2];
s8 MinimalCarriedCount;
u8 FreedAnimalResult;

namespace {

constexpr s32 kSpinStep = 0x800;
constexpr s32 kBlinkFrom = 0x8000; // nothing is drawn from this spin angle on

// The task's common record: byte 3 player, timer the frame counter, ang[0] the count,
// ang[2] the spin angle, scale.x the pop scale, scale.y the opacity.
void Pop(TaskData1* d, f32 step, u8 next) {
    d->scale.x -= step;
    if (d->scale.x < 1.0f) {
        d->scale.x = 1.0f;
        d->timer = 0;
        d->action = next;
    }
}

void Fade(TaskData1* d, f32 step) {
    d->scale.y -= step;
    if (d->scale.y < 0.0f) {
        d->scale.y = 0.0f;
        d->action = ANIMAL_COUNTER_IDLE;
    }
}

} // namespace

void MinimalCounterExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    switch (d->action) {
    case 1:
    case 5:
        d->action++;
        d->scale.x = 1.5f;
        d->scale.y = 1.0f;
        if (d->action == 2)
            Pop(d, 0.025f, 3);
        else {
            Pop(d, 0.035f, 7);
            if (d->action == 7) LivesAdd(d->byte3, 1);
        }
        break;
    case 2:
        Pop(d, 0.025f, 3);
        break;
    case 3:
        if (d->timer++ > 200) {
            d->action = 4;
            d->ang[2] = 0;
        }
        break;
    case 4:
        Fade(d, 0.025f);
        break;
    case 6:
        Pop(d, 0.035f, 7);
        if (d->action == 7) LivesAdd(d->byte3, 1);
        break;
    case 7:
        d->ang[2] = (d->ang[2] + kSpinStep) & 0xFFFF;
        if (d->timer++ > 300) {
            d->action = 8;
            d->ang[2] = 0;
        }
        break;
    case 8:
        Fade(d, 0.045f);
        break;
    default:
        break;
    }
}

void MinimalCounterDisplay(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    s32 player = d->byte3;
    if (player > 1) {
        GameLogRefuse("animal counter", "freed-animal counter of player %d ignored", player);
        return;
    }
    if (d->ang[2] >= kBlinkFrom) return;
    if (TwoPlayerMode && CameraCurScreen != player) return;

    DigitsRecord* r = &AnimalCounterDigits[player];
    f32 opacity = d->scale.y < 0.0f ? 0.0f : d->scale.y > 1.0f ? 1.0f : d->scale.y;
    bool bonus = d->action >= 5 && d->action <= 8;
    r->value = (u32)d->ang[0];
    r->colour = ((u32)(opacity * 255.0f) << 24) | (bonus ? 0xFF0000u : 0xFFFFFFu);
    r->scale = d->scale.x * 0.8f;
    if (TwoPlayerMode) {
        HudDigitsDraw(r);
        return;
    }
    // The window shape moves the number through the HUD's x offset, which DigitsDraw adds to the
    // record's x: on a wide window it keeps its distance from the right edge. The HUD's top
    // origin is held at 0, so that the number stands at its own height.
    const f32 savedOrigin = HudOriginX, savedTop = HudOriginY, savedDepth = HudDepth;
    const f32 w = KzWindowWidth, h = KzWindowHeight;
    if (h > 0.0f && w / h > 1.6f)
        HudOriginX = ((w / 640.0f) / (h / 480.0f) - 1.0f) * (r->x - 320.0f);
    else
        HudOriginX = 10.0f;
    HudOriginY = 0.0f;
    HudDepth = 0.0f;
    HudDigitsDraw(r);
    HudOriginX = savedOrigin;
    HudOriginY = savedTop;
    HudDepth = savedDepth;
}

void MinimalCounterDestroy(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->byte3 < 2 && MinimalCounterTasks[d->byte3] == task) MinimalCounterTasks[d->byte3] = nullptr;
    if (StageCleared == 1) {
        FreedAnimalResult = (u8)d->ang[0];
        MinimalCarriedCount = (s8)d->ang[0];
    }
}

Task* MinimalCounterCreate(s32 player) {
    if (TwoPlayerMode || StageNumber == 31 || player < 0 || player > 1) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 1, MinimalCounterExec, "MinimalCounterExecutor");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    if (!d) {
        TaskRelease(t);
        return nullptr;
    }
    const PlayerWork* pw = PlayerWorkTbl[player];
    const s32 base = pw ? pw->baseChar : -1;
    d->byte3 = (u8)player;
    d->ang[0] = MinimalCarriedCount;
    d->ang[1] = (base == 0 || base == 1)   ? 20
                : (base == 4 || base == 5) ? 10
                : (base == 6 || base == 7) ? 15
                                           : 0;
    d->ang[2] = 0;
    d->scale.y = 0.0f;
    t->disp4 = MinimalCounterDisplay;
    t->dest = MinimalCounterDestroy;
    MinimalCounterTasks[player] = t;
    return t;
}
