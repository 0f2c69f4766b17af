// The chasing truck: minimal stand-in (see o_truck.h).
#include "src/stg13_brisvale/o_truck.h"

#include "src/stg13_brisvale/road_path.h"
#include "src/task.h"

Task* TruckTask = nullptr;

s32 TruckContactGet(const KZS_MATRIX**, const KZS_MATRIX**, KZS_VECTOR*) {
    if (!TruckTask || !TruckTask->child) return 0;
    return 0; // the truck keeps no body matrices yet
}

TruckWork* TruckWorkOf(const Task* task) {
    return task ? reinterpret_cast<TruckWork*>(task->work64) : nullptr;
}

void TruckPlaceOnPath(Task* task) {
    TruckWork* w = TruckWorkOf(task);
    TaskData1* d = task ? task->data1 : nullptr;
    if (!w || !d || !w->path) return;
    KZS_VECTOR pos;
    KZS_ANGLE cab[3], trailer[3];
    RoadVehicleStep(&w->fraction, w->path, &w->segment, w->lateralFront, w->lateralRear, 0.0f, &pos, cab, trailer,
                    nullptr);
    d->ang[0] = cab[0];
    d->ang[1] = cab[1] + w->pathYaw;
    d->ang[2] = cab[2];
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, w->pathOffset.x, w->pathOffset.y, w->pathOffset.z);
    kzRotateY(&m, w->pathYaw);
    kzTranslate(&m, -w->pathCentre.x, -w->pathCentre.y, -w->pathCentre.z);
    kzCalcPoint(&m, &d->pos, &pos, 0);
    w->prevPos = d->pos;
    d->byte3 = 10;
}

void TruckMatrixUpdate(Task* task) {
    TruckWork* w = TruckWorkOf(task);
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!w || !d) return;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    kzRotateX(&m, d->ang[0]);
    kzTranslate(&m, 0.0f, 0.0f, -100.0f);
    w->body = m;
    kzInvertMatrix(&w->body, &w->bodyInverse);
}
