// Stage 4's swing vines (see o_fg_yokotuta.h); TATETUTA's own routine is in o_fg_tatetuta.cpp.
#include "src/stg04_Quillmere/o_fg_yokotuta.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/pad.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

namespace {
constexpr f32 kToAngle = 65536.0f / 6.2831853f;
constexpr f32 kDeg = 182.04445f;
constexpr KZS_ANGLE kThrowSwing = 18204; // 100 degrees

struct Kind {
    f32 length;       // along -x (YOKOTUTA) or -y (TATETUTA)
    f32 throwLength;  // L of the throw speed
    f32 lowDrive;     // share of the drive below 15 degrees
    f32 thirdDrop;    // the third part's drop below the rest tip
};
const Kind kKinds[2] = {{408.5f, 408.55f, 0.3f, 7.25f}, {206.5f, 206.5f, 0.2f, 1.0f}};

const ColliShape kPostShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0.0f, 5.0f, 0.0f}, 3.5f, 15.0f, 0.0f, 0, {0, 0, 0}};

#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_yokoNames[4] = {TEX("jungle128_11"), TEX("jungle128_13"), TEX("zud64_green006"),
                                   TEX("zud64_green008")};
#undef TEX
KZS_TEXTURE_LIST g_yokoTex = {g_yokoNames, 4};
// The fixed part, the vine and the part at the vine's resting end, from the data module.
const char* const kModelNames[2][3] = {
    {"object_stg04_yokotuta_fixed", "object_stg04_yokotuta_vine", "object_stg04_yokotuta_end"},
    {"object_stg04_tatetuta_fixed", "object_stg04_tatetuta_vine", "object_stg04_tatetuta_end"}};
DataExportCache g_models[2][3];
void PartDraw(s32 kind, s32 part) {
    if (KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_models[kind][part], kModelNames[kind][part], "swing vine"))
        kzDrawModel(model);
}

s32 Round(f32 v) {
    return kzFloatToInt(v < 0.0f ? v - 0.5f : v + 0.5f);
}

// This frame's swing step in angle units, at most a turn either way: the swing passes 100 degrees
// with any step above that, so a far larger speed (a vast drive) still throws at once, where its
// step, past the integers, came out as the lowest one and held the vine at rest.
s32 SwingStep(f32 speed) {
    const f32 step = speed * kDeg;
    if (std::isnan(step)) return 0;
    return Round(std::fmax(-65536.0f, std::fmin(65536.0f, step)));
}

KZS_ANGLE Atan2(f32 y, f32 x) {
    return kzFloatToInt(std::atan2(y, x) * kToAngle);
}

// The swing ellipse: length factor and drawn angle of a swing.
void Ellipse(const TaskData1* d, s32 kind, KZS_ANGLE swing, f32* length, KZS_ANGLE* drawn) {
    KZS_MATRIX m = kzUnitMatrix;
    KZS_VECTOR v;
    if (kind == SWINGVINE_YOKO) {
        kzRotateY(&m, swing);
        const KZS_VECTOR x = {1.0f, 0.0f, 0.0f};
        kzCalcPoint(&m, &v, &x, 1);
    } else {
        kzRotateX(&m, swing);
        const KZS_VECTOR y = {0.0f, 1.0f, 0.0f};
        kzCalcPoint(&m, &v, &y, 1);
    }
    v.z *= d->scale.x;
    if (length) *length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (drawn) *drawn = kind == SWINGVINE_YOKO ? Atan2(v.z, v.x) : Atan2(v.z, v.y);
}

// The vine's matrix: placement, heading, tilt, the swing axis and the stretch.
KZS_MATRIX VineMatrix(const TaskData1* d, const SwingVineWork* w, s32 kind) {
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    kzRotateZ(&m, d->ang[2]);
    const s32 axis = kind == SWINGVINE_YOKO ? 0 : 1; // column stretched: x or y
    if (kind == SWINGVINE_YOKO) {
        kzRotateX(&m, d->ang[0]);
        kzRotateY(&m, w->drawn);
    } else {
        kzRotateY(&m, d->ang[0]);
        kzRotateX(&m, w->drawn);
    }
    for (s32 r = 0; r < 3; r++)
        m.m[4 * r + axis] *= w->lengthFactor;
    return m;
}

void Setup(Task* task, s32 kind) {
    TaskData1* d = task->data1;
    //! A vine set up again (its action put back to 0) keeps its record and its two posts, as the
    //! stage 3 vines keep theirs: a new record lost the old one and two more posts stood at the
    //! end. Its rider is let go first.
    SwingVineWork* w = SwingVineWorkOf(task);
    const bool again = w != nullptr;
    if (again) VineSetUpAgainLetGo(w->hold, d->index);
    if (!w) w = static_cast<SwingVineWork*>(MEM_ALLOC(sizeof(SwingVineWork)));
    if (!w) return; // tried again next frame
    std::memset(w, 0, sizeof(SwingVineWork));
    task->work16 = reinterpret_cast<TaskWork16*>(w);
    task->dest = SwingVineDestroy;
    // The swing's aspect as a number: one that is no number or infinite is a round swing (1); it
    // put the vine's end, and its rider, at no place (even at rest, where the axis it scales is 0).
    if (!std::isfinite(d->scale.x)) d->scale.x = 1.0f;
    d->action = 1;
    d->byte3 = 0;
    w->swing = 0;
    w->hold = 0;
    w->swingSpeed = 0.0f;
    SwingVineGeometry(task, kind);
    w->restTip = w->tip;
    if (task->setStatus) task->setStatus->userByte = 1;
    for (s32 side = -1; side <= 1 && !again; side += 2) {
        Task* child = TaskSpawnChild(TASK_DATA1, ComObjChildExec, task);
        if (!child || !child->data1) continue; // no room: the post is left out
        KZS_MATRIX turn = kzUnitMatrix;
        kzRotateY(&turn, d->ang[1]);
        const KZS_VECTOR off = {13.0f * (f32)side, 0.0f, 0.0f};
        KZS_VECTOR at;
        kzCalcPoint(&turn, &at, &off, 1);
        child->data1->pos = {w->restTip.x + at.x, w->restTip.y + at.y, w->restTip.z + at.z};
        // The posts stand upright whatever the vine's tilt: a child starts with its parent's
        // angles, which laid their capsules along the tilted vine's frame.
        std::memset(child->data1->ang, 0, sizeof child->data1->ang);
        ComObjSimpleSetup(0, child, nullptr, nullptr, &kPostShape, 1);
        child->exec = ComObjChildExec;
    }
}

void Draw(Task* task, s32 kind) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const SwingVineWork* w = SwingVineWorkOf(task);
    if (!d || !w || !PlayerInSphere(&d->pos, 3000.0f)) return;
    // The vine draws with its picture, and not without it.
    if (!TexListSetIfLoaded(kind == SWINGVINE_YOKO ? &g_yokoTex : VineTextures())) return;
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, d->ang[1]);
        PartDraw(kind, 0);
        kzRotateZ(m, d->ang[2]);
        if (kind == SWINGVINE_YOKO) {
            kzRotateX(m, d->ang[0]);
            kzRotateY(m, w->drawn);
            kzRotateX(m, -d->ang[0]);
            kzScale(w->lengthFactor, 1.0f, 1.0f);
        } else {
            kzRotateY(m, d->ang[0]);
            kzRotateX(m, w->drawn);
            kzRotateY(m, -d->ang[0]);
            kzScale(1.0f, w->lengthFactor, 1.0f);
        }
        PartDraw(kind, 1);
        kzPopMatrix();
    }
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, w->restTip.x, w->restTip.y - kKinds[kind].thirdDrop, w->restTip.z);
        kzRotateY(m, d->ang[1]);
        PartDraw(kind, 2);
        kzPopMatrix();
    }
}

void YokoDisplay(Task* task) {
    Draw(task, SWINGVINE_YOKO);
}
void TateDisplay(Task* task) {
    Draw(task, SWINGVINE_TATE);
}

void LetGo(TaskData1* d, SwingVineWork* w) {
    PlayerRequest(d->index, 15, 0);
    d->timer = 0;
    w->hold = 0;
}

void Throw(Task* task, s32 kind) {
    TaskData1* d = task->data1;
    SwingVineWork* w = SwingVineWorkOf(task);
    const s32 holder = d->index;
    w->hold = 0;
    PlayerRequest(holder, 15, 0);
    VibStart(holder, 15, 0, 4);
    KZS_VECTOR dir;
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, d->ang[1]);
    if (kind == SWINGVINE_YOKO) {
        kzRotateZ(&m, d->ang[2]);
        kzRotateX(&m, d->ang[0]);
        kzRotateY(&m, 0x4000);
        const KZS_VECTOR z = {0.0f, 0.0f, 1.0f};
        kzCalcPoint(&m, &dir, &z, 1);
    } else {
        const KZS_VECTOR up = {0.0f, 0.8f, 1.0f};
        kzCalcPoint(&m, &dir, &up, 1);
        kzUnitVector(&dir);
        if (TaskData1* p = PlayerData1Tbl[holder]) {
            p->ang[0] = 0;
            p->ang[1] = -d->ang[1];
            p->ang[2] = 0;
        }
    }
    // P2 and P3 as numbers: a damaged value adds nothing (a throw of NaN would lose the player).
    const f32 speed =
        kKinds[kind].throwLength * (std::fabs(SetParamFloat(d->scale.z)) / 180.0f) * 3.0f + SetParamFloat(d->scale.y);
    PlayerSetPush(holder, dir.x * speed, dir.y * speed, dir.z * speed);
    if (PlayerWork* pw = PlayerWorkTbl[holder]) pw->noCtrl = 60;
    w->swingSpeed *= -0.95f;
    d->timer = 0;
}

void Run(Task* task, s32 kind) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == 0) {
        Setup(task, kind);
        task->disp = kind == SWINGVINE_YOKO ? YokoDisplay : TateDisplay;
        return;
    }
    if (d->action != 1) {
        d->action = 0;
        return;
    }
    SwingVineWork* w = SwingVineWorkOf(task);
    if (!w) return;
    if (task->setStatus && task->setStatus->userByte == 0) {
        task->exec = TaskRelease;
        return;
    }
    if (TimeStopMask == 0) task->userWord &= ~VINE_WORD_TIMESTOP;
    if (!PlayerInSphere(&d->pos, 3000.0f)) return;
    // A damaged drive (NaN, infinite) is none: the vine then lets its rider jump off.
    const f32 drive = std::fabs(SetParamFloat(d->scale.z));
    if (VineMotionAllowed(task)) {
        if (w->hold < 0 && VineRiderLost(d->index)) LetGo(d, w);
        //! A vine without drive never swings far enough to throw: its rider leaves by his own
        //! action, a jump, where the hanging pose has no way out of its own.
        if (w->hold < 0 && drive == 0.0f && d->index < 2 && PadJumpPressed[d->index]) LetGo(d, w);
        w->swing += SwingStep(w->swingSpeed);
        if (w->hold < 0) {
            w->swingSpeed = w->swingSpeed * 0.99f + (w->swing > 2730 ? drive : drive * kKinds[kind].lowDrive);
            if (w->swing > kThrowSwing) {
                Throw(task, kind);
            } else if (w->swing < 0) {
                w->swing = 0;
                w->swingSpeed = 0.0f;
            }
        } else if (w->swing < 0) {
            w->swing = 0;
            w->swingSpeed = 0.0f;
        } else {
            w->swing = (s16)Round((f32)(s16)w->swing * 0.9f);
            w->swingSpeed *= 0.3f;
        }
        if (kind == SWINGVINE_TATE && d->byte3 && w->swing == 0) d->byte3 = 0;
        SwingVineGeometry(task, kind);
        if (kind == SWINGVINE_YOKO && d->byte3 && w->swing == 0) {
            d->timer++;
            w->drawn = kzFloatToInt(kzSin(kzFloatToInt((f32)d->timer * 4.0f * kDeg)) * 3.0f * kDeg);
        }
    }
    if (w->hold >= 0) {
        w->hold++;
        const s32 p = w->hold >= SWINGVINE_WAIT ? VineGrabTest(&w->tip, 100.0f) : -1;
        if (p >= 0) {
            d->index = (u8)p;
            w->swingSpeed += drive * 10.0f;
            SeKeep(0, d, 1, 120, 80);
            VineCatch(task, &w->hold, p, 185, 1);
        }
    }
    if (w->hold < 0) {
        const s32 holder = d->index;
        TaskData1* p = PlayerData1Tbl[holder];
        if (kind == SWINGVINE_YOKO) {
            PlayerSetPosition(holder, w->tip.x, w->tip.y - 9.0f, w->tip.z);
            if (p) {
                p->ang[0] = 0;
                p->ang[1] = -d->ang[1];
                p->ang[2] = 0;
            }
        } else {
            KZS_MATRIX m = kzUnitMatrix;
            kzTranslate(&m, w->tip.x, w->tip.y, w->tip.z);
            kzRotateZ(&m, -w->tipRoll);
            kzRotateX(&m, w->tipPitch + 0x8000);
            const KZS_VECTOR hand = {-2.0f, -9.0f, 0.0f};
            KZS_VECTOR at;
            kzCalcPoint(&m, &at, &hand, 0);
            PlayerSetPosition(holder, at.x, at.y, at.z);
            VineRiderPose(holder, w->tipPitch, w->tipRoll, 0x8000 - d->ang[1]);
        }
    }
}
} // namespace

// The named lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* FgYokoTutaTextureLists[] = {&g_yokoTex, nullptr};

SwingVineWork* SwingVineWorkOf(const Task* task) {
    return task ? reinterpret_cast<SwingVineWork*>(task->work16) : nullptr;
}

void SwingVineGeometry(Task* task, s32 kind) {
    const TaskData1* d = task->data1;
    SwingVineWork* w = SwingVineWorkOf(task);
    if (!d || !w) return;
    Ellipse(d, kind, w->swing, &w->lengthFactor, &w->drawn);
    if (d->byte3) Ellipse(d, kind, kThrowSwing, &w->lengthFactor, nullptr);
    const KZS_MATRIX m = VineMatrix(d, w, kind);
    const KZS_VECTOR end = kind == SWINGVINE_YOKO ? KZS_VECTOR{-kKinds[kind].length, 0.0f, 0.0f}
                                                  : KZS_VECTOR{0.0f, -kKinds[kind].length, 0.0f};
    kzCalcPoint(&m, &w->tip, &end, 0);
    if (kind == SWINGVINE_TATE) {
        const KZS_VECTOR down = {0.0f, -1.0f, 0.0f};
        KZS_VECTOR dv;
        kzCalcPoint(&m, &dv, &down, 1);
        w->tipRoll = Atan2(dv.x, dv.y);
        w->tipPitch = Atan2(dv.z, std::sqrt(std::fmax(0.0f, 1.0f - dv.z * dv.z)));
    }
}

void SwingVineDestroy(Task* task) {
    SwingVineWork* w = SwingVineWorkOf(task);
    if (!w) return;
    MEM_FREE(w);
    task->work16 = nullptr;
}

void YokoTutaExec(Task* task) {
    Run(task, SWINGVINE_YOKO);
}

void SwingVineRun(Task* task, s32 kind) {
    Run(task, kind);
}
