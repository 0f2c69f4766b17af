// Key platform: the key table and flags and their look-ups; the platform that offers its action,
// activates its key once, shows its hints and turns the player toward itself while one is shown.
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/o_messenger.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/texture.h"

// Lets a nearby player activate a numbered key and tells other objects about it through KdKeyTable
// and KdKeyFlags. GrodaiExec reads the near player's action and hands it to Waiting while the
// key's bit is clear, or to Activated once it is set. Both answer with an offer in the player's
// work record and use byte3 as a counter that spaces out the hints. The table entry goes with the
// platform, but the bit stays set after it.
Task* KdKeyTable[KDKEY_TABLE_SLOTS];

const char GrodaiHintBefore[] = "吹けません（メッセージもありません）";
const char GrodaiHintAfter[] = "いちどだけです（メッセージもありません）";

namespace {
const char kFile[] = "o_grodai";
const f32 kRadToAngle = 10430.378f;

// The platform's land template is the data module's.
const KZS_OBJECT* Slab() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_grodai_cl_slab", "key platform"));
}

s32 Key(const TaskData1* d) {
    // The mask keeps the number within the eight key slots whatever the placed rotation is: 9
    // gives key 1.
    return d->ang[0] & 7;
}

// Hint 0 before activation, 1 after.
void ShowHint(GrodaiWork* w, s32 p, s32 which) {
    const char* text = nullptr;
    s32 time = 200;
    if (MessengerSysCount >= GRODAI_SYS_LINES) {
        const PlayerWork* pw = PlayerWorkTbl[p];
        const s32 c = pw ? pw->baseChar : 0;
        // Each base character has a pair of lines, before and after: character 3 after activation
        // reads 28 + 1 + 6 = 35.
        text = MsgTableText(MessengerSysTable, MessengerSysCount, GRODAI_SYS_LINE + which + 2 * c);
        time = 600;
    }
    if (!text) {
        text = which ? GrodaiHintAfter : GrodaiHintBefore;
        time = 200;
    }
    // The window is given the address of the record's slot, which ties it to this record;
    // GrodaiExec and GrodaiDestroy read that slot to tell whether the hint is still open.
    MsgWinOpenEx(4, text, time, TextLanguage, &w->window, 0);
}

void Grow(TaskData1* d) {
    // Stopping at 30 keeps the byte from wrapping to 0, which would drop it below the hint
    // threshold of 11 after a long wait.
    if (d->byte3 < GRODAI_COUNTER_MAX) d->byte3++;
}
void Restart(TaskData1* d) {
    d->byte3 = 1;
}

void Offer(s32 p, s32 action) {
    // Nothing is offered while a message window is open, whichever object opened it.
    if (MsgWinCurrent) return;
    if (PlayerWork* pw = PlayerWorkTbl[p]) pw->offerExtra = (s8)action;
}

const PlayerMotionCtrl* FirstPlayerMotion() {
    const PlayerWork* pw = PlayerWorkTbl[0];
    return pw ? &pw->motion : nullptr;
}

void Waiting(Task* task, TaskData1* d, GrodaiWork* w, s32 p, s32 action) {
    const PlayerMotionCtrl* m = FirstPlayerMotion();
    switch (action) {
    case GRODAI_ACTIVATE:
        //! held for 160 frames: the platform's sound word of 160 does not fit a volume
        SeStartOnceAt(SE_GRODAI, task, &d->pos, 0, 160);
        // From the next call the set bit sends this platform to Activated, as it does any other
        // platform with the same key number.
        KdKeyFlags |= 1u << Key(d);
        Restart(d);
        break;
    case GRODAI_BLOW:
    case GRODAI_BLOW_QUIET:
        if (action == GRODAI_BLOW) SeStartOnceAt(SE_GRODAI, task, &d->pos, 0, 160);
        if (d->byte3 > 10 && m && m->cur == GRODAI_MOTION_BLOWN && m->prev == GRODAI_MOTION_BLOW)
            ShowHint(w, p, 0);
        Restart(d);
        break;
    case GRODAI_WAIT:
        // The restart below follows at once, so holding this action shows the hint a single time.
        // The counter then needs ten calls of the default case to climb from 1 back to 11.
        if (d->byte3 >= GRODAI_HINT_COUNTER) ShowHint(w, p, 0);
        Restart(d);
        break;
    default:
        Offer(p, GRODAI_ACTIVATE);
        Grow(d);
        break;
    }
}

void Activated(Task* task, TaskData1* d, GrodaiWork* w, s32 p, s32 action) {
    const PlayerMotionCtrl* m = FirstPlayerMotion();
    switch (action) {
    case GRODAI_BLOW:
    case GRODAI_BLOW_QUIET:
        if (m && m->cur == GRODAI_MOTION_BLOW) SeStartOnceAt(SE_GRODAI, task, &d->pos, 0, 160);
        // The counter grows until the blown motion is reached, then is tested and restarted, so
        // later frames of the same motion find it at 1 and do not reopen the hint.
        if (m && m->cur == GRODAI_MOTION_BLOWN) {
            if (d->byte3 >= GRODAI_HINT_COUNTER) ShowHint(w, p, 1);
            Restart(d);
        } else {
            Grow(d);
        }
        break;
    case GRODAI_WAIT:
        Grow(d);
        break;
    default:
        Offer(p, GRODAI_BLOW);
        Grow(d);
        break;
    }
}

// A third of the way toward facing the platform, also as the player's target heading.
void TurnToward(const TaskData1* d, s32 p) {
    TaskData1* pd = PlayerData1Tbl[p];
    if (!pd) return;
    const f32 dx = d->pos.x - pd->pos.x, dz = d->pos.z - pd->pos.z;
    // A full turn is 65536 units, and heading 0 points along +x: a platform straight along +x
    // gives 0x4000 - 0x4000 = 0, one along +z gives 0x4000.
    const s32 target = 0x4000 - kzFloatToInt(std::atan2(dx, dz) * kRadToAngle);
    // The 16-bit cast picks the shorter way round: from 65280 to 256 the raw difference is -65024,
    // which becomes 512, and the player turns by 170.
    const s32 diff = (s16)(target - pd->ang[1]);
    pd->ang[1] += diff / 3;
    if (TaskWork64* w64 = PlayerWork64Tbl[p]) PlayerMove(w64)->target[1] = pd->ang[1];
}
} // namespace

s32 KdKeyPosGet(s32 n, KZS_VECTOR* out) {
    if (n < 0 || n >= KDKEY_COUNT) return 0;
    // The activated bit is tested before the table, so a used key reports the origin even while
    // its platform still stands. When the result is 0, out is left untouched.
    if (KdKeyFlags & (1u << n)) {
        *out = {0.0f, 0.0f, 0.0f};
        return 1;
    }
    const Task* platform = KdKeyTable[n];
    if (!platform || !platform->data1) return 0;
    *out = platform->data1->pos;
    return 1;
}

s32 KdKeyState(s32 n) {
    // Bits 8 and 9 of the flags belong to the search boxes and cannot be asked for here; they get
    // 0 like any number out of range.
    if (n < 0 || n >= KDKEY_COUNT) return 0;
    if (KdKeyFlags & (1u << n)) return 1;
    const Task* platform = KdKeyTable[n];
    return platform && platform->data1 ? platform->data1->index : 0;
}

GrodaiWork* GrodaiWorkOf(const Task* task) {
    return task ? SlotAs<GrodaiWork*>(task->work64) : nullptr;
}

void GrodaiCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    GrodaiWork* w = ComObjWorkNew<GrodaiWork>(task, kFile, 228, GrodaiDisplay, GrodaiExec, GrodaiDestroy);
    if (!w) return;
    ComObjLandRegister(&w->node, Slab(), task, 1u | 0x80u, 32.0f);
    // The first platform with a key number keeps the slot; a second one with the same number still
    // works but is not the one the look-ups find.
    if (!KdKeyTable[Key(d)]) KdKeyTable[Key(d)] = task;
}

void GrodaiExec(Task* task) {
    TaskData1* d = task->data1;
    GrodaiWork* w = GrodaiWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    // The result is the player number plus one, so 0 means nobody is in reach and 2 means player
    // 1.
    const s32 near = PlayerInSphere(&d->pos, (f32)GRODAI_REACH);
    if (near) {
        const s32 p = near - 1;
        const TaskData1* pd = PlayerData1Tbl[p];
        // A missing player record gives -1, which matches none of the named actions and falls to
        // the default case.
        const s32 action = pd ? pd->action : -1;
        if (KdKeyFlags & (1u << Key(d)))
            Activated(task, d, w, p, action);
        else
            Waiting(task, d, w, p, action);
        //! only a near player is turned while the hint shows
        if (w->window) TurnToward(d, p);
    }
    ComObjNearBit(d, &d->pos, ComObjLandRadius(Slab()) + 32.0f); // GRODAI_NEAR
}

// The platform's mesh model is the data module's; its texture list names the stage textures.
KZS_TEXTURE_NAME g_grodaiNames[4] = {{"sikake_22_64", 0, nullptr},
                                     {"sikake_26_64", 0, nullptr},
                                     {"sikake_27_64", 0, nullptr},
                                     {"sikake_28_64", 0, nullptr}};
KZS_TEXTURE_LIST g_grodaiList = {g_grodaiNames, 4};
DataExportCache g_grodaiModel;

// At the position turned by the heading, lit by the point lights within its radius.
void GrodaiDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !GrodaiWorkOf(task)) return;
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_grodaiModel, "mesh_grodai", "key platform"));
    // The push comes last in the test, so an early return for a missing model or texture leaves no
    // matrix to pop.
    if (!model || !TexListSetIfLoaded(&g_grodaiList) || !kzPushMatrix()) return;

    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    const KZS_ANGLE angles[3] = {0, d->ang[1], 0};
    PointLightPick(&d->pos, ComObjLandRadius(Slab()));
    PointLightSwitchOn(&d->pos, angles);
    kzDrawMeshModel(model);
    // The lights picked for this platform are switched off again so that they do not carry over to
    // whatever is drawn next.
    PointLightSwitchOff();
    kzPopMatrix();
}

void GrodaiDestroy(Task* task) {
    GrodaiWork* w = GrodaiWorkOf(task);
    if (w) {
        // The window holds the address of a slot inside this record and clears it when it ends, so
        // it has to be released before the record is freed.
        if (w->window) {
            TaskRelease(w->window);
            VoiceStopAll();
        }
        // The registered land node is part of the record too, so it must leave the collision list
        // before the memory goes.
        DynColliRemove(task, &w->node);
        MemFreeG(w, kFile, 262);
        task->work64 = nullptr;
    }
    // Comparing the task first leaves alone a slot held by another platform with the same key.
    for (s32 n = 0; n < KDKEY_COUNT; n++)
        if (KdKeyTable[n] == task) KdKeyTable[n] = nullptr;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonGrodaiTextureLists[] = {&g_grodaiList, nullptr};
