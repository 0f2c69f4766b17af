// Shutters, their lock-on targets and the shutter manager (see o_rn_shelt.h).
#include "src/stg11_prison/o_rn_shelt.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_spark.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/menu/frontend.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/stg11_prison/stg11.h"
#include "src/task.h"
#include "src/uvanim.h"

// Runs each shutter as a state machine that closes its panel, grows targets on it and breaks it
// once they are shot. The panel's slide drives the rest: the collision box, the drawing and the
// targets' places are worked out from it again each time they are needed. Targets are child tasks
// that report a hit by setting their bit in the shutter's index, which the shutter reads while
// closed. What has to outlast a single shutter lies in the manager's flag word, and what has to
// outlast a respawn lies in the set status, written by the destroy routine and read back by the
// create.
Task* ShutManTask = nullptr;

namespace {
const char kFile[] = "o_rn_shelt";
constexpr f32 kOpen = 50.0f, kHalf = 25.0f;
constexpr f32 kTargetPopOut = 12.0f; // pop-out offset a new target starts from
// At 1.2 a run the 12 units are used up in about ten runs, and until then a target accepts no hit.
constexpr f32 kTargetStep = 1.2f;

// The five boxes: sill, panel (moves with the slide), two posts, lintel.
ColliShape Box(u8 tag, u32 attr, KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    return PrisonShape(COLLI_FORM_BOX, c, a, b, cc, tag, attr);
}
// The order matters: ShutterPanelShape moves entry 1 by index, so the panel has to stay there. Its
// centre height of 25 is also repeated in that function and in the depth test of ShutterDisplay.
void ShapesFor(bool vertical, ColliShape out[5]) {
    const u8 tag = vertical ? 12 : 0;
    const u32 attr = vertical ? 0x800000u : 0u;
    out[0] = Box(tag, attr, {0, -7, 0}, 35, 5.5f, 10);
    out[1] = Box(tag, attr, {0, 25, 0}, 35, vertical ? 33.0f : 30.0f, 5);
    out[2] = Box(tag, attr, {37, 25, 0}, 5, 30, 10);
    out[3] = Box(tag, attr, {-37, 25, 0}, 5, 30, 10);
    out[4] = Box(tag, attr, {0, 57, 0}, 35, 7.5f, 10);
}

const ColliShape kTargetShape = PrisonShape(COLLI_FORM_SPHERE, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 12, 0x800000);

// The models: per kind a frame and a panel with their texture list; the extra part, the lamps
// (one top node per lamp) and the targets (one top node per target: its place on the panel in
// shutter space, before the slide, and its model) are shared.
DataExportCache g_frame[2], g_panel[2], g_texList[2], g_extra, g_lamps, g_targets;

// Target node k (the k-th top node of the targets' tree), or null.
const KZS_OBJECT* TargetNode(s32 k) {
    auto* n =
        DataTreeOnce(&g_targets, "object_stg11_shutter_targets", "shutter");
    // For k = 2 this follows two sibling links. A tree with too few top nodes ends in null, which
    // the callers check.
    for (; n && k > 0; k--) n = n->sibling;
    return n;
}
// Without a node the target sits at the panel's offset from the shutter's origin. It can still be
// hit there, though ShutterTargetDisplay draws nothing for it.
KZS_VECTOR TargetNodePoint(s32 k) {
    const KZS_OBJECT* n = TargetNode(k);
    return n ? KZS_VECTOR{n->pos[0], n->pos[1], n->pos[2]} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

KZS_OBJECT* Frame(bool vertical) {
    return static_cast<KZS_OBJECT*>(vertical ? DataTreeOnce(&g_frame[1], "object_stg11_sheltv_frame", "shutter")
                                             : DataTreeOnce(&g_frame[0], "object_stg11_shelth_frame", "shutter"));
}
KZS_OBJECT* Panel(bool vertical) {
    return static_cast<KZS_OBJECT*>(vertical ? DataTreeOnce(&g_panel[1], "object_stg11_sheltv_panel", "shutter")
                                             : DataTreeOnce(&g_panel[0], "object_stg11_shelth_panel", "shutter"));
}
KZS_TEXTURE_LIST* TexList(bool vertical) {
    return static_cast<KZS_TEXTURE_LIST*>(vertical
                                              ? DataExportOnce(&g_texList[1], "texlist_stg11_sheltv", "shutter")
                                              : DataExportOnce(&g_texList[0], "texlist_stg11_shelth", "shutter"));
}
// Makes the kind's list current; false where the data module lacks it (nothing is drawn then).
bool TexListSet(bool vertical) {
    return vertical ? DataTextureListSetOnce(&g_texList[1], "texlist_stg11_sheltv", "shutter")
                    : DataTextureListSetOnce(&g_texList[0], "texlist_stg11_shelth", "shutter");
}

// Read by the display routine, which stays when a culled shutter's exec is already the release.
bool Vertical(const Task* task) {
    // Bit 0 of the word means upright only on a task whose display is ShutterDisplay. Any other
    // task counts as sideways, so its word is not misread.
    return task->disp == ShutterDisplay ? (task->userWord & 1) != 0 : false;
}

// Makes the manager on first use, so no caller has to care about creation order. The pointer leads
// into the manager task: fetch it for each use and do not keep it.
u32* Flags() {
    ShutManCreate();
    return ShutManTask ? &ShutManTask->userWord : nullptr;
}



// The shutter's wall child (the box collider), null when it has none.
Task* ShutterWall(Task* task) {
    // The exec routine is what identifies the wall, so a wall already handed to TaskRelease is no
    // longer found.
    return ComObjChildWithExec(task, ComObjChildExec);
}

// Runs once per shutter, because the action set here takes ShutterExec out of its closed case. The
// shutter task itself stays, so the frame is still drawn.
void Break(Task* task, TaskData1* d, bool vertical) {
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    const KZS_VECTOR vel = PrisonTurn(d->ang[1], {0.0f, 1.5f, -3.0f});
    const KZS_VECTOR spin = {-9.0f, 0.0f, 0.0f};
    // Both kinds throw the upright panel with its texture list, so a change to that model also
    // shows on broken sideways shutters.
    const KZS_OBJECT* panel = Panel(true);
    CrashPieceAdd(&d->pos, ang, panel ? panel->model : nullptr, TexList(true), d->pos.y, &spin, &vel, 3888);
    ScoreAdd(20);
    SeStartAt(SE_SHUTTER_CRASH, &d->pos, nullptr, 0, 60);
    SeStartAt(SE_SHUTTER_CRASH2, &d->pos, nullptr, 0, 60);
    d->index |= 0x80;
    d->action = SHUTTER_BROKEN;
    const s32 g = ShutterGroup(d);
    // The group's bit is tested before it is set, so only the first break in a group speaks: group
    // 3 uses bit 4 and voice 1913. With no manager the test gives 1 and the line is skipped.
    if (task->setStatus && !ShutManFlagTest(SHUTMAN_GROUP_BROKEN + g)) {
        ShutManFlagSet(SHUTMAN_GROUP_BROKEN + g);
        VoiceStart(0, VOICE_SHUTTER_GROUP + g);
    }
    if (!vertical || !Stage11BgTask) return;
    const s32 c = ShutterAlarmCode(d);
    // Code 1 switches the zone's alarm on, and 2 or a negative code stops it. Group 3 with code 1
    // sets bit 28, group 1 with code 1 sets bit 30. A stop is a bit of its own; the on bit stays
    // set beside it.
    if (c == 1) {
        if (task->setStatus) ShutManFlagSet(g >= 2 ? SHUTMAN_ALARM_B_ON : SHUTMAN_ALARM_A_ON);
    } else if (c != 0) {
        SeStopOwner(d);
        if (task->setStatus) ShutManFlagSet(g >= 2 ? SHUTMAN_ALARM_B_STOP : SHUTMAN_ALARM_A_STOP);
    }
}

void Create(Task* task, bool vertical) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    const bool broken = task->setStatus && (task->setStatus->flags & SET_STATUS_STAGE);
    const s32 g = ShutterGroup(d);
    // A shutter that was broken earlier puts its manager bits back without a voice or sound, as
    // the manager may have been made anew since. Setting a bit twice changes nothing, so a second
    // try after a failed allocation does no harm.
    if (broken) {
        ShutManFlagSet(SHUTMAN_GROUP_BROKEN + g);
        if (vertical) {
            const s32 c = ShutterAlarmCode(d);
            if (c == 1) ShutManFlagSet(g >= 2 ? SHUTMAN_ALARM_B_ON : SHUTMAN_ALARM_A_ON);
            if (c == 2 || c < 0) ShutManFlagSet(g >= 2 ? SHUTMAN_ALARM_B_STOP : SHUTMAN_ALARM_A_STOP);
        }
    }
    ShutterWork* w = static_cast<ShutterWork*>(MemCallocG(1, sizeof(ShutterWork), kFile, 128));
    if (!w) {
        GameLogRefuse(kFile, "shutter: no memory for its record; it tries again next frame");
        return;
    }
    // Starts as open; the restored action corrects it further down.
    w->slide = kOpen;
    SlotSet(task->work64, w);
    task->userWord = vertical ? 1u : 0u;
    StageObjectStart(task, ShutterExec, ShutterDisplay, ShutterDestroy);
    ColliShape shapes[5];
    ShapesFor(vertical, shapes);
    ColliAttach(task, shapes, 5, 4);
    // The saved action alone decides where the panel starts: step 2 resumes at 25, closed or
    // broken at 0, while step 1 begins again from 50. The broken flag wins over the saved byte,
    // and a byte above 4 counts as broken too.
    d->action = task->setStatus ? task->setStatus->userByte : 0;
    if (broken || d->action > SHUTTER_BROKEN) d->action = SHUTTER_BROKEN;
    // Hits are not carried over: a shutter that comes back closed pushes out all four targets
    // again, starting from timer 0.
    d->index = 0;
    d->timer = 0;
    if (d->action == SHUTTER_STEP2) w->slide = kHalf;
    if (d->action >= SHUTTER_CLOSED) w->slide = 0.0f;
}
} // namespace

// ---- Manager ------------------------------------------------------------------------------------

void ShutManCreate() {
    // A second call changes nothing. After a failed spawn the pointer stays null, so the next flag
    // access tries again.
    if (ShutManTask) return;
    Task* t = TaskSpawn(TASK_DATA1, 3, NullRoutine, "ShutManTask");
    if (!t) return;
    t->dest = ShutManDestroy;
    t->userWord = 0;
    ShutManTask = t;
}

void ShutManDestroy(Task* task) {
    // Only the current manager clears the pointer; the end of any other task leaves it alone.
    if (ShutManTask == task) ShutManTask = nullptr;
}

s32 ShutManFlagTest(s32 bit) {
    const u32* f = Flags();
    // Callers start a one-time voice line when they read 0, so answering 1 keeps them silent where
    // the bit could not be remembered.
    if (!f) return 1;
    return (*f >> (bit & 31)) & 1u;
}

// The mask keeps the shift within 0 to 31, and the unsigned 1 makes bit 31 usable. Without a
// manager the request is dropped.
void ShutManFlagSet(s32 bit) {
    if (u32* f = Flags()) *f |= 1u << (bit & 31);
}

// Unlike ShutManFlagTest, a missing manager reads here as no bit set.
u32 ShutManFlags() {
    const u32* f = Flags();
    return f ? *f : 0u;
}

// Rotation x is not used as an angle but packs three settings. 0x1107 gives 7 mod 5 = group 2, has
// direction bit 8 set, and its top digit 1 gives alarm code 1.
s32 ShutterGroup(const TaskData1* d) {
    return (d->ang[0] & 0xFF) % 5;
}

s32 ShutterAlarmCode(const TaskData1* d) {
    // The remainder keeps the sign: -0x2000 gives -2 % 3 = -2, which callers treat like 2, and
    // -0x3000 gives 0.
    return (d->ang[0] >> 12) % 3;
}

// ---- Shutter ------------------------------------------------------------------------------------

KZS_VECTOR ShutterPanelOffset(const TaskData1* d, bool vertical, f32 slide) {
    // Slide 50 puts an upright panel at y 50, or at y -50 with bit 8 set, and a sideways one at x
    // -50 or x 50. The result is not turned yet; callers that need world space apply the shutter's
    // yaw themselves.
    const f32 signedSlide = (d->ang[0] & 0x100) ? -slide : slide;
    if (vertical) return {0.0f, signedSlide, 0.0f};
    return {-signedSlide, 0.0f, 0.0f};
}

void ShutterHalfHold(TaskData1* d, f32* slide) {
    // Does nothing while the panel is still on its way. After that the slide is put back to 25 on
    // each call, because ShutterExec goes on subtracting speed before it calls this.
    if (*slide > kHalf) return;
    *slide = kHalf;
    // Counted unsigned, as the hold is: a hold past 32767 frames ends too (the longest, 65535,
    // one frame early, where the count stops).
    const u16 count = (u16)d->timer < 0xFFFF ? (u16)((u16)d->timer + 1) : (u16)0xFFFF;
    d->timer = (s16)count;
    // A hold of 0 passes on the first call, since count 1 is already above it; a hold of 60 passes
    // on the 61st.
    if (count > (u16)d->ang[2] || count == 0xFFFF) {
        SeStart(SE_SHUTTER_STEP, nullptr, 0, 0);
        d->action = SHUTTER_STEP2;
    }
}

void ShutterLand(TaskData1* d, bool vertical, f32* slideVel) {
    // A sideways panel meets an upright edge, so the dust rectangle is pitched a quarter turn and
    // lifted to the panel's middle.
    const KZS_ANGLE ang[3] = {vertical ? 0 : 0x4000, d->ang[1], 0};
    KZS_VECTOR at = d->pos;
    if (!vertical) {
        const KZS_VECTOR up = PrisonTurn(d->ang[1], {0.0f, 25.0f, 0.0f});
        at = {at.x + up.x, at.y + up.y, at.z + up.z};
    }
    DustRectBurstD(&at, ang, 30.0f, 5.0f, 6.0f, 1.0f, 0.5f);
    *slideVel += 0.5f;
}

// A damped spring towards 0. The 0.5 from ShutterLand gives slide 0.5, then 0.78, and then it
// falls back. A shutter that comes back closed has no speed and stays at rest.
void ShutterBounce(f32* slide, f32* slideVel) {
    *slide += *slideVel;
    *slideVel = *slideVel * 0.96f - *slide * 0.4f;
    // The panel may not pass its closed place, so it stops at 0 and the speed is turned back
    // outward.
    if (*slide < 0.0f) {
        *slide = 0.0f;
        *slideVel = std::fabs(*slideVel);
    }
}

void ShutterPanelShape(TaskData1* d, bool vertical, f32 slide) {
    if (!d->colli || d->colli->shapeCount <= 1) return;
    const KZS_VECTOR off = ShutterPanelOffset(d, vertical, slide);
    // Set from the fixed height each time instead of being added to, so no error builds up over
    // the frames.
    d->colli->shapes[1].centre = {off.x, 25.0f + off.y, 0.0f};
}

ShutterWork* ShutterWorkOf(const Task* task) {
    return task ? SlotAs<ShutterWork*>(task->work64) : nullptr;
}

void ShelthCreate(Task* task) {
    Create(task, false);
}

void SheltvCreate(Task* task) {
    Create(task, true);
}

// The state step moves the slide first; the wall, the panel's box and the enlisting follow, so
// they use this frame's slide and action.
void ShutterExec(Task* task) {
    TaskData1* d = task->data1;
    ShutterWork* w = ShutterWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    const bool vertical = Vertical(task);
    switch (d->action) {
    case SHUTTER_OPEN:
        if (PlayerInSphere(&d->pos, SetParamFloat(d->scale.z) + 100.0f)) {
            d->action = SHUTTER_STEP1;
            // The half-closed hold counts in this same timer, so it has to start at zero.
            d->timer = 0;
            SeStart(SE_SHUTTER_START, nullptr, 0, 0);
            // Only a sideways shutter of group 0 speaks the opening line, and the manager's bit
            // limits it to one time.
            if (!vertical && ShutterGroup(d) == 0 && task->setStatus &&
                !ShutManFlagTest(SHUTMAN_OPENING_VOICE)) {
                ShutManFlagSet(SHUTMAN_OPENING_VOICE);
                VoiceStart(0, VOICE_SHUTTER_OPENING);
            }
        }
        break;
    case SHUTTER_STEP1:
        // Scale holds settings, not a size: x gives the speed of the first step, y that of the
        // second, and z widens the trigger radius beyond 100.
        w->slide -= SetParamSpeed(d->scale.x, 0.05f);
        ShutterHalfHold(d, &w->slide);
        break;
    case SHUTTER_STEP2:
        SeKeep(SE_SHUTTER_SLIDE, d, 1, 0, 20);
        w->slide -= SetParamSpeed(d->scale.y, 0.05f);
        if (w->slide <= 0.0f) {
            w->slide = 0.0f;
            // From here the timer paces the targets, so the count left by the hold must go.
            d->timer = 0;
            d->action = SHUTTER_CLOSED;
            ShutterLand(d, vertical, &w->slideVel);
        }
        break;
    case SHUTTER_CLOSED: {
        ShutterBounce(&w->slide, &w->slideVel);
        // Target k comes out at timer 6k; one whose task could not be made is tried again on
        // the next frame (it would otherwise leave the shutter unbreakable).
        for (s32 k = 0; k < SHUTTER_TARGETS; k++) {
            // Targets 0 to 3 become due at timer 0, 6, 12 and 18. The made bit prevents a second
            // copy, and the index bit leaves out one already shot.
            if (d->timer < 6 * k || (w->made & (1u << k)) || (d->index & (1u << k))) continue;
            Task* t = TaskSpawnChild(TASK_DATA1, ShutterTargetInit, task);
            if (!t) continue;
            // The number selects both the model node and the index bit. The position is only a
            // start value, since ShutterTargetExec works it out again from the shutter.
            t->data1->byte3 = (u8)k;
            t->data1->pos = d->pos;
            t->data1->ang[1] = d->ang[1];
            w->made |= (u8)(1u << k);
        }
        // Only 18 has to be reached; the cap keeps a shutter that is left closed for long from
        // overflowing the timer.
        if (d->timer < 1000) d->timer++;
        if ((d->index & 0x0F) == 0x0F) Break(task, d, vertical);
        break;
    }
    default:
        break;
    }
    // The wall is looked for among the children: a shutter respawned closed makes its targets
    // before its wall, so its first child is not the wall.
    Task* wall = ShutterWall(task);
    // The wall exists from the second step on. Break changes the action earlier in this same call,
    // so the wall is told to go in the frame of the break.
    if (d->action == SHUTTER_STEP2 || d->action == SHUTTER_CLOSED) {
        if (!wall) {
            const KZS_ANGLE ang[3] = {0, vertical ? d->ang[1] : (KZS_ANGLE)(d->ang[1] - 0x4000), 0};
            const KZS_VECTOR size = {130.0f, 100.0f, 1.0f};
            ComObjBoxColliChildCreate(task, ang, &size);
        }
    } else if (wall) {
        wall->exec = TaskRelease;
    }
    ShutterPanelShape(d, vertical, w->slide);
    // A broken shutter is not enlisted at all, so sill, posts and lintel drop out together with
    // the panel.
    if (d->action != SHUTTER_BROKEN) ColliEnlist(task);
}

void ShutterDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const ShutterWork* w = ShutterWorkOf(task);
    if (!d || !w) return;
    const bool vertical = Vertical(task);
    KZS_OBJECT* frame = Frame(vertical);
    KZS_OBJECT* panel = Panel(vertical);
    const bool broken = d->action == SHUTTER_BROKEN;
    // The panel nearer to the eye than this screen's player hides the walker: drawn see-through.
    bool seeThrough = false;
    if (!broken && DemoKind == 0) {
        const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < PLAYER_MAX ? CameraCurScreen : 0;
        const TaskData1* player = PlayerData1Tbl[screen];
        // The panel is judged by its centre where it is now, so the answer can change while it
        // slides.
        const KZS_VECTOR off = PrisonTurn(d->ang[1], ShutterPanelOffset(d, vertical, w->slide));
        const KZS_VECTOR centre = {d->pos.x + off.x, d->pos.y + 25.0f + off.y, d->pos.z + off.z};
        f32 panelDepth = 0.0f, playerDepth = 0.0f;
        ViewDepthGet(&centre, 0.0f, &panelDepth);
        if (player) {
            ViewDepthGet(&player->pos, 0.0f, &playerDepth);
            seeThrough = panelDepth < playerDepth;
        }
    }
    // Both checks come before any drawing; a failed push leaves by this return and so skips the
    // pop at the end.
    if (!TexListSet(vertical) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (frame) kzDrawObject(frame);
    if (!broken) {
        const KZS_VECTOR off = ShutterPanelOffset(d, vertical, w->slide);
        // Applied after the yaw, so the offset is in shutter space. The extra part and the lamps
        // are drawn under the same matrix and ride along with the panel.
        kzTranslate(kzMatrixStack.current, off.x, off.y, off.z);
        // The number is written into a model that all shutters of the kind share, so it must be
        // set before each draw: group 2 shows texture 10.
        if (panel && panel->model)
            ModelTextureNumberSet(static_cast<KZS_CHUNK_MODEL*>(panel->model), 8 + ShutterGroup(d));
        if (seeThrough) {
            ObjectDrawColour(panel, 0x65FFFFFFu);
        } else {
            if (panel) kzDrawObject(panel);
            KZS_OBJECT* extra = DataTreeOnce(&g_extra, "object_stg11_shutter_extra", "shutter");
            if (extra) kzDrawObject(extra);
            // Lamp k (the k-th top node) is lit while target k waits to be shot, blinking.
            KZS_OBJECT* lamp = DataTreeOnce(&g_lamps, "object_stg11_shutter_lamps", "shutter");
            for (s32 k = 0; lamp && k < SHUTTER_TARGETS; k++, lamp = lamp->sibling) {
                const bool lit = d->action == SHUTTER_CLOSED && !(d->index & (1u << k)) &&
                                 ClockStep(GameFrameCount, 1, 60) < 30;
                // A copy with its sibling cut off draws one lamp with its own colour, while the
                // loop still walks the real chain.
                KZS_OBJECT one = *lamp;
                one.sibling = nullptr;
                ObjectDrawColour(&one, lit ? 0xFFFFFFFFu : 0xFF808080u);
            }
        }
    }
    kzPopMatrix();
}

// Only the action is saved. The slide, the hold count and the shot targets are lost, so a shutter
// removed during its hold starts the first step again.
void ShutterDestroy(Task* task) {
    TaskData1* d = task->data1;
    if (d && task->setStatus) {
        task->setStatus->userByte = d->action;
        if (d->action == SHUTTER_BROKEN) task->setStatus->flags |= SET_STATUS_STAGE;
    }
    if (ShutterWork* w = ShutterWorkOf(task)) MemFreeG(w, kFile, 292);
    // With the slot empty, ShutterExec and ShutterDisplay return early, and a target still running
    // takes the slide as 0.
    task->work64 = nullptr;
}

// ---- Targets ------------------------------------------------------------------------------------

f32 ShutterTargetOffset(const Task* task) {
    return task ? SlotAs<f32>(task->work56) : 0.0f;
}

void ShutterTargetInit(Task* task) {
    if (!task->data1) return;
    // On failure the exec routine is still this one, so the target tries again on its next run.
    if (!EnemyWorkNew(task)) return;
    SlotSet(task->work56, kTargetPopOut);
    ColliAttach(task, &kTargetShape, 1, 2);
    StageObjectStart(task, ShutterTargetExec, ShutterTargetDisplay, EnemyUncount);
    // Run at once so that the target has its place on the panel before it is first drawn; this
    // already takes the offset from 12 to 10.8.
    ShutterTargetExec(task);
}

void ShutterTargetExec(Task* task) {
    TaskData1* d = task->data1;
    const Task* parent = task->parent;
    if (!d || !parent || !parent->data1) return;
    const TaskData1* pd = parent->data1;
    const ShutterWork* w = ShutterWorkOf(parent);
    const s32 k = d->byte3 & 3;
    // Read from the shutter on each run, so the targets follow the panel's bounce.
    const KZS_VECTOR panel = ShutterPanelOffset(pd, Vertical(parent), w ? w->slide : 0.0f);
    const KZS_VECTOR node = TargetNodePoint(k);
    const KZS_VECTOR local = {node.x + panel.x, node.y + panel.y, node.z};
    const KZS_VECTOR world = PrisonTurn(pd->ang[1], local);
    d->pos = {pd->pos.x + world.x, pd->pos.y + world.y, pd->pos.z + world.z};
    d->ang[1] = pd->ang[1];
    f32 offset = ShutterTargetOffset(task) - kTargetStep;
    if (offset < 0.0f) offset = 0.0f;
    SlotSet(task->work56, offset);
    // A hit counts only once the target is fully out. The bit goes to the shutter, which breaks
    // when it finds all four.
    if (offset == 0.0f && (d->status & 0x4)) {
        parent->data1->index |= (u8)(1u << k);
        const KZS_VECTOR dv = PrisonTurn(d->ang[1], {0.0f, 0.0f, 0.3f});
        const KZS_VECTOR p = PrisonTurn(d->ang[1], {0.0f, -1.5f, 4.0f});
        const KZS_VECTOR at = {d->pos.x + p.x, d->pos.y + p.y, d->pos.z + p.z};
        DustSpawn(&at, &dv, 6.0f);
        FlashStartPlain(at.x, at.y, at.z, 20.0f, 3);
        task->exec = TaskRelease;
        return;
    }
    const s32 p = NearestPlayer(&d->pos);
    const TaskData1* player = (p >= 0 && p < 2) ? PlayerData1Tbl[p] : nullptr;
    if (!player) return;
    const KZS_VECTOR rel = {player->pos.x - d->pos.x, player->pos.y - d->pos.y, player->pos.z - d->pos.z};
    const KZS_VECTOR front = PrisonTurn(d->ang[1], {0.0f, 0.0f, 1.0f});
    // The dot product is positive only on the shutter's front side. At yaw 0 a player 10 units
    // along +z gives 10 and the target is enlisted; at -10 it is not, so it cannot be shot from
    // behind.
    if (rel.x * front.x + rel.y * front.y + rel.z * front.z > 0.0f) ColliEnlist(task);
}

void ShutterTargetDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const Task* parent = task->parent;
    if (!d) return;
    const s32 k = d->byte3 & 3;
    const KZS_OBJECT* node = TargetNode(k);
    // Drawn with its shutter's list, so not without a shutter or that list.
    if (!node || !node->model || !parent || !TexListSet(Vertical(parent)) || !kzPushMatrix()) return;
    // Targets on the panel's upper half slide out upward, the others downward.
    const f32 dir = node->pos[1] > 30.0f ? 1.0f : -1.0f;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // Only the picture is shifted: the collision sphere already sits at the final place during the
    // pop-out.
    kzTranslate(kzMatrixStack.current, 0.0f, dir * ShutterTargetOffset(task), 0.0f);
    // Model k alone: the node's place is the task's position already.
    KZS_OBJECT one = *node;
    one.pos[0] = one.pos[1] = one.pos[2] = 0.0f;
    one.sibling = nullptr;
    kzDrawObject(&one);
    kzPopMatrix();
}
