// The hint box: states 0 (start), 1 (waiting for a reader), 2 (lighting up, then opening the
// window), 3 (window open), back to 0 with a rest counted only while nothing touches the box.
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>
#include <cstdio>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/msg_file.h"
#include "src/Text.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/texture.h"

const char HintBoxNoText[] = "むふふぅ（解説：\b80ffffテキスト\brがないじぇ）";

namespace {
const char* const kHintBoxFile = "..\\..\\src\\OBJECT\\o_hintbox.c";
constexpr f32 kNoGround = -1000000.0f;

HintBoxWork* Work(Task* task) {
    return task->work64 ? SlotAs<HintBoxWork*>(task->work64) : nullptr;
}

// The reader is kept in the spare byte after the kind byte, the rest counter in the word after
// the status word.
u8& Reader(TaskData1* d) {
    return d->byte3;
}
s16& Rest(TaskData1* d) {
    return d->timer;
}

void OpenHint(Task* task, HintBoxWork* w) {
    TaskData1* d = task->data1;
    if (w->windowSlot) TaskRelease(w->windowSlot);
    const s32 number = SetParamInt(std::fabs(d->scale.x));
    const char* text = nullptr;
    if (HintCount >= 0 && number < HintCount) {
        text = MsgTableText(HintTable, HintCount, number);
        //! an empty entry still needs a text for the window
        if (!text) text = "";
    }
    d->action = 3;
    PadControlOff(Reader(d));
    MsgWinOpenEx(1, text ? text : HintBoxNoText, 180, TextLanguage, &w->windowSlot, 0);
    SeStart((SeId)0x8013, nullptr, 0, 0);
}
} // namespace

const ColliShape HintBoxShape = {0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_UNROTATED, {0, 0, 0}, 8.0f, 0, 0,
                                 0, {0, 0, 0}};

s32 HintBoxTurn(s32 from, s32 to) {
    s32 diff = (s16)(to - from);
    if (diff > 512) diff = 512;
    if (diff < -512) diff = -512;
    return from + diff;
}

void HintBoxGroundFind(const TaskData1* d, KZS_VECTOR* groundPos) {
    if (groundPos->y != d->pos.y || GameFrameCount % 4 != 0) return;
    const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y, d->pos.z, nullptr);
    if (ground != kNoGround) *groundPos = {d->pos.x, ground, d->pos.z};
}

void HintTableLoadForStage(s32 stage) {
    if (HintTable) return;
    char name[16];
    std::snprintf(name, sizeof name, "bh%04d", (int)stage);
    HintTable = MsgFileLoadLang(name);
}

void HintBoxCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    HintBoxWork* w = static_cast<HintBoxWork*>(MemCallocG(1, sizeof(HintBoxWork), kHintBoxFile, 177));
    if (!w) return;
    TaskData1* d = task->data1;
    SlotSet(task->work64, w);
    task->exec = HintBoxExec;
    task->disp = HintBoxDisplay;
    task->dest = HintBoxDestroy;
    d->action = 0;
    Reader(d) = 0;
    Rest(d) = 0;
    ColliAttach(task, &HintBoxShape, 1, 4);
    w->fade = 1.0f;
    w->yaw = d->ang[1];
    w->groundPos = d->pos;
    w->lastWord = -1;
}

void HintBoxExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    HintBoxWork* w = Work(task);
    if (!w) return;
    HintBoxGroundFind(d, &w->groundPos);
    w->bob = kzSin((KZS_ANGLE)w->bobAngle) * 0.7f;

    const s32 near = PlayerInSphere(&d->pos, (f32)HINTBOX_RANGE);
    switch (d->action) {
    case 0:
        d->action = 1;
        break;
    case 1:
        if (near) {
            const s32 p = near - 1;
            PlayerWork* pw = PlayerWorkTbl[p];
            const TaskData1* pd = PlayerData1Tbl[p];
            if (pw && pd) {
                if (pd->action != HINTBOX_READ_ACTION) {
                    pw->offerExtra = HINTBOX_READ_ACTION;
                } else if (Rest(d) == 0 && PlayerPadOn[p]) {
                    Reader(d) = (u8)p;
                    d->action = 2;
                }
            }
        }
        break;
    case 2:
        w->glow += 0.05f;
        if (!MsgWinCurrent && w->glow >= 1.0f) {
            w->glow = 1.0f;
            OpenHint(task, w);
        }
        w->bobAngle += 768;
        break;
    case 3:
        if (MsgWinCurrent) {
            w->bobAngle += 768;
        } else {
            PadControlOn(Reader(d));
            Rest(d) = HINTBOX_REST;
            d->action = 0;
        }
        break;
    default:
        d->action = 0;
        break;
    }

    if (!near) {
        if (w->glow > 0.0f) {
            w->glow -= 0.05f;
            if (w->glow < 0.0f) w->glow = 0.0f;
        } else {
            w->yaw = HintBoxTurn(w->yaw, d->ang[1]);
        }
    } else {
        w->glow += 0.05f;
        if (w->glow >= 1.0f) {
            w->glow = 1.0f;
            const s32 r = Reader(d) < 2 ? Reader(d) : 0;
            if (PlayerWork* pw = PlayerWorkTbl[near - 1]) {
                const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
                PlayerLookAt(pw, task, &zero, 1);
            }
            if (const TaskData1* rd = PlayerData1Tbl[r]) {
                const f32 dx = rd->pos.x - d->pos.x, dz = rd->pos.z - d->pos.z;
                const s32 target = kzAngleFromRadians(-std::atan2(dx, dz));
                w->yaw = HintBoxTurn(w->yaw, target);
            }
        }
    }
    if (Rest(d) > 0 && ColliHitCount(task) == 0) Rest(d) -= 1;
    ColliEnlist(task);
}

// The monitor's frame and its screen are the data module's; their texture lists name the stage
// textures.
KZS_TEXTURE_NAME g_frameNames[5] = {{"sikake_02_128", 0, nullptr},
                                    {"sikake_03_64", 0, nullptr},
                                    {"sikake_04_64", 0, nullptr},
                                    {"sikake_11_64", 0, nullptr},
                                    {"sikake_12_64", 0, nullptr}};
KZS_TEXTURE_LIST g_frameList = {g_frameNames, 5};
KZS_TEXTURE_NAME g_screenNames[1] = {{"sikake_12_64", 0, nullptr}};
KZS_TEXTURE_LIST g_screenList = {g_screenNames, 1};
const char* const kHintBoxNames[2] = {"object_hintbox_frame", "object_hintbox_screen"};
DataExportTable<2> g_hintBox = {kHintBoxNames, "hint box"};

// Raised by the bob and turned by the yaw: the frame, then the screen in the grey of its glow;
// below full opacity both are drawn blended at it.
void HintBoxDisplay(Task* task) {
    TaskData1* d = task->data1;
    HintBoxWork* w = Work(task);
    if (!w) return;
    auto* frame = static_cast<KZS_OBJECT*>(g_hintBox.Get(0));
    auto* screen = static_cast<KZS_OBJECT*>(g_hintBox.Get(1));
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + w->bob, d->pos.z);
    kzRotateY(m, w->yaw);
    if (frame && TexListSetIfLoaded(&g_frameList)) ObjectDrawOpacity(frame, w->fade);
    if (screen && TexListSetIfLoaded(&g_screenList)) {

        ObjectDrawColour(screen, GreyAtOpacity(w->glow, w->fade));
    }
    kzPopMatrix();
}

void HintBoxDestroy(Task* task) {
    HintBoxWork* w = Work(task);
    if (!w) return;
    if (w->windowSlot) TaskRelease(w->windowSlot);
    // A box that goes while its hint is open gives the reader the pad back it took.
    if (task->data1 && task->data1->action == 3) PadControlOn(Reader(task->data1));
    MemFreeG(w, kHintBoxFile, 212);
    SlotSet(task->work64, static_cast<HintBoxWork*>(nullptr));
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonHintBoxTextureLists[] = {&g_frameList, &g_screenList, nullptr};
