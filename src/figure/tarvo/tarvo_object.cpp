// Hero-type module: the routines for single situations with objects that the action machine,
// the exec and the display call (taking, throwing and placing objects, the held-object drop
// check that the other character modules share).
#include "src/c_colli.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/player_action.h"
#include "src/player_contact.h"
#include "src/task.h"

void HeldObjectDropCheck(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    (void)work64;
    if (!data1 || !pw || !pw->held) return;
    if (PlayerHoldCheck(pw, data1) & PLRESP_CIRCLE) return;
    const ColliInfo* ci = data1->colli;
    const Task* touched = ci && ci->lastOther ? ci->lastOther->owner : nullptr;
    if (touched == pw->held) return;
    PlayerHoldRelease(data1, pw);
    if (pw->held) return;
    if (data1->status & (PLST_GROUND | PLST_GROUND2)) {
        PlayerSetStand(data1, pw);
    } else {
        data1->action = PLACT_FALL;
        pw->motion.request = PLMOTION_FALL;
    }
}
