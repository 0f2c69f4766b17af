// The lobby's gates to the gardens and the kindergarten, and its exit with the leave question.
// Each draws the data module's models: the hero gate two turning parts, the dark gate its glowing
// sign blended between neighbouring frames, the exit a ring of camera-facing sprites.
#include <cmath>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzsprite.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/Pemu/al_look.h"
#include "src/datalib.h"
#include "src/utility.h"

#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_odekake/choice_box.h"
#include "src/c_colli.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/task.h"

// Builds the lobby's gates and its exit as stage tasks that test for the player, animate and draw
// themselves. A gate asks for its area once, as soon as the player touches it. The exit goes
// through a question instead: it turns the pad input off, shows a warning, waits for the choice
// box, and then either requests the leave or gives control back. Both keep an animation frame in
// byte3 and the fraction towards the next one in the task's user word, which the display functions
// read.
Task* LobbyExit = nullptr;

namespace {
// The touch shapes of the gates and the exit (their solid frames belong to their models).
const ColliShape kGateShape = {0, COLLI_FORM_SPHERE, 0xF0, 0x00, 0, {0.0f, 5.0f, 0.0f}, 8.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
// Shape 0 opens the question, while the larger shape 1 sets how far the player must go before it
// can open again. The gap keeps a player at the inner edge from being asked over and over.
const ColliShape kExitShapes[2] = {
    {0, COLLI_FORM_SPHERE, 0xF0, 0x00, 0, {0.0f, 2.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0xF0, 0x00, 0, {0.0f, 2.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

struct GateRow {
    s32 area;
    s32 yaw;
    const char* name;
};
const GateRow kGates[4] = {
    {GARDEN_AREA_NEUT, -0x6000, "ALO_LobbyGateNeutExecutor"},
    {GARDEN_AREA_HERO, 0x4000, "ALO_LobbyGateHeroExecutor"},
    {GARDEN_AREA_DARK, -0x4000, "ALO_LobbyGateDarkExecutor"},
    {GARDEN_AREA_KINDER, 0x2000, "ALO_LobbyGateKinderExecutor"},
};

// ---- Displays ----
enum Name : s32 {
    // Indexes both kNames and g_cache, so the order must match the name table. The sixteen sign
    // frames have to stay consecutive, because SignFrame adds the frame number to N_SIGN0.
    N_NEUT, N_HERO, N_HERO_PART0, N_HERO_PART1, N_DARK, N_KINDER, N_EXIT, L_EXIT, N_SIGN0, N_COUNT = N_SIGN0 + 16
};
const char* const kNames[N_COUNT] = {
    "object_al_lobby_gate_neut",     "object_al_lobby_gate_hero",     "object_al_lobby_gate_hero_part0",
    "object_al_lobby_gate_hero_part1", "object_al_lobby_gate_dark",   "object_al_lobby_gate_kinder",
    "object_al_lobby_exit",          "texlist_al_lobby_exit",         "object_al_lobby_gate_dark_sign00",
    "object_al_lobby_gate_dark_sign01", "object_al_lobby_gate_dark_sign02", "object_al_lobby_gate_dark_sign03",
    "object_al_lobby_gate_dark_sign04", "object_al_lobby_gate_dark_sign05", "object_al_lobby_gate_dark_sign06",
    "object_al_lobby_gate_dark_sign07", "object_al_lobby_gate_dark_sign08", "object_al_lobby_gate_dark_sign09",
    "object_al_lobby_gate_dark_sign10", "object_al_lobby_gate_dark_sign11", "object_al_lobby_gate_dark_sign12",
    "object_al_lobby_gate_dark_sign13", "object_al_lobby_gate_dark_sign14", "object_al_lobby_gate_dark_sign15",
};
DataExportCache g_cache[N_COUNT] = {};
// Each name has its own cache slot, so drawing every frame does not repeat the lookup. Callers
// test for null and leave out that part.
void* Ex(s32 n) {
    return DataExportOnce(&g_cache[n], kNames[n], "lobby gates and exit");
}
KZS_OBJECT* Model(s32 n) {
    return static_cast<KZS_OBJECT*>(Ex(n));
}

// The user word holds the bits of a float, so they are copied rather than converted as a number.
f32 PhaseOf(const Task* task) {
    f32 phase;
    __builtin_memcpy(&phase, &task->userWord, 4);
    return phase;
}

// One frame of the dark gate's sign, translucent by its weight.
void SignFrame(s32 frame, f32 weight) {
    // The mask wraps the frame, so callers may pass sums past the end: 12 + 8 gives frame 4.
    KZS_OBJECT* sign = Model(N_SIGN0 + (frame & 15));
    KZS_CHUNK_MODEL* model = sign ? kzNodeChunkModel(sign, "garden lobby") : nullptr;
    if (!model || !(weight > 0.0f)) return;
    // The weight becomes the alpha over white: 0.5 gives 127, and 1 or more gives 255. A weight of
    // 0 has already returned above.
    const u32 a = static_cast<u32>(weight >= 1.0f ? 255 : static_cast<s32>(weight * 255.0f));
    ModelDrawTinted((a << 24) | 0xFFFFFFu, model);
}

void GateDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const s32 area = d->index;
    const s32 n = area == GARDEN_AREA_HERO ? N_HERO : area == GARDEN_AREA_DARK ? N_DARK
                  : area == GARDEN_AREA_KINDER ? N_KINDER : N_NEUT;
    KZS_OBJECT* gate = Model(n);
    if (!gate || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    DrawCtrlSet(0x2400);
    AlChunkObjectDrawTop(gate);
    if (area == GARDEN_AREA_HERO) {
        // The two parts turn by the gate's angle (its timer, -256 a frame).
        for (s32 part : {N_HERO_PART0, N_HERO_PART1}) {
            KZS_OBJECT* p = Model(part);
            if (!p) continue;
            // Leaves only the loop when no matrix can be pushed, so the gate's own matrix and draw
            // control are still restored below.
            if (!kzPushMatrix()) break;
            kzRotateYOpt(d->timer, nullptr);
            AlChunkObjectDrawTop(p);
            kzPopMatrix();
        }
    } else if (area == GARDEN_AREA_DARK) {
        const f32 phase = PhaseOf(task);
        const s32 f = d->byte3;
        // Two places on the sign cross-fade together. With f at 3 and a phase of 0.4, frames 3 and
        // 10 are drawn at 0.6 and frames 4 and 11 at 0.4. When the phase wraps, f moves up by one,
        // so the frame that had faded in carries on at full weight.
        SignFrame(f, 1.0f - phase);
        SignFrame(f + 1, phase);
        SignFrame(f + 7, 1.0f - phase);
        SignFrame(f + 8, phase);
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

// The exit's sprite ring: eight points round it, each a frame of the eight-frame run.
const KZS_VECTOR kExitSpritePoints[8] = {
    {6.0f, 1.0f, 0.0f},  {4.24f, 1.0f, 4.24f},   {0.0f, 1.0f, 6.0f},  {-4.24f, 1.0f, 4.24f},
    {-6.0f, 1.0f, 0.0f}, {-4.24f, 1.0f, -4.24f}, {0.0f, 1.0f, -6.0f}, {4.24f, 1.0f, -4.24f},
};
KZS_SPRITE_FRAME g_exitFrames[8];
bool g_exitFramesMade = false;

void ExitDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_OBJECT* exit = Model(N_EXIT);
    if (!d || !exit || !kzPushMatrix()) return;
    // The frame table is filled once, on the first display, and shared from then on. Frame i
    // covers 32 units from i * 32, so frame 3 runs from 96 to 128.
    if (!g_exitFramesMade) {
        g_exitFramesMade = true;
        for (s32 i = 0; i < 8; ++i)
            g_exitFrames[i] = {8, 8, 4, 4, static_cast<s16>(i * 32), 0, static_cast<s16>(i * 32 + 32), 256, 0, 0};
    }
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    AlChunkObjectDrawTop(exit);
    if (auto* list = static_cast<KZS_TEXTURE_LIST*>(Ex(L_EXIT))) {
        for (s32 i = 0; i < 8; ++i) {
            // Neighbouring points are two frames apart, so opposite points show the same one: with
            // byte3 at 3 the ring shows 3, 5, 7, 1, 3, 5, 7, 1.
            const KZS_SPRITE s = {kExitSpritePoints[i], 1.0f, 1.0f, 0, list, g_exitFrames};
            kzDrawSprite3D((d->byte3 + 2 * i) & 7, &s, SPRITE_BLEND);
        }
    }
    kzPopMatrix();
}

// The gate's area is kept in the common record's index byte, its animation phase in the
// task's user word.
void GateExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    const s32 area = d->index;
    // The cast wraps the angle in 16 bits, so it returns to its starting value after 256 frames.
    if (area == GARDEN_AREA_HERO) d->timer = static_cast<s16>(d->timer - 256);
    bool settling = false;
    if (area == GARDEN_AREA_DARK) {
        f32 phase;
        __builtin_memcpy(&phase, &task->userWord, 4);
        // Adding 0.4 a frame moves the sign two pictures every five frames.
        phase += 0.4f;
        while (phase >= 1.0f) {
            phase -= 1.0f;
            d->byte3 = static_cast<u8>((d->byte3 + 1) & 15);
            // Counts sign pictures, not game frames: from a phase of 0 the eleven needed below
            // take 28 game frames. It stops at 255, as wrapping to 0 would make the gate settle
            // again.
            if (d->action < 255) d->action++;
        }
        __builtin_memcpy(&task->userWord, &phase, 4);
        //! During its first 11 frames the dark gate ignores a player who arrives on it.
        settling = d->action < 11;
    }
    // Status is never cleared here, so one gate task makes at most one request.
    if (!settling && d->status == 0) {
        ColliHitCursorReset();
        if (ColliHitOnShapeByPlayer(task, 0)) {
            d->status = 1; // asked once
            GardenAreaChangeRequest(area);
        }
    }
    // The collision is enlisted anew each frame, except while the gate settles.
    if (settling)
        ColliReset(task);
    else
        ColliEnlist(task);
}

// The exit runs from WAIT to IDLE, then through ASK and CHOOSE to LEAVING, or back to IDLE on a
// no. LEAVING has no case in ExitExec, so nothing there leads out of it.
enum : u8 { EXIT_WAIT = 0, EXIT_IDLE = 1, EXIT_ASK = 4, EXIT_CHOOSE = 5, EXIT_LEAVING = 6 };

bool PlayerOnShape(Task* task, s32 shape) {
    ColliHitCursorReset();
    return ColliHitOnShapeByPlayer(task, shape) != nullptr;
}

// Player 1 within the exit's outer ring (its shape 1), measured on the ground: the collision of
// the frame the exit wakes up has no hits yet.
bool PlayerOnOuter(const TaskData1* d) {
    const TaskData1* p = PlayerData1Tbl[0];
    // Without a player the answer is no, which also lets ExitExec clear its standing flag.
    if (!p) return false;
    const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
    return std::sqrt(dx * dx + dz * dz) < kExitShapes[1].a;
}

// Takes the opposite sense of PadInputOn. ExitExec turns input off when the question opens and
// back on only after a no; after a yes it stays off.
void InputOff(bool off) {
    PadInputOn = off ? 0 : 1;
}

void ExitExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    d->timer++;
    switch (d->action) {
    case EXIT_WAIT:
        if (d->timer > 5) {
            d->action = EXIT_IDLE;
            // A player who arrives standing on the exit is not asked until stepping off it.
            if (PlayerOnOuter(d)) d->status |= LOBBY_EXIT_STANDING;
        }
        break;
    case EXIT_IDLE:
        // While the flag is set only the way out is watched, so stepping off and asking again take
        // at least two frames.
        if (d->status & LOBBY_EXIT_STANDING) {
            if (!PlayerOnOuter(d)) d->status &= static_cast<u16>(~LOBBY_EXIT_STANDING);
        } else if (PlayerOnShape(task, 0)) {
            // Set as the question opens, so after a no the player must first step outside the
            // outer ring before being asked again.
            d->status |= LOBBY_EXIT_STANDING;
            InputOff(true);
            AlWarnOpen(120.0f, 120.0f, 400.0f, 98.0f);
            AlWarnShow();
            GardenWarnMessage(GARDEN_WARN_LEAVE);
            d->action = EXIT_ASK;
        }
        break;
    case EXIT_ASK:
        // The choice box waits until the warning window has no text left in its queue, so the
        // answer cannot come before the message.
        if (AlMsgWindowTextsQueued(AlWarnSlots[0].window) == 0) {
            ChoiceBoxOpen(240.0f, 120.0f, 120.0f);
            d->action = EXIT_CHOOSE;
        }
        break;
    case EXIT_CHOOSE:
        // A negative answer means nothing is chosen yet; 1 is yes and any other value counts as
        // no.
        if (const s32 answer = ChoiceBoxAnswer(); answer >= 0) {
            const bool yes = answer == 1;
            ChoiceBoxClose();
            AlWarnClose();
            if (yes) {
                GardenLeaveRequest();
                d->action = EXIT_LEAVING;
            } else {
                InputOff(false);
                d->action = EXIT_IDLE;
            }
        }
        break;
    default:
        break;
    }
    //! The exit draws player 1 toward its centre while its question is open.
    if ((d->action == EXIT_ASK || d->action == EXIT_CHOOSE) && PlayerData1Tbl[0]) {
        TaskData1* p = PlayerData1Tbl[0];
        // Closes a fifth of the remaining gap each frame: a distance of 10 becomes 8, then 6.4.
        // Height is left alone, and the speed is zeroed below so the player's own motion does not
        // work against the pull.
        p->pos.x += (d->pos.x - p->pos.x) * 0.2f;
        p->pos.z += (d->pos.z - p->pos.z) * 0.2f;
        if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->spd = {0.0f, 0.0f, 0.0f};
    }
    f32 phase;
    __builtin_memcpy(&phase, &task->userWord, 4);
    phase += 0.8f;
    while (phase >= 1.0f) {
        phase -= 1.0f;
        d->byte3 = static_cast<u8>((d->byte3 + 1) & 7);
    }
    __builtin_memcpy(&task->userWord, &phase, 4);
    d->ang[0] -= 192;
    // With no previous area the exit stays out of collision until it wakes. Otherwise it is
    // enlisted from the first frame, though EXIT_WAIT still ignores touches.
    if (d->action == EXIT_WAIT && GardenAreaPrevious < 0)
        ColliReset(task);
    else
        ColliEnlist(task);
}

void ExitDestruct(Task* task) {
    // The comparison keeps the destruction of an older exit from clearing the pointer to a newer
    // one.
    if (task == LobbyExit) LobbyExit = nullptr;
}
} // namespace

// Returns null for an area without a row in kGates, a missing position, or a failed task or
// collision. The area goes into the index byte, from which GateExec and GateDisplay choose their
// behaviour.
Task* LobbyGateCreate(s32 area, const KZS_VECTOR* position) {
    const GateRow* row = nullptr;
    for (const GateRow& g : kGates)
        if (g.area == area) row = &g;
    if (!row || !position) return nullptr;
    Task* t = StageTaskCreate(2, GateExec, row->name);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->pos = *position;
    d->ang[1] = row->yaw;
    d->index = static_cast<u8>(area);
    t->disp = GateDisplay;
    if (!ColliAttach(t, &kGateShape, 1, 4)) {
        TaskRelease(t);
        return nullptr;
    }
    return t;
}

Task* LobbyExitCreate(const KZS_VECTOR* position) {
    if (!position) return nullptr;
    Task* t = StageTaskCreate(2, ExitExec, "ALO_LobbyExitExecutor");
    if (!t) return nullptr;
    t->data1->pos = *position;
    t->dest = ExitDestruct;
    t->disp = ExitDisplay;
    if (!ColliAttach(t, kExitShapes, 2, 4)) {
        TaskRelease(t);
        return nullptr;
    }
    // Published only after the collision is attached, so a failed exit never appears here.
    LobbyExit = t;
    return t;
}
