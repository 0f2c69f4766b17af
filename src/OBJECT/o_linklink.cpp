// Chain checkpoints: the touch that continues the chain (number = last touched + 1), the time
// limit of the current checkpoint, the bonus of the last one and the reset when a current one
// goes.
#include "src/OBJECT/o_linklink.h"

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/score.h"
#include "src/set.h"
#include "src/task.h"

u8 LinkChainStep = LINK_NONE;
const s32 LinkBonusTable[LINK_GRADES] = {0, 100, 200, 300, 400, 500, 600, 800, 1000, 1500, 2000};

namespace {
const ColliShape kVolume = {0, COLLI_FORM_SLOPE, 0xF0, 0x00, 0x382000, {0, 0, 0}, 1.0f, 1.0f, 1.0f,
                            0, {0, 0, 0}};
const ColliShape kSphere = {0, COLLI_FORM_SPHERE, 0xF0, 0x00, 0x382000, {0, 0, 0}, 1.0f, 0, 0, 0, {0, 0, 0}};

void Spend(Task* task) {
    TaskRetire(task);
    if (task->setStatus) task->setStatus->userByte = 1;
}
} // namespace

void LinkLinkCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    d->timer = (s16)(d->ang[0] & 0xFFFF);
    d->index = (u8)((d->ang[1] >> 4) & 15);
    d->byte3 = (u8)(d->ang[1] & 15);
    if (d->byte3 >= LINK_GRADES) d->byte3 = 0;
    const bool sphere = (d->ang[2] & 1) != 0;
    // The high byte of rotation z is the volume's turn in place (an angle with its low byte
    // cleared), as the other SET angles that share a word with flags.
    const s32 turn = d->ang[2] & ~0xFF;
    d->ang[1] &= ~0xFF;
    d->ang[2] &= ~0xFF;
    d->action = LINK_WAITING;
    if (ColliAttach(task, sphere ? &kSphere : &kVolume, 1, 4) && d->colli && d->colli->shapes) {
        ColliShape& s = d->colli->shapes[0];
        s.a = SetParamFloat(d->scale.x);
        s.b = SetParamFloat(d->scale.y);
        s.c = SetParamFloat(d->scale.z);
        if (!sphere) s.angle[2] = turn;
        ColliCalcRadius(task);
    }
    task->exec = LinkLinkExec;
    task->disp = NullRoutine;
    task->dest = LinkLinkDestroy;
}

void LinkLinkExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action != LINK_CURRENT && ComObjCull(task)) return;
    if (SetObjectUserByte(task)) return;
    if (d->action == LINK_WAITING) {
        const ColliHit* hit = ColliHitByPlayer(task);
        if (hit && hit->other && d->index == (s32)(s8)LinkChainStep + 1) {
            LinkChainStep = d->index;
            d->action = LINK_CURRENT;
        }
    } else if (d->action == LINK_CURRENT) {
        if (LinkChainStep != d->index) {
            Spend(task);
        } else {
            u16& limit = reinterpret_cast<u16&>(d->timer);
            if (limit == 0) {
                Spend(task);
                LinkChainStep = LINK_NONE;
                if (LinkBonusTable[d->byte3]) TechniqueScoreShow(LinkBonusTable[d->byte3]);
                return;
            }
            limit--;
        }
    }
    ColliEnlist(task);
}

void LinkLinkDestroy(Task* task) {
    const TaskData1* d = task->data1;
    if (d && d->action == LINK_CURRENT && LinkChainStep == d->index) LinkChainStep = LINK_NONE;
}
