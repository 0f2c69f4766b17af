// Particle core and effect land.
// Minimal stand-in: view-sphere tests and late-list storage.
#include "src/particlecore.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzscreen.h"
#include "src/memmgr.h"

static s32 Outside(const KZS_VECTOR& p, f32 r) {
    const KZS_SCREEN& s = kzScreen;
    f32 d = r - p.z;
    if (KzClipNear >= r - p.z || KzClipFar < -r - p.z) return 1;
    if ((p.x - r) * s.scaleX > KzEdgeRight * d) return 1;
    if (KzEdgeLeft * d > (p.x + r) * s.scaleX) return 1;
    if (KzEdgeBottom * d < (p.y + r) * s.scaleY) return 1;
    if ((p.y - r) * s.scaleY < KzEdgeTop * d) return 1;
    return 0;
}

s32 SphereOutsideView(const KZS_VECTOR* point, f32 radius, f32* depth) {
    const KZS_MATRIX* m = kzMatrixStack.current;
    if (!point || !m) return 1;
    KZS_VECTOR p;
    kzCalcPoint(m, &p, point, 0);
    if (depth) *depth = p.z;
    return Outside(p, radius);
}

s32 SphereOutsideViewHere(f32* depth, f32 radius) {
    const KZS_MATRIX* m = kzMatrixStack.current;
    if (!m) return 1;
    KZS_VECTOR p = {m->m[3], m->m[7], m->m[11]};
    if (depth) *depth = p.z;
    return Outside(p, radius);
}

static const char kSource[] = "particlecore";

void LateListCreate(s32 capacity) {
    if (capacity < 1) return;
    LateDrawListRec& l = LateDrawList;
    l.entries = (LateDrawEntry*)MemCallocG((u32)capacity, sizeof(LateDrawEntry), kSource, 1565);
    l.order = (LateDrawEntry**)MemCallocG((u32)capacity, sizeof(LateDrawEntry*), kSource, 1566);
    LateScratch.base = (u8*)MemAllocG(LATE_SCRATCH_BYTES, kSource, 1567);
    if (l.entries && l.order && LateScratch.base) {
        l.count = 0;
        l.capacity = capacity;
        LateScratch.used = 0;
        LateScratch.capacity = LATE_SCRATCH_BYTES;
        return;
    }
    if (l.entries) MemFreeG(l.entries, kSource, 1577);
    if (l.order) MemFreeG(l.order, kSource, 1582);
    if (LateScratch.base) MemFreeG(LateScratch.base, kSource, 1587);
    l = LateDrawListRec{};
    LateScratch = LateScratchRec{};
}

void LateListRelease() {
    LateDrawListRec& l = LateDrawList;
    if (l.entries) MemFreeG(l.entries, kSource, 1602);
    if (l.order) MemFreeG(l.order, kSource, 1607);
    if (LateScratch.base) MemFreeG(LateScratch.base, kSource, 1612);
    l = LateDrawListRec{};
    LateScratch = LateScratchRec{};
}
