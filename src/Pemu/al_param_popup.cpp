// The parameter pop-up: a balloon beside a creature that is eating, absorbing or being held in a
// garden, showing its name and five stats; the shown values step toward the slot's, a level-up
// plays its jingle and counts the gained points up.
//
// The balloon, its icons and marks are frames of the garden common texture ("AL_TEX_COMMON"); the
// frame layout in that texture is ours.
#include <cstdint>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_param_popup.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/adx.h"
#include "src/memmgr.h"
#include "src/task.h"
#include "src/sound.h"

Task* PemuParamPopupCurrent = nullptr;

namespace {
void ParamFukidasiExecutor(Task* t);

PemuPopupWork* WorkOf(Task* t) {
    return t && t->exec == ParamFukidasiExecutor ? reinterpret_cast<PemuPopupWork*>(static_cast<uintptr_t>(t->userWord))
                                                 : nullptr;
}

u8 Tenths(u8 progress) {
    const s32 t = (progress + 5) / 10;
    return static_cast<u8>(t > 10 ? 10 : t);
}

void FadeOut(Task* t) {
    if (PemuPopupWork* w = WorkOf(t)) w->state = 7;
    if (PemuParamPopupCurrent == t) PemuParamPopupCurrent = nullptr;
}

// The owner's screen x (640 x 480 basis) under the camera's view; false without a view or owner.
bool OwnerScreenX(const Task* owner, f32* x) {
    if (!owner || !owner->data1 || !kzMatrixStack.base || !kzPushMatrixFrom(kzMatrixStack.base)) return false;
    f32 s[2] = {320.0f, 240.0f};
    kzProjectPoint(s, &owner->data1->pos);
    kzPopMatrix();
    *x = s[0];
    return true;
}

void Points(PemuPopupWork* w) {
    for (s32 i = 0; i < 5; ++i) {
        PemuPopupRow& r = w->rows[i];
        const u16 target = w->slot->statPoints[i];
        if (r.levelUpCount != 0) {
            r.levelUpCount = (r.levelUpCount + 1) & 1023;
            if (r.levelUpCount % 8 == 0 && r.points < target) ++r.points;
        }
        if (r.points > target) --r.points;
    }
}

void Progress(PemuPopupWork* w) {
    const PemuSlot* s = w->slot;
    if (w->updatePending) {
        if (--w->updateDelay > 0) return;
        bool stepped = false;
        for (s32 i = 0; i < 5; ++i) {
            PemuPopupRow& r = w->rows[i];
            const u8 tenths = Tenths(s->statProgress[i]);
            if (r.level < s->statLevel[i] || r.tenths < tenths) {
                stepped = true;
                if (r.tenths + 1 >= 11) {
                    ++r.level;
                    r.tenths = 0;
                    r.levelUpCount = 1;
                    r.levelUpSide = w->side;
                    r.gained = static_cast<u16>(s->statPoints[i] > r.points ? s->statPoints[i] - r.points : 0);
                    if (w->jingleGuard == 0) {
                        JingleStart("pemu_k_net_fine.adx");
                        w->jingleGuard = 240;
                    }
                } else {
                    ++r.tenths;
                }
            } else if (r.tenths > tenths) {
                --r.tenths;
                stepped = true;
            }
        }
        if (stepped) {
            SeStart(16390, nullptr, 0, 0);
            w->updateDelay = 20;
        } else {
            w->updatePending = 0;
        }
        return;
    }
    for (s32 i = 0; i < 5; ++i) {
        if (w->rows[i].level != s->statLevel[i] || w->rows[i].tenths != Tenths(s->statProgress[i])) {
            w->updatePending = 1;
            w->updateDelay = 60;
            return;
        }
    }
}

void ParamFukidasiExecutor(Task* t) {
    PemuPopupWork* w = WorkOf(t);
    if (!w) {
        TaskRetire(t);
        return;
    }
    switch (w->state) {
    case 0:
        w->state = 1;
        break;
    case 1:
        if (++w->size >= 5) w->state = 3;
        break;
    case 3:
        w->alpha += 0.1f;
        if (w->alpha > 1.0f) {
            w->alpha = 1.0f;
            w->state = 4;
        }
        break;
    case 5:
    case 6:
        if (++w->counter > 180) FadeOut(t);
        break;
    case 7:
        w->alpha -= 0.1f;
        if (w->alpha < 0.0f) {
            w->alpha = 0.0f;
            w->state = 9;
        }
        break;
    case 9:
        if (w->size > 0) --w->size;
        if (w->size == 0) w->state = 10;
        break;
    case 10:
        TaskRetire(t);
        return;
    default:
        break;
    }
    w->wobble[0] += 608;
    w->wobble[1] += 384;
    if (w->state != 4 && w->state != 6) return;
    if (!w->slot) return;
    f32 sx = 320.0f;
    if (++w->openCount > 100 && OwnerScreenX(w->owner, &sx)) {
        if (sx < 0.0f || sx > 640.0f) {
            FadeOut(t);
            return;
        }
        if (sx >= 450.0f && w->side == 1) {
            w->targetX = 120.0f;
            w->side = 0;
            w->openCount = 0;
        } else if (sx <= 190.0f && w->side == 0) {
            w->targetX = 520.0f;
            w->side = 1;
            w->openCount = 0;
        }
    }
    w->x += (w->targetX - w->x) * 0.04f;
    if (w->jingleGuard > 0) --w->jingleGuard;
    Points(w);
    Progress(w);
}

// Frames of the common texture (512 x 256; coordinates in 256ths of its width): the balloon's
// top, second top, middle and bottom pieces (176 wide), the level-up mark and the plus sign (the
// stat icons and the level label are the shared ones of the stat rows).
enum PopupFrame { kTop, kTop2, kMiddle, kBottom, kMark, kPlus, kFrameCount };
KZS_SPRITE_FRAME g_frames[kFrameCount];

void FramesMake() {
    static bool made = false;
    if (made) return;
    made = true;
    g_frames[kTop] = {176, 8, 0, 0, 0, 224, 88, 228, 0, 0};
    g_frames[kTop2] = {176, 8, 0, 0, 0, 228, 88, 232, 0, 0};
    g_frames[kMiddle] = {176, 40, 0, 0, 88, 216, 176, 236, 0, 0};
    g_frames[kBottom] = {176, 8, 0, 0, 0, 232, 88, 236, 0, 0};
    g_frames[kMark] = {32, 16, 0, 0, 236, 230, 252, 238, 0, 0};
    g_frames[kPlus] = {12, 12, 0, 0, 246, 224, 252, 230, 0, 0};
}

void Frame(s32 n, f32 x, f32 y, s32 alignX) {
    AlSpriteDraw(&AlCommonTexList, g_frames, n, x, y, -1.4f, 1.0f, 1.0f, alignX, 2);
}

// The level-up mark of a row: a mark for the first 60 frames of its counter, then a plus sign and
// the two digits of the points gained, each rising half a pixel a frame and fading in its last 30.
void LevelUpDraw(const PemuPopupRow& r, f32 left, f32 rowY, f32 alpha) {
    const s32 c = r.levelUpCount;
    if (c <= 0 || c > 120) return;
    const s32 t = c <= 60 ? c : c - 60;
    const f32 fade = t > 30 ? static_cast<f32>(60 - t) / 30.0f : 1.0f;
    const f32 x = r.levelUpSide == 1 ? left - 66.0f : left + 231.0f;
    const f32 y = rowY - 0.5f * static_cast<f32>(t);
    AlSpriteColourSet(alpha * fade, 1.0f, 1.0f, 1.0f);
    if (c <= 60) {
        Frame(kMark, x, y, 2);
        return;
    }
    Frame(kPlus, x, y, 2);
    const u32 a = static_cast<u32>(alpha * fade * 255.0f) << 24;
    PemuDigitsDraw(r.gained, 2, x + 12.0f, y, a | 0xFFFFFFu);
}

void PemuParamPopupDisplay(Task* t) {
    PemuPopupWork* w = WorkOf(t);
    if (!w || w->state == 0) return;
    FramesMake();
    const f32 x = w->x, y = w->y, a = w->alpha;
    const s32 s = w->size;
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    const f32 top = y - 40.0f * static_cast<f32>(s / 2) - 20.0f * static_cast<f32>(s % 2) - 8.0f;
    Frame(kTop, x, top, 0);
    Frame(kTop2, x, top + 8.0f, 0);
    for (s32 i = 0; i < s; ++i)
        Frame(kMiddle, x, top + 16.0f + 40.0f * static_cast<f32>(i), 0);
    Frame(kBottom, x, y + 40.0f * static_cast<f32>(s / 2) + 20.0f * static_cast<f32>(s % 2), 0);
    if (a > 0.01f && w->slot) {
        const f32 left = x - 72.0f;
        const u32 white = (static_cast<u32>(a * 255.0f) << 24) | 0xFFFFFFu;
        for (s32 i = 0; i < 5; ++i) {
            const PemuPopupRow& r = w->rows[i];
            const f32 rowY = y - 96.0f + 40.0f * static_cast<f32>(i);
            AlSpriteColourSet(a, 1.0f, 1.0f, 1.0f);
            PemuStatIconDraw(i, left, rowY);
            PemuLevelDraw(r.level, left, rowY + 20.0f, white);
            PemuDigits4Draw(r.points, left + 86.0f, rowY + 5.0f, white);
            const s32 tenths = r.tenths >= 10 ? 10 : r.tenths;
            PemuStatGaugeDraw(r.level * 1000 + tenths * 100, left + 49.0f, rowY + 20.0f, 92.0f, 6.0f, a);
            PemuProgressMarksDraw(left + 49.0f, rowY + 26.0f, r.level, tenths, a);
            LevelUpDraw(r, left, rowY, a);
        }
        const u32 cyan = (static_cast<u32>(a * 255.0f) << 24) | 0x00FFFFu;
        if (w->owner && w->owner->data1) PemuNameDraw(-1, left, y - 124.0f, 18.0f, 18.0f, cyan, w->slot->name, 0);
    }
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
}

void PemuParamPopupDestroy(Task* t) {
    if (PemuParamPopupCurrent == t) PemuParamPopupCurrent = nullptr;
    if (t->userWord) MemFreeG(reinterpret_cast<void*>(static_cast<uintptr_t>(t->userWord)), "al_parameter_fukidasi", 427);
    t->userWord = 0;
}
} // namespace

PemuPopupWork* PemuParamPopupWorkOf(Task* task) {
    return WorkOf(task);
}

void PemuParamPopupOpen(Task* task) {
    if (!task || !task->data1) return;
    if (PemuParamPopupCurrent) FadeOut(PemuParamPopupCurrent);
    Task* t = TaskSpawn(TASK_DATA1, 3, ParamFukidasiExecutor, "ParamFukidasiExecutor");
    if (!t) return;
    auto* w = static_cast<PemuPopupWork*>(MemCallocG(1, sizeof(PemuPopupWork), "al_parameter_fukidasi", 427));
    if (!w) {
        TaskRetire(t);
        return;
    }
    t->userWord = static_cast<u32>(reinterpret_cast<uintptr_t>(w));
    t->disp = PemuParamPopupDisplay;
    t->dest = PemuParamPopupDestroy;
    w->owner = task;
    w->slot = PemuSlotOf(task);
    for (s32 i = 0; i < 5 && w->slot; ++i) {
        w->rows[i].level = w->slot->statLevel[i];
        w->rows[i].tenths = Tenths(w->slot->statProgress[i]);
        w->rows[i].points = w->slot->statPoints[i];
    }
    // The half of the screen away from the creature (without a view it counts as at the centre).
    f32 sx = 320.0f;
    OwnerScreenX(task, &sx);
    w->side = sx > 320.0f ? 0 : 1;
    w->x = w->targetX = w->side == 0 ? 120.0f : 520.0f;
    w->y = w->targetY = 216.0f;
    PemuParamPopupCurrent = t;
}

void PemuParamPopupOpenInGarden(Task* task) {
    if (GardenArea < 1 || GardenArea > 3) return;
    PemuParamPopupOpen(task);
    if (PemuPopupWork* w = WorkOf(PemuParamPopupCurrent)) {
        w->side = 0;
        w->x = w->targetX = 120.0f;
    }
}

void PemuParamPopupClose(Task* task) {
    Task* t = PemuParamPopupCurrent;
    if (!t) return;
    const PemuPopupWork* w = WorkOf(t);
    if (task && (!w || w->owner != task)) return;
    FadeOut(t);
}

void PemuParamPopupForget(Task* task) {
    if (!task) return;
    // Every pop-up of the creature, the current one and any still fading: it fades out without
    // its creature and its slot, which go with the creature.
    Task* head = TaskLevelHeads[3];
    if (!head) return;
    Task* t = head;
    do {
        if (t->dest == PemuParamPopupDestroy && t->userWord) {
            auto* w = reinterpret_cast<PemuPopupWork*>(static_cast<uintptr_t>(t->userWord));
            if (w->owner == task) {
                if (w->state < 7) w->state = 7;
                w->owner = nullptr;
                w->slot = nullptr;
                if (PemuParamPopupCurrent == t) PemuParamPopupCurrent = nullptr;
            }
        }
        t = t->next;
    } while (t && t != head);
}

void PemuParamPopupCloseLater(Task* task) {
    Task* t = PemuParamPopupCurrent;
    PemuPopupWork* w = WorkOf(t);
    if (!w || w->owner != task) return;
    w->state = 6;
    w->counter = 0;
}
