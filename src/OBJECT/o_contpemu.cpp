// The Pemu container, its dropped key and the key's flight into the screen corner.
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/common_textures.h"

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_grodai.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/minimal/minimal.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_models.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/texture.h"

// Takes a breakable box through its intact, breaking and broken states and hands the contents to
// further tasks. ContPemuExec breaks the box on a player's attack, throws its pieces and lets
// ReleaseContents drop a key or spawn animals. The dropped key bounces in world space until it
// rests and a player touches it; it then starts the flying key, which moves in camera space to the
// corner and sets PemuKeyTaken and GardenVisitPending. PemuKeyCurrent and PemuKeyTaken link these
// stages: they prevent a second flying key and decide what a box releases.
Task* PemuKeyCurrent = nullptr;

namespace {
const SeId kSeBreak = 0x1011;
const SeId kSeKey = 0x8006;
const u16 kBroken = SET_STATUS_STAGE;       // 0x4
const u16 kDecided = CONT_CONTENTS_DECIDED; // 0x20

// The boxes share this one shape by address, so the bit 0x4000 that ContPemuExec writes into its
// attribute changes it for all of them at once.
ColliShape g_boxShape = {0,     COLLI_FORM_BOX, 0x77,  0x04, 0x4400,   {0.0f, 10.0f, 0.0f},
                         10.0f, 10.0f,          10.0f, 0,    {0, 0, 0}};
// A generous pick-up sphere: the key often lies where a crate that stood on its box lands.
const ColliShape kKeyShape = {0, COLLI_FORM_SPHERE, 0x00, 0x00, 0, {0.0f, 5.0f, 0.0f}, 12.0f, 0.0f, 0.0f,
                              0, {0, 0, 0}};

// The box's mesh model and its piece tree, the key, its ground mark and its glow are the data
// module's; a missing one is logged once and not drawn.
enum : s32 { PK_BOX, PK_PIECES, PK_KEY, PK_MARK, PK_GLOW, PK_COUNT };
// In the order of the PK_ values, which index this table through g_pemu; moving a name alone would
// draw the wrong model.
const char* const kPemuNames[PK_COUNT] = {"mesh_contpemu", "object_contpemu_pieces", "object_pemukey",
                                          "object_pemukey_mark", "object_pemukey_glow"};
DataExportTable<PK_COUNT> g_pemu = {kPemuNames, "Pemu container"};
KZS_TEXTURE_NAME g_boxTexNames[1] = {{"pemu_box", 0, nullptr}};
KZS_TEXTURE_LIST g_boxTex = {g_boxTexNames, 1};
KZS_TEXTURE_NAME g_keyTexNames[1] = {{"pemu_key", 0, nullptr}};
KZS_TEXTURE_LIST g_keyTex = {g_keyTexNames, 1};

// The box's pieces (at most nine) from its piece tree.
CrashPart g_boxParts[9];

void DrawNamed(s32 n) {
    if (KZS_OBJECT* o = g_pemu.Object(n)) kzDrawObject(o);
}

// True from a ratio of 1.6 up: 1920 by 1080 (1.78) is wide, 1024 by 768 (1.33) is not. A zero
// height answers false before the division is reached.
bool Wide() {
    return KzWindowHeight > 0.0f && KzWindowWidth / KzWindowHeight >= 1.6f;
}

// Sets plain flags, so repeating it changes nothing: the flying key calls it on each frame close
// to the corner and once more from its destroy routine.
void KeyTaken() {
    PemuKeyTaken = 1;
    //! The stage's Pemu key is what sends the session on to the garden.
    GardenVisitPending = 1;
}

// Goes by what has been given already: the key while it is neither taken nor flying, then four
// animals in a cross 10 units out from the box, then a single one at its middle. The two search
// bits of KdKeyFlags remember the animal steps, so with the key gone and both bits set a box
// releases nothing.
void ReleaseContents(const Task* task) {
    const TaskData1* d = task->data1;
    const f32 x = d->pos.x, y = d->pos.y + 10.0f, z = d->pos.z;
    if (!PemuKeyTaken && !PemuKeyCurrent) {
        ObjectPemuKeyCreate(&d->pos, ContPieceFloor(task, false), 2.5f);
    } else if (!(KdKeyFlags & (1u << KDKEY_SEARCH_BOX_A))) {
        KdKeyFlags |= 1u << KDKEY_SEARCH_BOX_A;
        MinimalSpawnUncounted(0, x, y, z + 10.0f);
        MinimalSpawnUncounted(0, x + 10.0f, y, z);
        MinimalSpawnUncounted(0, x, y, z - 10.0f);
        MinimalSpawnUncounted(0, x - 10.0f, y, z);
    } else if (!(KdKeyFlags & (1u << KDKEY_SEARCH_BOX_B))) {
        KdKeyFlags |= 1u << KDKEY_SEARCH_BOX_B;
        MinimalSpawnUncounted(0, x, y, z);
    }
}

// ---- The dropped key ----
s32 Age(const Task* t) {
    return (s32)t->userWord;
}

// The key keeps its motion in borrowed fields: scale.x is the floor height, scale.y the vertical
// speed, and index is 1 while it bounces and 2 at rest.
void DroppedKeyExec(Task* task) {
    TaskData1* d = task->data1;
    // The age stops at 3601. From then on the key goes once no player is within 800 units, so an
    // old key does not vanish beside a player; PemuKeyTaken removes it at any age.
    if (Age(task) < 3601 && !PemuKeyTaken) {
        task->userWord++;
    } else if (PemuKeyTaken || !PlayerInSphere(&d->pos, 800.0f)) {
        TaskRetire(task);
        return;
    }
    d->pos.y += d->scale.y;
    // A landing reverses the speed and keeps 60 percent of it: falling at 2.0, the key rises at
    // 1.2. Landing slower than 0.5 leaves less than 0.3, which counts as rest.
    if (d->pos.y <= d->scale.x) {
        d->scale.y = -d->scale.y * 0.6f;
        d->pos.y = d->scale.x;
        if (d->scale.y < 0.3f && d->scale.y > -0.3f) d->index = 2;
    }
    // Drag, then gravity. A resting key is still pulled down, and the floor test puts it back on
    // the next frame; index stays 2 meanwhile.
    d->scale.y = d->scale.y * 0.985f - 0.08f;
    // A touch counts at rest only, so the player who broke the box does not catch the key in
    // mid-bounce. The flying key copies d->pos before this task retires.
    if (d->index == 2 && ComObjFirstPlayerHit(task)) {
        d->scale.y = 2.5f;
        d->index = 1;
        PemuKeyTaskCreate(&d->pos);
        ContRetire(task);
        return;
    }
    ColliEnlist(task);
    // A full turn is 0x10000, so the key goes round once in 128 frames.
    d->ang[1] += 0x200;
}

void DroppedKeyDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (d->index != 2 && !(GameFrameCount & 1)) return; // bouncing: drawn on odd frames only
    if (!TexListSetIfLoaded(&g_keyTex)) return;

    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 5.0f, d->pos.z);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        kzRotateX(kzMatrixStack.current, 0x1555);
        DrawNamed(PK_KEY);
        kzPopMatrix();
    }
    if (kzPushMatrix()) {
        // The mark uses the floor height and not the key's y, so it stays on the ground while the
        // key bounces above it.
        kzTranslate(kzMatrixStack.current, d->pos.x, d->scale.x + 0.1f, d->pos.z);
        DrawNamed(PK_MARK);
        kzPopMatrix();
    }
}

// The key's glow at the key's point (the third pass, which runs after other objects' displays
// have set their lists: the glow takes the key's as the flying key's does).
void DroppedKeyGlowDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!TexListSetIfLoaded(&g_keyTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 5.0f, d->pos.z);
    DrawNamed(PK_GLOW);
    kzPopMatrix();
}

// ---- The flying key ----
void FlyingKeyExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->action == 1) {
        // The first run only converts the world position to camera space, the space of
        // PEMUKEY_CORNER. The copy is needed because d->pos receives the result.
        const KZS_VECTOR world = d->pos;
        kzCalcPoint(kzMatrixStack.base, &d->pos, &world, 0);
        d->action = 0;
        return;
    }
    const bool wide = Wide();
    const KZS_VECTOR to = {PEMUKEY_CORNER.x - d->pos.x, PEMUKEY_CORNER.y - d->pos.y,
                           PEMUKEY_CORNER.z - d->pos.z};
    const f32 sq = to.x * to.x + to.y * to.y + to.z * to.z;
    // The timer drives the spin in FlyingKeyDisplay: 3 steps a frame from about 24.5 units away
    // (600 squared), 1 when nearer, so the key turns more slowly at the end.
    d->timer = (s16)(d->timer + (sq >= 600.0f ? 3 : 1));
    // Each frame covers a tenth of the remaining way, so the flight slows as it nears. The extra x
    // term moves the point where it settles: -44.5 on a wide window and -42 otherwise, instead of
    // -43.
    d->pos.x += to.x * 0.1f + (wide ? -1.5f : 1.0f) * 0.1f;
    d->pos.y += to.y * 0.1f;
    d->pos.z += to.z * 0.1f;
    // Close to the corner the key loses a tenth of its size each frame. From 1.0 it drops below
    // 0.4 on the ninth such frame and below 0.2 on the sixteenth, which is when the task retires.
    if (sq < (wide ? 200.0f : 300.0f)) d->scale.z *= 0.9f;
    if (sq < (wide ? 100.0f : 105.0f)) KeyTaken();
    if (d->scale.z < (wide ? 0.4f : 0.2f)) TaskRetire(task);
}

void FlyingKeyDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!TexListSetIfLoaded(&g_keyTex)) return;
    // Remembered so that fog is restored only where it was on before.
    const bool fog = KzFogEnable != 0;
    if (fog) EffFogOff();
    if (kzPushMatrix()) {
        *kzMatrixStack.current = ComObjIdentity;

        // The position is in camera space already, so the identity has replaced the view matrix on
        // this pushed level; the pop brings the view back.
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(d->timer * 0x120));
        kzScale(d->scale.z, d->scale.z, d->scale.z);
        DrawNamed(PK_KEY);
        kzPopMatrix();
    }
    if (kzPushMatrix()) {
        *kzMatrixStack.current = ComObjIdentity;
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzScale(d->scale.z, d->scale.z, d->scale.z);
        DrawNamed(PK_GLOW);
        kzPopMatrix();
    }
    if (fog) EffFogRestore();
}

// Counts the key as taken even if the task ends in mid-flight. The pointer is cleared only while
// it still names this task.
void FlyingKeyDestroy(Task* task) {
    KeyTaken();
    if (PemuKeyCurrent == task) PemuKeyCurrent = nullptr;
}
} // namespace

void ContPemuCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->disp = ContPemuDisplay;
    task->exec = ContPemuExec;
    task->dest = ComObjUnregister;
    ContStart(task);
    // The box stands upright: ContPemuDisplay turns it by ang[1] alone, so any tilt is dropped.
    d->ang[0] = 0;
    d->ang[2] = 0;
    ColliAttachShared(4, task, &g_boxShape, 1);
    ComObjRegister(task);
}

void ContPemuExec(Task* task) {
    TaskData1* d = task->data1;
    // Only an intact box may be culled; one that was hit has to run on until its contents are out.
    if (d->index == CONT_INTACT && ComObjCull(task)) return;
    StackedDropStep(task, &g_boxShape);
    if (d->index == CONT_INTACT) {
        ColliHitCursorReset();
        const ColliInfo* ci = d->colli;
        Task* partner = ci && ci->hitCount > 0 ? ci->hits[ci->hitCount - 1].other : nullptr;
        if (partner && PlayerHitIsAttack(task, partner) == 1) {
            ContBreakStart(task, partner, kSeBreak, &d->pos, nullptr);
            return;
        }
        ContGroundProbe(task);
    } else if (d->index == CONT_BREAKING) {
        if (d->timer == 0) ComObjStackDrop(&d->pos);
        // Counting from 0, the first breaking frame lets the boxes above fall and the third throws
        // the pieces. CONT_BROKEN then carries this same call past the enlisting below to the
        // contents, even when the tree gave no pieces.
        if (++d->timer >= 3) {
            const KZS_VECTOR start = {0.0f, 0.4f, 0.0f};
            const s32 n = StagePartsFromTree(g_boxParts, 9, g_pemu.Object(PK_PIECES), &g_boxTex);
            if (n)
                CrashPiecesFromList(&d->pos, d->ang[1], g_boxParts, n, 0.3f, 1.2f, &start,
                                    ContPieceFloor(task, false), 0);
            d->index = CONT_BROKEN;
        }
    }
    if (d->index != CONT_BROKEN) {
        const PlayerWork* w = PlayerWorkTbl[0];
        // Any one of the three upgrade bits is enough. The attribute is rewritten on every frame
        // that enlists the box, so it follows a change of upgrades; without a player 1 the bit is
        // cleared.
        if (w && (w->upgrades & ((1u << 4) | (1u << 10) | (1u << 25))))
            g_boxShape.attr |= 0x4000u;
        else
            g_boxShape.attr &= ~0x4000u;
        ColliEnlist(task);
        return;
    }
    // A box without a set status releases nothing and just retires.
    SetStatus* s = task->setStatus;
    if (s) {
        if (!(s->flags & (kBroken | kDecided))) {
            ReleaseContents(task);
        } else if (!(s->flags & kBroken) && !PemuKeyTaken && !PemuKeyCurrent) {
            // Back after a restart that kept its opened state: a key it dropped that nobody took
            // went with the restart, so it drops the key again (animals it does not free twice).
            ObjectPemuKeyCreate(&d->pos, ContPieceFloor(task, false), 2.5f);
        }
        // Broken for good, also when it came back after such a restart.
        s->flags |= kBroken | kDecided;
        s->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
    }
    TaskRetire(task);
}

void ContPemuDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!TexListSetIfLoaded(&g_boxTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawCtrlSet(0x2400);
    if (auto* box = g_pemu.As<KZS_MESH_MODEL>(PK_BOX)) kzDrawMeshModel(box);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

// Returns null when the task, its data or its collider cannot be had, releasing a half-made task
// first. The key starts in the bouncing state, so it cannot be picked up at once.
Task* ObjectPemuKeyCreate(const KZS_VECTOR* position, f32 floor, f32 speed) {
    Task* t = TaskSpawn(TASK_DATA1, 2, DroppedKeyExec, "ObjectPemuKeyExec");
    if (!t) return nullptr;
    if (!t->data1 || !ColliAttach(t, &kKeyShape, 1, 6)) {
        TaskRelease(t);
        return nullptr;
    }
    TaskData1* d = t->data1;
    if (position) d->pos = *position;
    d->index = 1;
    d->scale.x = floor;
    d->scale.y = speed;
    t->disp = DroppedKeyDisplay;
    t->disp3 = DroppedKeyGlowDisplay;
    t->dest = NullRoutine;
    return t;
}

// PemuKeyCurrent is set here and cleared in FlyingKeyDestroy, which keeps the flying key single.
Task* PemuKeyTaskCreate(const KZS_VECTOR* position) {
    if (PemuKeyTaken || PemuKeyCurrent) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 3, FlyingKeyExec, "PemuKeyTask");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    if (!d) {
        TaskRelease(t);
        return nullptr;
    }
    t->disp = FlyingKeyDisplay;
    t->dest = FlyingKeyDestroy;
    d->scale.z = 1.0f;
    PemuKeyCurrent = t;
    // A world position needs the one-time conversion that action 1 requests from FlyingKeyExec;
    // the corner is in camera space already.
    if (position) {
        d->action = 1;
        d->pos = *position;
    } else {
        d->pos = PEMUKEY_CORNER;
    }
    SeStartAt(kSeKey, position, nullptr, 0, 127);
    return t;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonContPemuTextureLists[] = {&g_boxTex, &g_keyTex, nullptr};
