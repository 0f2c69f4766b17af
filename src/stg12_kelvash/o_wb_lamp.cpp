// The lamps and the radar dish of the weapons base (see o_wb_lamp.h).
#include "src/stg12_kelvash/o_wb_lamp.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/o_sh_lamp.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Animates and draws the lamps, the radar dish, the small breakable radar and the sign. The exec
// functions advance the record's timer as a 16-bit angle, and the display functions read it as a
// turn or a pulse. Fixed bodies are drawn first, and moving or glowing parts are then placed at
// the offset of their own node. The small radar also keeps its break progress in byte3 and hands
// the broken state on through the set record's user byte.
KZS_TEXTURE_NAME g_lampNames[2] = {{"zud64_ig018", 0, nullptr}, {"pr64_19", 0, nullptr}};
KZS_TEXTURE_LIST g_lampTex = {g_lampNames, 2};
KZS_TEXTURE_NAME g_radarNames[9] = {{"zud128_mh001", 0, nullptr}, {"zud64_mh001", 0, nullptr}, {"zud64_mh005", 0, nullptr},
                                    {"pr128_14", 0, nullptr},     {"pr128_29", 0, nullptr},    {"pr256_2", 0, nullptr},
                                    {"pr256_7", 0, nullptr},      {"pr64_19", 0, nullptr},     {"pr64_20", 0, nullptr}};
KZS_TEXTURE_LIST g_radarTex = {g_radarNames, 9};
// The models; the lamp's bulb, the dishes and the sign's lamp at their nodes (stage data, by name).
enum : s32 {
    // The order must match kModelNames. The body, base, broken and sign entries are fetched as
    // plain meshes, while the bulb, dish and sign lamp entries are nodes that go through PlaceOf
    // and MeshOf.
    M_BODYMODEL, M_BULBMODEL, M_BASEMODEL,   M_DISHMODEL, M_SMALLBASE, M_SMALLBROKEN,
    M_SMALLDISH, M_SIGNMODEL, M_SIGNLAMP, M_PIECES,    M_COUNT
};
const char* const kModelNames[M_COUNT] = {
    "mesh_stg12_lamp_body",
    "meshobject_stg12_lamp_bulb",
    "mesh_stg12_radar_base",
    "meshobject_stg12_radar_dish",
    "mesh_stg12_raders_base",
    "mesh_stg12_raders_broken",
    "meshobject_stg12_raders_dish",
    "mesh_stg12_board",
    "meshobject_stg12_board_lamp",
    "object_stg12_raders_pieces"};
DataExportTable<M_COUNT> g_models = {kModelNames, "weapons base lamp"};
// A part's node place and mesh model.
KZS_VECTOR PlaceOf(s32 n) {
    return Stg12NodePlace(g_models.Object(n));
}
KZS_MESH_MODEL* MeshOf(s32 n) {
    return Stg12NodeMesh(g_models.Object(n));
}
const SeId kRadarHum = 6;

// Changes the current matrix and pushes nothing itself, so a caller must push before it and pop
// after it.
void PushPlaced(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
}
} // namespace

void BaseLampCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    StageObjectStart(task, LightLampExec, BaseLampDisplay);
}

void BaseLampDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The push is tested last, so none of the early returns leaves a matrix on the stack.
    if (!d || !TexListSetIfLoaded(&g_lampTex) || !kzPushMatrix()) return;
    PushPlaced(d);
    LateDrawModel(g_models.Mesh(M_BODYMODEL));
    const KZS_VECTOR bulb = PlaceOf(M_BULBMODEL);
    // Applied after the lamp's own turns, so the bulb stays on its body however the lamp is
    // tilted.
    kzTranslate(kzMatrixStack.current, bulb.x, bulb.y, bulb.z);
    // The absolute value makes two pulses out of one full turn: timer 0 gives 0, 16384 gives 1,
    // 32768 gives 0 again and 49152 gives 1.
    const f32 s = std::fabs(std::sin((f32)(u16)d->timer * (6.28318531f / 65536.0f)));
    LateDrawModelParam(MeshOf(M_BULBMODEL), ArgbLerp(0xFF606060u, 0xFFFFFFFFu, s));
    kzPopMatrix();
}

void RadarDishCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    StageObjectStart(task, RadarDishExec, RadarDishDisplay);
}

void RadarDishExec(Task* task) {
    if (StageObjectCulled(task)) return;
    TaskData1* d = task->data1;
    // The cast wraps the angle: 32688 + 144 = 32832 is stored as -32704, which is the same
    // direction. A full turn takes about 455 frames.
    d->timer = (s16)(d->timer + 144);
    const KZS_VECTOR dish = PlaceOf(M_DISHMODEL);
    const KZS_VECTOR at = {d->pos.x + dish.x, d->pos.y + dish.y, d->pos.z + dish.z};
    SeKeepOwned(kRadarHum, d, &at, 1, 0, 10);
}

void RadarDishDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_radarTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(g_models.Mesh(M_BASEMODEL));
    const KZS_VECTOR dish = PlaceOf(M_DISHMODEL);
    // Moving to the node before turning makes the dish spin about its own mount instead of the
    // base's origin.
    kzTranslate(kzMatrixStack.current, dish.x, dish.y, dish.z);
    kzRotateY(kzMatrixStack.current, (u16)d->timer);
    LateDrawModel(MeshOf(M_DISHMODEL));
    kzPopMatrix();
}

// ---- RADERS ------------------------------------------------------------------------------------

namespace {
KZS_TEXTURE_NAME g_smallNames[10] = {{"zud128_wb002", 0, nullptr}, {"zud64_wb007", 0, nullptr}, {"zud64_wb008", 0, nullptr},
                                     {"zud64_wb009", 0, nullptr},  {"zud64_wb011", 0, nullptr}, {"pr128_5", 0, nullptr},
                                     {"pr64_15", 0, nullptr},      {"pr64_20", 0, nullptr},     {"pr64_3", 0, nullptr},
                                     {"pr_3kage32", 0, nullptr}};
KZS_TEXTURE_LIST g_smallTex = {g_smallNames, 10};
KZS_TEXTURE_NAME g_brokenNames[6] = {{"zud64_wb007", 0, nullptr}, {"zud64_wb008", 0, nullptr}, {"zud64_wb009", 0, nullptr},
                                     {"pr64_20", 0, nullptr},     {"pr64_3", 0, nullptr},      {"pr_3kage32", 0, nullptr}};
KZS_TEXTURE_LIST g_brokenTex = {g_brokenNames, 6};
// The order matters: SecondShapeOff disables the cylinder by its index when the radar breaks,
// while the capsule stays active for the wreck.
const ColliShape kSmallShapes[2] = {
    {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0x2000, {0.0f, 7.5f, 0.0f}, 10.0f, 7.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x77, 0x00, 0x2000, {0.0f, 70.0f, 0.0f}, 30.0f, 50.0f, 0.0f, 0, {0, 0, 0}}};
KZS_TEXTURE_NAME g_signNames[2] = {{"zud64_ig018", 0, nullptr}, {"pr128_12", 0, nullptr}};
KZS_TEXTURE_LIST g_signTex = {g_signNames, 2};
const SeId kSmallHum = 7;

// Does nothing when there is no collision record or only one shape. Setting the bit again changes
// nothing, so repeated calls do no harm.
void SecondShapeOff(TaskData1* d) {
    if (d->colli && d->colli->shapes && d->colli->shapeCount > 1) d->colli->shapes[1].attr |= COLLI_ATTR_DISABLED;
}
} // namespace

void Stg12RadarSmallCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    StageObjectStart(task, Stg12RadarSmallExec, Stg12RadarSmallDisplay, Stg12RadarSmallDestruct);
    // Must come before SecondShapeOff, which works on the shapes reached through the record's
    // collision data.
    ColliAttach(task, kSmallShapes, 2, 4);
    // A radar saved as broken starts with byte3 at 10, past the 1 that triggers the burst and the
    // 4 up to which the dish is drawn. It therefore throws no pieces, scores nothing and gets no
    // hit part.
    if (SetObjectUserByte(task) != 0) {
        SecondShapeOff(d);
        d->index |= 1;
        d->byte3 = 10;
        return;
    }
    const KZS_VECTOR part = {d->pos.x, d->pos.y + 30.0f, d->pos.z};
    HitPartCreate(task, &part);
}

void Stg12RadarSmallExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    d->timer = (s16)(d->timer + RADERS_SPIN);
    // byte3 is 0 while the radar is whole, and bit 0 of index starts the break. The hum is still
    // kept up in the frame of the break, since it follows that test.
    if (d->byte3 == 0) {
        if (d->index & 1) {
            SecondShapeOff(d);
            d->byte3 = 1;
        }
        SeKeepOwned(kSmallHum, d, &d->pos, 1, 0, 10);
    }
    // A second test instead of an else, so that a radar set to 1 just above bursts in the same
    // frame.
    if (d->byte3 != 0) {
        // The value 1 lasts for a single pass, because the increment below moves it to 2; the
        // pieces and points therefore come only once.
        if (d->byte3 == 1) {
            const f32 floor = (d->ang[0] & 1) ? -100000.0f : d->pos.y;
            const KZS_VECTOR up = {0.0f, 0.8f, 0.0f};
            CrashPart parts[3];
            // The returned count, not the array size, goes to the next call, so unfilled entries
            // are not used.
            const s32 n = CrashPartsFromTree(g_models.Object(M_PIECES), &g_smallTex, parts, 3);
            CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.8f, 1.0f, &up, floor, 0x2020);
            ScoreAdd(RADERS_POINTS);
        }
        // Stops at 100 and stays there, so the byte cannot wrap back to 0 and make the radar whole
        // again.
        if (d->byte3 < RADERS_BROKEN_DONE) d->byte3++;
    }
    // Reached in each state, so the wreck goes on taking part in collision.
    ColliEnlist(task);
}

void Stg12RadarSmallDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const bool broken = d && d->byte3 != 0;
    // The base and the dish draw with their lists, and not without them.
    if (!d || !TexListSetIfLoaded(broken ? &g_brokenTex : &g_smallTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    LateDrawModel(broken ? g_models.Mesh(M_SMALLBROKEN) : g_models.Mesh(M_SMALLBASE));
    // The frame of the break leaves byte3 at 2, so the dish stays visible over the broken base for
    // the values 2, 3 and 4. Its texture list has to be set again because the broken base uses
    // another one.
    if ((!broken || d->byte3 <= 4) && TexListSetIfLoaded(&g_smallTex)) {
        const KZS_VECTOR dish = PlaceOf(M_SMALLDISH);
        kzTranslate(m, dish.x, dish.y, dish.z);
        kzRotateY(m, (u16)d->timer);
        LateDrawModel(MeshOf(M_SMALLDISH));
    }
    kzPopMatrix();
}

// Saves the break for a later creation, which reads the user byte and starts as a wreck. A radar
// that is still whole leaves the byte untouched.
void Stg12RadarSmallDestruct(Task* task) {
    if (task->setStatus && task->data1 && task->data1->byte3 != 0) task->setStatus->userByte = 1;
}

// ---- DUMMY / SIGN ------------------------------------------------------------------------------

void Stg12SignCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, SetObjExecCullEnlist, Stg12SignDisplay);
}

void Stg12SignDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* sign = g_models.Mesh(M_SIGNMODEL);
    // Without a sign mesh the radius counts as 0, leaving a margin of just 10. The depth test
    // comes first, so a sign out of view sets no texture list and pushes no matrix.
    if (!d || !ViewDepthGet(&d->pos, (sign ? sign->radius : 0.0f) + 10.0f, nullptr) ||
        !TexListSetIfLoaded(&g_signTex) || !kzPushMatrix())
        return;
    PushPlaced(d);
    LateDrawModel(sign);
    // The sign's turns are already in the matrix, so the lamp's offset is taken in the sign's own
    // frame.
    const KZS_VECTOR lamp = PlaceOf(M_SIGNLAMP);
    kzTranslate(kzMatrixStack.current, lamp.x, lamp.y, lamp.z);
    LateDrawModelParam(MeshOf(M_SIGNLAMP), FrameBlinkGrey());
    kzPopMatrix();
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* WbLampTextureLists[] = {&g_lampTex,   &g_radarTex, &g_smallTex,
                                          &g_brokenTex, &g_signTex,  nullptr};
