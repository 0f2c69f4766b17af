// E AKAHIGE's pods: the orb frame of the robot family under the pods' own rules. A pod retires in
// any state once its robot is dead or being freed; a player body or a player's attack task (or a
// hit that did not come through the pod's own hit bit) blows it small; a big blast next to a pod
// of the same robot that blew up less than 15 frames ago chains off it. The pods draw as the
// family's orbs with the robot's texture list and their own UV animation, without fog on stage 27
// whether still on the robot or flying.
#include "src/Enemy/Akahige/e_akahige.h"

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Spark/e_spark.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/ef_spark.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
constexpr s32 kChainFrames = 15;
constexpr f32 kChainReach = 30.0f;

const NamieOrbRules kPodRules = {AkahigePodBlast, 1, 1, {0, 0}};

// Another pod of the same robot that already blew up in a full blast (kind 0 or 1), at most 14
// frames ago and nearer than 30 to the point.
bool ChainPartnerNear(Task* pod, const KZS_VECTOR* point) {
    Task* robot = pod->parent;
    if (!robot || !robot->child) return false;
    Task* other = robot->child;
    do {
        const TaskData1* o = other->data1;
        if (other != pod && other->exec == AkahigePodExec && other->disp == nullptr && o && o->index <= 1 &&
            o->timer < kChainFrames) {
            const f32 dx = point->x - o->pos.x, dy = point->y - o->pos.y, dz = point->z - o->pos.z;
            if (dx * dx + dy * dy + dz * dz < kChainReach * kChainReach) return true;
        }
        other = other->next;
    } while (other && other != robot->child);
    return false;
}
} // namespace

void AkahigePodExec(Task* pod) {
    NamieOrbRun(pod, &kPodRules);
}

void AkahigePodHitTest(Task* pod) {
    NamieOrbHitTest(pod, &kPodRules);
}

void AkahigePodBlast(Task* pod, bool fromBelow, const KZS_VECTOR* point) {
    if (!pod || !pod->data1 || !point) return;
    NamieOrbExplode(pod, point, fromBelow, ChainPartnerNear(pod, point), true);
}

void AkahigePodDisplay(Task* pod) {
    static NamieOrbUv uv = {"enemy_akahige_orb_uvcinfo", {}, 0xFFFFFFFFu};
    // The pods draw without fog on stage 27, on the robot or off it.
    NamieOrbDraw(pod, &AkahigeKind, &uv, true);
}
