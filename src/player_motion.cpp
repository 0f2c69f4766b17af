// Player motion controller (see player_motion.h): switches between action-motion entries with
// a short cross-fade, advances the frame by the entry's play mode and reports finished entries.
// The blend motion is a two-key motion built from the current pose toward the requested one.
#include "src/player_motion.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/player_file.h"
#include "src/utility.h"

namespace {

const char* const SOURCE = "..\\..\\src\\player";

// Blend key: frame and three 32-bit values.
struct BlendKey {
    u32 frame;
    u32 v[3];
};
static_assert(sizeof(BlendKey) == 16);

// One node record of the blend motion: per key kind a key array pointer, then the counts.
struct BlendNode {
    BlendKey* keys[3];
    u32 count[3];
};
static_assert(sizeof(BlendNode) == 24);

s32 MotionSlot(const PlayerMotionCtrl* c, s32 entry) {
    if (!c->entries || entry < 0) return -1;
    const s32 k = c->entries[entry].motion;
    return (k >= 0 && k < PLAYER_MOTION_MAX) ? k : -1;
}

f32 FrameCount(const PlayerMotionCtrl* c, s32 entry) {
    return (f32)PlayerMotionFrameCount(c, entry);
}

bool Blendable(const PlayerMotionCtrl* c, s32 from, s32 to) {
    const PlayerMotionEntry& a = c->entries[from];
    const PlayerMotionEntry& b = c->entries[to];
    if (b.blendSpeed == 1.0f) return false;
    if (a.model < 0 || a.model >= PLAYER_MODEL_MAX || b.model < 0 || b.model >= PLAYER_MODEL_MAX)
        return false;
    if (PlayerModelTbl[a.model].model != PlayerModelTbl[b.model].model) return false;
    // The blend motion holds the nodes of PLAYER_MOTION_NODE_MAX: the draw of a larger tree would
    // read past it, so such a model switches without a blend.
    KZS_OBJECT* list[PLAYER_MOTION_NODE_MAX + 1] = {PlayerModelTbl[b.model].model};
    s32 counter = 0;
    return !list[0] || ObjectTreeListNodes(list, &counter, PLAYER_MOTION_NODE_MAX + 1) <= PLAYER_MOTION_NODE_MAX;
}

// Frame 0 for the wrapping modes when the motion has fewer than two frames (the wrap would
// never end).
void WrapLoop(f32& frame, f32 span, f32 nb) {
    if (nb <= 1.0f || span <= 0.0f || !std::isfinite(frame)) {
        frame = 0.0f;
        return;
    }
    // A frame many loops out (a watched rate of a player flung at an absurd speed) is brought
    // near the loop at once: subtracting a loop at a time would never end where the loop is below
    // the frame's precision.
    if (frame >= 4.0f * span) frame = std::fmod(frame, span);
    if (frame < -4.0f * nb) frame = std::fmod(frame, nb);
    while (frame >= span)
        frame -= span;
    while (frame < 0.0f)
        frame += nb;
}

void Chain(PlayerMotionCtrl* c) {
    const s32 to = c->entries[c->cur].next;
    c->request = c->cur = (s16)to;
    c->mode = c->entries[to].mode;
    c->next = c->entries[to].next;
    c->flags |= PLMOT_FLAG_DONE;
    PlayerMotionRewind(c);
}

// The node values of a motion channel at a frame (true when the motion has keys there).
bool ChannelValue(const KZS_MOTION* m, s32 node, s32 kind, f32 frame, u32 out[3]) {
    if (!m || !m->data) return false;
    static const u16 kindBit[3] = {1, 2, 4};
    if (!(m->type & kindBit[kind])) return false;
    const u32 n = m->channelInfo & 0xF;
    if (n == 0) return false;
    s32 ch = 0;
    for (s32 k = 0; k < kind; k++)
        if (m->type & kindBit[k]) ch++;
    // A kind the node records hold no channel for is not there (the next record would be read).
    if ((u32)ch >= n) return false;
    // A node table of a file image is read only within it, and its keys only within an image.
    if (ConvertCountWithin(m->data, (u32)node + 1, 8 * n, "motion node table", m) <= (u32)node) return false;
    const u32* entry = (const u32*)((const u8*)m->data + node * 8 * n);
    const BlendKey* keys = (const BlendKey*)(uintptr_t)entry[ch];
    if (!keys || ((uintptr_t)keys & 3) != 0) return false;
    if (ConvertRoomHeld(m->data, keys, "motion keys of a node table") == 0) return false;
    const u32 count = ConvertCountWithin(keys, entry[n + ch], sizeof(BlendKey), "motion keys", m->data);
    if (count == 0) return false;
    u32 i = 0;
    if (frame > 0.0f && (f32)keys[0].frame < frame) {
        while (i + 1 < count && (f32)keys[i + 1].frame <= frame)
            i++;
    } else {
        std::memcpy(out, keys[0].v, 12);
        return true;
    }
    const BlendKey& a = keys[i];
    const BlendKey& b = keys[(i + 1) % count];
    f32 bf = (f32)b.frame;
    if (i + 1 >= count) bf += (f32)m->frameCount;
    const f32 span = bf - (f32)a.frame;
    const f32 t = span > 0.0f ? (frame - (f32)a.frame) / span : 0.0f;
    for (s32 k = 0; k < 3; k++) {
        if (kind == 1) {
            const s32 d = (s16)((s32)b.v[k] - (s32)a.v[k]);
            out[k] = (u32)((s32)a.v[k] + (s32)((f32)d * t));
        } else {
            f32 fa, fb;
            std::memcpy(&fa, &a.v[k], 4);
            std::memcpy(&fb, &b.v[k], 4);
            const f32 v = fa + (fb - fa) * t;
            std::memcpy(&out[k], &v, 4);
        }
    }
    return true;
}

void RestValue(const KZS_OBJECT* node, s32 kind, u32 out[3]) {
    if (!node) {
        std::memset(out, 0, 12);
        return;
    }
    if (kind == 0) std::memcpy(out, node->pos, 12);
    if (kind == 1) std::memcpy(out, node->ang, 12);
    if (kind == 2) std::memcpy(out, node->scale, 12);
}

} // namespace

void PlayerMotionFreeKeys(PlayerMotionCtrl* c) {
    if (!c || !c->keys || !c->keys->data) return;
    // Every node record is looked at, so that arrays left by a request with more nodes go too.
    const s32 nodes = PLAYER_MOTION_NODE_MAX;
    BlendNode* nd = (BlendNode*)c->keys->data;
    for (s32 i = 0; i < nodes; i++)
        for (s32 j = 0; j < 3; j++) {
            if (nd[i].keys[j]) MemFreeG(nd[i].keys[j], SOURCE, 0);
            nd[i].keys[j] = nullptr;
            nd[i].count[j] = 0;
        }
}

void PlayerMotionRewind(PlayerMotionCtrl* c) {
    const s16 m = c->mode;
    if (m == PLMOT_LOOP || m == PLMOT_RATE1 || m == PLMOT_RATE2 || m == PLMOT_EXTERNAL) {
        c->frame = c->blendFrame;
        c->blendFrame = 0.0f;
    } else if (m == PLMOT_BACK_CHAIN || m == PLMOT_BACK_HOLD) {
        c->frame = FrameCount(c, c->cur) - 1.0f;
    } else {
        c->frame = 0.0f;
    }
    c->count = 0;
}

void PlayerMotionSkipBlend(PlayerMotionCtrl* c) {
    if (c->mode != PLMOT_BLEND) return;
    c->mode = c->entries[c->cur].mode;
    PlayerMotionFreeKeys(c);
    PlayerMotionRewind(c);
}

void PlayerMotionBlendBuild(PlayerMotionCtrl* c) {
    if (!c->keys || !c->keys->data) return;
    // A switch forced while a blend runs (a pose sets the switch mode) finds that blend's keys.
    PlayerMotionFreeKeys(c);
    const s32 from = MotionSlot(c, c->cur), to = MotionSlot(c, c->request);
    if (to < 0) return;
    const KZS_MOTION* ma = from >= 0 ? PlayerMotionTbl[from].motion : nullptr;
    const KZS_MOTION* mb = PlayerMotionTbl[to].motion;
    s32 nodes = PlayerMotionTbl[to].nodeCount;
    if (nodes > PLAYER_MOTION_NODE_MAX) nodes = PLAYER_MOTION_NODE_MAX;
    KZS_OBJECT* list[PLAYER_MOTION_NODE_MAX] = {};
    const s32 model = c->entries[c->request].model;
    s32 listed = 0;
    if (model >= 0 && model < PLAYER_MODEL_MAX && PlayerModelTbl[model].model) {
        list[0] = PlayerModelTbl[model].model;
        s32 counter = 0;
        listed = ObjectTreeListNodes(list, &counter, PLAYER_MOTION_NODE_MAX);
    }
    const bool scale = (ma && (ma->type & 4)) || (mb && (mb->type & 4));
    const s32 kinds = scale ? 3 : 2;
    BlendNode* nd = (BlendNode*)c->keys->data;
    s32 refused = 0; // key arrays that could not be had
    for (s32 i = 0; i < nodes; i++) {
        for (s32 k = 0; k < kinds; k++) {
            u32 va[3], vb[3];
            const bool ha = ChannelValue(ma, i, k, c->frame, va);
            const bool hb = ChannelValue(mb, i, k, c->blendFrame, vb);
            if (!ha && !hb) continue;
            const KZS_OBJECT* rest = i < listed ? list[i] : nullptr;
            if (!ha) RestValue(rest, k, va);
            if (!hb) RestValue(rest, k, vb);
            BlendKey* keys = (BlendKey*)MemAllocG(2 * sizeof(BlendKey), SOURCE, 0);
            if (!keys) {
                refused++;
                continue;
            }
            keys[0].frame = 0;
            std::memcpy(keys[0].v, va, 12);
            keys[1].frame = 1;
            std::memcpy(keys[1].v, vb, 12);
            nd[i].keys[k] = keys;
            nd[i].count[k] = 2;
        }
    }
    // Said once for the whole blend, and at most once a second: every switch of every player
    // builds a blend, each node wanting two or three arrays.
    if (refused)
        GameLogRefuse("player motions",
                      "PlayerMotionBlendBuild: no memory for %d key arrays; those nodes keep their own place "
                      "through the blend",
                      (int)refused);
    c->keys->frameCount = 2;
    c->keys->type = scale ? 7 : 3;
    //! the node records always hold three channels (24 bytes), so the channel count the draw
    // steps by is 3 also when no scale keys are made (type 3: the scale channel stays empty)
    c->keys->channelInfo = 3;
}

static void BlendAdvance(PlayerMotionCtrl* c) {
    c->frame += c->entries[c->cur].blendSpeed;
    if (c->frame >= 1.0f) {
        c->mode = c->entries[c->cur].mode;
        PlayerMotionFreeKeys(c);
        PlayerMotionRewind(c);
    }
}

// Modes 5 and 9 at their end: chain with a blend to `to`, or restart the current entry.
static void ChainBlend(PlayerMotionCtrl* c, s32 to, bool doneFlag) {
    c->next = (s16)to;
    c->count = 0;
    if (Blendable(c, c->cur, to)) {
        c->request = (s16)to;
        PlayerMotionBlendBuild(c);
        c->frame = 0.0f;
        c->cur = (s16)to;
        c->mode = PLMOT_BLEND;
        c->next = c->entries[to].next;
        BlendAdvance(c);
    } else {
        c->next = c->entries[c->cur].next;
        c->mode = c->entries[c->cur].mode;
        PlayerMotionRewind(c);
    }
    if (doneFlag) c->flags |= PLMOT_FLAG_DONE;
}

void PlayerMotionStep(PlayerMotionCtrl* c) {
    if (!c || !c->entries) return;
    const bool noBlend = (c->flags & PLMOT_FLAG_NO_BLEND) != 0;
    c->flags = 0;
    c->prevFrame = c->frame;
    c->prev = c->cur;
    if (c->mode != PLMOT_FIRST && c->mode < PLMOT_RELEASE && c->request != c->cur &&
        PlayerMotionFrameCount(c, c->request) == 0) {
        // An entry without a motion is never played: the current one goes on. A module may ask
        // for such entries on every frame: said at most once a second.
        GameLogRefuse("player motions", "PlayerMotionStep: entry %d has no motion", c->request);
        c->request = c->cur;
    }
    if (c->request == c->cur || c->mode == PLMOT_FIRST || c->mode == PLMOT_BLEND || c->mode == 15) {
        c->count++;
    } else if (c->mode < PLMOT_RELEASE) {
        c->count = 0;
        if (c->entries[c->request].mode == PLMOT_RATE2 && c->entries[c->cur].mode == PLMOT_RATE2) {
            const f32 nbOld = FrameCount(c, c->cur), nbNew = FrameCount(c, c->request);
            f32 b = nbOld > 0.0f ? (nbOld - c->frame) * nbNew / nbOld + 0.1f * nbNew : 0.0f;
            if (b >= nbNew) b -= nbNew;
            c->blendFrame = b;
        }
        c->mode = PLMOT_SWITCH;
    }
    const PlayerMotionEntry* e = &c->entries[c->cur];
    const f32 nb = FrameCount(c, c->cur);
    switch (c->mode) {
    case PLMOT_FIRST: {
        c->cur = c->request;
        c->mode = PLMOT_SWITCH;
        c->blendFrame = 0.0f;
        c->frame = 0.0f;
        if (!c->keys) {
            KZS_MOTION* m = (KZS_MOTION*)MemAllocG(sizeof(KZS_MOTION) + 4, SOURCE, 0);
            void* nodes = MemCallocG(PLAYER_MOTION_NODE_MAX, sizeof(BlendNode), SOURCE, 0);
            if (!m || !nodes) {
                GameLogRefuse("motion", "PlayerMotionStep: no memory for the blend motion; switches do not blend");
                if (m) MemFreeG(m, SOURCE, 0);
                if (nodes) MemFreeG(nodes, SOURCE, 0);
            } else {
                m->data = nodes;
                m->frameCount = 2;
                m->type = 3;
                m->channelInfo = 3; // node records of three channels, as the blend build makes
                c->keys = m;
            }
        }
        return;
    }
    case PLMOT_SWITCH:
        if (noBlend || !c->keys || !Blendable(c, c->cur, c->request)) {
            c->frame = 1.0f;
        } else {
            PlayerMotionBlendBuild(c);
            c->frame = 0.0f;
        }
        c->cur = c->request;
        c->mode = PLMOT_BLEND;
        [[fallthrough]];
    case PLMOT_BLEND:
        BlendAdvance(c);
        return;
    case PLMOT_LOOP:
        c->frame += e->speed;
        WrapLoop(c->frame, nb - 1.0f, nb);
        return;
    case PLMOT_ONCE_CHAIN:
        c->frame += e->speed;
        if (c->frame >= nb - 1.0f)
            Chain(c);
        else if (c->frame + e->speed >= nb - 1.0f)
            c->flags = PLMOT_FLAG_LAST;
        return;
    case PLMOT_ONCE_BLEND:
        c->frame += e->speed;
        if (c->frame >= nb - 1.0f) ChainBlend(c, e->next, false);
        return;
    case PLMOT_ONCE_HOLD:
        c->frame += e->speed;
        if (c->frame >= nb - 1.0f) {
            c->frame = nb - 1.0f;
            c->flags = PLMOT_FLAG_DONE;
        }
        return;
    case PLMOT_BACK_CHAIN:
        c->frame -= e->speed;
        if (c->frame < 0.0f) Chain(c);
        return;
    case PLMOT_BACK_HOLD:
        c->frame -= e->speed;
        if (c->frame < 0.0f) {
            c->frame = 0.0f;
            c->flags = PLMOT_FLAG_DONE;
        }
        return;
    case PLMOT_ONCE_NEXT:
        c->frame += e->speed;
        if (c->frame >= nb - 1.0f) ChainBlend(c, c->next, true);
        return;
    case PLMOT_RATE1:
        c->frame += e->speed * (c->rate1 ? *c->rate1 : 0.0f);
        WrapLoop(c->frame, nb, nb);
        return;
    case PLMOT_RATE2:
        c->frame += e->speed * (c->rate2 ? *c->rate2 : 0.0f);
        WrapLoop(c->frame, nb, nb);
        return;
    case PLMOT_RATE2_ONCE:
        c->frame += c->rate2 ? *c->rate2 : 0.0f;
        if (c->frame >= nb - 1.0f) Chain(c);
        return;
    case PLMOT_EXTERNAL:
        WrapLoop(c->frame, nb, nb);
        return;
    default:
        if (c->keys) {
            PlayerMotionFreeKeys(c);
            if (c->keys->data) MemFreeG(c->keys->data, SOURCE, 0);
            MemFreeG(c->keys, SOURCE, 0);
            c->keys = nullptr;
        }
        return;
    }
}
