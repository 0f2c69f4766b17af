// Stage 37's background displays: the shaft's pieces switched by the area mask (2 the top, 4 the
// middle, 8 the bottom), animated by the frame count. The models, node lists and model tables are
// stage data still to come (null here): the placed lists draw nothing until they exist.
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/task.h"

namespace {
struct ShaftData {
    KZS_CHUNK_MODEL* upper;       // area 2, tinted on even frames
    KZS_OBJECT* flipF1;           // area 2
    KZS_OBJECT* flipF2;           // areas 2, 4
    KZS_OBJECT* turning;          // areas 2, 4, four quarter turns
    const KZS_MOTION* turningMotion;
    KZS_OBJECT* deep;             // areas 4, 8
    KZS_CHUNK_MODEL* deepModel;
    KZS_OBJECT* texNode;          // areas 4, 8, texture (frame mod 13)
    KZS_OBJECT* pairs[3][2];      // with models (frame mod 16) of three tables
    KZS_CHUNK_MODEL* pairModels[3][16];
    KZS_OBJECT* deep2;
    KZS_CHUNK_MODEL* deep2Model;
    KZS_OBJECT* top[4];           // area 2, texture (frame mod 16); the third from a 32-entry table
    KZS_OBJECT* topTable[32];
    KZS_OBJECT* shared;           // at the frame count
    const KZS_MOTION* sharedMotion;
    KZS_OBJECT* surface;          // area 2, texture (frame mod 14)
    KZS_CHUNK_MODEL* glow[20];    // second pass, areas 2, 4
    KZS_OBJECT* fallW1;           // second pass, rising
    KZS_OBJECT* fallW2;           // second pass, sinking
};
ShaftData g_shaft = {};

bool In(u32 area) {
    return (area & (u32)LandAreaMask[0]) != 0;
}

void DrawTurned(KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame, s32 turns) {
    if (!object || !motion) return;
    for (s32 i = 0; i < turns; i++) {
        if (!kzPushMatrix()) return;
        if (i) kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(i * 16384));
        kzSetMotion(motion, frame);
        kzDrawMotionTree(object);
        kzPopMatrix();
    }
}
} // namespace

void Stage37BgDisplay(Task*) {
    const u32 frame = (u32)GameFrameCount;
    ShaftData& s = g_shaft;
    if (In(0x2) && s.upper) {
        if (frame & 1)
            kzDrawModel(s.upper);
        else
            ModelDrawTinted(0x80808080u, s.upper);
    }
    NodeListDrawFlipbook(0x2, s.flipF1, 2);
    NodeListDrawFlipbook(0x6, s.flipF2, 2);
    if (In(0x6) && s.turningMotion) {
        // Frame (frame mod (2n - 1)) / 2 of an n-frame motion (n at least 1).
        const u32 n = s.turningMotion->frameCount >= 1 ? s.turningMotion->frameCount : 1;
        DrawTurned(s.turning, s.turningMotion, (f32)(frame % (2 * n - 1)) * 0.5f, 4);
    }
    if (In(0xC)) {
        NodeListDrawFlipbook2(s.deep, s.deepModel);
        NodeListDrawTexId(s.texNode, (s32)(frame % 13));
    }
    if (s.pairs[0][0] || s.pairs[1][0] || s.pairs[2][0]) {
        DrawCtrlFlags |= 0x2400u;
        static const u32 kSecond[3] = {0x2, 0xC, 0xC};
        for (s32 i = 0; i < 3; i++) {
            KZS_CHUNK_MODEL* m = s.pairModels[i][frame % 16];
            if (In(0x6)) NodeListDrawModel(s.pairs[i][0], m);
            if (In(kSecond[i])) NodeListDrawModel(s.pairs[i][1], m);
        }
        DrawCtrlFlags &= ~0x2400u;
    }
    if (In(0xC)) NodeListDrawFlipbook2(s.deep2, s.deep2Model);
    if (In(0x2)) {
        for (s32 i = 0; i < 4; i++) {
            const KZS_OBJECT* n = i == 2 ? s.topTable[frame % 32] : s.top[i];
            NodeDrawTexId(n, (s32)(frame % 16));
        }
    }
    DrawTurned(s.shared, s.sharedMotion, (f32)frame, 1);
    if (In(0x2)) NodeDrawTexId(s.surface, (s32)(frame % 14));
}

void Stage37BgDisplay2(Task*) {
    const u32 frame = (u32)GameFrameCount;
    ShaftData& s = g_shaft;
    if (In(0x6)) {
        if (KZS_CHUNK_MODEL* m = s.glow[frame % 20]) kzDrawModel(m);
    }
    const f32 shift = (f32)(frame % 180) / 180.0f * 635.0f;
    for (s32 dir = 0; dir < 2; dir++) {
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, 0.0f, dir == 0 ? shift : -shift, 0.0f);
        NodeListDrawFlipbook(0x6, dir == 0 ? s.fallW1 : s.fallW2, 1);
        kzPopMatrix();
    }
}
