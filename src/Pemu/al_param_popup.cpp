// The parameter pop-up: a balloon beside a creature that is eating, absorbing or being held in a
// garden, showing its name and five stats; the shown values step toward the slot's, a level-up
// plays its jingle and counts the gained points up.
//
// The balloon's drawing is a minimal stand-in until the garden's pop-up sprites are loaded: the
// display draws nothing, the pop-up's logic runs in full.
#include <cstdint>

#include "src/Kzutil/kzgeom.h"
#include "src/Pemu/al_param_popup.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/adx.h"
#include "src/memmgr.h"
#include "src/sound.h"
#include "src/task.h"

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

// The owner's screen x under the camera of the current display pass.
void OwnerProject(PemuPopupWork* w) {
    if (!w->owner || !w->owner->data1) return;
    f32 s[2] = {320.0f, 240.0f};
    kzProjectPoint(s, &w->owner->data1->pos);
    w->ownerScreenX = s[0];
    w->ownerSeen = 1;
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
    // The owner's place on the screen is the one the last display pass saw.
    if (++w->openCount > 100 && w->ownerSeen) {
        const f32 sx = w->ownerScreenX;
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

void PemuParamPopupDisplay(Task* t) {
    PemuPopupWork* w = WorkOf(t);
    if (!w || w->state == 0) return;
    if (w->state == 4 || w->state == 6) OwnerProject(w);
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
    // Opened from a behaviour, outside a display pass: the owner counts as at the screen's
    // centre (the right side) until a display pass has seen it.
    w->side = 1;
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

void PemuParamPopupCloseLater(Task* task) {
    Task* t = PemuParamPopupCurrent;
    PemuPopupWork* w = WorkOf(t);
    if (!w || w->owner != task) return;
    w->state = 6;
    w->counter = 0;
}
