// E VENDRA blobs: thrown out by a bursting creature, they fall to its floor level, creep toward
// the nearest player in short hops inside the creature's area, and next to a player blink
// faster and faster and explode with a short blast. Any hit pops a blob; all pop at once, with
// one sound, when their creature is destroyed.
#include <cmath>

#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
const char kFile[] = "e_vendra";

// The blob's looks from the data module: plain and blinking, and the type-9 pair. The blob's
// node keeps its place and angles.
const char* const kBlobNames[4] = {"object_enemy_vendra_blob0", "object_enemy_vendra_blob1",
                                   "object_enemy_vendra_blob2", "object_enemy_vendra_blob3"};
DataExportTable<4> g_blobModels = {kBlobNames, "E VENDRA blob"};
const KZS_OBJECT kBlobNode = {0x3, nullptr, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0.0f};

const ColliShape kBlobShape = {0, COLLI_FORM_SPHERE, 0x07, 0x21, 0x908400, {0, 0, 0}, 5.0f, 0.0f, 0.0f,
                               0, {0, 0, 0}};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

VendraBlobWork* BlobOf(const Task* t) {
    return SlotAs<VendraBlobWork*>(t->work16);
}

void Surface(VendraBlobWork* b) {
    b->surface = (s16)(b->surface >= 12 ? 0 : b->surface + 1);
}

// x and z held inside the creature's area; the draw position (6 lower) and angles follow.
void Settle(Task* t, TaskData1* d, VendraBlobWork* b) {
    const VendraWork* vw = VendraWorkOf(t->parent);
    if (vw) {
        d->pos.x = d->pos.x > vw->xMax ? vw->xMax : d->pos.x < vw->xMin ? vw->xMin : d->pos.x;
        d->pos.z = d->pos.z > vw->zMax ? vw->zMax : d->pos.z < vw->zMin ? vw->zMin : d->pos.z;
    }
    b->node.pos[0] = d->pos.x;
    b->node.pos[1] = d->pos.y - 6.0f;
    b->node.pos[2] = d->pos.z;
    b->node.ang[0] = d->ang[0];
    b->node.ang[1] = d->ang[1];
    ColliEnlist(t);
}

// A hit or the creature's end pops the blob; true then.
bool Pop(Task* t, TaskData1* d) {
    const TaskData1* cd = t->parent ? t->parent->data1 : nullptr;
    const bool creatureGone = !cd || cd->action == VENDRA_DESTROYED || cd->action == VENDRA_GONE;
    if (!(d->status & 0x4) && !creatureGone) return false;
    CreateExplosion(&d->pos, t->exec == EVendraBlobFall ? 9 : 8);
    TaskRetire(t);
    ColliHitCursorReset();
    const ColliHit* hit = ColliHitByPlayer(t);
    if (!hit) hit = ColliHitByAttack(t);
    const s32 p = hit ? TaskPlayerNumber(hit->other) : -1;
    if (p >= 0) {
        PlayerReboundFromEnemy(p);
        ScoreAdd(10);
    }
    if (creatureGone && cd)
        SeStartOnceAt(0x8015, (void*)cd, &d->pos, 80, 120); // one sound for the whole swarm
    else
        SeStartAt(0x8015, &d->pos, nullptr, 0, 80);
    return true;
}

// The common start of the blob's steps: a popped blob stops (also in a time stop: the creature
// it belongs to still ends, and takes its blobs with it); during a time stop it only enlists;
// else its surface counter runs on. The record, or null when the step ends here.
VendraBlobWork* StepBegin(Task* t) {
    TaskData1* d = t->data1;
    VendraBlobWork* b = BlobOf(t);
    if (!d || !b) return nullptr;
    if (Pop(t, d)) return nullptr;
    if (TimeStopMask) {
        ColliEnlist(t);
        return nullptr;
    }
    Surface(b);
    return b;
}

// The nearest player's distance and the heading toward it (x = sin, z = cos of the heading).
bool NearestPlayerFrom(const TaskData1* d, f32* dist, s32* heading) {
    const s32 p = NearestPlayer(&d->pos);
    const TaskData1* pd = PlayerData1Tbl[p];
    if (!pd) return false;
    const f32 dx = pd->pos.x - d->pos.x, dy = pd->pos.y - d->pos.y, dz = pd->pos.z - d->pos.z;
    *dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    *heading = kzAngleFromRadians(std::atan2(dx, dz));
    return true;
}

void Draw(Task* t, s32 look) {
    TaskData1* d = t->data1;
    VendraBlobWork* b = BlobOf(t);
    KZS_CHUNK_MODEL* model = d && b ? g_blobModels.RootModel(look + (d->byte3 ? 1 : 0)) : nullptr;
    if (!model || !EnemyTexReady(&VendraTexList)) return;
    StageLightSet(9);
    kzSetTextureList(&VendraTexList);
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, b->node.pos[0], b->node.pos[1], b->node.pos[2]);
        kzRotateY(m, b->node.ang[1]);
        kzRotateX(m, b->node.ang[0]);
        // The blob's surface texture frame follows its surface counter.
        ModelTextureNumberSet(model, b->surface / 2 + 4);
        kzDrawModel(model);
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
}
} // namespace

void EVendraBlobSpawn(Task* creature) {
    if (!creature || !creature->data1) return;
    Task* t = TaskSpawnChild(TASK_DATA1, EVendraBlobFall, creature);
    if (!t || !t->data1) return;
    VendraBlobWork* b = static_cast<VendraBlobWork*>(MemCallocG(1, sizeof(VendraBlobWork), kFile, 2));
    if (!b) {
        TaskRetire(t);
        return;
    }
    SlotSet(t->work16, b);
    TaskData1* d = t->data1;
    const KZS_VECTOR v = {Rand() + 0.5f, Rand() + 0.5f, Rand() + 0.5f};
    const s32 h = (s32)(Rand() * 65536.0f);
    const f32 r = kzAngleToRadians((KZS_ANGLE)h), c = std::cos(r), s = std::sin(r);
    b->vel = {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
    d->ang[1] = (KZS_ANGLE)h;
    b->target = h;
    d->pos = creature->data1->pos;
    b->node = kBlobNode;
    b->node.evalFlags &= ~3u;
    if (!ColliAttach(t, &kBlobShape, 1, 3)) {
        TaskRetire(t);
        return;
    }
    ColliSetRadius(t, nullptr, 6.0f);
    t->disp = creature->data1->index == 9 ? EVendraBlobDraw9 : EVendraBlobDraw;
}

void EVendraBlobFall(Task* t) {
    TaskData1* d = t->data1;
    VendraBlobWork* b = StepBegin(t);
    if (!b) return;
    d->pos.x += b->vel.x;
    d->pos.y += b->vel.y;
    d->pos.z += b->vel.z;
    const EnemyWork* cw = EnemyWorkOf(t->parent);
    const f32 floor = (cw ? cw->home.y : d->pos.y) + 6.0f;
    if (d->pos.y >= floor) {
        b->vel.y -= 0.08f;
        if (b->vel.y < -2.0f) b->vel.y = -2.0f;
    } else {
        d->pos.y = floor;
        b->vel.y = 0.0f;
        const f32 n = std::sqrt(b->vel.x * b->vel.x + b->vel.z * b->vel.z);
        b->vel.x = n > 0.0f ? b->vel.x / n * 0.35f : 0.0f;
        b->vel.z = n > 0.0f ? b->vel.z / n * 0.35f : 0.0f;
        t->exec = EVendraBlobCrawl;
    }
    Settle(t, d, b);
}

void EVendraBlobCrawl(Task* t) {
    TaskData1* d = t->data1;
    VendraBlobWork* b = StepBegin(t);
    if (!b) return;
    if (b->phase < 6.0f) {
        d->pos.x += b->vel.x;
        d->pos.z += b->vel.z;
    } else {
        d->ang[1] = AngleApproach(d->ang[1], (KZS_ANGLE)b->target, 768);
        const f32 h = kzAngleToRadians(d->ang[1]);
        b->vel.x = std::sin(h) * 0.35f;
        b->vel.z = std::cos(h) * 0.35f;
    }
    b->phase += 0.2f;
    if (b->phase <= 2.0f)
        d->ang[0] = 0;
    else if (b->phase <= 6.0f)
        d->ang[0] -= 128;
    else
        d->ang[0] += 256;
    if (b->phase >= 8.0f) {
        b->phase -= 8.0f;
        f32 dist = 0.0f;
        s32 heading = 0;
        if (NearestPlayerFrom(d, &dist, &heading)) {
            if (dist >= 20.0f) {
                b->target = heading;
            } else {
                t->exec = EVendraBlobFuse;
                d->index = 63; // blink threshold
                d->timer = 120;
                if (d->colli && d->colli->shapes) d->colli->shapes[0].pushMask |= 0x30;
            }
        }
    }
    Settle(t, d, b);
}

void EVendraBlobFuse(Task* t) {
    TaskData1* d = t->data1;
    VendraBlobWork* b = StepBegin(t);
    if (!b) return;
    if (d->timer > 0) {
        d->timer--;
        if (d->timer < d->index) {
            d->byte3 = 1;
            d->index >>= 1;
        } else {
            d->byte3 = 0;
        }
        ColliEnlist(t);
        return;
    }
    CreateExplosion(&d->pos, 6);
    t->exec = EVendraBlobBlast;
    t->disp = nullptr;
    if (d->colli && d->colli->shapes) {
        ColliShape& s = d->colli->shapes[0];
        s.state |= 0x40;
        s.pushMask &= (u8)~0x02;
        s.a = 15.0f;
        ColliSetRadius(t, nullptr, 15.0f);
    }
    d->timer = 0;
    SeStartAt(0x4019, &d->pos, nullptr, 0, 80);
    ColliEnlist(t);
}

void EVendraBlobBlast(Task* t) {
    TaskData1* d = t->data1;
    if (!d) return;
    if (d->timer >= 10) {
        TaskRetire(t);
        return;
    }
    if (!TimeStopMask) d->timer++;
    ColliEnlist(t); // the blast touches whatever it meets
}

void EVendraBlobDraw(Task* t) {
    Draw(t, 0);
}

void EVendraBlobDraw9(Task* t) {
    Draw(t, 2);
}
