// Lighting props of the prison compound (see o_pi_lights.h).
#include "src/stg09_pibboprison/o_pi_lights.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/stage_object_start.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg11_prison/o_rn_props.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/task.h"

namespace {
// Creates the lighting props as tasks and draws them each frame. A create routine installs its own
// routines, or lets the prison stage's create routine run and then swaps in a display from here. A
// display places the matrix, looks its models up through a static export cache, and draws them or
// queues them late; a light queued as a task draw is drawn by its own routine, which binds the
// texture list again. The task's data carries the state between the steps: the timer is an angle
// for the searchlight and the beacon, and scale.z is the lamp's brightness.
ColliShape Shape(u8 form, KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    return PrisonShape(form, c, a, b, cc);
}
const ColliShape kFluo = Shape(COLLI_FORM_SPHERE, {0, 0, 0}, 5.0f, 0, 0);
const ColliShape kMecha = Shape(COLLI_FORM_BOX, {0, 0, 2}, 10.0f, 10.0f, 5.0f);
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_searchNames[5] = {TEX("zud128_ig009"), TEX("zud128_pl002"), TEX("zud64_ig006"),
                                     TEX("zud64_pl001"), TEX("zud64_pl002")};
KZS_TEXTURE_NAME g_fluoNames[4] = {TEX("zud64_ig006"), TEX("pr128_7"), TEX("pr64_1"), TEX("pr_kage32")};
KZS_TEXTURE_NAME g_sirenNames[6] = {TEX("zud128_ig002"), TEX("zud32_ig001"), TEX("zud64_ig010"),
                                    TEX("zud64_ig011"),  TEX("zud64_ig014"), TEX("pr_kage32")};
KZS_TEXTURE_NAME g_signaNames[2] = {TEX("zud64_ig018"), TEX("pr128_12")};
KZS_TEXTURE_NAME g_mechaNames[4] = {TEX("zud128_ig009"), TEX("zud128_ig010"), TEX("zud32_pl001"), TEX("zud64_ig010")};
#undef TEX
// The counts are written by hand and must match the name arrays above. A name added to an array
// without raising its count here would be left out of the list.
KZS_TEXTURE_LIST g_searchTex = {g_searchNames, 5};
KZS_TEXTURE_LIST g_fluoTex = {g_fluoNames, 4};
KZS_TEXTURE_LIST g_sirenTex = {g_sirenNames, 6};
KZS_TEXTURE_LIST g_signaTex = {g_signaNames, 2};
KZS_TEXTURE_LIST g_mechaTex = {g_mechaNames, 4};
// One entry per model. The last entries of g_search and g_siren are each used twice, by the
// display that queues the light and by the routine that draws it, so both places must pass the
// same name.
DataExportCache g_search[3], g_fluo[2], g_siren[2], g_signa[2], g_mecha[2];
// The cast is unchecked: T must match the kind of data stored under the name. The result is tested
// for null before drawing by the callers here.
template <class T> T* Export(DataExportCache* cache, const char* name, const char* user) {
    return static_cast<T*>(DataExportOnce(cache, name, user));
}

// The flag is handed on inverted. On false the callers return at once without popping; after true
// they must reach kzPopMatrix.
bool PushPlaced(const TaskData1* d, KZS_TEXTURE_LIST* texList, bool yawOnly) {
    return d && PropPushPlaced(d, texList, !yawOnly);
}


// Queues a late draw of the object's model at its bounding centre under the current matrix.
void QueueAtCentre(Task* task, const KZS_OBJECT* object, TaskRoutine routine) {
    // A missing object and an object without a model both end here, so callers can pass an export
    // result straight in.
    const auto* model = object ? static_cast<const KZS_CHUNK_MODEL*>(object->model) : nullptr;
    if (!model) return;
    const KZS_VECTOR centre = {model->center[0], model->center[1], model->center[2]};
    // The model's radius is widened by 5 for the queue entry. The caller must have built the full
    // matrix before this call.
    LateDrawAddTask(&centre, task, routine, model->radius + 5.0f);
}
} // namespace

void SearchlightCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, SearchlightExec, SearchlightDisplay);
}

void SearchlightExec(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    // Rotation x is the swing speed here, not a tilt. A value of 256 gives one full swing in 65536
    // / 256 = 256 frames. The sum wraps in 16 bits, which is harmless because the display reads it
    // back as an unsigned angle: 32640 + 256 is stored as -32640 and read as 32896.
    task->data1->timer = (s16)(task->data1->timer + (u16)task->data1->ang[0]);
}

void PiFluoCreate(Task* task) {
    // Must run first: finding FluoExec installed afterwards is the sign that the set-up went
    // through. Only then is the sphere attached and the display replaced, while the exec stays the
    // prison stage's.
    FluoCreate(task);
    // The lamp carries a sphere but is never enlisted.
    if (task->exec == FluoExec) {
        ColliAttach(task, &kFluo, 1, 4);
        task->disp = PiFluoDisplay;
    }
}

void PiSirenCreate(Task* task) {
    SirenCreate(task);
    if (task->exec == SirenExec) task->disp = PiSirenDisplay;
}

void PiSignaCreate(Task* task) {
    SignaCreate(task);
    // The test is on the display, not the exec as for the lamp and the beacon, so only the prison
    // stage's own sign display is ever replaced.
    if (task->disp == SignaDisplay) task->disp = PiSignaDisplay;
}

void SearchlightDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // Yaw only, because rotation x holds the swing speed and would otherwise lean the whole lamp
    // over.
    if (!PushPlaced(d, &g_searchTex, true)) return;
    if (auto* base = Export<KZS_OBJECT>(&g_search[0], "object_stg09_searchlight_base", "searchlight")) kzDrawObject(base);
    // Moves the pivot up to the head after the base is drawn, so that only the head and the beam
    // nod.
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, 15.75f);
    // The sine is shifted to run from 0 to 2 and scaled to 0 to 45 degrees: sine -1 gives 0, 0
    // gives 22.5 and 1 gives 45. In angle units 22.5 degrees is 4096.
    const f32 nod = (kzSin((KZS_ANGLE)(u16)d->timer) + 1.0f) * 45.0f * 0.5f;
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(s32)(nod * 65536.0f / 360.0f));
    if (auto* head = Export<KZS_OBJECT>(&g_search[1], "object_stg09_searchlight_head", "searchlight")) kzDrawObject(head);
    // Has to be queued before the pop, while the matrix still holds the position and the nod.
    QueueAtCentre(task, Export<KZS_OBJECT>(&g_search[2], "object_stg09_searchlight_beam", "searchlight"),
                  SearchlightBeamDraw);
    kzPopMatrix();
}

void SearchlightBeamDraw(Task*) {
    auto* beam = Export<KZS_OBJECT>(&g_search[2], "object_stg09_searchlight_beam", "searchlight");
    if (!beam) return;
    kzSetTextureList(&g_searchTex);
    // Fog is switched back on after the beam, or later draws would go without it. The null check
    // stands before the switch, so an early return leaves the fog state alone.
    PropFogSend(0);
    kzDrawObject(beam);
    PropFogSend(1);
}

void PiFluoDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!PushPlaced(d, &g_fluoTex, false)) return;
    // Brightness 0 gives grey 0.8 for the housing and 0.2 for the tube, 0.5 gives 0.9 and 0.6, and
    // 1 gives full white for both, so the flicker shows mostly in the tube.
    const f32 b = d->scale.z;
    if (auto* housing = Export<KZS_MESH_MODEL>(&g_fluo[0], "mesh_stg09_fluo_housing", "fluorescent lamp"))
        LateDrawModelParam(housing, PropGrey(0.2f * b + 0.8f));
    if (auto* tube = Export<KZS_MESH_MODEL>(&g_fluo[1], "mesh_stg09_fluo_tube", "fluorescent lamp"))
        LateDrawModelParam(tube, PropGrey(0.8f * b + 0.2f));
    kzPopMatrix();
}

void PiSirenDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!PushPlaced(d, &g_sirenTex, false)) return;
    if (auto* body = Export<KZS_OBJECT>(&g_siren[0], "object_stg09_siren_body", "warning beacon")) kzDrawObject(body);
    // Turned only after the body is drawn, so the body stands still and the light sweeps round.
    // The cast turns a negative timer into the upper half of the circle: -16384 becomes 49152, or
    // 270 degrees.
    kzRotateY(kzMatrixStack.current, (u16)d->timer);
    QueueAtCentre(task, Export<KZS_OBJECT>(&g_siren[1], "object_stg09_siren_light", "warning beacon"), PiSirenLightDraw);
    kzPopMatrix();
}

void PiSirenLightDraw(Task*) {
    auto* light = Export<KZS_OBJECT>(&g_siren[1], "object_stg09_siren_light", "warning beacon");
    if (!light) return;
    kzSetTextureList(&g_sirenTex);
    kzDrawObject(light);
}

void PiSignaDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!PushPlaced(d, &g_signaTex, false)) return;
    if (auto* body = Export<KZS_MESH_MODEL>(&g_signa[0], "mesh_stg09_signa_body", "sign")) LateDrawModel(body);
    PropLampDraw(&g_signa[1], "meshobject_stg09_signa_lamp", "sign", FrameBlinkGrey());
    kzPopMatrix();
}

void PiMechaDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!PushPlaced(d, &g_mechaTex, false)) return;
    if (auto* body = Export<KZS_MESH_MODEL>(&g_mecha[0], "mesh_stg09_mecha_body", "machine")) LateDrawModel(body);
    // The lamp is full white while the stepped clock is below 20 and half grey otherwise; the top
    // byte stays 0xFF in both colours.
    PropLampDraw(&g_mecha[1], "meshobject_stg09_mecha_lamp", "machine",
                 ClockStep(GameFrameCount, 1, 40) < 20 ? 0xFFFFFFFFu : 0xFF808080u);
    kzPopMatrix();
}

void PiMechaCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    // The shared cull-and-enlist exec is enough, since the machine has no motion of its own. Its
    // blinking comes from the global frame count in the display.
    StageObjectStart(task, SetObjExecCullEnlist, PiMechaDisplay);
    ColliAttach(task, &kMecha, 1, 4);
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* PrisonLightTextureLists[] = {&g_searchTex, &g_fluoTex,  &g_sirenTex,
                                               &g_signaTex,  &g_mechaTex, nullptr};
