// The signal post (see o_wb_signl.h).
#include "src/stg12_kelvash/o_wb_signl.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs two breakable stage objects: a post with a turning head and a sagging arm, and a signal
// with a blinking lamp. Each create routine reads the saved user byte and starts exec, display and
// destruct; exec turns hits into state counts, display draws from those counts, and destruct
// writes them back to the byte. Both objects move through Spring, which keeps its speed in work16
// and its tilt in work56 as raw float bits. Create therefore clears both slots before the task
// starts, and neither may hold a real pointer.
static_assert(sizeof(void*) == sizeof(f32), "the tilt and speed live in pointer-sized slots");

// The models; the post's head and arm and the signal's lamp at their nodes (stage data, by name).
enum : s32 { M_POSTMODEL, M_HEADMODEL, M_ARMMODEL, M_SIGNALPOST, M_SIGNALLAMP, M_COUNT };
// The M_ values index this table, so a model added to the enum needs the same place here.
const char* const kModelNames[M_COUNT] = {
    "mesh_stg12_mast_post",
    "meshobject_stg12_mast_head",
    "meshobject_stg12_mast_arm",
    "mesh_stg12_pole",
    "meshobject_stg12_pole_lamp"};
DataExportTable<M_COUNT> g_models = {kModelNames, "weapons base post"};

KZS_TEXTURE_NAME g_texNames[7] = {{"zud128_wb006", 0, nullptr}, {"zud64_ig017", 0, nullptr}, {"zud64_mh001", 0, nullptr},
                                  {"zud64_mh005", 0, nullptr},  {"zud64_wb003", 0, nullptr}, {"pr64_12", 0, nullptr},
                                  {"pr64_20", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 7};
KZS_VECTOR HeadPlace() {
    return Stg12NodePlace(g_models.Object(M_HEADMODEL));
}
const SeId kBreakSound = 5;

// The second capsule is turned by 0x4000, a quarter of the 65536-unit circle, about z, so it lies
// along x beside the upright one. Neither shape is moved when the arm sags.
const ColliShape kShapes[2] = {
    {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0x2000, {0.0f, 30.0f, 0.0f}, 5.0f, 30.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0x2000, {-35.0f, 60.0f, 0.0f}, 5.0f, 35.0f, 0.0f, 0, {0, 0, 0x4000}}};
const ColliShape kArmBox[1] = {{0, COLLI_FORM_BOX, 0x77, 0x00, 0x2000, {-33.0f, 55.0f, 0.0f}, 15.0f, 15.0f, 0.0f, 0, {0, 0, 0}}};
const ColliShape kHead[1] = {{0, COLLI_FORM_SPHERE, 0x77, 0xE0, 0x2000, {0.0f, 0.0f, 0.0f}, 8.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};

// Copies the bits instead of converting the pointer. A slot set to nullptr therefore reads as
// 0.0f, which is how the create routines begin with no speed and no tilt.
f32 SlotGet(void* const& slot) {
    f32 v;
    std::memcpy(&v, &slot, sizeof v);
    return v;
}
template <class T>
void SlotSet(T*& slot, f32 v) {
    std::memcpy(&slot, &v, sizeof v);
}

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// Whether any child of the post was hit by a player's attack with a hitting task.
bool ChildHitByAttack(Task* task) {
    Task* first = task->child;
    if (!first) return false;
    Task* c = first;
    s32 guard = 0;
    // The walk ends on a null link or on coming back to the first child; guard stops it after 16
    // children if neither happens.
    do {
        if (c->data1 && c->data1->colli) {
            const ColliHit* h = ColliHitByAttack(c);
            if (h && h->other) return true;
        }
        c = c->next;
    } while (c && c != first && ++guard < 16);
    return false;
}

void Spring(Task* task) {
    f32 v = SlotGet(reinterpret_cast<void* const&>(task->work16));
    f32 tilt = SlotGet(reinterpret_cast<void* const&>(task->work56));
    v = v * 0.99f + 0.008f;
    tilt += v;
    if (tilt > 1.0f) {
        tilt = 1.0f;
        // The stop sends the motion back with 70 percent of its speed: arriving at 0.1 leaves at
        // -0.07. fabs makes the result point away from the stop whatever sign v had.
        v = -0.7f * std::fabs(v);
    } else if (tilt < 0.0f) {
        tilt = 0.0f;
        v = 0.7f * std::fabs(v);
    }
    SlotSet(task->work16, v);
    SlotSet(task->work56, tilt);
}
} // namespace

// Also serves the signal, which keeps its tilt in the same slot. On a task whose work56 holds a
// pointer the result would be meaningless.
f32 SignalPostTilt(const Task* task) {
    return SlotGet(reinterpret_cast<void* const&>(task->work56));
}

void SignalPostCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    const u8 kept = SetObjectUserByte(task);
    // Saved parts go straight to their final counts, so they give no second score, sound or dust.
    // The tilt is not saved: a fallen arm starts at 0 and swings down again.
    if (kept & 1) d->byte3 = SIGNL_HEAD_DONE;
    if (kept & 2) d->action = SIGNL_ARM_DONE;
    d->index = 0;
    // timer holds the head's world heading in angle units, not a time, and starts out facing the
    // way the post does.
    d->timer = d->ang[1];
    ColliAttach(task, kShapes, 2, 4);
    if (Task* arm = ComObjColliChildCreate(task, kArmBox, 1, 1)) {
        arm->data1->pos = d->pos;
        std::memcpy(arm->data1->ang, d->ang, sizeof d->ang);
    }
    if (d->byte3 == 0) {
        const KZS_VECTOR h = Stg12FramePoint(d, HeadPlace());
        HitPartCreateEx(task, kHead, &h, 0);
    }
    task->work56 = nullptr;
    task->work16 = nullptr;
    StageObjectStart(task, SignalPostExec, SignalPostDisplay, SignalPostDestruct);
}

void SignalPostExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    // The head.
    if (d->byte3 == 0) {
        const KZS_VECTOR h = Stg12FramePoint(d, HeadPlace());
        // The result is a player number counted from 1, with 0 for nobody in reach. Reach is
        // measured from the post's position, while the aim is taken from the head's point.
        if (const s32 who = PlayerInSphere(&d->pos, (f32)SIGNL_REACH)) {
            const TaskData1* p = PlayerData1Tbl[who - 1];
            if (p) {
                const s32 want =
                    kzFloatToInt(std::atan2(p->pos.x - h.x, p->pos.z - h.z) * (32768.0f / 3.14159265f));
                // The cast to s16 picks the shorter way round. With want 32000 and timer -32000,
                // the difference of 64000 becomes -1536, is held to -160, and the head goes to
                // -32160 instead of turning almost a full circle.
                s32 diff = (s16)(u16)(want - d->timer);
                if (diff > SIGNL_TURN_MAX) diff = SIGNL_TURN_MAX;
                if (diff < -SIGNL_TURN_MAX) diff = -SIGNL_TURN_MAX;
                d->timer = (s16)(d->timer + diff);
            }
        }
        // byte3 leaves 0 in the same step, so the crash piece, the points and the sound come once.
        if (d->index != 0) {
            const f32 floor = LandGetGroundHeight(h.x, h.y, h.z, nullptr);
            d->byte3 = 1;
            const KZS_ANGLE ang[3] = {0, d->timer, 0};
            const KZS_VECTOR up = {0.0f, 0.2f, 0.0f};
            CrashPieceAdd(&h, ang, Stg12NodeMesh(g_models.Object(M_HEADMODEL)), &g_tex, floor, nullptr, &up, 0x8070);
            ScoreAdd(SIGNL_POINTS);
            SeStartAt(kBreakSound, &d->pos, nullptr, 0, 0);
        }
    } else if (d->byte3 < SIGNL_HEAD_DONE) {
        d->byte3++;
    }
    // The arm.
    if (d->action == 0) {
        if (ChildHitByAttack(task)) {
            d->action = 1;
            // The arm gets its starting speed here but first moves in the next frame, because this
            // branch returns before Spring.
            SlotSet(task->work16, 0.1f);
            ScoreAdd(SIGNL_POINTS);
            SeStartAt(kBreakSound, &d->pos, nullptr, 0, 0);
        }
        ColliEnlist(task);
        return;
    }
    Spring(task);
    // Dust can appear in 59 frames, for action 1 to 59, at about even odds. At 60 the count stops
    // while Spring goes on.
    if (d->action < SIGNL_ARM_DONE) {
        if (Random01() < 0.5f) {
            const KZS_VECTOR at = Stg12FramePoint(d, {-47.0f, 45.0f, 0.0f});
            const KZS_VECTOR up = {0.0f, 0.8f, 0.0f};
            DustSpawnE(&up, &at, 2.0f + 6.0f * Random01(), 0.0f);
        }
        d->action++;
    }
    ColliEnlist(task);
}

void SignalPostDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The push is tested last, so an early return leaves the matrix stack as it was.
    if (!d || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    LateDrawModel(g_models.Mesh(M_POSTMODEL));
    // Counts 1 and 2 still draw the head, so its mesh stays until the count reaches 3.
    if (d->byte3 <= 2 && kzPushMatrix()) {
        const KZS_VECTOR head = HeadPlace();
        kzTranslate(kzMatrixStack.current, head.x, head.y, head.z);
        // The matrix is already turned by the post's heading, so that share is taken off the world
        // heading; otherwise it would be applied twice.
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(s16)(d->timer - d->ang[1]));
        LateDrawModel(Stg12NodeMesh(g_models.Object(M_HEADMODEL)));
        kzPopMatrix();
    }
    if (kzPushMatrix()) {
        const KZS_OBJECT* arm = g_models.Object(M_ARMMODEL);
        const KZS_VECTOR at = Stg12NodePlace(arm);
        kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
        // Full tilt is 20 degrees: 20 * 65536 / 360 gives 3640 units.
        if (d->action != 0) kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)(SignalPostTilt(task) * 20.0f * 65536.0f / 360.0f));
        LateDrawModel(Stg12NodeMesh(arm));
        kzPopMatrix();
    }
    kzPopMatrix();
}

void SignalPostDestruct(Task* task) {
    // Stores which parts are broken, not how far their counts got; head and arm both lost give 3.
    if (task->setStatus && task->data1)
        task->setStatus->userByte = (u8)((task->data1->byte3 != 0 ? 1 : 0) + 2 * (task->data1->action != 0 ? 1 : 0));
    task->work56 = nullptr;
    task->work16 = nullptr;
}

// ---- SIGNAL ------------------------------------------------------------------------------------

namespace {
KZS_TEXTURE_NAME g_signalNames[6] = {{"zud32_wb002", 0, nullptr}, {"pr128_28", 0, nullptr}, {"pr32_1", 0, nullptr},
                                     {"pr64_11", 0, nullptr},     {"pr64_21", 0, nullptr},  {"pr_3kage32", 0, nullptr}};
KZS_TEXTURE_LIST g_signalTex = {g_signalNames, 6};
const ColliShape kSignalShape[1] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0x00, 0x2000, {0.0f, 22.0f, 0.0f}, 10.0f, 22.0f, 0.0f, 0, {0, 0, 0}}};
const SeId kSignalSound = 3;

KZS_ANGLE Degrees(f32 deg) {
    return (KZS_ANGLE)(deg * 65536.0f / 360.0f);
}
} // namespace

void Stg12SignalCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    ColliAttach(task, kSignalShape, 1, 4);
    // The byte is the action count itself. A signal saved at 30 comes back toppled, with the rest
    // of its dust still to come, and falls again from tilt 0.
    d->action = SetObjectUserByte(task);
    task->work56 = nullptr;
    task->work16 = nullptr;
    StageObjectStart(task, Stg12SignalExec, Stg12SignalDisplay, Stg12SignalDestruct);
}

void Stg12SignalExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    if (d->action == 0) {
        ColliHitCursorReset();
        const ColliHit* h = ColliHitByAttack(task);
        ColliHitCursorReset();
        if (h && h->other) {
            d->action = 1;
            ScoreAdd(SIGNAL_POINTS);
            SeStartAt(kSignalSound, &d->pos, nullptr, 0, 0);
        }
        // After a hit the code goes on to Spring in the same frame, unlike the post's arm, and
        // without a starting speed, so the first step is 0.008.
        if (d->action == 0) {
            ColliEnlist(task);
            return;
        }
    }
    Spring(task);
    if (d->action < SIGNAL_DUST_FRAMES) {
        if (Random01() < 0.3f) {
            const KZS_VECTOR at = Stg12FramePoint(d, {0.0f, 26.0f, 0.0f});
            const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
            DustSpawnE(&up, &at, 2.0f + 6.0f * Random01(), 0.0f);
        }
        d->action++;
    }
    ColliEnlist(task);
}

u32 Stg12SignalLampColour(const Task* task, s32 frame) {
    const bool toppled = task->data1 && task->data1->action != 0;
    // The || binds before the ?:, so a toppled signal is grey at every frame. A standing one
    // begins each period white: frame 59 leaves 19 and is white, frame 60 leaves 20 and is grey.
    return toppled || (u32)frame % (u32)SIGNAL_BLINK_PERIOD >= (u32)SIGNAL_BLINK_PERIOD / 2 ? 0xFF808080u : 0xFFFFFFFFu;
}

void Stg12SignalDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_signalTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    if (d->action != 0) {
        // Full tilt leans the post 25 degrees about x and 12.5 about z. This comes before the
        // lamp's translation, so the lamp goes over with the post.
        const f32 tilt = SignalPostTilt(task);
        kzRotateX(m, Degrees(-(tilt * 25.0f)));
        kzRotateZ(m, Degrees(-(tilt * 12.5f)));
    }
    LateDrawModel(g_models.Mesh(M_SIGNALPOST));
    const KZS_OBJECT* lamp = g_models.Object(M_SIGNALLAMP);
    const KZS_VECTOR at = Stg12NodePlace(lamp);
    kzTranslate(m, at.x, at.y, at.z);
    LateDrawModelParam(Stg12NodeMesh(lamp), Stg12SignalLampColour(task, GameFrameCount));
    kzPopMatrix();
}

void Stg12SignalDestruct(Task* task) {
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->action;
    task->work56 = nullptr;
    task->work16 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* WbSignalTextureLists[] = {&g_tex, &g_signalTex, nullptr};
