// Search boxes: states 0 (settling), 1 (waiting for a reader), 2 (lighting up, then the hint),
// 3 (window open), back to 0 with the rise that ends the box. The manager task only counts the
// frames the boxes stay dimmed after a read; the pause-hint task shows the hints read while the
// game is paused.
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj_sight.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/Text.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/grotha/grotha.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_local.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/texture.h"

// Hints and busy state pass between tasks through these globals. Wait picks a reader, Read stores
// the text here and opens a window through the box's windowSlot, and once that slot is empty
// SearchBoxStep starts the manager, whose count makes SearchBoxBusy non-zero for all boxes.
// PauseHintDisplay later gathers the non-null entries, so a null means that level has nothing to
// show.
const char* PauseHintTexts[3] = {nullptr, nullptr, nullptr};
// Keeps SearchBoxBusy non-zero after the manager has gone, for as long as the hunt's hintLevel
// stays above 1.
s32 LastHintFlag = 0;
Task* SearchBoxManCurrent = nullptr;
Task* PauseHintCurrent = nullptr;

namespace {
const char* const kSearchBoxFile = "..\\..\\src\\OBJECT\\o_searchbox.c";
// Stands in when HuntHintNext gives no text, so the window and the PauseHintTexts entry still get
// a non-null string.
const char kNoHint[] = "NoText";

SearchBoxWork* Work(Task* task) {
    return task->work64 ? SlotAs<SearchBoxWork*>(task->work64) : nullptr;
}

// Set by Wait before the box enters state 2; TurnToReader ignores values of 2 and up.
u8& Reader(TaskData1* d) {
    return d->byte3;
}
// 0 means the box is not rising. Any other value counts the rise and also switches off the
// distance cull in SearchBoxStep.
s16& Rise(TaskData1* d) {
    return d->timer;
}

bool Sight(const TaskData1* d) {
    return d->index == SEARCHBOX_SIGHT_INDEX;
}

// The window task kept in a task's last record word.
Task** OwnSlot(Task* task) {
    return reinterpret_cast<Task**>(&task->userWord);
}

// Left squared to spare the root, so callers must compare it with a squared range.
f32 DistanceSq(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Steps the yaw towards the reader and advances the bob. This is the one place bobAngle grows, so
// a box bobs only in states 2 and 3. At 768 of 65536 per call, one bob takes about 85 frames.
// Without a reader record the yaw stays as it is.
void TurnToReader(TaskData1* d, SearchBoxWork* w) {
    const TaskData1* rd = Reader(d) < 2 ? PlayerData1Tbl[Reader(d)] : nullptr;
    if (rd) {
        const f32 dx = rd->pos.x - d->pos.x, dz = rd->pos.z - d->pos.z;
        w->yaw = HintBoxTurn(w->yaw, kzAngleFromRadians(-std::atan2(dx, dz)));
    }
    w->bobAngle += 768;
}

// State 1: offers the read to players 0 and 1 in reach; the reader is the one who took it.
void Wait(TaskData1* d, SearchBoxWork* w) {
    s32 candidate = -1;
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* pd = PlayerData1Tbl[p];
        PlayerWork* pw = PlayerWorkTbl[p];
        if (!pd || !pw) break;
        // Both sides are squared: 50 x 50 = 2500, and a player at exactly 50 is already out of
        // reach.
        if (DistanceSq(pd->pos, d->pos) >= (f32)(SEARCHBOX_RANGE * SEARCHBOX_RANGE)) continue;
        if (Sight(d) && !(SunglassesMask & (1u << p))) continue;
        //! only a player who took the read is the reader; the search stops at it or at an open
        //! window
        if (pd->action == SEARCHBOX_READ_ACTION) {
            candidate = p;
            break;
        }
        if (MsgWinCurrent) break;
        //! the player's frame takes the yaw as 0x8000 - yaw, as the offer always did
        KZS_VECTOR v = {d->pos.x - pd->pos.x, d->pos.y - pd->pos.y, d->pos.z - pd->pos.z};
        VecWorldToLocalAngles(&v, pd->ang[0], (KZS_ANGLE)(0x8000 - pd->ang[1]), pd->ang[2]);
        // Only offers the read. The player's own action must become SEARCHBOX_READ_ACTION before a
        // later pass through this loop accepts it as the reader.
        if (v.x < 0.0f) pw->offerExtra = SEARCHBOX_READ_ACTION;
    }
    if (SearchBoxBusy() == 0 && !MsgWinCurrent && !w->windowSlot && candidate >= 0) {
        // The reader is stored before state 2 begins, because TurnToReader looks it up from that
        // state on.
        Reader(d) = (u8)candidate;
        d->action = 2;
    }
}

// State 2 once lit: the next hint of the hunt, kept for the pause screen and shown.
void Read(SearchBoxWork* w, TaskData1* d) {
    // The level is the hunt's hintLevel held to 0..2, or 2 without a hunt: -1 gives 0, 1 stays 1,
    // 5 gives 2. It must be taken before HuntHintNext, since the text is filed under the level
    // that held before the read.
    s32 level = 2;
    if (HuntManager)
        level = HuntManager->hintLevel < 2 ? (HuntManager->hintLevel < 0 ? 0 : HuntManager->hintLevel) : 2;
    LastHintFlag = HuntManager && level >= 2 ? 1 : 0;
    const char* text = HuntHintNext();
    if (!text) text = kNoHint;
    w->glow = 1.0f;
    d->action = 3;
    PauseHintTexts[level] = text;
    // Entries above the level just read belong to an earlier round of hints. A read at level 0
    // clears entries 1 and 2, so the pause screen doesn't mix old hints with the new one.
    for (s32 i = level + 1; i < 3; i++)
        PauseHintTexts[i] = nullptr;
    // The window is tied to the box through windowSlot; state 3 takes an empty slot as the sign
    // that the window has closed.
    MsgWinOpenEx(1, text, 120, TextLanguage, &w->windowSlot, 0);
    SeStart((SeId)0x8013, nullptr, 0, 0);
}

void SearchBoxManExec(Task* task) {
    TaskData1* d = task->data1;
    d->timer = (s16)(d->timer + 1);
    // The count starts at 1, so it reaches 302 on the 301st run, and the release then ends the
    // busy time.
    if (d->timer >= SEARCHBOX_BUSY_END) TaskRelease(task);
}

void SearchBoxManDestroy(Task* task) {
    // The test keeps a task that is no longer the current manager from clearing the pointer to its
    // successor.
    if (SearchBoxManCurrent == task) SearchBoxManCurrent = nullptr;
}

void Create(Task* task, u8 index) {
    if (Mission == 1 || Mission == 2) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    if (SetObjectCullFarSet(task)) return;
    SearchBoxWork* w =
        static_cast<SearchBoxWork*>(MemCallocG(1, sizeof(SearchBoxWork), kSearchBoxFile, index ? 483 : 419));
    if (!w) return;
    TaskData1* d = task->data1;
    SlotSet(task->work64, w);
    task->exec = SearchBoxStep;
    task->disp = SearchBoxDisplay;
    task->disp2 = SearchBoxDisplayFaded;
    task->dest = SearchBoxDestroy;
    d->action = 0;
    d->index = index;
    Rise(d) = 0;
    PauseHintCreate();
    // Only the plain box gets a collision shape. Sight boxes have none and push players away by
    // position in SearchBoxStep.
    if (!index && ColliAttach(task, &HintBoxShape, 1, 4) && d->colli) d->colli->radius = 8.0f;
    w->fade = 1.0f;
    w->yaw = d->ang[1];
    // Starting at the box's own position marks the ground as not yet found: SearchBoxDisplayFaded
    // draws no ground mark while the two heights are equal.
    w->groundPos = d->pos;
}

bool Visible(const TaskData1* d) {
    return !Sight(d) || SightShownHere();
}

// The box's screen part, body and spinning part are the data module's; their texture lists name
// the stage textures.
KZS_TEXTURE_NAME g_screenNames[1] = {{"sikake_13_64", 0, nullptr}};
KZS_TEXTURE_LIST g_screenList = {g_screenNames, 1};
KZS_TEXTURE_NAME g_bodyNames[7] = {{"sikake_01_128", 0, nullptr}, {"sikake_02_128", 0, nullptr},
                                   {"sikake_03_64", 0, nullptr},  {"sikake_04_64", 0, nullptr},
                                   {"sikake_12_64", 0, nullptr},  {"sikake_13_64", 0, nullptr},
                                   {"sikake_16_64", 0, nullptr}};
KZS_TEXTURE_LIST g_bodyList = {g_bodyNames, 7};
// The order is fixed by Draw, which fetches 0 as the screen, 1 as the body and 2 as the spinning
// part.
const char* const kSearchBoxNames[3] = {"object_searchbox_screen", "object_searchbox_body",
                                        "object_searchbox_spin"};
DataExportTable<3> g_searchBox = {kSearchBoxNames, "search box"};

// Seen on this screen and not more than 20 behind the eye.
bool Drawable(const TaskData1* d) {
    f32 depth = 0.0f;
    return Visible(d) && ViewDepthGet(&d->pos, 20.0f, &depth);
}

// Raised by the bob and turned by the yaw: the screen in the grey of its glow, the body and the
// part turned by the spin, at the box's opacity.
void Draw(const TaskData1* d, const SearchBoxWork* w) {
    auto* screen = static_cast<KZS_OBJECT*>(g_searchBox.Get(0));
    auto* body = static_cast<KZS_OBJECT*>(g_searchBox.Get(1));
    auto* spin = static_cast<KZS_OBJECT*>(g_searchBox.Get(2));
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    // Moved first and turned second, so the box turns about its own centre and not about the
    // world's origin.
    kzTranslate(m, d->pos.x, d->pos.y + w->bob, d->pos.z);
    kzRotateY(m, w->yaw);
    if (screen && TexListSetIfLoaded(&g_screenList))
        ObjectDrawColour(screen, GreyAtOpacity(w->glow, w->fade));
    // Body and spinning part share one texture list, so both are left out until it is loaded; the
    // screen may already show.
    if (!TexListSetIfLoaded(&g_bodyList)) body = spin = nullptr;
    if (body) ObjectDrawOpacity(body, w->fade);
    if (spin) {

        // Added on top of the yaw and done last, so that only this part spins; the pop below drops
        // both turns.
        kzRotateY(m, w->spin);
        ObjectDrawOpacity(spin, w->fade);
    }
    kzPopMatrix();
}
} // namespace

void SearchBoxCreate(Task* task) {
    Create(task, 0);
}

void SearchBoxCreateSg(Task* task) {
    Create(task, SEARCHBOX_SIGHT_INDEX);
}

TaskData1* SearchBoxManCreate() {
    if (!SearchBoxManCurrent) {
        Task* t = TaskSpawn(TASK_DATA1, 3, SearchBoxManExec, "SearchBoxManExec");
        if (!t) return nullptr;
        t->dest = SearchBoxManDestroy;
        SearchBoxManCurrent = t;
    }
    TaskData1* d = SearchBoxManCurrent->data1;
    // Set even when the manager already runs, so a new read restarts the full wait. It can't start
    // at 0, which SearchBoxBusy takes as idle.
    d->timer = 1;
    return d;
}

s32 SearchBoxBusy() {
    if (SearchBoxManCurrent && SearchBoxManCurrent->data1->timer != 0)
        return SearchBoxManCurrent->data1->timer;
    if (LastHintFlag) return HuntManager && HuntManager->hintLevel > 1 ? 1 : 0;
    return 0;
}

void SearchBoxStep(Task* task) {
    TaskData1* d = task->data1;
    // A rising box is no longer culled, so it reaches its retirement below even if the players
    // move away.
    if (Rise(d) == 0 && SetObjectCullFarSet(task)) return;
    SearchBoxWork* w = Work(task);
    if (!w) return;
    HintBoxGroundFind(d, &w->groundPos);
    // Taken from the shared frame count, so all boxes spin in step, one turn in 128 frames (65536
    // / 512).
    w->spin = (s32)(GameFrameCount * 512u);
    w->bob = kzSin((KZS_ANGLE)w->bobAngle) * 0.7f;

    switch (d->action) {
    case 0:
        // The glow goes out first, in about 20 steps; then the yaw returns to the placed
        // direction. The box waits for readers again only once a turn changes nothing.
        if (w->glow > 0.0f) {
            w->glow -= 0.05f;
            if (w->glow < 0.0f) w->glow = 0.0f;
        } else {
            const s32 turned = HintBoxTurn(w->yaw, d->ang[1]);
            const bool still = turned == w->yaw;
            w->yaw = turned;
            if (still) d->action = 1;
        }
        break;
    case 1:
        Wait(d, w);
        break;
    case 2:
        w->glow += 0.05f;
        if (w->glow >= 1.0f) Read(w, d);
        TurnToReader(d, w);
        break;
    case 3:
        if (w->windowSlot) {
            TurnToReader(d, w);
        } else {
            d->action = 0;
            // Started before the fade code below, so SearchBoxBusy is already non-zero in this
            // same step.
            SearchBoxManCreate();
            Rise(d) = 1;
        }
        break;
    default:
        d->action = 0;
        break;
    }

    if (w->windowSlot || SearchBoxBusy() == 0) {
        w->fade += 0.09f;
        // The clamp must land on exactly 1.0, because SearchBoxDisplay draws only at that value
        // and SearchBoxDisplayFaded draws the box only below it.
        if (w->fade > 1.0f) w->fade = 1.0f;
    } else if (w->fade > 0.4f) {
        // Dimming from 1.0 to 0.4 takes seven steps, the last one cut short by the clamp. A box
        // with its own window open stays opaque.
        w->fade -= 0.09f;
        if (w->fade < 0.4f) w->fade = 0.4f;
    }

    if (Rise(d) != 0) {
        // State 3 sets 1 and this runs in the same step, so the box climbs for counts 2 to 60, 59
        // units in all, and retires at 61.
        Rise(d) = (s16)(Rise(d) + 1);
        if (Rise(d) <= SEARCHBOX_RISE_FRAMES) {
            d->pos.y += 1.0f;
            w->yaw += 273;
        } else {
            SetObjectRetireNoRespawn(task);
            return;
        }
    }

    if (Sight(d)) {
        for (s32 p = 0; p < 2; p++) {
            const TaskData1* pd = PlayerData1Tbl[p];
            if (!pd || !(SunglassesMask & (1u << p))) continue;
            const KZS_VECTOR r = {pd->pos.x - d->pos.x, pd->pos.y - d->pos.y, pd->pos.z - d->pos.z};
            const f32 dist = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
            // The lower bound avoids dividing by almost nothing when player and box coincide. A
            // player 6 away gets k = 2 and lands 12 away in the same direction.
            if (dist > 0.01f && dist < (f32)SEARCHBOX_SIGHT_RADIUS) {
                const f32 k = (f32)SEARCHBOX_SIGHT_RADIUS / dist;
                PlayerSetPosition(p, d->pos.x + r.x * k, d->pos.y + r.y * k, d->pos.z + r.z * k);
            }
        }
    } else {
        ColliEnlist(task);
    }
}

void SearchBoxDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const SearchBoxWork* w = Work(task);
    if (!w || !Drawable(d) || w->fade != 1.0f) return;
    Draw(d, w);
}

void SearchBoxDisplayFaded(Task* task) {
    const TaskData1* d = task->data1;
    const SearchBoxWork* w = Work(task);
    if (!w || !Drawable(d)) return;
    if (w->fade < 1.0f) Draw(d, w);
    // The ground mark once the ground under the box is known.
    if (w->groundPos.y != d->pos.y && kzPushMatrix()) {
        // Lifted 0.2 so that the mark does not lie in the plane of the ground itself.
        kzTranslate(kzMatrixStack.current, w->groundPos.x, w->groundPos.y + 0.2f, w->groundPos.z);
        kzScale(3.0f, 1.0f, 3.0f);
        FixedModelDrawScaled();
        kzPopMatrix();
    }
}

void SearchBoxDestroy(Task* task) {
    SearchBoxWork* w = Work(task);
    if (!w) return;
    // The window goes before the record is freed, since it was opened with the address of a slot
    // inside that record.
    if (w->windowSlot) TaskRelease(w->windowSlot);
    MemFreeG(w, kSearchBoxFile, 525);
    SlotSet(task->work64, static_cast<SearchBoxWork*>(nullptr));
}

void PauseHintCreate() {
    if (PauseHintCurrent) return;
    Task* t = TaskSpawn(TASK_DATA1, 2, PauseHintStep, "PauseHintExec");
    if (!t) return;
    t->disp = PauseHintDisplay;
    t->dest = PauseHintDestroy;
    *OwnSlot(t) = nullptr;
    PauseHintCurrent = t;
}

void PauseHintStep(Task* task) {
    // PauseHintDisplay opens the window and this step drops it, so hints don't stay up once the
    // task's exec runs again.
    if (Task* window = *OwnSlot(task)) TaskRelease(window);
}

void PauseHintDisplay(Task* task) {
    if (StageLoopState != 17 || CameraCurScreen > 0) return;
    if (PortPad[0] && (PortPad[0]->on & 0x600u) == 0x600u) return;
    if (!HuntManager || HuntManager->hintLevel <= 0) return;
    Task** slot = OwnSlot(task);
    s16& c = task->data1->timer;
    // With no window open the count restarts, which makes the period test below pass at once and
    // begins with the first text.
    if (!MsgWinCurrent && !*slot) c = 0;
    if (c % PAUSEHINT_PERIOD == 0 && (!MsgWinCurrent || MsgWinCurrent == *slot)) {
        const char* texts[3];
        s32 n = 0;
        for (const char* t : PauseHintTexts)
            if (t) texts[n++] = t;
        if (n > 1) {
            if (*slot) TaskRelease(*slot);
            //! the count goes below 0 when flipped back from the first text: the index wraps
            const s32 k = ((c / PAUSEHINT_PERIOD) % n + n) % n;
            // With three texts and c at -180 the quotient is -1, so k is 2, the last text.
            MsgWinOpenEx(0, texts[k], 0, TextLanguage, slot, 0);
        } else if (n == 1 && !MsgWinCurrent) {
            // A single text has nothing to alternate with, so it is opened once and not reopened
            // each period.
            MsgWinOpenEx(0, texts[0], 0, TextLanguage, slot, 0);
        }
    }
    const KZS_PAD* pad = (PausedBy == 1 || PausedBy == 2) ? PortPad[PausedBy - 1] : nullptr;
    if (!pad) {
        c = (s16)(c + 1);
        return;
    }
    const u32 next = 0x10000u, back = 0x20000u;
    // Holding both buttons flips nothing. Otherwise the count jumps to a whole period: from 200,
    // back gives 0 and next gives 360.
    if ((pad->on & (next | back)) != (next | back)) {
        if (pad->press & back)
            c = (s16)((c / PAUSEHINT_PERIOD - 1) * PAUSEHINT_PERIOD);
        else if (pad->press & next)
            c = (s16)((c / PAUSEHINT_PERIOD + 1) * PAUSEHINT_PERIOD);
    }
    // The count stands still while either button is held, so the multiple set by a flip survives
    // until the next call, which opens the chosen text.
    if (!(pad->on & (next | back))) c = (s16)(c + 1);
}

void PauseHintDestroy(Task* task) {
    if (Task* window = *OwnSlot(task)) TaskRelease(window);
    if (PauseHintCurrent == task) PauseHintCurrent = nullptr;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonSearchBoxTextureLists[] = {&g_screenList, &g_bodyList, nullptr};
