// Water bubbles of a player ("ObjectMizuiki"): one level-1 task per hero-type or treasure-hunter
// player that, while the player is under water, releases bubbles from a body point. The
// bubbles drift, rise, swell and wobble, are kept out of a sphere at the body and vanish at the
// water surface; they are drawn as rotated additive sprites. Visual only.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzsprite.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/memmgr.h"
#include "src/player.h"

namespace {
// Passed with a number to the allocation and the frees of bubble nodes in this namespace's
// callers.
const char* const kBubbleFile = "..\\..\\src\\figure\\commoneffect\\ef_mizuiki.c";

constexpr KZS_SPRITE_FRAME kBubbleFrame = {2, 2, 1, 1, 0, 0, 255, 255, PLEFFTEX_BUBBLE, 0};

// The list head lives in the task's work64 slot. Nodes are doubly linked with the newest first,
// and the task owns them until Unlink and a free, or ObjectMizuikiFree.
BubbleNode* ListHead(const Task* task) {
    return SlotAs<BubbleNode*>(task->work64);
}
void ListHeadSet(Task* task, BubbleNode* node) {
    SlotSet(task->work64, node);
}
// Points at the first of three consecutive rows for the player's base character, or is null when
// no group matched. Callers index it with byte3, which has to stay in 0..2.
const BubbleParam* Rows(const Task* task) {
    return SlotAs<const BubbleParam*>(task->work56);
}

// The player number kept as a float; -1 when it does not name a player.
s32 PlayerOf(const Task* task) {
    const f32 f = task->data1->scale.z;
    // The range is tested before the cast, so a negative, too large or NaN value yields -1 instead
    // of reaching the conversion or a player table.
    return f >= 0.0f && f < (f32)PLAYER_MAX ? (s32)f : -1;
}

// Takes a node out of the list without freeing it. A null prev marks the head, so in that case the
// task's slot is moved on instead of a neighbour.
void Unlink(Task* task, BubbleNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        ListHeadSet(task, node->next);
    if (node->next) node->next->prev = node->prev;
}

} // namespace

// Rows by base character: 2, 0, 4, 8, 5; words 1-3 are not read.
const BubbleParam BubbleParamTable[BUBBLE_ROW_GROUPS * 3] = {
    {2, {0, 2.0f, 0}, 2.0f, 0.1f, 0.4f, 0.2f, 0.3f, 0.961f, 0.015f, 0.05f, 0.1f, 8.0f, 0.08f, 0.3f, 0.12f},
    {2, {0, 2.0f, 0}, 2.0f, 0.15f, 1.0f, 0.3f, 0.3f, 0.961f, 0.015f, 0.15f, 0.9f, 8.0f, 0.08f, 0.3f, 0.12f},
    {2, {0, 2.0f, 0}, 2.0f, 0.15f, 0.4f, 0.2f, 0.3f, 0.961f, 0.015f, 0.15f, 0.4f, 8.0f, 0.08f, 0.3f, 0.12f},
    {0, {0, 2.0f, 0}, 2.0f, 0.09f, 0.4f, 0.2f, 0.3f, 0.961f, 0.015f, 0.03f, 0.1f, 8.0f, 0.1f, 0.3f, 0.12f},
    {0, {0, 2.0f, 0}, 2.0f, 0.15f, 1.0f, 0.3f, 0.3f, 0.961f, 0.015f, 0.15f, 0.9f, 8.0f, 0.1f, 0.3f, 0.12f},
    {0, {0, 2.0f, 0}, 2.0f, 0.15f, 0.4f, 0.2f, 0.3f, 0.961f, 0.015f, 0.15f, 0.4f, 8.0f, 0.1f, 0.3f, 0.12f},
    {4, {0, 2.0f, 0}, 2.0f, 0.09f, 0.4f, 0.2f, 0.3f, 0.961f, 0.015f, 0.03f, 0.1f, 8.0f, 0.1f, 0.3f, 0.12f},
    {4, {0, 2.0f, 0}, 2.0f, 0.15f, 1.0f, 0.3f, 0.3f, 0.961f, 0.015f, 0.15f, 0.9f, 8.0f, 0.1f, 0.3f, 0.12f},
    {4, {0, 2.0f, 0}, 2.0f, 0.15f, 0.4f, 0.2f, 0.3f, 0.961f, 0.015f, 0.15f, 0.4f, 8.0f, 0.1f, 0.3f, 0.12f},
    {8, {0, 2.0f, 0}, 2.0f, 0.05f, 0.3f, 0.15f, 0.3f, 0.961f, 0.015f, 0.05f, 0.1f, 8.0f, 0.1f, 0.3f, 0.12f},
    {8, {0, 2.0f, 0}, 2.0f, 0.1f, 1.0f, 0.3f, 0.3f, 0.961f, 0.015f, 0.15f, 0.9f, 8.0f, 0.1f, 0.3f, 0.12f},
    {8, {0, 2.0f, 0}, 2.0f, 0.1f, 0.3f, 0.1f, 0.3f, 0.961f, 0.015f, 0.15f, 0.3f, 8.0f, 0.1f, 0.3f, 0.12f},
    {5, {0, 2.0f, 0}, 2.0f, 0.09f, 0.4f, 0.2f, 0.3f, 0.961f, 0.015f, 0.03f, 0.1f, 8.0f, 0.1f, 0.3f, 0.12f},
    {5, {0, 2.0f, 0}, 2.0f, 0.15f, 1.0f, 0.3f, 0.3f, 0.961f, 0.015f, 0.15f, 0.9f, 8.0f, 0.1f, 0.3f, 0.12f},
    {5, {0, 2.0f, 0}, 2.0f, 0.15f, 0.4f, 0.2f, 0.3f, 0.961f, 0.015f, 0.15f, 0.4f, 8.0f, 0.1f, 0.3f, 0.12f},
};

void ObjectMizuikiCreate(s32 player) {
    if (player < 0 || player >= PLAYER_MAX) return;
    Task* task = TaskSpawn(TASK_DATA1, 1, ObjectMizuikiInit, "ObjectMizuiki");
    if (!task) return;
    // Init looks up the parameter rows through this number, so it has to be stored before Init
    // runs.
    task->data1->scale.z = (f32)player;
}

// Runs once: it replaces itself with ObjectMizuikiExec, then picks the row group.
void ObjectMizuikiInit(Task* task) {
    task->exec = ObjectMizuikiExec;
    task->disp = ObjectMizuikiDisplay;
    task->dest = ObjectMizuikiFree;
    ListHeadSet(task, nullptr);
    task->data1->index = 0;
    task->data1->timer = 0;
    task->data1->byte3 = 0;
    // Stays null when the player has no work or no group matches; ObjectMizuikiExec then retires
    // the task on its next run.
    const BubbleParam* rows = nullptr;
    const PlayerWork* pw = EffPlayerWork(PlayerOf(task));
    // Rows come in threes that share a base character, so comparing the first row of each group is
    // enough. The search stops at the first match.
    for (s32 g = 0; pw && g < BUBBLE_ROW_GROUPS && !rows; g++)
        if (BubbleParamTable[g * 3].baseChar == pw->baseChar) rows = &BubbleParamTable[g * 3];
    SlotSet(task->work56, rows);
}

// Gives the release velocity, the release point p1 and, when p2 is wanted, a second body point
// pushed out along another node's direction. Without a player or rows the outputs stay untouched,
// so callers zero them first.
void BubblePoints(Task* task, KZS_VECTOR* dir, KZS_VECTOR* p1, KZS_VECTOR* p2) {
    const PlayerWork* pw = EffPlayerWork(PlayerOf(task));
    const BubbleParam* rows = Rows(task);
    if (!pw || !rows) return;
    const BubbleParam& row = rows[task->data1->byte3 % 3];
    const KZS_VECTOR d = EffUnit(pw->nodeDir[7]);
    *dir = {d.x * row.dirScale, d.y * row.dirScale, d.z * row.dirScale};
    *p1 = pw->nodePos[5];
    if (p2) {
        const KZS_VECTOR s = EffUnit(pw->nodeDir[6]);
        *p2 = {pw->nodePos[4].x + s.x * row.pushOffset, pw->nodePos[4].y + s.y * row.pushOffset,
               pw->nodePos[4].z + s.z * row.pushOffset};
    }
}

// Adds one bubble at the head of the list, or returns null when the player's water probe, the
// surface height or the allocation rules it out.
BubbleNode* BubbleSpawn(Task* task) {
    const s32 pl = PlayerOf(task);
    const PlayerWork* pw = EffPlayerWork(pl);
    const BubbleParam* rows = Rows(task);
    if (!pw || !rows || !(pw->probe.prevUpperFlags & 0x2)) return nullptr;
    KZS_VECTOR dir = {0, 0, 0}, p1 = {0, 0, 0};
    BubblePoints(task, &dir, &p1, nullptr);
    const f32 surface = pw->probe.upperHeight;
    // The surface must lie above the release point by less than 500: with p1.y at 10, only heights
    // between 10 and 510 pass. This comes before the allocation, so refusing leaves nothing to
    // free.
    if (!(surface > p1.y && surface < p1.y + 500.0f)) return nullptr;
    BubbleNode* node = static_cast<BubbleNode*>(MemCallocG(1, sizeof(BubbleNode), kBubbleFile, 412));
    if (!node) return nullptr;
    // The node's own prev is not written here; the list relies on the allocation being zeroed,
    // because Unlink reads a null prev as the head.
    node->next = ListHead(task);
    if (node->next) node->next->prev = node;
    ListHeadSet(task, node);
    const BubbleParam& row = rows[task->data1->byte3 % 3];
    const f32 size = EffRandom() * (row.maxRadiusHigh - row.maxRadiusLow) + row.maxRadiusLow;
    KZS_VECTOR pv = {0, 0, 0};
    if (PlayerWork64Tbl[pl]) pv = PlayerMove(PlayerWork64Tbl[pl])->velocity;
    // Each axis gets a random part within velRange either way, nine tenths of the player's
    // velocity so that bubbles trail a moving player, and the release direction.
    node->vel.x = (EffRandom() - 0.5f) * 2.0f * row.velRange + 0.9f * pv.x + dir.x;
    node->vel.y = (EffRandom() - 0.5f) * 2.0f * row.velRange + 0.9f * pv.y + dir.y;
    node->vel.z = (EffRandom() - 0.5f) * 2.0f * row.velRange + 0.9f * pv.z + dir.z;
    node->pos = p1;
    // Angles use 65536 units per turn. The draw covers up to three turns and the s16 cast wraps
    // it: a draw of 0.5 gives 98304, which wraps to -32768, half a turn.
    node->angle = (s16)(s32)(EffRandom() * 360.0f * 3.0f * 65536.0f / 360.0f);
    node->spin = (s16)(s32)((EffRandom() - 0.5f) * row.spinRange * 65536.0f / 360.0f);
    node->surfaceY = surface;
    node->squash = 1.0f - EffRandom() * row.squashRange;
    // A bubble starts at a tenth of its final size; ObjectMizuikiExec adds growth until maxRadius.
    node->radius = 0.1f * size;
    node->maxRadius = size;
    return node;
}

// Chooses the row and releases at most one bubble, then moves the whole list, so a new bubble
// already takes its first step in this run.
void ObjectMizuikiExec(Task* task) {
    TaskData1* d = task->data1;
    const s32 pl = PlayerOf(task);
    const TaskData1* pd = EffPlayerData1(pl);
    const BubbleParam* rows = Rows(task);
    if (!pd || !rows) {
        // Bubbles still in the list are left to ObjectMizuikiFree, the task's dest routine.
        task->exec = TaskRelease;
        return;
    }
    const bool burst = d->index != 0;
    // Row 0 is the ordinary case; with player index 27, row 1 serves a burst and row 2 the time
    // between bursts.
    d->byte3 = pd->index == 27 ? (burst ? 1 : 2) : 0;
    const BubbleParam& row = rows[d->byte3];
    if (burst) {
        // Row 0 releases by chance, while row 1 releases on every burst run without drawing a
        // random number for the chance.
        if (d->byte3 != 0 || EffRandom() < row.chance) BubbleSpawn(task);
        // The test reads the timer before lowering it, so a start value of 40 gives 41 burst runs.
        if (d->timer-- == 0) d->index = 0;
    } else {
        if (d->byte3 != 0 && EffRandom() < row.chance) BubbleSpawn(task);
        const PlayerWork* pw = EffPlayerWork(pl);
        // A motion at its beginning starts a burst, which takes effect from the next run because
        // burst was read above.
        if (pw && pw->motion.frame <= 1.0f) {
            d->index = 1;
            d->timer = 40;
        }
    }

    KZS_VECTOR dir = {0, 0, 0}, p1 = {0, 0, 0}, p2 = {0, 0, 0};
    BubblePoints(task, &dir, &p1, &p2);
    // The keep-out sphere is centred at twice the step from p1 to p2, with that length as radius,
    // so p1 lies on its surface. If p2 is 3 away, centre and radius are both 6.
    const KZS_VECTOR e = {2.0f * (p2.x - p1.x), 2.0f * (p2.y - p1.y), 2.0f * (p2.z - p1.z)};
    const f32 r0 = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    const KZS_VECTOR c = {p1.x + e.x, p1.y + e.y, p1.z + e.z};

    BubbleNode* node = ListHead(task);
    while (node) {
        // Read before the node may be freed below.
        BubbleNode* next = node->next;
        node->pos.x += node->vel.x;
        node->pos.y += node->vel.y;
        node->pos.z += node->vel.z;
        node->vel.x *= row.drag;
        node->vel.z *= row.drag;
        node->vel.y = (node->vel.y + row.rise) * row.drag;
        const KZS_VECTOR dv = {node->pos.x - c.x, node->pos.y - c.y, node->pos.z - c.z};
        const f32 dd = dv.x * dv.x + dv.y * dv.y + dv.z * dv.z;
        const f32 r = node->radius + r0;
        // The lower bound on dd keeps the division away from zero for a bubble at the centre.
        if (r * r > dd && dd > 0.01f) {
            // Scales the offset so that the bubble lands 0.1 outside contact: at distance 3 with r
            // of 6, k is 6.1 / 3.
            const f32 k = (r + 0.1f) / std::sqrt(dd);
            node->pos.x = c.x + k * dv.x;
            node->pos.z = c.z + k * dv.z;
            // Height changes only for a bubble level with or above the centre; one below is pushed
            // sideways and not driven further down.
            if (k * dv.y >= 0.0f) node->pos.y = c.y + k * dv.y;
        }
        const f32 g = std::fmin(node->radius + row.growth, node->maxRadius);
        // Compares with the surface height stored at release, so later changes of the water level
        // do not affect this bubble.
        if (node->pos.y >= node->surfaceY) {
            Unlink(task, node);
            MemFreeG(node, kBubbleFile, 515);
        } else {
            // The radius cannot exceed the remaining depth, so a bubble shrinks as it nears the
            // surface: 0.1 below it, a radius of 0.3 becomes 0.1.
            node->radius = std::fmin(g, node->surfaceY - node->pos.y);
            if (EffRandom() < row.wobbleChance) {
                node->vel.x += (EffRandom() - 0.5f) * row.wobble;
                node->vel.z += (EffRandom() - 0.5f) * row.wobble;
            }
            node->angle = (s16)(node->angle + node->spin);
        }
        node = next;
    }
}

void ObjectMizuikiDisplay(Task* task) {
    // The bubbles draw only with their picture, "bubble" of the common player-effect list.
    if (!ListHead(task) || !PlayerEffPictureSet(PLEFFTEX_BUBBLE)) return;
    EffBlendAdd();
    KZS_TEXTURE_LIST* const list = PlayerEffTex();
    for (BubbleNode* node = ListHead(task); node; node = node->next) {
        KZS_SPRITE s = {node->pos,   node->radius, node->squash * node->radius,
                        node->angle, list,         &kBubbleFrame};
        kzDrawSprite3D(0, &s, 0x31);
    }
    // Blending is shared state, so it is set back after the last sprite.
    EffBlendNormal();
}

void ObjectMizuikiFree(Task* task) {
    BubbleNode* node = ListHead(task);
    while (node) {
        BubbleNode* next = node->next;
        MemFreeG(node, kBubbleFile, 560);
        node = next;
    }
    // Clearing both slots leaves no pointer to freed nodes in the task.
    ListHeadSet(task, nullptr);
    SlotSet(task->work56, static_cast<const BubbleParam*>(nullptr));
}
