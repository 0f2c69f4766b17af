// The stage containers (see o_containers.h): the common boxes' creation and exec, with the
// stages' own display routines.
#include "src/stg28_Hobbrin/o_containers.h"

#include "src/Camera/camera.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace stg28 {

void ContWoodCreate(Task* task) {
    ::ContWoodCreate(task);
    if (task->exec != ::ContWoodExec) return; // culled at creation
    task->disp = ContWoodDisplay;
    task->disp3 = nullptr;
}

void ContWoodDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (StageNumber >= 60 && StageNumber <= 62 && CameraCurScreen >= 0 && CameraCurScreen < 4) {
        const CameraView* v = CameraViewPtr[CameraCurScreen];
        if (v) {
            const f32 dx = d->pos.x - v->pos.x, dy = d->pos.y - v->pos.y, dz = d->pos.z - v->pos.z;
            if (dx * dx + dy * dy + dz * dz < 900.0f) {
                // Only the crate nearest to the camera's target shows, see-through.
                ContWoodNearDisplay(task);
                return;
            }
        }
    }
    ContWoodDraw(task, false);
}

void ContIronCreate(Task* task) {
    ::ContIronCreate(task);
    if (task->exec != ::ContIronExec) return;
    task->disp = ContIronDisplay;
}

void ContIronDisplay(Task* task) {
    ContIronDraw(task, false);
}

} // namespace stg28
