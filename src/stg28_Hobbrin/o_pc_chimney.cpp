// The chimney (see o_pc_chimney.h).
#include "src/stg28_Hobbrin/o_pc_chimney.h"

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_object_start.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The user the chain walks of the background chimneys' placed list name in a refusal.
constexpr const char* kChimneyUser = "stage 28 chimneys";
constexpr SeId kPuffStart = 12;
constexpr SeId kPuffRoar = 13;
constexpr f32 kHearing = 250.0f;
// Indexed by puff step. The last step already shows body 0, the resting one, so the return to rest
// makes no jump.
constexpr s32 kBodyFrames[10] = {1, 2, 3, 4, 5, 4, 3, 2, 1, 0};

// The column, scaled: centre y, radius and height.
ColliShape Column(f32 sy, f32 sr, f32 sh) {
    // The three factors are separate because the background chimneys use a wider radius than their
    // size: 25 x 3.3 = 82.5 instead of 75.
    return {0, COLLI_FORM_CAPSULE, 0, 0, 0xA000, {0.0f, -190.0f * sy, 0.0f}, 25.0f * sr, 300.0f * sh, 0.0f, 0, {0, 0, 0}};
}

// The six bodies and the ten puffs, each with its texture list, are the data module's.
DataExportCache g_body[6], g_bodyTex[6], g_puff[10], g_puffTex[10];
const char* const kBodyNames[6] = {"object_stg28_chimney0", "object_stg28_chimney1", "object_stg28_chimney2", "object_stg28_chimney3", "object_stg28_chimney4", "object_stg28_chimney5"};
const char* const kBodyListNames[6] = {"texlist_stg28_chimney0", "texlist_stg28_chimney1", "texlist_stg28_chimney2", "texlist_stg28_chimney3", "texlist_stg28_chimney4", "texlist_stg28_chimney5"};
const char* const kPuffNames[10] = {"object_stg28_chimney_smoke0", "object_stg28_chimney_smoke1", "object_stg28_chimney_smoke2", "object_stg28_chimney_smoke3", "object_stg28_chimney_smoke4", "object_stg28_chimney_smoke5", "object_stg28_chimney_smoke6", "object_stg28_chimney_smoke7", "object_stg28_chimney_smoke8", "object_stg28_chimney_smoke9"};
const char* const kPuffListNames[10] = {"texlist_stg28_chimney_smoke0", "texlist_stg28_chimney_smoke1", "texlist_stg28_chimney_smoke2", "texlist_stg28_chimney_smoke3", "texlist_stg28_chimney_smoke4", "texlist_stg28_chimney_smoke5", "texlist_stg28_chimney_smoke6", "texlist_stg28_chimney_smoke7", "texlist_stg28_chimney_smoke8", "texlist_stg28_chimney_smoke9"};

// A body or puff without its own texture list is not drawn: it would take the list another
// display left current.
void DrawBody(s32 k, f32 s) {
    // Body k and texture list k belong together, so both are taken with the same index.
    KZS_CHUNK_MODEL* body = DataChunkModelOnce(&g_body[k], kBodyNames[k], "CHIMNEY");
    if (!DataTextureListSetOnce(&g_bodyTex[k], kBodyListNames[k], "CHIMNEY")) return;
    DrawModelUniform(body, s);
}

// The puff of step n at the current matrix's position, facing the screen, additive and without
// fog.
void DrawPuff(s32 n, f32 s) {
    KZS_CHUNK_MODEL* puff = DataChunkModelOnce(&g_puff[n], kPuffNames[n], "CHIMNEY");
    if (!DataTextureListSetOnce(&g_puffTex[n], kPuffListNames[n], "CHIMNEY")) return;
    // This changes the caller's current matrix for good. Callers draw the puff last and pop
    // straight afterwards.
    MatrixFaceScreen(kzMatrixStack.current);
    const u8 fog = KzFogEnable; // given back as found after the puff
    StageFogSwitch(0);
    DrawModelAdditiveScaled(puff, s, s, s, 0xFFFFFFFFu);
    StageFogSwitch(fog);
}

f32 Size(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}

// The hearing test and both sounds use this one point, so a sound is judged from the place where
// it is played.
KZS_VECTOR Top(const TaskData1* d) {
    return {d->pos.x, d->pos.y + 120.0f, d->pos.z};
}

// Without player 1 nothing is heard. A distance of exactly 250 is already out of range.
bool Hears(const KZS_VECTOR* top) {
    const TaskData1* p = PlayerData1Tbl[0];
    return p && kzDistance(&p->pos, top) < kHearing;
}

// The node's frame on the current matrix: translate, then rotate z, y, x.
void NodeFrame(const KZS_OBJECT* node) {
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
    kzRotateZ(kzMatrixStack.current, node->ang[2]);
    kzRotateY(kzMatrixStack.current, node->ang[1]);
    kzRotateX(kzMatrixStack.current, node->ang[0]);
}

// Judges the current matrix, so it must be called after NodeFrame has placed the node. In
// ChimneyPuffsDraw the lift to the chimney's top is already included.
bool InFront() {
    return kzMatrixStack.current->m[11] < 100.0f;
}
} // namespace

// Anything outside 0 to 9 gives the resting body. ChimneyTopsDraw relies on this when it passes on
// the -1 of a resting background chimney.
s32 ChimneyBodyFrame(s32 n) {
    return (n >= 0 && n < 10) ? kBodyFrames[n] : 0;
}

// Chimney 2 at frame 280 gives 22 + 280 = 302, so step 2; at frame 290 it gives 12, so -1. Here a
// step lasts one frame, against two for a placed chimney, and a higher index puffs earlier.
s32 ChimneyBgStep(s32 i, u32 f) {
    const u32 n = ((u32)i * 11u + f) % 300u;
    return n <= 9 ? (s32)n : -1;
}

namespace stg28 {
void ChimneyCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // The user word is the puff step. ChimneyExec advances it and ChimneyDisplay picks the body
    // and the puff from it.
    task->userWord = 0;
    StageObjectStart(task, ChimneyExec, ChimneyDisplay);
    d->action = CHIMNEY_RESTING;
    const f32 s = Size(d);
    const ColliShape column = Column(s, s, s);
    ColliAttach(task, &column, 1, 4);
}

void ChimneyExec(Task* task) {
    if (ComObjCull(task)) return;
    // The column is enlisted again on each frame the exec gets past the range check, whether the
    // chimney rests or puffs.
    ColliEnlist(task);
    TaskData1* d = task->data1;
    const KZS_VECTOR top = Top(d);
    if (d->action == CHIMNEY_PUFFING) {
        // On odd frames the test stops before the increment, so the step holds for two frames.
        // Reaching 10 returns to rest and clears the step at once, so the display does not meet
        // step 10. On the other puffing frames control falls to the roar below.
        if ((GameFrameCount & 1) == 0 && ++task->userWord >= 10) {
            d->action = CHIMNEY_RESTING;
            task->userWord = 0;
        } else if (Hears(&top)) {
            SeKeepOwned(kPuffRoar, task, &top, 1, 50, 15);
        }
    } else if ((f32)GameRandom() * (1.0f / 32768.0f) < 0.0033333f) {
        // The random number is scaled by 1 / 32768 and compared with 0.0033333, about one chance
        // in 300 per resting frame. The puff has no fixed period, unlike the background cycle.
        d->action = CHIMNEY_PUFFING;
        task->userWord = 0;
        // The start sound has this one chance. A player who comes near during the puff hears just
        // the roar.
        if (Hears(&top)) SeStartAt(kPuffStart, &top, task, 0, 50);
    }
}

void ChimneyDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const f32 s = Size(d);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (d->action != CHIMNEY_PUFFING) {
        DrawBody(0, s);
    } else {
        // The remainder keeps the step inside the ten-entry puff tables.
        const s32 n = (s32)(task->userWord % 10u);
        // The body is drawn under its own push so that its scaling does not stretch the 110 lift
        // of the puff below.
        if (kzPushMatrix()) {
            DrawBody(ChimneyBodyFrame(n), s);
            kzPopMatrix();
        }
        kzTranslate(kzMatrixStack.current, 0.0f, 110.0f, 0.0f);
        DrawPuff(n, s);
    }
    kzPopMatrix();
}

} // namespace stg28

// Walks the children of the tree with a running index and gives each a task with a column and no
// drawing of its own. The drawing is left to ChimneyTopsDraw and ChimneyPuffsDraw.
s32 ChimneyBgCreate(const KZS_OBJECT* tree) {
    s32 made = 0;
    u32 i = 0;
    for (const KZS_OBJECT* node = DataChildFirst(tree, kChimneyUser); node;
         node = DataSiblingNext(node, ++i, kChimneyUser)) {
        Task* t = StageTaskCreate(2, EnlistExec, "ChimneyBGExec");
        // A failed task ends the walk, so the returned count can be smaller than the number of
        // nodes.
        if (!t) break;
        TaskData1* d = t->data1;
        // The node's position and angles are copied as they stand; no transform of the tree itself
        // is applied.
        d->pos = {node->pos[0], node->pos[1], node->pos[2]};
        for (s32 a = 0; a < 3; a++) d->ang[a] = node->ang[a];
        d->scale = {3.0f, 3.0f, 3.0f};
        const ColliShape column = Column(3.0f, 3.3f, 3.0f);
        ColliAttach(t, &column, 1, 4);
        made++;
    }
    return made;
}

void ChimneyTopsDraw(const KZS_OBJECT* tree) {
    // The index counts in the same order as in ChimneyPuffsDraw. Both must walk the tree alike, or
    // a body would swell at a different time from its puff.
    u32 i = 0;
    for (const KZS_OBJECT* node = DataChildFirst(tree, kChimneyUser); node;
         node = DataSiblingNext(node, ++i, kChimneyUser)) {
        if (!kzPushMatrix()) return;
        NodeFrame(node);
        // A resting chimney is still drawn: step -1 becomes body 0.
        if (InFront()) DrawBody(ChimneyBodyFrame(ChimneyBgStep((s32)i, (u32)GameFrameCount)), 3.0f);
        kzPopMatrix();
    }
}

void ChimneyPuffsDraw(const KZS_OBJECT* tree) {
    u32 i = 0;
    for (const KZS_OBJECT* node = DataChildFirst(tree, kChimneyUser); node;
         node = DataSiblingNext(node, ++i, kChimneyUser)) {
        if (!kzPushMatrix()) return;
        NodeFrame(node);
        // 330 is the placed chimney's lift of 110 times the fixed background size 3.
        kzTranslate(kzMatrixStack.current, 0.0f, 330.0f, 0.0f);
        const s32 n = ChimneyBgStep((s32)i, (u32)GameFrameCount);
        // Resting chimneys have no puff, and the check also keeps -1 from indexing the puff
        // tables.
        if (InFront() && n >= 0) DrawPuff(n, 3.0f);
        kzPopMatrix();
    }
}
