// The music switch and the board guidance box (see o_adxchg.h).
#include "src/stg13_brisvale/o_adxchg.h"

#include <cmath>
#include <cstdlib>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/adx.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/player_start.h"
#include "src/player_steer.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/utility.h"

// Drives two invisible triggers, one for the stage music and one that turns board riders. The
// music switch keeps its state in the action byte: the create routine reads the radius and
// installs the others, the exec routine moves the state on when a player comes near or the stage
// loop changes, and the free routine turns the last state into the theme left selected. The
// guidance box keeps no state of its own and tests both players against its placement on each run,
// writing straight into their heading and speed.
void MusicSwitchCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    if (StageNumber == 52) return; // the two-player form keeps its music
    // The switch radius as a number: an infinite one switched to the chase theme at once wherever
    // the players stood; one that is no number (or infinite) is 0.
    SetParamScaleRead(task->data1, SET_X);
    StageObjectStart(task, MusicSwitchExec, NullRoutine, MusicSwitchFree);
}

void MusicSwitchExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    // CHASE is left out so that a player standing in the sphere does not restart the theme on each
    // frame, and RELOAD so that nothing starts once loop state 9 has marked the switch.
    if (PlayerInSphere(&d->pos, d->scale.x) &&
        (d->action == MUSICSW_NEW || d->action == MUSICSW_RESTART || d->action == MUSICSW_PLAY)) {
        d->action = MUSICSW_CHASE;
        MusicStop();
        MusicSelect("c_escap2.adx");
        MusicStart();
    }
    // Runs after the sphere test, so state 13 wins over a chase begun in the same frame. RESTART
    // passes that test again, which re-arms the switch; states 9 and 16 leave a chase alone.
    switch (StageLoopState) {
    case 9:
        if (d->action != MUSICSW_CHASE) d->action = MUSICSW_RELOAD;
        break;
    case 13:
        d->action = MUSICSW_RESTART;
        break;
    case 16:
        if (d->action != MUSICSW_CHASE) {
            MusicSelect("c_escap3.adx");
            d->action = MUSICSW_PLAY;
        }
        break;
    default:
        break;
    }
}

void MusicSwitchFree(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // Overrides whatever state the switch was in. A switch still in NEW otherwise reaches the
    // default case and leaves the selected theme untouched.
    if (StageLoopState == 7) d->action = MUSICSW_RESTART;
    switch (d->action) {
    case MUSICSW_RESTART:
        MusicSelect("c_escap1.adx");
        break;
    case MUSICSW_CHASE:
    case MUSICSW_RELOAD:
    case MUSICSW_PLAY:
        // A record from another stage must be cleared before the next line reads it, since its
        // checkpoint number would pick the theme here.
        if (CheckpointRecords[0].stage != StageNumber) CheckpointClear(0);
        MusicSelect(CheckpointRecords[0].checkpoint != 0 ? "c_escap1.adx" : "c_escap3.adx");
        break;
    default:
        break;
    }
}

void GuidanceCreate(Task* task) {
    if (!task) return;
    task->exec = GuidanceExec;
    task->disp = NullRoutine;
}

void GuidanceExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) {
        task->exec = TaskRelease;
        return;
    }
    // The low byte of each rotation gives 0 to 510. Rotation y serves twice: 0x4020 is a heading
    // of 0x4020 and a half height of 2 x 32 = 64.
    const f32 hx = 2.0f * (f32)(d->ang[0] & 0xFF);
    const f32 hy = 2.0f * (f32)(d->ang[1] & 0xFF);
    const f32 hz = 2.0f * (f32)(d->ang[2] & 0xFF);
    // Takes a world point into the box's own frame: the translation, added last, acts first, then
    // the turn by minus the heading. The limits can then be compared axis by axis.
    KZS_MATRIX m = kzUnitMatrix;
    if ((d->ang[1] & 0xFFFF) != 0) kzRotateY(&m, -d->ang[1]);
    kzTranslate(&m, -d->pos.x, -d->pos.y, -d->pos.z);
    for (s32 pl = 0; pl < 2; pl++) {
        TaskData1* p = PlayerData1Tbl[pl];
        PlayerWork* pw = PlayerWorkTbl[pl];
        if (!p || !pw) continue;
        KZS_VECTOR local;
        kzCalcPoint(&m, &local, &p->pos, 0);
        if (std::fabs(local.x) > hx || std::fabs(local.y) > hy || std::fabs(local.z) > hz) continue;
        if (p->action < 76 || p->action > 82) continue;
        // 10430.38 is 65536 / (2 x pi), radians to 16-bit angle units: a quarter turn of pi / 2
        // becomes 16384.
        const KZS_ANGLE target = (KZS_ANGLE)SetParamInt(
            std::atan2(d->pos.z + d->scale.z - p->pos.z, d->pos.x + d->scale.x - p->pos.x) * 10430.38f);
        const bool steering = PlayerStickInUse(p, pw);
        // Action 82 is turned even against the stick; the other riding actions only without
        // steering and below speed 2. The heading is copied to the movement target so that the two
        // agree.
        if (p->action == 82 || (!steering && std::fabs(pw->spd.x) < 2.0f)) {
            p->ang[1] = AngleApproach(p->ang[1], target, 3072);
            if (PlayerWork64Tbl[pl]) PlayerMove(PlayerWork64Tbl[pl])->target[1] = p->ang[1];
        }
        // The cast to 16 bits wraps the difference to the shorter way round. Within 6144 units
        // (33.75 degrees) the speed grows by 0.1 per frame until it reaches 1.2.
        const s16 off = (s16)(p->ang[1] - target);
        if (std::abs((s32)off) < 6144 && pw->spd.x < 1.2f) pw->spd.x += 0.1f;
    }
}
