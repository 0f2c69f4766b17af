// The paper-effect manager (see ef_sh_paper.h).
#include "src/stg08_rendel/ef_sh_paper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_spark.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/random.h"
#include "src/task.h"

// Keeps loose paper pieces in one linked list and moves, fades and draws them from a single
// manager task. PaperPieceAdd spawns that task when none is recorded, then puts the new piece at
// the head of PaperList. PaperExec moves the pieces and frees those whose alpha is used up, and
// PaperDisplay draws the rest. Once the list is empty PaperExec releases the task; PaperDestruct
// clears PaperManager and frees whatever remains, so a later add can start afresh. The list owns
// its pieces, so a pointer returned by PaperPieceAdd holds only until one of these routines frees
// it.
Task* PaperManager = nullptr;
PaperPiece* PaperList = nullptr;

namespace {
// The banknote's model and texture list (stage data).
enum : s32 { N_NOTE, N_LIST, N_COUNT };
const char* const kNames[N_COUNT] = {"mesh_stg08_banknote", "texlist_stg08_banknote"};
DataExportTable<N_COUNT> g_data = {kNames, "banknote"};
constexpr f32 kDeg = 182.04445f;
constexpr f32 kFade = 1.0f / 15.0f;

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

void FreeAll() {
    while (PaperList) {
        PaperPiece* n = PaperList->next;
        MEM_FREE(PaperList);
        PaperList = n;
    }
}
} // namespace

KZS_OBJECT BanknoteNode = {0, nullptr, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};

KZS_OBJECT* Banknote() {
    BanknoteNode.model = g_data.Mesh(N_NOTE);
    return &BanknoteNode;
}

PaperPiece* PaperPieceAdd(const KZS_VECTOR* point, const s32* angles, f32 floor, const KZS_VECTOR* vel,
                          const f32* spin, KZS_OBJECT* node) {
    if (!point || !angles || !vel || !node) return nullptr;
    if (!PaperManager) {
        Task* t = TaskSpawn(TASK_DATA1, 3, PaperExec, "EfShPaper3DExec");
        if (!t) return nullptr;
        if (!t->data1) {
            TaskRelease(t);
            return nullptr;
        }
        t->disp = PaperDisplay;
        t->dest = PaperDestruct;
        PaperManager = t;
    }
    // If this fails just after a fresh spawn, the manager is left with an empty list and its next
    // PaperExec releases it.
    auto* p = static_cast<PaperPiece*>(MEM_ALLOC(sizeof(PaperPiece)));
    if (!p) return nullptr;
    std::memset(p, 0, sizeof(*p));
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, point->x, point->y, point->z);
    kzRotateZ(&m, angles[2]);
    kzRotateY(&m, angles[1]);
    kzRotateX(&m, angles[0]);
    const KZS_VECTOR local = {node->pos[0], node->pos[1], node->pos[2]};
    // The piece's place is the node's own offset turned by the angles and added to the point.
    // PaperDisplay takes the same offset off again after its turns, so the two must keep the same
    // Z, Y, X order.
    kzCalcPoint(&m, &p->pos, &local, 0);
    p->alpha = 1.0f;
    p->flags = PAPER_BANKNOTE_FLAGS;
    p->life = (s16)(80 + (s32)(5.0f * Random01()));
    if (spin) {
        for (s32 i = 0; i < 3; i++)
            p->spin[i] = spin[i];
    } else {
        p->spin[0] = (f32)(s32)((Random01() - 0.5f) * 0.1f * kDeg);
        p->spin[1] = (f32)(s32)((Random01() - 0.5f) * 0.06f * kDeg);
        p->spin[2] = (f32)(s32)((Random01() - 0.5f) * 0.05f * kDeg);
    }
    for (s32 i = 0; i < 3; i++)
        p->ang[i] = angles[i];
    p->vel = *vel;
    p->floor = floor;
    // Only the pointer is kept and PaperDisplay reads through it, so the node must outlive the
    // piece.
    p->node = node;
    p->tex = g_data.List(N_LIST);
    p->next = PaperList;
    PaperList = p;
    return p;
}

void PaperExec(Task* task) {
    // Walking by the address of the link lets a dead piece be cut out without a special case for
    // the head.
    PaperPiece** link = &PaperList;
    while (PaperPiece* p = *link) {
        p->pos.x += p->vel.x;
        p->pos.y += p->vel.y;
        p->pos.z += p->vel.z;
        const f32 size = (p->flags & PAPER_LARGE) ? 0.9f : 0.3f;
        if (p->pos.y <= p->floor) {
            p->vel.x *= 0.99f;
            p->vel.z *= 0.99f;
            // These pieces, banknotes among them, sink on through the floor with slowing speed and
            // no gravity; they end by their life count.
            if (p->flags & PAPER_NO_STOP) {
                p->vel.y *= 0.99f;
            } else {
                p->pos.y = p->floor;
                // A slow landing comes to rest and starts to fade at once, whatever life is left.
                // A faster one bounces: a fall of -0.5 turns into a rise of 0.3, and the spin
                // drops to 0.6 of itself.
                if (std::fabs(p->vel.y) < 0.15f) {
                    p->vel.y = 0.0f;
                    p->vel.x *= 0.6f;
                    p->vel.z *= 0.6f;
                    p->spin[0] = p->spin[1] = p->spin[2] = 0.0f;
                    p->alpha = p->alpha < kFade ? 0.0f : p->alpha - kFade;
                } else {
                    p->vel.y = -0.6f * p->vel.y;
                    for (f32& s : p->spin)
                        s *= 0.6f;
                }
            }
            if (p->flags & PAPER_SPARK_ONCE) {
                p->flags = (u16)(p->flags & ~PAPER_SPARK_ONCE);
                const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
                SparkSpawnB(&p->pos, &still, size, 0.0f);
            }
            if (p->flags & PAPER_VANISH_ON_FLOOR) p->alpha = 0.0f;
        } else {
            if ((p->flags & PAPER_DUST) && Random01() < 0.1f) {
                const KZS_VECTOR v = {p->vel.x * 0.7f, p->vel.y * 0.7f, p->vel.z * 0.7f};
                DustSpawnE(&v, &p->pos, size, 0.0f);
            }
            if ((p->flags & PAPER_FLUTTER) && Random01() < 0.05f) {
                p->vel.x += (Random01() - 0.5f) * 0.6f;
                p->vel.z += (Random01() - 0.5f) * 0.6f;
            }
            p->vel.x *= 0.99f;
            // Drag and gravity balance at -3, since 0.99 * -3 - 0.03 is -3 again, so a long fall
            // levels off there.
            p->vel.y = 0.99f * p->vel.y - 0.03f;
            p->vel.z *= 0.99f;
        }
        for (s32 i = 0; i < 3; i++) {
            // The sum is made unsigned so that a long spin wraps round instead of overflowing a
            // signed value.
            p->ang[i] = (s32)((u32)p->ang[i] + (u32)(s32)(p->spin[i] * kDeg));
            p->spin[i] *= 0.99f;
        }
        // Fading starts on the call after life reaches 0 and takes about 15 calls from full alpha;
        // a piece at rest with no life left loses two steps a call.
        if (p->life != 0)
            p->life--;
        else
            p->alpha -= kFade;
        if (p->alpha <= 0.0f) {
            *link = p->next;
            MEM_FREE(p);
            continue;
        }
        link = &p->next;
    }
    if (!PaperList && task) TaskRelease(task);
}

void PaperDisplay(Task*) {
    for (PaperPiece* p = PaperList; p; p = p->next) {
        // A piece draws with its own list and not without it (one the data module lacks: its
        // lookup said so once).
        if (!p->node || !p->tex || !kzPushMatrix()) continue;
        kzSetTextureList(p->tex);
        kzTranslate(kzMatrixStack.current, p->pos.x, p->pos.y, p->pos.z);
        kzRotateZ(kzMatrixStack.current, p->ang[2]);
        kzRotateY(kzMatrixStack.current, p->ang[1]);
        kzRotateX(kzMatrixStack.current, p->ang[0]);
        // Moves the node's offset to the origin before the turns apply, so the piece spins about
        // that point and not about the model's origin.
        kzTranslate(kzMatrixStack.current, -p->node->pos[0], -p->node->pos[1], -p->node->pos[2]);
        auto* model = static_cast<KZS_MESH_MODEL*>(p->node->model);
        // A fading piece draws in its alpha (the late list's tinted draw); at full alpha plainly.
        const s32 a = p->alpha < 1.0f ? std::clamp((s32)(p->alpha * 255.0f), 0, 255) : 255;
        if (model && (!p->hide || (p->flags & PAPER_VERTEX_ALPHA))) {
            if (a == 255)
                LateDrawModel(model);
            else
                LateDrawModelParam(model, ((u32)a << 24) | 0x00FFFFFFu);
        }
        kzPopMatrix();
    }
}

void PaperDestruct(Task* task) {
    // Cleared only for the recorded manager, so that another task ending here cannot drop the
    // pointer to a live one.
    if (PaperManager == task) PaperManager = nullptr;
    FreeAll();
}
