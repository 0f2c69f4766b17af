// The hiding places and their managers (see o_eq_hide.h).
#include "src/stg26_Palvane/o_eq_hide.h"

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/set.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stagelight.h"
#include "src/task.h"

HideZoneRecord HideLightRecord = {};
HideZoneRecord HideColiRecord = {};

namespace {
// The four forms of a zone, by the low two bits of its SET z angle; sizes 1 until the SET
// parameters are applied.
ColliShape ZoneShape(s32 form, bool coli) {
    static const u8 kForms[4] = {COLLI_FORM_SLOPE, COLLI_FORM_SPHERE, COLLI_FORM_SEGMENT, COLLI_FORM_SEGMENT};
    // Forms 2 and 3 are both segments. Form 3 differs by its attribute and push values, which are
    // the same for both kinds of zone; in the other forms the light and coli zones differ by the
    // bit 4.
    const u32 attr = form == 3 ? 0x2400u : (coli ? 0x382004u : 0x382000u);
    const u8 push = form == 3 ? 0x70 : 0;
    return {0, kForms[form & 3], push, 0, attr, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1.0f, 0, {0, 0, 0}};
}

bool Cull(Task* task) {
    return ComObjCull(task) != 0;
}

void Create(Task* task, TaskRoutine exec, bool coli) {
    if (Cull(task)) return;
    TaskData1* d = task->data1;
    // The form has to be read before the low byte of the angle is cleared below: a z angle of
    // 0x4002 gives form 2 and leaves 0x4000 as the real angle.
    const s32 form = d->ang[2] & 3;
    d->timer = (s16)form;
    d->ang[0] = 0;
    d->ang[2] &= ~0xFF;
    ColliShape s = ZoneShape(form, coli);
    // Here the SET scales are the sizes themselves, with no 1 added, and replace the placeholder
    // sizes of ZoneShape.
    SetParamScaleRead(d, SET_XYZ);
    s.a = d->scale.x;
    s.b = d->scale.y;
    s.c = d->scale.z;
    // The slope is the one form that takes the z angle into its shape.
    if (form == 0) s.angle[2] = (KZS_ANGLE)(d->ang[2] & ~0xFF);
    ColliAttach(task, &s, 1, 4);
    ColliCalcRadius(task);
    task->exec = exec;
    task->disp = NullRoutine;
}

void Report(Task* task, HideZoneRecord* record) {
    if (Cull(task)) return;
    const ColliInfo* c = task->data1 ? task->data1->colli : nullptr;
    // A zone sets a report and never clears one, so several zones may report the same player in
    // any order. A culled zone neither reports nor enlists.
    for (s32 p = 0; p < 2; p++)
        if (ColliHitHasPlayer(c, p)) record->touched[p] = 1;
    ColliEnlist(task);
}

void LightManagerStart(Task* task) {
    task->exec = HideLightManagerExec;
}
void ColiManagerStart(Task* task) {
    task->exec = HideColiManagerExec;
}
} // namespace

void HideLightCreate(Task* task) {
    Create(task, HideLightExec, false);
}

void HideColiCreate(Task* task) {
    Create(task, HideColiExec, true);
}

void HideLightExec(Task* task) {
    Report(task, &HideLightRecord);
}

void HideColiExec(Task* task) {
    Report(task, &HideColiRecord);
}

void HideManagersCreate() {
    // Both records start empty, so that no player counts as hidden from an earlier run of the
    // stage.
    HideLightRecord = {};
    HideColiRecord = {};
    StageTaskCreate(1, LightManagerStart, "ObjectHideLightManager");
    StageTaskCreate(1, ColiManagerStart, "ObjectHideColiManager");
}

void HideLightManagerExec(Task*) {
    HideZoneRecord& r = HideLightRecord;
    for (s32 i = 0; i < 2; i++) {
        // The light changes just at the edges. With touched 0, 1, 1, 0 over four frames it becomes
        // 5 on the second and the default again on the fourth; in between it is not written.
        if (r.touched[i] && !r.inside[i]) StageLightPlayer[i] = 5;
        if (r.inside[i] && !r.touched[i]) StageLightPlayer[i] = StageLightPlayerDefault;
        // Must follow both tests, which compare the new reports with the old state. Clearing
        // touched makes the zones report again each frame, so a player who leaves drops out.
        r.inside[i] = r.touched[i];
        r.touched[i] = 0;
    }
}

void HideColiManagerExec(Task*) {
    HideZoneRecord& r = HideColiRecord;
    for (s32 i = 0; i < 2; i++) {
        r.inside[i] = r.touched[i];
        r.touched[i] = 0;
    }
}
