// Walker laser displays: a homing laser in flight is a bright camera-facing head from the walker's
// effect textures that carries its lock mark and number along; with the laser-blast upgrade it
// becomes on arrival a blast of six turned copies of the walker kind's blast models that fade as
// the blast grows.
#include "src/figure/ewalker/ewa_laser_disp.h"

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/gamelog.h"
#include "src/task.h"

// The model files give each walker kind's parts numbers of a range of its own (villain kind
// 248-292, fox kind 293-327) and name no blast models; these are the first four numbers of each
// range that no other draw of the walkers or their effects takes.
const s16 LaserBlastModelTable[8] = {252, 255, 270, 277, 297, 300, 301, 307};

namespace {

// One copy of the blast: a turn about Y first (0 none), then the turns about X, Z and Y, and its
// size against the blast radius.
struct BlastCopy {
    KZS_ANGLE firstY;
    KZS_ANGLE x, z, y;
    f32 grow;
};
constexpr BlastCopy kBlastCopies[6] = {
    {0, 0x1000, 0xE800, 0xE000, 5.0f},        {0, 0x2000, 0x3000, 0xE000, 0.0f},
    {0x8000, 0xE000, 0x1000, 0xE000, -6.0f},  {0, -0x4000, 0xC000, 0xE000, -15.0f},
    {0x1000, 0x2800, 0xE000, 0xE000, -15.0f}, {0x4000, 0x4000, 0x3000, 0xE000, 5.0f}};

constexpr s32 kNodeMax = 256; // nodes of a blast model tree looked at, at most

// The alpha byte of the diffuse colour of every blended material chunk (one with source or
// destination blend codes) of a chunk model's polygon list.
void MaterialAlphaSet(KZS_CHUNK_MODEL* cm, s32 alpha) {
    // The list only where the model may name it, within its image.
    u16* h = cm ? static_cast<u16*>(cm->polygonChunks) : nullptr;
    const u32 room = kzModelPolyListRoom(cm);
    if (!h || room == 0) return;
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, h, room, "LaserBlastDisplay");
    for (KzPolyChunk c; kzPolyChunkNext(&walk, &c) > 0;) {
        // The colour is ARGB, low half first: alpha is the high byte of the second word.
        if (c.type >= 16 && c.type < 64 && (c.type & 1) && c.size >= 2 && (c.flags & 0x3F))
            h[c.body + 1] = (u16)((h[c.body + 1] & 0x00FF) | (u32)alpha << 8);
    }
}

// The same for every node of a model tree, each node and model only where the record that names
// it may lead (holder: the node's parent, null for the root).
void ModelAlphaSet(KZS_OBJECT* node, const void* holder, s32 alpha, s32* budget) {
    for (; node && *budget > 0 && kzTreeNodeHeld(holder, node, "LaserBlastDisplay");
         holder = node, node = node->sibling) {
        --*budget;
        MaterialAlphaSet(kzNodeChunkModel(node, "LaserBlastDisplay"), alpha);
        ModelAlphaSet(node->child, node, alpha, budget);
    }
}

const WalkerMark* MarkOfTask(const Task* task) {
    return task ? SlotAs<WalkerMark*>(task->work16) : nullptr;
}

} // namespace

s32 LaserBlastAlpha(f32 k) {
    if (k > 0.82f) return 48;
    if (!(k >= 0.5f)) return 255; // also a radius that is not a number
    return (s32)((0.82f - k) * 207.0f / 0.32f + 48.0f + 0.5f);
}

void LaserBlastModelDraw(KZS_OBJECT* model, f32 size) {
    KZS_CHUNK_MODEL* cm = kzNodeChunkModel(model, "LaserBlastModelDraw");
    if (!cm) return;
    const f32 radius = cm->radius;
    if (!(radius > 0.0f)) {
        // Drawn on every frame, several models a frame: said at most once a second.
        GameLogRefuse("laser blast", "LaserBlastModelDraw: blast model without a bounding radius; not drawn");
        return;
    }
    // Copies that the sizes leave at 0 or below (the inner ones while the blast is small) are not
    // drawn: a negative scale would turn the model inside out through its centre.
    if (!(size > 0.0f)) return;
    const f32 s = size / radius;
    if (!kzScale(s, s, s)) return;
    cm->radius = size + 10.0f;
    EffDrawModel(model);
    cm->radius = radius;
}

void HomingLaserDisplay(Task* task) {
    const WalkerMark* m = MarkOfTask(task);
    if (!m || !task->data1) return;
    EffFogOff();
    EffBlendAdd();
    WalkerLaserHeadDraw(m->pl, &task->data1->pos);
    WalkerMarkDisplay(task); // the lock number stays with its laser
    EffBlendNormal();
    EffFogRestore();
}

void LaserBlastDisplay(Task* task) {
    const WalkerMark* m = MarkOfTask(task);
    const TaskData1* d = task ? task->data1 : nullptr;
    const WalkerWork* ww = m ? WalkerWorkOf(m->pl) : nullptr;
    // The blast models are the walker's own: without its body textures another list's would show.
    if (!d || !ww || !ww->texList) return;
    const f32 r = d->scale.x;
    const s32 alpha = LaserBlastAlpha(r / 50.0f);
    const s32 kind = ww->head.baseChar == PLBASE_FOX_WALKER ? 4 : 0;
    kzSetTextureList(ww->texList);
    EffFogOff();
    for (s32 i = 0; i < 6; i++) {
        const BlastCopy& c = kBlastCopies[i];
        KZS_OBJECT* model = EffModel(LaserBlastModelTable[kind + (d->byte3 + i) % 4]);
        if (!model) continue;
        s32 budget = kNodeMax;
        ModelAlphaSet(model, nullptr, alpha, &budget);
        if (!kzPushMatrix()) break;
        KZS_MATRIX* mx = kzMatrixStack.current;
        kzTranslate(mx, d->pos.x, d->pos.y, d->pos.z);
        if (c.firstY) kzRotateY(mx, c.firstY);
        kzRotateX(mx, c.x);
        kzRotateZ(mx, c.z);
        kzRotateY(mx, c.y);
        LaserBlastModelDraw(model, r + c.grow);
        kzPopMatrix();
    }
    EffFogRestore();
}
