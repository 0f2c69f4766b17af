// The check point gate: set-up with its two posts, the pass (save, bonus, sound, messenger
// event), the spinning bar settling and the lit lamps; the gate's base and lamps, the posts'
// bars and the passing time on the passer's screen.
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_itempanel.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_spring.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
const char kFile[] = "o_savepoint";
const ColliShape kGateBox = {0, COLLI_FORM_BOX, 0, 0, 0, {0.0f, 6.0f, 1.0f}, 12.0f, 4.0f, 0.5f, 0, {0, 0, 0}};

KZS_ANGLE Heading(const TaskData1* d) {
    return d->ang[1] & 0xFF00;
}

//! the posts only carry the bar's angles, which the gate writes into them; they do nothing themselves
void PostExec(Task*) {}

// ---- Drawing ----
// The gate's models come from the data module by these names; a missing one is logged once and
// not drawn.
DataExportCache g_baseModel, g_barModel, g_lampModel;
KZS_TEXTURE_NAME g_gateTexNames[1] = {{"sikake_01_128", 0, nullptr}};
KZS_TEXTURE_LIST g_gateTex = {g_gateTexNames, 1};

KZS_OBJECT* GateModel(DataExportCache* cache, const char* name) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "check point"));
}

// Each post shows its half of the bar at its place, turned by the angles the gate gives it.
void PostDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_OBJECT* bar = GateModel(&g_barModel, "object_savepoint_bar");
    if (!d || !bar || !TexListSetIfLoaded(&g_gateTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateByAngles(d->ang, 1); // y, x, z
    kzDrawObject(bar);
    kzPopMatrix();
}

// The gate's main display: the base at the gate's matrix, fog off, then each lamp on its post
// turned by that side's bar angles, brightened by the lamp brightness once passed.
void SavePointDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const SavePointWork* w = SavePointWorkOf(task);
    if (!d || !w || !TexListSetIfLoaded(&g_gateTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, Heading(d));
    kzRotateX(m, d->ang[0]);
    kzRotateZ(m, d->ang[2]);
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    if (KZS_OBJECT* base = GateModel(&g_baseModel, "object_savepoint_base")) kzDrawObject(base);
    KZS_OBJECT* lamp = GateModel(&g_lampModel, "object_savepoint_lamp");
    for (s32 i = 0; lamp && i < 2; i++) {
        if (!kzPushMatrix()) break;
        KZS_MATRIX* l = kzMatrixStack.current;
        kzTranslate(l, i ? 15.0f : -15.0f, 9.5f, 0.0f);
        kzRotateY(l, i ? w->barAngY : -w->barAngY);
        kzRotateX(l, w->barAngX);
        kzRotateZ(l, w->angZOffset);
        const u32 flags = DrawCtrlFlags;
        const KzColourF colour = ConstMaterialColour;
        ConstMaterialColour = {0.0f, w->lamp, w->lamp, w->lamp};
        DrawCtrlFlags |= DRAWCTRL_ADD_MATERIAL;
        kzDrawObject(lamp);
        DrawCtrlFlags = flags;
        ConstMaterialColour = colour;
        kzPopMatrix();
    }
    KzFogEnable = fog;
    kzUpdateFog();
    kzPopMatrix();
}

// Minutes, colon and seconds of the passing time: the digits' places from the left edge.
const f32 kTimeColumns[3] = {0.0f, 24.0f, 48.0f};

// The second display: in one-player play, the passing time on the passer's screen for five
// seconds, sliding in from the right over its first ten steps.
void SavePointTimeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const SavePointWork* w = SavePointWorkOf(task);
    if (!d || !w || TwoPlayerMode || PlayerTaskTbl[1]) return;
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    const s32 counter = w->timeShown[screen];
    if (counter <= 0 || (d->action != 2 && d->action != 3)) return;
    const s32 screens = 1; // one-player play: one screen
    const s32 step = (CHECKPOINT_TIME_FRAMES - counter) / 10 - 1;
    //! the slide-in: 16 units a step until the tenth step (a step before the first is the farthest out)
    const f32 slide = step < 9 ? 16.0f * (f32)(9 - (step < -1 ? -1 : step)) : 0.0f;
    const f32 x = 640.0f * (f32)(screen + 1) / (f32)screens - 135.0f + slide;
    if (!HudTexListSet()) return; // the HUD's digits
    DigitsRecord r[3] = {
        {DIGITS_SCALE | DIGITS_MAX | DIGITS_ZEROS, 0, {0, 0}, 99, (u32)w->passTime[screen][0], 0, 430.0f, 0, 0.5f,
         0xFFFFFFFFu},
        {DIGITS_SCALE | DIGITS_COLON, 0, {0, 0}, 0, 0, 0, 430.0f, 0, 0.5f, 0xFFFFFFFFu},
        {DIGITS_SCALE | DIGITS_MAX | DIGITS_ZEROS, 0, {0, 0}, 59, (u32)w->passTime[screen][1], 0, 430.0f, 0, 0.5f,
         0xFFFFFFFFu},
    };
    for (s32 i = 0; i < 3; i++) {
        r[i].x = x + kTimeColumns[i];
        DigitsDraw(&r[i]);
    }
}

void PostsPlace(Task* task, SavePointWork* w) {
    const TaskData1* d = task->data1;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, Heading(d));
    kzRotateX(&m, d->ang[0]);
    kzRotateZ(&m, d->ang[2]);
    for (s32 i = 0; i < 2; i++) {
        Task* post = w->post[i];
        if (!post || !post->data1) continue;
        const KZS_VECTOR local = {i ? 15.0f : -15.0f, 9.8f, 0.0f};
        kzCalcPoint(&m, &post->data1->pos, &local, 0);
    }
}

void PostsTurn(Task* task, SavePointWork* w) {
    const TaskData1* d = task->data1;
    for (s32 i = 0; i < 2; i++) {
        Task* post = w->post[i];
        if (!post || !post->data1) continue;
        post->data1->ang[0] = d->ang[0] + w->barAngX;
        post->data1->ang[1] = i ? Heading(d) + w->barAngY : Heading(d) - w->barAngY;
        post->data1->ang[2] = d->ang[2] + w->angZOffset;
    }
}

void SavePointFree(Task* task) {
    SavePointWork* w = SavePointWorkOf(task);
    if (w) MemFreeG(w, kFile, 480);
    if (task->work16) task->work16->word[0] = 0;
}

// The passing player: the first player body hit whose task is a player task itself.
s32 Passer(Task* task) {
    ColliHitCursorReset();
    for (ColliHit* h = ColliHitByPlayer(task); h; h = ColliHitByPlayer(task)) {
        for (s32 p = 0; p < PLAYER_MAX; p++)
            if (h->other && h->other == PlayerTaskTbl[p]) return p;
    }
    return -1;
}
} // namespace

SavePointWork* SavePointWorkOf(const Task* task) {
    return task && task->work16 ? SlotAs<SavePointWork*>(task->work16->word[0]) : nullptr;
}

void SavePointRingBonus(s32 p) {
    const s32 rings = Rings[p & 1];
    if (rings >= 90) {
        const PlayerWork* pw = PlayerWorkTbl[p];
        ItemGive(pw && (pw->status & 0x3) ? 6 : 3, p);
    } else if (rings >= 80) {
        ItemGive(8, p);
    } else if (rings >= 60) {
        ItemGive(1, p);
        RingTotalAdd(20);
    } else if (rings >= 40) {
        ItemGive(0, p);
        RingTotalAdd(10);
    } else if (rings >= 20) {
        ItemGive(2, p);
        RingTotalAdd(5);
    }
}

void SavePointExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    if (ComObjCull(task)) return;
    SavePointWork* w = SavePointWorkOf(task);
    if (d->action == 0) {
        if (Mission == 3) {
            SetObjectRetireNoRespawn(task);
            return;
        }
        w = static_cast<SavePointWork*>(MemCallocG(1, sizeof(SavePointWork), kFile, 420));
        if (!w) {
            task->exec = TaskRelease;
            return;
        }
        d->action = 1;
        SlotSet(task->work16->word[0], w);
        task->dest = SavePointFree;
        task->disp = SavePointDisplay;
        task->disp2 = SavePointTimeDisplay;
        for (s32 i = 0; i < 2; i++) {
            w->post[i] = TaskSpawnChild(TASK_DATA1, PostExec, task);
            if (w->post[i]) w->post[i]->disp = PostDisplay;
        }
        ColliAttach(task, &kGateBox, 1, 4);
        if (d->colli) ColliCalcRadius(task);
        PostsPlace(task, w);
        w->barAngX = 0x4000;
        w->barAngY = -0x4000;
        const bool numbered = TwoPlayerMode && (Player1Char == 0 || Player1Char == 1);
        d->index = numbered ? (u8)(d->ang[1] & 0xFF) : 0;
        if (task->setStatus) {
            task->setStatus->flags |= 0x10;
            if (task->setStatus->flags & SET_STATUS_PASSED) {
                w->barAngX = 0;
                d->action = 3;
            }
        }
    }
    if (!w) return;
    if (d->action >= 1 && d->action <= 3) PostsTurn(task, w);
    switch (d->action) {
    case 1: {
        const s32 p = Passer(task);
        if (p >= 0) {
            d->action = 2;
            const PlayerWork* pw = PlayerWorkTbl[p];
            const TaskData1* pd = PlayerData1Tbl[p];
            f32 v =
                pw ? std::sqrt(pw->spd.x * pw->spd.x + pw->spd.y * pw->spd.y + pw->spd.z * pw->spd.z) : 0.0f;
            const s16 rel = (s16)(pd->ang[1] + Heading(d) - 0x4000);
            if (rel > 0x4000 || rel < -0x4000) v = -v;
            w->spinSpeed = (s32)(v * 10.0f * 182.04445f);
            if (p < 2) w->timeShown[p] = CHECKPOINT_TIME_FRAMES;
            const f32 pos[3] = {pd->pos.x, pd->pos.y, pd->pos.z};
            const s32 ang[3] = {pd->ang[0], pd->ang[1], pd->ang[2]};
            CheckpointSave(pos, ang, p, d->index);
            if (task->setStatus) task->setStatus->flags |= SET_STATUS_PASSED;
            SeStart(SE_CHECKPOINT, nullptr, 0, 0);
            if (p < 2) {
                w->passTime[p][0] = TimeMinutes;
                w->passTime[p][1] = TimeSeconds;
                MessengerEvent[p] = 3;
            }
            SavePointRingBonus(p);
        }
        ColliEnlist(task);
        return;
    }
    case 2:
        w->barAngY += (s16)w->spinSpeed;
        w->spinSpeed = (s32)((f32)(s16)w->spinSpeed * 0.995f);
        w->barAngX += (s16)w->tiltSpeed;
        if (std::abs((s16)w->spinSpeed) < 3640) {
            const s32 t = w->barAngX > 0x2000 ? 0x47d2 - w->barAngX : w->barAngX;
            w->tiltSpeed = (s32)((f32)(3640 - (s16)w->spinSpeed) * (f32)t * -0.1f / 8192.0f);
        }
        if ((s16)w->spinSpeed == 0 && (s16)w->tiltSpeed == 0) d->action = 3;
        w->lamp = 1.0f;
        break;
    case 3:
        w->lamp = 1.0f;
        break;
    case 4:
        return;
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    for (s32 i = 0; i < 2; i++)
        if (w->timeShown[i] > 0) w->timeShown[i]--;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonSavePointTextureLists[] = {&g_gateTex, nullptr};
