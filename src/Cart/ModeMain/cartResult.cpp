// The end of a kart race: the two-player result choice, the story course's time over and the
// chased vehicle of its goal-in show.
#include "src/Cart/ModeMain/cartResult.h"

#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_layout.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// The winner sign shows 300 steps; the choice waits 3600 steps for input, then counts as quit.
enum : s32 { SIGN_STEPS = 300, CHOICE_IDLE_STEPS = 3600 };
// Bits tested in PadPress; A and start both confirm the choice.
enum : u32 { PRESS_LEFT = 0x40, PRESS_RIGHT = 0x80, PRESS_A = 0x4, PRESS_START = 0x8 };

// Quitting and waiting too long both end here. StageEndCode is left as it is, unlike on a retry.
void ChoiceClose(Task* task) {
    KartLayoutHidden = 1;
    TaskRelease(task);
}

// The vehicle's kart: slot of KartTasks kept in the task's user word (the kart may go first).
KartWork* LimoKart(const Task* task, Task** kart) {
    // The unsigned compare also rejects a negative player number: -1 is stored as 0xFFFFFFFF and
    // gives no kart.
    const u32 slot = task->userWord;
    Task* t = slot < (u32)KART_MAX ? KartTasks[slot] : nullptr;
    if (kart) *kart = t;
    return KartWorkOf(t);
}

// The vehicle's kart forgets it when it goes.
void LimousineDestroy(Task* task) {
    // The link is cleared only while it still names this task, so a vehicle created later keeps
    // its own.
    if (KartWork* w = LimoKart(task, nullptr))
        if (w->limo == task) w->limo = nullptr;
}

DataExportCache g_limoModel = {}, g_planeModel = {}, g_planeMotion = {};
// Kept outside the task and not reset by KartLimousineCreate, so a new plane carries on from the
// frame the last one reached.
f32 g_planeFrame = 0.0f;

DataExportCache g_limoTex = {}, g_planeTex = {};

// Loading, drawing and releasing all pick their list here by KartCourseKind, so the kind must stay
// the same between KartLimoTexLoad and KartLimoTexRelease for both to reach the same list.
KZS_TEXTURE_LIST* LimoTexList() {
    return static_cast<KZS_TEXTURE_LIST*>(KartCourseKind == 0
                                              ? DataExportOnce(&g_limoTex, "texlist_cartLim", "kart")
                                              : DataExportOnce(&g_planeTex, "texlist_limpibbo", "kart"));
}

// The vehicle draws only with its own list of the data module: without it, nothing.
bool LimoTexBind() {
    KZS_TEXTURE_LIST* list = LimoTexList();
    if (list) kzSetTextureList(list);
    return list != nullptr;
}
} // namespace

// ---- Result choice (two-player race) ----

Task* KartResultChoiceCreate() {
    Task* t = TaskNewLinked(2, cartResultExec, "cartResultExec");
    if (!t) return nullptr;
    // The data record is attached by hand; if it can't be had the task is released, so the caller
    // gets a complete task or null.
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    t->disp = KartResultChoiceDraw;
    t->dest = KartResultChoiceDestroy;
    return t;
}

// Moves from the sign to the choice and, on a retry, to the chosen state, which does nothing. The
// timer counts the sign's steps first and the idle steps afterwards; byte3 holds the highlighted
// answer.
void cartResultExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    switch (d->action) {
    case KART_RESULT_SIGN:
        if (++d->timer > SIGN_STEPS) {
            d->action = KART_RESULT_CHOICE;
            // Quit is highlighted first, so confirming without moving the cursor does not restart
            // the race.
            d->byte3 = KART_RESULT_QUIT;
            d->timer = 0;
            KartLayoutHidden = 1;
        }
        break;
    case KART_RESULT_CHOICE: {
        // Either player may answer. When several buttons arrive in one step, left goes before
        // right and both go before confirming.
        const u32 b = PadPress[0] | PadPress[1];
        if (b & PRESS_LEFT) {
            // A direction restarts the idle count even if the highlight stays where it is; the
            // sound plays only when it moves.
            d->timer = 0;
            if (d->byte3 != KART_RESULT_RETRY) {
                d->byte3 = KART_RESULT_RETRY;
                SeStart(0x8000, nullptr, 0, 0);
            }
        } else if (b & PRESS_RIGHT) {
            d->timer = 0;
            if (d->byte3 == KART_RESULT_RETRY) {
                d->byte3 = KART_RESULT_QUIT;
                SeStart(0x8000, nullptr, 0, 0);
            }
        } else if (b & (PRESS_A | PRESS_START)) {
            SeStart(0x8001, nullptr, 0, 0);
            if (d->byte3 == KART_RESULT_RETRY) {
                StageEndCode = 4;
                // The task stays alive in this state with no input read and no sprite drawn, so
                // the retry code can't be changed by a later press.
                d->action = KART_RESULT_CHOSEN;
                KartLayoutHidden = 1;
            } else {
                ChoiceClose(task);
            }
        } else if (++d->timer > CHOICE_IDLE_STEPS) {
            ChoiceClose(task);
        }
        break;
    }
    default:
        break;
    }
}

void KartResultChoiceDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    // The choice belongs to the whole screen, so the full viewport replaces the split one while it
    // is drawn.
    if (TwoPlayerMode) {
        ViewportSave();
        ViewportSetRect(&ViewportDefaultRect);
        ViewportApply(VIEWPORT_FULL);
    }
    if (d->action == KART_RESULT_SIGN) {
        const KartWork* a = KartWorkOf(KartTasks[0]);
        const KartWork* b = KartWorkOf(KartTasks[1]);
        // The lower rank is ahead. If kart 1 has no record kart 0 counts as the winner; if kart 0
        // has none the sign goes to the lower position.
        const bool firstAhead = a && (!b || a->rank < b->rank);
        KartResultSprite(1, {320.0f, firstAhead ? 160.0f : 320.0f, 0.0f}, 1.0f);
    } else if (d->action == KART_RESULT_CHOICE) {
        KartResultSprite(2, {320.0f, 200.0f, 0.0f}, 1.0f);
        // The two answers swap sprites together: retry highlighted draws 3 and 6, quit highlighted
        // draws 4 and 5.
        KartResultSprite(d->byte3 == KART_RESULT_RETRY ? 3 : 4, {240.0f, 300.0f, 0.0f}, 1.0f);
        KartResultSprite(d->byte3 == KART_RESULT_RETRY ? 6 : 5, {400.0f, 300.0f, 0.0f}, 1.0f);
    }
    if (TwoPlayerMode) ViewportRestore();
}

// Clears the open mark and sets PlayControlWord whichever way the choice ended.
void KartResultChoiceDestroy(Task*) {
    KartResultsOpen = 0;
    PlayControlWord = 1;
}

// ---- Time over (story course) ----

void KartTimeOverStart() {
    Task* t = TaskNewLinked(2, CartTimeOverExec, "CartTimeOverExec");
    if (!t) return;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return;
    }
    t->disp = NullRoutine;
    t->dest = NullRoutine;
    // A mission failed with time left waits 61 steps; the clock running out waits 181 and says so.
    if (KartTimeLeft > 0) {
        t->data1->timer = 120;
    } else {
        t->data1->timer = 0;
        VoiceStart(2, KartCourseKind == 0 ? 1798 : 1805);
    }
}

void CartTimeOverExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // With no lives left the code is 8; otherwise it is 4, the same as a retry from the result
    // choice. The task doesn't release itself, so the code is written again on each further step.
    if (++d->timer > 180) StageEndCode = Lives[0] <= 0 ? 8 : 4;
}

// ---- The chased vehicle (story course) ----

Task* KartLimousineCreate(Task* kart) {
    KartWork* w = KartWorkOf(kart);
    if (!w || !kart->data1) return nullptr;
    Task* t = TaskNewLinked(2, CartLimousineExec, "CartLimousineExec");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    t->disp = KartLimousineDraw;
    t->dest = LimousineDestroy;
    // The slot is kept instead of a pointer because the kart may be gone before the vehicle;
    // LimoKart looks it up afresh each time.
    t->userWord = (u32)w->player;
    TaskData1* d = t->data1;
    f32 x = kart->data1->pos.x, z = kart->data1->pos.z;
    if (KartPathCount > 0) {
        // The second modulo brings a negative index into range: -1 on a path of 200 points becomes
        // 199.
        const s32 p = ((w->pathIndex % KartPathCount) + KartPathCount) % KartPathCount;
        x = KartPath[p].lane[1][0];
        z = KartPath[p].lane[1][1];
    }
    d->scale.x = 2000.0f; // the distance ahead of the kart in x
    // Height and z are settled here for good, since CartLimousineExec changes only x. Course kind
    // 1 puts the vehicle 100 higher.
    d->pos = {x + d->scale.x, kart->data1->pos.y + (KartCourseKind == 1 ? 100.0f : 0.0f), z};
    w->limo = t;
    return t;
}

void CartLimousineExec(Task* task) {
    TaskData1* d = task->data1;
    Task* kart = nullptr;
    const KartWork* w = LimoKart(task, &kart);
    // Once the time has run out the vehicle stays where it is, caught or not.
    if (!d || !w || KartTimeLeft <= 0) return;
    if (KartLimoCaught) {
        d->pos.x = kart->data1->pos.x + 100.0f;
        return;
    }
    // The gap changes by 7 less the kart's x speed. At speed 10 it shrinks by 3 a step, so the
    // first 2000 fall below 100 after 634 steps; a slower kart lets it grow up to the limit of
    // 4000.
    d->scale.x += 7.0f - w->vel.x;
    if (d->scale.x > 4000.0f) d->scale.x = 4000.0f;
    if (d->scale.x < 100.0f) {
        VoiceStart(2, KartCourseKind == 0 ? 1793 : 1800);
        // Setting this sends later steps into the branch above, which holds the vehicle 100 ahead
        // and keeps the voice from starting again.
        KartLimoCaught = 1;
    }
    d->pos.x = kart->data1->pos.x + d->scale.x;
}

void KartLimousineDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (KartCourseKind == 1) {
        kzRotateY(kzMatrixStack.current, 0x8000);
        auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&g_planeModel, "object_tornado_3rd_tornado_3rd", "kart"));
        auto* motion = static_cast<const KZS_MOTION*>(DataExportOnce(&g_planeMotion, "motion_tornado_3rd", "kart"));
        if (model && motion && LimoTexBind()) {
            kzDrawMotion(motion, model, g_planeFrame); // its own motion state and node routine
            // The motion advances once per successful draw, not per task step. With a frameCount
            // of 60 the last frame drawn is 58, since 59 wraps to 0.
            g_planeFrame += 1.0f;
            if (g_planeFrame >= (f32)motion->frameCount - 1.0f) g_planeFrame = 0.0f;
        }
    } else {
        kzRotateY(kzMatrixStack.current, -0x4000);
        auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&g_limoModel, "object_chara_limoall_limoall", "kart"));
        if (model && LimoTexBind()) kzDrawObject(model);
    }
    kzPopMatrix();
}

void KartLimoTexLoad() {
    // The archive name follows the same course kind test as LimoTexList, so textures and list
    // belong together. Without a list nothing is loaded.
    if (KZS_TEXTURE_LIST* list = LimoTexList()) TexArchiveLoad(KartCourseKind == 0 ? "cartLim" : "limpibbo", list);
}

void KartLimoTexRelease() {
    if (KZS_TEXTURE_LIST* list = LimoTexList()) kzReleaseTextureList(list);
}
