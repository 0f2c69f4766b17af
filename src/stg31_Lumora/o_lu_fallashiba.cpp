// Stage 31's crumbling platform (see o_lu_fallashiba.h).
#include "src/stg31_Lumora/o_lu_fallashiba.h"

#include <cmath>

#include "src/datalib.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg31_Lumora/o_lu_ashiba.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// Lets a platform break up under player 1 in a wave that runs from its outer parts to its centre.
// The step counts how long the player stands on it, then switches to crumbling and advances a
// timer until the object is retired. Drawing shows the whole model while that timer is 0 and the
// separate pieces afterwards. Step and drawing feed the same wave function, one with the player's
// distance from the centre and the other with each piece's, so footing and pieces give way
// together. Both must therefore measure distance with z doubled.
constexpr const char* kFile = "o_lu_fallashiba";
KZS_TEXTURE_NAME g_intactNames[6] = {{"lumora128_1", 0, nullptr}, {"lumora128_2", 0, nullptr},
                                     {"lumora128_3", 0, nullptr}, {"lumora128_4", 0, nullptr},
                                     {"lumora64_1", 0, nullptr},  {"lumora64_5", 0, nullptr}};
KZS_TEXTURE_LIST g_intactTex = {g_intactNames, 6};
KZS_TEXTURE_NAME g_pieceNames[5] = {{"lumora128_1", 0, nullptr}, {"lumora128_2", 0, nullptr},
                                    {"lumora128_3", 0, nullptr}, {"lumora128_4", 0, nullptr},
                                    {"lumora64_5", 0, nullptr}};
KZS_TEXTURE_LIST g_pieceTex = {g_pieceNames, 5};
// The platform's model, its chain of pieces (the children of a tree) and its collision template
// are the data module's.
DataExportCache g_model, g_pieces, g_colli;

KZS_OBJECT* Node(const Task* t) {
    return SlotAs<KZS_OBJECT*>(t->work64);
}

} // namespace

// The named lists of the intact platform and its pieces, bound by name to the stage's object archive.
KZS_TEXTURE_LIST* Stg31FallAshibaTextureLists[] = {&g_intactTex, &g_pieceTex, nullptr};

// Frames since the wave reached a distance; zero or below means not yet. Distance 100 is reached
// at timer 0, distance 60 at 60 and the centre at 150. Beyond 100 the result is positive from the
// start: 120 gives 30 at timer 0.
f32 FallAshibaWave(s32 timer, f32 distance) {
    return (f32)timer - (100.0f - distance) * 1.5f;
}

// A start speed of 0.5 against a pull of 0.3 a frame gives a short hop before the fall: 0.35 at t
// = 1, back to zero near 3.3, and -10 at t = 10. Without the early return, negative times would
// put waiting pieces below their places.
f32 FallAshibaPieceRise(f32 t) {
    if (t <= 0.0f) return 0.0f;
    return 0.5f * t - 0.3f * 0.5f * t * t;
}

void FallAshibaCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    auto* node = static_cast<KZS_OBJECT*>(MemCallocG(1, sizeof(KZS_OBJECT), kFile, 93));
    // No handlers are set yet at this point, so a failed allocation leaves nothing to undo.
    if (!node) return;
    SlotSet(task->work64, node);
    StageObjectStart(task, FallAshibaExec, FallAshibaDraw, FallAshibaFree);
    TaskData1* d = task->data1;
    d->action = FALLASHIBA_INTACT;
    const auto* tmpl = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_colli, "object_stg31_cl_fallashiba", "stage 31 platform"));
    Stg31PlatformNodeSet(node, tmpl, d);
    // Just a node with a model is listed; the shared destructor relies on the same test when it
    // takes the node off.
    if (node->model) DynColliAdd(Stg31PlatformFlags(node), node, task);
}

void FallAshibaExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == FALLASHIBA_CRUMBLING) {
        // The timer moves in the crumbling state alone, so it is still 0 on the frame the state
        // changes. Once the object is given up, the return keeps the rest of the step from
        // touching it.
        if (++d->timer > FALLASHIBA_GONE) {
            SetObjectRetireOrRelease(task);
            return;
        }
    } else if (PlayerStandsOn(0, task)) {
        // Counts frames of standing without a break, as stepping off sets it back to 0. The state
        // change means this branch is not entered again, so the sound starts once.
        if (++d->byte3 > FALLASHIBA_STAND) {
            d->action = FALLASHIBA_CRUMBLING;
            SeStart(1, nullptr, 0, 0);
        }
    } else {
        d->byte3 = 0;
    }
    KZS_OBJECT* node = Node(task);
    const TaskData1* p1 = PlayerData1Tbl[0];
    if (!node || !node->model || !p1) return;
    // Turns the player's offset back by the platform's angle to get it in the platform's own axes,
    // with height ignored. Doubling z makes the distance match the one used for the pieces: 30
    // along x and 20 along z count as the root of 900 + 1600, which is 50, so the wave arrives
    // there at timer 75.
    KZS_VECTOR rel = {p1->pos.x - d->pos.x, 0.0f, p1->pos.z - d->pos.z};
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, (KZS_ANGLE)(-d->ang[1]));
    KZS_VECTOR local;
    kzCalcPoint(&m, &local, &rel, 1);
    local.y = 0.0f;
    local.z *= 2.0f;
    const f32 t = FallAshibaWave(d->timer, kzVectorLength(&local));
    // The platform itself stays in place while it crumbles, so the move reported is zero.
    if (task->work56) task->work56->word[4] = task->work56->word[5] = task->work56->word[6] = 0;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    // One node covers the whole platform, so it cannot lose its footing piece by piece. Where
    // player 1 is decides for all of it: until the wave gets there the near test runs, afterwards
    // bit 0x100 is cleared.
    if (t <= 0.0f)
        ComObjNearBit(d, &d->pos, Stg31PlatformRadius(node) + 30.0f);
    else
        d->status &= (u16)~0x100;
}

void FallAshibaDraw(Task* task) {
    const TaskData1* d = task->data1;
    // The whole platform and its pieces each draw only with their own list holding its textures.
    if (!d || !TexListHoldsTexture(d->timer == 0 ? &g_intactTex : &g_pieceTex) || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The choice follows the timer, not the state, and matches the texture list tested above.
    if (d->timer == 0) {
        kzSetTextureList(&g_intactTex);
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg31_fallashiba", "stage 31 platform")));
    } else {
        kzSetTextureList(&g_pieceTex);
        const KZS_OBJECT* chain =
            DataTreeOnce(&g_pieces, "meshobject_stg31_fallashiba_pieces", "stage 31 platform pieces");
        for (const KZS_OBJECT* piece = chain ? chain->child : nullptr; piece; piece = piece->sibling) {
            // The factor 4 is the doubled z, squared. A piece at (30, 0, 20) has distance 50 and
            // starts at timer 75; at timer 85 its t is 10 and it is drawn 10 units lower.
            const f32 dist = std::sqrt(piece->pos[0] * piece->pos[0] + piece->pos[1] * piece->pos[1] +
                                       4.0f * piece->pos[2] * piece->pos[2]);
            const f32 t = FallAshibaWave(d->timer, dist);
            // Leaving the loop instead of the function still lets the draw control and the outer
            // matrix be restored below.
            if (!kzPushMatrix()) break;
            kzTranslate(kzMatrixStack.current, piece->pos[0], piece->pos[1] + FallAshibaPieceRise(t), piece->pos[2]);
            kzRotateZ(kzMatrixStack.current, piece->ang[2]);
            kzRotateY(kzMatrixStack.current, piece->ang[1]);
            kzRotateX(kzMatrixStack.current, piece->ang[0]);
            LateDrawModel(static_cast<KZS_MESH_MODEL*>(
                kzNodeModelHeld(piece, sizeof(KZS_MESH_MODEL), "stage 31 platform pieces")));
            kzPopMatrix();
        }
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void FallAshibaFree(Task* task) {
    Stg31PlatformFree(task, kFile, 154);
}
