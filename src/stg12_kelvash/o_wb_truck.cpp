// The truck of the weapons base (see o_wb_truck.h).
#include "src/stg12_kelvash/o_wb_truck.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg12_kelvash/o_wb_cont.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// Runs a truck that slides along its heading until it is hit, then hops, bursts and stays as a
// tilted wreck. Create allocates the work record in work64 and starts the other routines. Exec
// advances the slide, hop, tilt and wheels in that record and carries the hit children and the
// bed's land node along; display only reads the result. Destruct saves whether the truck was
// wrecked, then unregisters the node and frees the record. byte3 is the phase they share: 0 while
// intact, then a count from the hit up to TRUCK_WRECK_DONE.
KZS_TEXTURE_NAME g_names[11] = {{"zud32_mh006", 0, nullptr}, {"zud32_wb002", 0, nullptr}, {"zud64_mh004", 0, nullptr},
                                {"zud64_mh008", 0, nullptr}, {"zud64_wb003", 0, nullptr}, {"pr128_29", 0, nullptr},
                                {"pr128_6", 0, nullptr},     {"pr64_19", 0, nullptr},     {"pr64_20", 0, nullptr},
                                {"pr64_3", 0, nullptr},      {"pr_3kage32", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 11};
KZS_TEXTURE_NAME g_wreckNames[10] = {{"zud32_wb002", 0, nullptr}, {"zud64_mh004", 0, nullptr}, {"zud64_mh008", 0, nullptr},
                                     {"zud64_wb003", 0, nullptr}, {"zud64_wb007", 0, nullptr}, {"pr128_29", 0, nullptr},
                                     {"pr128_6", 0, nullptr},     {"pr64_19", 0, nullptr},     {"pr64_20", 0, nullptr},
                                     {"pr64_3", 0, nullptr}};
KZS_TEXTURE_LIST g_wreckTex = {g_wreckNames, 10};
// The truck's models, its lamp and axles at their nodes, its bed's land node template and its
// burst's piece tree (stage data).
enum : s32 { N_CHASSIS, N_CAB, N_WRECK, N_LAMP, N_AXLE_FRONT, N_AXLE_REAR, N_LAND, N_PIECES, N_COUNT };
// The N_ values index this table, so both lists have to keep the same order.
const char* const kNames[N_COUNT] = {"mesh_stg12_truck_chassis",
                                     "mesh_stg12_truck_cab",
                                     "mesh_stg12_truck_wreck",
                                     "meshobject_stg12_truck_lamp",
                                     "meshobject_stg12_truck_axle_front",
                                     "meshobject_stg12_truck_axle_rear",
                                     "object_stg12_cl_truck",
                                     "object_stg12_truck_pieces"};
DataExportTable<N_COUNT> g_data = {kNames, "weapons base truck"};
const KZS_VECTOR kWreckPivot = {0.075001f, 10.2222f, -1.5086f};
const ColliShape kBedBox[1] = {
    {0, COLLI_FORM_BOX, 0x77, 0x00, 0x2000, {0.0f, 4.0f, 0.0f}, 13.0f, 5.0f, 18.0f, 0, {0, 0, 0}}};
const SeId kEngine = 0, kBurst = 1, kLanding = 2;

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

void PlaceChildren(Task* task, const KZS_VECTOR& at) {
    // Moves the first child and that child's own first child, which are the hit part and the bed
    // box that create hangs under it. A part whose exec is already TaskRelease is left alone.
    Task* part = task->child;
    if (!part || !part->data1 || part->exec == TaskRelease) return;
    part->data1->pos = at;
    std::memcpy(part->data1->ang, task->data1->ang, sizeof task->data1->ang);
    if (Task* box = part->child; box && box->data1) {
        box->data1->pos = at;
        std::memcpy(box->data1->ang, task->data1->ang, sizeof task->data1->ang);
    }
}
} // namespace

Stg12TruckWork* Stg12TruckWorkOf(const Task* task) {
    // work64 is a general slot, so the destruct routine is checked first to tell a truck's record
    // from another task's.
    return task && task->dest == Stg12TruckDestruct ? reinterpret_cast<Stg12TruckWork*>(task->work64) : nullptr;
}

void Stg12TruckCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    auto* w = static_cast<Stg12TruckWork*>(MEM_ALLOC(sizeof(Stg12TruckWork)));
    if (!w) return;
    std::memset(w, 0, sizeof *w);
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, Stg12TruckExec, Stg12TruckDisplay, Stg12TruckDestruct);
    d->action = 0;
    Stg12SlideSpeedSet(task, 0.0f);
    w->hopVel = 0.0f;
    // Comes before the wreck's early return because the bed is land for an intact truck and a
    // wreck alike.
    ComObjLandRegister(&w->node, g_data.Object(N_LAND), task, 0x8000001u, 5.0f);
    if (SetObjectUserByte(task) != 0) {
        // A saved wreck starts with byte3 already set, so exec passes over the hit step and its
        // points, and no hit children are made.
        w->tilt = TRUCK_WRECK_TILT;
        w->hopVel = -0.1f;
        d->index |= 1;
        d->byte3 = TRUCK_WRECK_DONE;
        return;
    }
    if (Task* part = HitPartCreate(task, &d->pos)) {
        // The box does not exist yet, so this moves only the part; the box gets its place and
        // heading below.
        PlaceChildren(task, d->pos);
        if (Task* box = ComObjColliChildCreate(part, kBedBox, 1, 0)) {
            box->data1->pos = d->pos;
            std::memcpy(box->data1->ang, d->ang, sizeof d->ang);
        }
    }
}

void Stg12TruckExec(Task* task) {
    TaskData1* d = task->data1;
    Stg12TruckWork* w = Stg12TruckWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    const f32 p1 = SetParamFloat(d->scale.x), top = SetParamSpeed(d->scale.y, 0.1f);
    // Read before the hit is handled, so in the frame of the hit the truck still drives and tilts
    // as an intact one.
    const bool wrecked = d->byte3 != 0;
    f32 speed = Stg12SlideSpeed(task);
    // The drive.
    const bool travelling = !wrecked && d->timer == 0;
    if (travelling) SeKeepOwned(kEngine, d, &d->pos, 1, 0, 10);
    Stg12SlideSpring(d, p1, top, &w->offset.z, &speed, wrecked);
    if (travelling) {
        // The wheels turn 7 degrees for each unit of speed. A speed of 2 gives 14 degrees, about
        // 2549 units, with the sign reversed on the way back.
        const f32 turn = d->action == SLIDE_BACK ? -65536.0f : 65536.0f;
        // The step comes from the SET top speed: converted without an undefined cast, added
        // with wrap-around.
        w->wheelAngle = (s32)((u32)w->wheelAngle + (u32)SetParamInt(speed * 7.0f * turn / 360.0f));
    }
    // The hop.
    w->offset.y += w->hopVel;
    // Also runs during a normal drive. A grounded truck sinks by a small negative hopVel, is put
    // back to 0 and loses 7 percent of its speed, so 0.93 acts as rolling drag as well as a loss
    // on landing.
    if (w->offset.y < 0.0f) {
        // On the ground hopVel stays near -0.08, so only a real fall reaches the limit for the
        // sound.
        if (w->hopVel < -1.5f) SeStartAt(kLanding, &d->pos, nullptr, 0, 0);
        w->offset.y = 0.0f;
        w->hopVel = std::fabs(w->hopVel) * 0.23f;
        speed *= 0.93f;
    }
    // Damping, then gravity. Landing at -1.6 bounces to 0.368 and leaves here as 0.265, so the
    // truck lifts again. A resting -0.08 bounces to 0.018, which gravity makes negative at once.
    w->hopVel = w->hopVel * 0.993f - 0.1f;
    Stg12SlideSpeedSet(task, speed);
    // The sine's angle is 90 degrees plus 45 for each unit of hopVel. Just after the hit, at
    // 1.886, it is about 175 degrees and the tilt about -0.7 degrees; as the rise slows to 0 the
    // tilt nears -8. While falling, the last value is kept.
    if (wrecked && w->hopVel > 0.0f)
        w->tilt = (s32)(kzSin((KZS_ANGLE)(s32)((w->hopVel * 0.5f * 90.0f + 90.0f) * 65536.0f / 360.0f)) * -8.0f *
                        65536.0f / 360.0f);
    const KZS_VECTOR at = Stg12FramePoint(d, w->offset);
    PlaceChildren(task, at);
    // The hit.
    if (d->byte3 == 0 && (d->index & 1)) {
        // Set after this frame's hop step, so the truck leaves the ground in the next frame, by 2
        // units.
        w->hopVel = 2.0f;
        d->byte3 = 1;
        ScoreAdd(TRUCK_POINTS);
    }
    if (d->byte3 != 0) {
        // byte3 is raised at the end of this block, so it is 1 only in the frame of the hit and
        // the burst runs once.
        if (d->byte3 == 1) {
            const KZS_VECTOR burst = {at.x, at.y + 2.0f, at.z};
            const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
            SparkSpawnB(&burst, &still, 30.0f, 14.0f);
            const KZS_VECTOR up = {0.0f, 0.4f, 0.0f};
            CrashPart parts[TRUCK_PARTS];
            const s32 n = CrashPartsFromTree(g_data.Object(N_PIECES), &g_tex, parts, TRUCK_PARTS);
            CrashPiecesBlast(&d->pos, d->ang[1], parts, n, 2.5f, 0.8f, &up, d->pos.y - 1.0f, 0, 50.0f);
            SeStartAt(kBurst, &d->pos, nullptr, 0, 0);
        } else if (Random01() < 0.5f && w->offset.y > 0.1f) {
            // Puffs come only while the truck is in the air. The factor 20 spreads them up to
            // about 10 units either way in x and z, the factor 2 about 1 unit in height.
            const f32 r1 = Random01(), r2 = Random01(), r3 = Random01();
            const KZS_VECTOR local = {w->offset.x + 20.0f * (r1 - 0.5f), w->offset.y + 2.0f + 2.0f * (r2 - 0.5f),
                                      w->offset.z + 20.0f * (r3 - 0.5f)};
            const KZS_VECTOR puff = Stg12FramePoint(d, local);
            const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
            DustSpawnE(&still, &puff, 30.0f, 10.0f);
        }
        // The count has to stop: index keeps its bit, so a byte that wrapped to 0 would set off
        // the hit and its points again.
        if (d->byte3 < TRUCK_WRECK_DONE) d->byte3++;
    }
    // The bed.
    if (w->node.model) {
        // These are the angles the display gives the wreck, so the land leans with the model. A
        // tilt of -1456, or -8 degrees, gives 1456 about x and -728 about z.
        w->node.ang[0] = -w->tilt;
        w->node.ang[2] = w->tilt / 2;
        Stg12PlatformFollow(task, &w->node, w->offset, 5.0f);
    }
}

void Stg12TruckDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const Stg12TruckWork* w = Stg12TruckWorkOf(task);
    // The truck draws with its archive's list, and not without it.
    if (!d || !w || !TexListHoldsTexture(&g_tex)) return;
    // The hop is left out, so the visibility test depends on the place on the ground alone.
    const KZS_VECTOR ground = Stg12FramePoint(d, {w->offset.x, 0.0f, w->offset.z});
    if (!ViewDepthGet(&ground, 38.0f, nullptr) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    const bool wrecked = d->byte3 != 0;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    // Only x and z are applied before the chassis is drawn, which keeps it on the ground while the
    // rest hops.
    kzTranslate(m, w->offset.x, 0.0f, w->offset.z);
    DrawCtrlSet(0x2400);
    kzSetTextureList(&g_tex);
    LateDrawModel(g_data.Mesh(N_CHASSIS));
    kzTranslate(m, 0.0f, w->offset.y, 0.0f);
    if (wrecked) {
        // Moving to the pivot, turning and moving back makes the wreck lean about kWreckPivot;
        // without the two moves it would swing about the truck's origin.
        kzTranslate(m, kWreckPivot.x, kWreckPivot.y, kWreckPivot.z);
        kzRotateZ(m, w->tilt / 2);
        kzRotateX(m, -w->tilt);
        kzTranslate(m, -kWreckPivot.x, -kWreckPivot.y, -kWreckPivot.z);
        kzTranslate(m, 0.0f, w->offset.y, 0.0f);
        if (TexListSetIfLoaded(&g_wreckTex)) LateDrawModel(g_data.Mesh(N_WRECK));
        // The wreck's list may have replaced the current one, and the lamp is drawn with g_tex.
        kzSetTextureList(&g_tex);
    } else {
        kzTranslate(m, 0.0f, w->offset.y, 0.0f);
        LateDrawModel(g_data.Mesh(N_CAB));
        if (kzPushMatrix()) {
            KZS_MATRIX* s = kzMatrixStack.current;
            kzTranslate(s, 0.0f, 10.0f, 0.0f);
            kzRotateY(s, 0x4000);
            // kzScale takes no matrix and acts on the current one, so it needs the push above. The
            // negative y factor mirrors this second cab top to bottom.
            kzScale(1.2f, -0.8f, 0.3f);
            LateDrawModel(g_data.Mesh(N_CAB));
            kzPopMatrix();
        }
    }
    DrawCtrlClear(0x2400);
    if (kzPushMatrix()) {
        const KZS_OBJECT* lamp = g_data.Object(N_LAMP);
        const KZS_VECTOR at = Stg12NodePlace(lamp);
        kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
        // An intact truck's lamp follows the stopper's rhythm, with remainder 20 grey and 21
        // white; a wreck's lamp stays grey.
        const bool grey = (u32)GameFrameCount % 48u <= 20u || wrecked;
        LateDrawModelParam(Stg12NodeMesh(lamp), grey ? 0xFF808080u : 0xFFFFFFFFu);
        kzPopMatrix();
    }
    if (!wrecked) {
        for (const s32 n : {N_AXLE_FRONT, N_AXLE_REAR}) {
            if (!kzPushMatrix()) break;
            const KZS_OBJECT* axle = g_data.Object(n);
            const KZS_VECTOR at = Stg12NodePlace(axle);
            kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
            kzRotateX(kzMatrixStack.current, w->wheelAngle);
            LateDrawModel(Stg12NodeMesh(axle));
            kzPopMatrix();
        }
    }
    kzPopMatrix();
}

void Stg12TruckDestruct(Task* task) {
    auto* w = reinterpret_cast<Stg12TruckWork*>(task->work64);
    // An intact truck leaves the byte as it was. The count is not kept, so a truck removed in
    // mid-hop comes back as a settled wreck.
    if (task->setStatus && task->data1 && task->data1->byte3 != 0) task->setStatus->userByte = 1;
    // The node lies inside the record, so it leaves the dynamic land before the record is freed.
    if (w && w->node.model) DynColliRemove(task, &w->node);
    task->work16 = nullptr;
    if (w) MEM_FREE(w);
    task->work64 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* WbTruckTextureLists[] = {&g_tex, &g_wreckTex, nullptr};
