// Springs A and B: set-up, the idle wobble and re-arm count, the trigger, the launch and the
// display of base, coil and head.
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_sight.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/vibration.h"
#include "src/texture.h"

namespace {
enum : u8 { SPRING_NEW = 0, SPRING_IDLE = 1, SPRING_LAUNCH = 2, SPRING_RETIRE = 3 };

// The spring's plain values in its task slots (not records: the destructor empties the slots).
// work64: head offset, work56: amplitude, work16: spring B's phase. Spring A keeps its phase in
// scale x (its SET parameter 0 is lost), both keep the phase speed in scale z.
f32 Slot(const Task* t, int which) {
    switch (which) {
    case 0:
        return SlotAs<f32>(t->work64);
    case 1:
        return SlotAs<f32>(t->work56);
    default:
        return SlotAs<f32>(t->work16);
    }
}
void SlotPut(Task* t, int which, f32 v) {
    switch (which) {
    case 0:
        SlotSet(t->work64, v);
        break;
    case 1:
        SlotSet(t->work56, v);
        break;
    default:
        SlotSet(t->work16, v);
        break;
    }
}

const f32 kDeg = 0.017453292f;

void LaunchFrom(Task* task, s32 mode, bool sg);

const ColliShape kSpringA = {0, COLLI_FORM_CYLINDER, 0, 0, 0, {0, 0, 0}, 6.0f, 10.0f, 0, 0, {0, 0, 0}};
const ColliShape kSpringB = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 0, 0}, 14.0f, 0, 0, 0, {0, 0, 0}};

// ---- Drawing ----
// Each spring type's three parts come from the data module by these names; a missing one is
// logged once and not drawn.
enum : s32 { PART_BASE, PART_COIL, PART_HEAD, PART_COUNT };
struct SpringModels {
    DataExportCache part[PART_COUNT];
    const char* name[PART_COUNT];
    f32 coilHeight; // the coil's place above the base
    f32 headHeight; // the head's place above the coil, in the coil's scaled frame
};
SpringModels g_springA = {{}, {"object_spra_base", "object_spra_coil", "object_spra_head"}, 3.5f, 4.4025f};
SpringModels g_springB = {{}, {"object_sprb_base", "object_sprb_coil", "object_sprb_head"}, 8.6f, 5.0f};

KZS_TEXTURE_NAME g_springTexNames[1] = {{"sikake_01_128", 0, nullptr}};
KZS_TEXTURE_LIST g_springTex = {g_springTexNames, 1};

void PartDraw(SpringModels& m, s32 part) {
    KZS_OBJECT* o = static_cast<KZS_OBJECT*>(DataExportOnce(&m.part[part], m.name[part], "spring"));
    if (o) kzDrawObject(o);
}

// Base, coil stretched by the head offset, head lifted by four times it; while the timer word
// counts the spring grows into place, drawn at 1 / timer.
void SpringDraw(Task* task, SpringModels& m) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_springTex) || !kzPushMatrix()) return;
    KZS_MATRIX* cur = kzMatrixStack.current;
    kzTranslate(cur, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(cur, d->ang[1]);
    kzRotateX(cur, d->ang[0]);
    kzRotateZ(cur, d->ang[2]);
    if (d->timer) {
        const f32 grow = 1.0f / (f32)d->timer;
        kzScale(grow, grow, grow);
    }
    const f32 head = SpringHeadOffset(task);

    PartDraw(m, PART_BASE);
    kzTranslate(cur, 0.0f, m.coilHeight, 0.0f);
    kzScale(0.98f, 1.0f + head, 0.98f);
    PartDraw(m, PART_COIL);
    kzTranslate(cur, 0.0f, m.headHeight + 4.0f * head, 0.0f);
    PartDraw(m, PART_HEAD);
    kzPopMatrix();
}

void SpringADisplay(Task* task) {
    SpringDraw(task, g_springA);
}
void SpringBDisplay(Task* task) {
    SpringDraw(task, g_springB);
}
void SgSpringADisplay(Task* task) {
    if (SightShownHere()) SpringDraw(task, g_springA);
}
void SgSpringBDisplay(Task* task) {
    if (SightShownHere()) SpringDraw(task, g_springB);
}

void SpringExec(Task* task, bool b, bool sg = false) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A spring that is another object's child (a key-revealed one) lives as long as that object
    // does: its own shorter clip would take it away under a placeholder that stays and does not
    // make it again.
    if (!task->parent && ComObjCull(task)) return;
    switch (d->action) {
    case SPRING_NEW:
        task->dest = TaskWorkSlotsClear;
        task->disp = sg ? (b ? SgSpringBDisplay : SgSpringADisplay) : (b ? SpringBDisplay : SpringADisplay);
        if (!sg && ColliAttach(task, b ? &kSpringB : &kSpringA, 1, 4) && d->colli)
            d->colli->flags |= COLLI_NEAR_LIST;
        if (b)
            SlotPut(task, 2, 180.0f);
        else
            d->scale.x = 180.0f;
        d->scale.z = 0.0f;
        SlotPut(task, 1, 0.5f);
        if (b) d->byte3 = sg ? SG_SPRING_REARM : 0;
        d->action = SPRING_IDLE;
        return;
    case SPRING_IDLE: {
        if (d->timer) d->timer--;
        f32 ph = b ? Slot(task, 2) : d->scale.x;
        SlotPut(task, 0, -std::fabs(std::sin(ph * kDeg)) * Slot(task, 1));
        ph += d->scale.z;
        if (ph >= 290.0f && ph < 290.0f + d->scale.z) d->scale.z = b ? 15.0f : 18.0f;
        f32 amp = 0.6f * std::cos((ph - 180.0f) * 0.1f * kDeg);
        if (!(amp > 0.0f)) {
            ph = 180.0f;
            d->scale.z = 0.0f;
        }
        SlotPut(task, 1, amp);
        d->byte3++;
        bool fired = false;
        Task* toucher = sg ? nullptr : ColliHitByPlayerTask(task);
        const s32 seer = sg && d->byte3 > SG_SPRING_REARM ? SightPlayerNear(&d->pos, 14.0f) : -1;
        if (seer >= 0) {
            SlotPut(task, 0, 0.1f);
            d->index = (u8)seer;
            d->action = SPRING_LAUNCH;
            d->scale.z = 20.0f;
            d->byte3 = 0;
            ph = 270.0f;
            fired = true;
        } else if (toucher) {
            if (d->byte3 <= SPRING_REARM) {
                d->byte3 = 0;
            } else if (toucher == PlayerTaskTbl[0] || toucher == PlayerTaskTbl[1]) {
                SlotPut(task, 0, 0.1f);
                d->index = toucher == PlayerTaskTbl[0] ? 0 : 1;
                d->action = SPRING_LAUNCH;
                d->scale.z = 20.0f;
                d->byte3 = 0;
                ph = 270.0f;
                fired = true;
            }
        }
        if (d->byte3 > 50) d->byte3 = 50;
        if (b)
            SlotPut(task, 2, ph);
        else
            d->scale.x = ph;
        if (!fired && !sg) ColliEnlist(task);
        return;
    }
    case SPRING_LAUNCH:
        if (!b) SeStart(SE_SPRING, nullptr, 0, 0);
        d->byte3 = 0;
        if (sg)
            SgSpringLaunch(task, b ? 1 : 0);
        else
            SpringLaunch(task, b ? 1 : 0);
        if (b) SeStart(SE_SPRING, nullptr, 0, 0);
        return;
    case SPRING_RETIRE:
        SetObjectRetireOrRelease(task);
        return;
    default:
        return;
    }
}
} // namespace

f32 SpringHeadOffset(const Task* task) {
    return Slot(task, 0);
}

void SpringAExec(Task* task) {
    SpringExec(task, false);
}

void SpringBExec(Task* task) {
    SpringExec(task, true);
}

void SgSpringAExec(Task* task) {
    SpringExec(task, false, true);
}

void SgSpringBExec(Task* task) {
    SpringExec(task, true, true);
}

void SpringLaunch(Task* task, s32 mode) {
    LaunchFrom(task, mode, false);
}

void SgSpringLaunch(Task* task, s32 mode) {
    LaunchFrom(task, mode, true);
}

namespace {
void LaunchFrom(Task* task, s32 mode, bool sg) {
    TaskData1* d = task->data1;
    const s32 p = d->index;
    const f32 param0 = d->scale.x; // spring B's lock frames (spring A keeps its phase there)
    const f32 speed = SetParamFloat(d->scale.y) + 5.0f; // a damaged speed reads as none
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, d->ang[1]);
    kzRotateX(&m, d->ang[0]);
    kzRotateZ(&m, d->ang[2]);
    const KZS_VECTOR up = {0.0f, speed, 0.0f};
    KZS_VECTOR dir;
    kzCalcVector(&up, &dir, &m);
    const KZS_VECTOR at = {d->pos.x + dir.x, d->pos.y + dir.y, d->pos.z + dir.z};
    TaskData1* pd = p < PLAYER_MAX ? PlayerData1Tbl[p] : nullptr;
    if (pd) {
        const PlayerWork* pw = PlayerWorkTbl[p];
        const bool missed = !sg && pw && (pw->status & PLWS_MISSED);
        const f32 hx = at.x - pd->pos.x, hz = at.z - pd->pos.z;
        const f32 h = std::sqrt(hx * hx + hz * hz);
        f32 s = h;
        if ((pd->status & 0x3) && pw) s = pw->spd.x;
        bool placed = false;
        if (s >= 1.0f && SpringHeadOffset(task) == 0.1f) {
            if (!missed) {
                PlayerRequest(p, 9, 0);
                PlayerSetPosition(p, at.x, at.y, at.z);
                PlayerRequest(p, 15, 0);
            }
            placed = true;
        } else if (h >= 2.0f && h < 14.0f && !missed) {
            PlayerRequest(p, 9, 0);
            PlayerSetPosition(p, pd->pos.x + hx / h * 2.0f, pd->pos.y, pd->pos.z + hz / h * 2.0f);
            PlayerRequest(p, 15, 0);
        }
        if (mode == 0) {
            PlayerRequestWithVelocity(p, dir.x, dir.y, dir.z);
        } else {
            if (!placed) PlayerSetPosition(p, at.x, d->pos.y + 0.8f * dir.y, at.z);
            // A damaged lock (not finite) is none, as a damaged speed is.
            const f32 frames = SetParamFloat(param0);
            const s32 lock = SetParamInt(frames > 0.0f ? frames : 0.0f);
            PlayerSpringLaunch(p, d->ang, speed, lock);
        }
    }
    d->action = SPRING_IDLE;
    SlotPut(task, 0, 0.1f);
    if (p < 2) {
        VibStart(p, 15, 0, 4);
        if (!sg) MessengerEvent[p] = 1;
    }
}
} // namespace

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonSpringTextureLists[] = {&g_springTex, nullptr};
