// Drawing one Pemu: its root transform, the walk over its body nodes with the texture list,
// colour mode, face parts, headwear, ghost body, jewel and animal part of each, and the items in
// its hands; the garden's visibility test; and the shadow task "AL_ExecShadowTex", which gathers
// the round ground shadows of a step, renders them into a texture and lays that texture over the
// ground as a projected light.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "port/port_model.h"
#include "port/render_glue.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/rendertex.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/task.h"
#include "src/texture.h"

u16 PemuNodeIndex = 0;
Task* ShadowTexTask = nullptr;

namespace {
struct ShadowWork {
    s32 textureSize;
    f32 rangeBase;
    f32 viewSize;
    s32 followCamera;
    f32 aheadDistance;
    s32 count;
    ShadowEntry shadows[SHADOW_MAX];
    RenderTexRec renderTexture;
    PortModel* blob;
};

KZS_TEXTURE_NAME g_kageNames[4];
KZS_TEXTURE_LIST g_kageList = {g_kageNames, 4};

ShadowWork* ShadowWorkOf(Task* task) {
    return task ? reinterpret_cast<ShadowWork*>(static_cast<uintptr_t>(task->userWord)) : nullptr;
}

const char* const kHeadwear[16] = {
    nullptr,
    "object_al_pumpkinhead_pumpkinhead",
    "object_al_skullhead_skullhead",
    "object_al_mask_apple_mask_apple",
    "object_al_mask_bucket_mask_bucket",
    "object_al_mask_can_mask_can",
    "object_al_mask_cdbox_mask_cdbox",
    "object_al_mask_flowerpot_mask_flowerpot",
    "object_al_mask_paperbag_mask_paperbag",
    "object_al_mask_stewpan_mask_stewpan",
    "object_al_mask_stump_mask_stump",
    "object_al_mask_wmelon_mask_wmelon",
    "object_al_mask_wool_a_mask_wool_a",
    "object_al_mask_wool_b_mask_wool_b",
    "object_al_mask_wool_c_mask_wool_c",
    "object_al_mzsk_teethingring_mzsk_teethingring",
};

// The headwear's models of the data module, one cache per name (a missing one is logged once
// per loaded module and draws nothing).
struct NamedCache {
    const char* name;
    DataExportCache cache;
};
NamedCache g_headwearModels[24] = {};

KZS_OBJECT* Export(const char* name) {
    for (NamedCache& n : g_headwearModels) {
        if (!n.name) n.name = name;
        if (n.name == name || std::strcmp(n.name, name) == 0)
            return static_cast<KZS_OBJECT*>(DataExportOnce(&n.cache, name, "creature headwear"));
    }
    return static_cast<KZS_OBJECT*>(GetDataExport(name));
}

void DrawExport(const char* name, bool top) {
    KZS_OBJECT* o = Export(name);
    if (!o) return; // a missing export draws nothing
    if (top) {
        AlChunkObjectDrawTop(o);
    } else {
        kzDrawObject(o);
    }
}

void HeadwearDraw(s32 kind) {
    if (kind >= 16) {
        KZS_OBJECT* shell = Export("object_al_egghead_egghead");
        // A level of its own only where the stack has one: a failed push must not pop the caller's.
        if (shell && kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, 0.0f, shell->pos[1], 0.0f);
            AlChunkModelDrawMode(kzNodeChunkModel(shell, "garden headwear"), kind - 16);
            kzPopMatrix();
        }
        DrawExport("object_al_egghead_eye_egghead_eye", true);
        DrawExport("object_al_egghead_jaw_egghead_jaw", true);
        return;
    }
    const bool top = kind == 2 || kind == 6 || kind == 8;
    DrawExport(kHeadwear[kind], top);
    if (kind == 9) {
        DrawExport("object_al_mask_stewpan_eye_mask_stewpan_eye", false);
        DrawExport("object_al_mask_stewpan_jaw_mask_stewpan_jaw", false);
    }
}

// Jewel models by jewel kind from the data module: kinds 1..15 and 17..26 hold one; a missing
// model is logged once and the jewel is not drawn.
const char* const kJewelNames[32] = {
    nullptr, "object_al_jewel01", "object_al_jewel02", "object_al_jewel03",
    "object_al_jewel04", "object_al_jewel05", "object_al_jewel06", "object_al_jewel07",
    "object_al_jewel08", "object_al_jewel09", "object_al_jewel10", "object_al_jewel11",
    "object_al_jewel12", "object_al_jewel13", "object_al_jewel14", "object_al_jewel15",
    nullptr, "object_al_jewel17", "object_al_jewel18", "object_al_jewel19",
    "object_al_jewel20", "object_al_jewel21", "object_al_jewel22", "object_al_jewel23",
    "object_al_jewel24", "object_al_jewel25", "object_al_jewel26", nullptr,
    nullptr, nullptr, nullptr, nullptr,
};
DataExportTable<32> g_jewels = {kJewelNames, "creature jewels"};

KZS_OBJECT* Jewel(s32 kind) {
    return kind >= 0 && kind < 32 && kJewelNames[kind] ? g_jewels.Object(kind) : nullptr;
}

void LookMode(const PemuSlot* s, KZS_CHUNK_MODEL* model) {
    AlColourModeFromLook(s->colour2, s->colour, s->colourFlag2, s->colourFlag, model);
}

void GhostDraw(Task* task, PemuNode* node, const PemuSlot* s) {
    if (!AlTexListSet("AL_BODY")) return;
    PemuPaletteBind(task, PemuLookOf(task)->paletteSlot);
    static DataExportCache bodies;
    auto* ghost = static_cast<KZS_OBJECT*>(
        DataTableEntryOnce(&bodies, "ObakeBodyObjectList", "ghost body", s->kind, 20));
    KZS_CHUNK_MODEL* gm = ghost ? DataRowModel(ghost, "ghost body") : nullptr;
    PemuModel* m = PemuNodeModel(node);
    if (!gm || !gm->polygonChunks || !m) {
        GameLogRefuse("ObakeBodyObjectList", "ghost body %d has no model; it is not drawn", s->kind);
        return;
    }
    // The ghost's list opens with a strip reference; its address (bytes 4..7) is aimed at this
    // creature's body strips. A list of another form is drawn as it stands, never written into.
    auto* ghostList = static_cast<u16*>(gm->polygonChunks);
    const u32 room = kzModelPolyListRoom(gm);
    if (room >= AL_CHUNK_STRIP_REF_WORDS && (ghostList[0] & 0xFF) == AL_CHUNK_STRIP_REF) {
        const u32 address = static_cast<u32>(reinterpret_cast<uintptr_t>(m->head.polygonChunks));
        std::memcpy(ghostList + 2, &address, 4);
    } else {
        GameLogRefuse("ObakeBodyObjectList", "ghost body %d opens with no whole strip reference", s->kind);
    }
    LookMode(s, &m->head);
    AlStripRefTarget = m->head.polygonChunks;
    AlChunkObjectDrawTop(ghost);
    AlStripRefTarget = nullptr;
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    AlColourModeOff();
}

void ShadowExec(Task* task) {
    ShadowWork* w = ShadowWorkOf(task);
    if (!w) return;
    w->count = 0;
    const CameraView* v = CameraViewPtr[0];
    if (w->followCamera && v && task->data1) {
        task->data1->pos.x = v->pos.x - w->aheadDistance * kzSin(v->ang[1]);
        task->data1->pos.y = 0.0f;
        task->data1->pos.z = v->pos.z - w->aheadDistance * kzCos(v->ang[1]);
    }
}

void ShadowDisplay(Task* task) {
    ShadowWork* w = ShadowWorkOf(task);
    if (!w || w->count <= 0 || !task->data1) return;
    // Without the render target the blobs would land on the screen, and the light would name no
    // texture: the shadows are left out.
    if (!w->renderTexture.texture) {
        GameLogRefuse("al_draw", "garden shadows: no render texture; the shadows are not drawn");
        return;
    }
    const KZS_VECTOR& p = task->data1->pos;
    RenderTexBegin(&w->renderTexture, w->viewSize, 1.0f, 0.0f, &p);
    kzSetTextureList(&g_kageList);
    for (s32 i = 0; i < w->count; ++i) {
        const ShadowEntry& s = w->shadows[i];
        if (!kzPushMatrix()) break;
        PortModelDraw(w->blob, s.x, p.y, s.z, 0, 0, 0, 5.0f * s.radius, 5.0f * s.radius, 5.0f * s.radius, 0);
        kzPopMatrix();
    }
    RenderTexEnd();
    if (PointLightTable.count < POINTLIGHT_MAX)
        PointLightAdd(&p, 2, w->rangeBase + 30.0f, &w->renderTexture.slot,
                      static_cast<u32>(reinterpret_cast<uintptr_t>(&w->renderTexture)), &w->renderTexture.texMatrix);
}

void ShadowDestruct(Task* task) {
    ShadowWork* w = ShadowWorkOf(task);
    if (w) {
        if (w->blob) {
            PortModelFree(w->blob);
            delete w->blob;
        }
        RenderTexRelease(&w->renderTexture);
        MEM_FREE(w);
    }
    task->userWord = 0;
    if (ShadowTexTask == task) {
        kzReleaseTextureList(&g_kageList);
        ShadowTexTask = nullptr;
    }
}

void ShadowTexWorkInit(Task* task) {
    // The destructor first: a task left without its work still lets go of the shadow list and of
    // the current-task pointer when it ends.
    task->dest = ShadowDestruct;
    auto* w = static_cast<ShadowWork*>(MEM_CALLOC(1, sizeof(ShadowWork)));
    if (!w) {
        GameLogWarn("al_draw: no room for the garden shadows' work; no shadows this area");
        return;
    }
    w->textureSize = 480;
    w->rangeBase = 30.0f;
    w->viewSize = 1.5f;
    w->followCamera = 1;
    w->aheadDistance = 30.0f;
    for (ShadowEntry& s : w->shadows)
        s = {0.0f, 0.0f, 5.0f};
    task->userWord = static_cast<u32>(reinterpret_cast<uintptr_t>(w));
    task->data1->pos = {0.0f, 0.0f, 0.0f};
    RenderTexCreate(0, nullptr, &w->renderTexture, 512);
    w->blob = PortDiscModelCreate();
    task->dispExtra = ShadowDisplay;
}
} // namespace

KZS_OBJECT* PemuJewelObject(s32 kind) {
    return Jewel(kind);
}

s32 AlObjVisible(Task* task, f32 radius, f32 halfHeight, f32 lift) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const CameraView* v = CameraViewPtr[0];
    if (!d) return 0;
    ALW_Entry* e = ALW_EntryOf(task);
    if (!v) {
        if (e) e->cameraDist = 300.0f;
        return 1;
    }
    const KZS_VECTOR p = {d->pos.x, d->pos.y + lift, d->pos.z};
    const f32 dx = p.x - v->pos.x, dy = p.y - v->pos.y, dz = p.z - v->pos.z;
    const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (e) e->cameraDist = dist;
    // The view's direction runs from the camera to its target (as long as that distance): taken
    // as a unit vector, f is how far the point lies in front of the camera plane.
    const f32 dirLen = std::sqrt(v->dir.x * v->dir.x + v->dir.y * v->dir.y + v->dir.z * v->dir.z);
    const f32 f = dirLen > 0.0f ? (v->dir.x * dx + v->dir.y * dy + v->dir.z * dz) / dirLen : 0.0f;
    if (f < -radius) {
        const f32 b = (d->pos.x - v->pos.x) * kzSin(v->ang[1]) + (d->pos.z - v->pos.z) * kzCos(v->ang[1]);
        if (b > 0.0f) return 0;
    }
    // A camera on the object sees it without projecting (500 / dist has no value there).
    if (dist < 0.001f) return 1;
    if (kzMatrixStack.base && kzPushMatrix()) {
        const f32 s = 500.0f / dist, sr = s * radius, sh = s * halfHeight;
        f32 sxy[2] = {0.0f, 0.0f};
        *kzMatrixStack.current = *kzMatrixStack.base;
        kzProjectPoint(sxy, &p);
        kzPopMatrix();
        const f32 c = RenderWindowHeight > 0.0f ? (RenderWindowWidth / 640.0f) / (RenderWindowHeight / 480.0f) : 1.0f;
        if (sxy[0] + sr >= (1.0f - c) * 320.0f && sxy[0] - sr <= (1.0f + c) * 320.0f && sxy[1] + sh >= 0.0f &&
            sxy[1] - sh <= 480.0f)
            return 1;
    }
    return dist <= radius ? 1 : 0;
}

void PemuNodeTreeDraw(Task* task, PemuNode* node) {
    const PemuSlot* s = PemuSlotOf(task);
    PemuLook* l = PemuLookOf(task);
    const PemuFace* face = PemuFaceOf(task);
    const s32 slot = l->paletteSlot;
    const s32 headwear = s->lookD[0], ghost = s->lookD[1] && s->kind < 20, jewel = s->lookD[2];
    for (; node; node = PemuNodeSibling(node)) {
        // A node beyond the stack's last slot ends the walk: it pops only what it pushed.
        if (!kzPushMatrix()) {
            GameLogRefuse("garden body", "PemuNodeTreeDraw: body deeper than the matrix stack; the rest is not drawn");
            return;
        }
        PemuNodeMotionApply(node);
        // The attached object's own level only where the stack has one (it pops only what it
        // pushed).
        if (node->attached && TexListSetIfLoaded(node->attachedTex) && kzPushMatrix()) {
            AlColourModeFlags = 4;
            if (node->attachedOffsetOn) {
                kzTranslate(kzMatrixStack.current, node->attachedOffset.x, node->attachedOffset.y,
                            node->attachedOffset.z);
                kzRotateZYX(nullptr, node->attachedAngles[2], node->attachedAngles[1], node->attachedAngles[0]);
            }
            kzScale(node->attachedScale, node->attachedScale, node->attachedScale);
            AlTranslucent = (node->attached->evalFlags >> 14) & 1;
            AlChunkDrawStateReset();
            AlChunkObjectDraw(node->attached);
            CullModeSet(0);
            kzPopMatrix();
            AlColourModeFlags = 0;
        }
        const s32 n = PemuNodeIndex;
        PemuModel* m = PemuNodeModel(node);
        const bool headHidden = headwear && ((n >= 18 && n <= 27 && n != 20) || (n >= 29 && n <= 31));
        const bool ghostHidden = ghost && (n == 6 || n == 8 || n == 13 || n == 37 || n == 39);
        if (n == 16 && headwear) {
            if (AlTexListSet("AL_BODY")) HeadwearDraw(headwear);
        } else if (n == 1 && ghost) {
            GhostDraw(task, node, s);
        } else if (n == 35 && jewel) {
            KZS_OBJECT* j = AlTexListSet("AL_jewel") ? Jewel(jewel) : nullptr;
            if (j) {
                kzSetDrawMatrices();
                kzDrawObjectCallback(j, kzChunkNodeDraw);
            }
        } else if (headHidden || ghostHidden) {
        } else if (node->part && s->kind < 20) {
            if (AlTexListSet("AL_MINI_PARTS_TEX")) AlChunkObjectDrawTop(node->part);
        } else if (m) {
            // Each node draws with its own list and is left out without it (its turns still pass
            // to the nodes below).
            const char* list = n == 18 || n == 21 ? "AL_EYE" : n == 27 ? "AL_MOUTH" : "AL_BODY";
            bool draw = AlTexListSet(list);
            if (n == 18 || n == 21) {
                kzTranslate(kzMatrixStack.current, n == 18 ? face->eyeOffset[0] : -face->eyeOffset[0],
                            face->eyeOffset[1], 0.0f);
            } else if (n == 19 || n == 22) {
                if (draw) {
                    LookMode(s, &m->head);
                    PemuPaletteBind(task, slot);
                }
                kzRotateZOpt(n == 22 ? -face->roll : face->roll, nullptr);
                const s32 pitch = face->pitch + face->blinkValue;
                kzRotateXOpt(pitch - 0x4000, nullptr);
                draw = draw && pitch != 0;
            } else if (n == 37 || n == 39) {
                if (draw) PemuPaletteBind(task, slot);
            } else if (draw && n != 27) { // the mouth takes no colour mode or palette
                LookMode(s, &m->head);
                PemuPaletteBind(task, slot);
            }
            if (draw) AlChunkModelDrawPlain(&m->head);
            AlColourModeOff();
        }
        ++PemuNodeIndex;
        PemuNodeTreeDraw(task, PemuNodeChild(node));
        kzPopMatrix();
    }
}

void PemuBodyDraw(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuBody* b = PemuBodyOf(task);
    PemuLook* l = PemuLookOf(task);
    if (!AlObjVisible(task, 5.2f, 4.5f, 2.9f)) {
        w->flags &= ~0x1000u;
        return;
    }
    w->flags |= 0x1000u;
    if (!(w->flags & 0x200) || !b->root) return;
    const u32 keptFlags = DrawCtrlFlags;
    const KzColourF keptColour = ConstMaterialColour;
    DrawCtrlFlags &= ~0x204u;
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    PemuNodeIndex = 0;
    PemuMotionFrameBegin(task);
    // Each node and held item makes its own list current and is left out without it.
    AlTexListSet("AL_BODY");
    PemuPaletteBind(task, l->paletteSlot);
    if (w->lookFlags & 8) DrawCtrlFlags |= 0x2400;
    // The body and each held item in a level of their own, only where the stack has one.
    if (kzPushMatrix()) {
        KZS_MATRIX* c = kzMatrixStack.current;
        if (w->common.status & 0x8000) kzTranslate(c, 0.0f, -1.0f, 0.0f);
        kzTranslate(c, w->common.pos.x, w->common.pos.y, w->common.pos.z);
        if (w->common.ang[2]) kzRotateZOpt(w->common.ang[2], nullptr);
        if (w->common.ang[0]) kzRotateXOpt(w->common.ang[0], nullptr);
        if (w->common.ang[1]) kzRotateYOpt(w->common.ang[1], nullptr);
        kzTranslate(c, 0.0f, -1.0f, 0.0f);
        if (l->tiltX) kzRotateXOpt(l->tiltX, nullptr);
        kzTranslate(c, 0.0f, 1.0f, 0.0f);
        PemuNodeTreeDraw(task, b->root);
        kzPopMatrix();
    }
    for (s32 i = 0; i < 2; ++i) {
        PemuHeldItem& h = l->held[i];
        if (!h.object || !TexListSetIfLoaded(h.tex)) continue;
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, w->handPoint[i].x, w->handPoint[i].y, w->handPoint[i].z);
        kzRotateYOpt(w->common.ang[1], nullptr);
        kzScale(h.scale, h.scale, h.scale);
        kzSetDrawMatrices();
        kzDrawObjectCallback(h.object, kzChunkNodeDraw);
        kzPopMatrix();
    }
    const ALW_Entry* e = ALW_EntryOf(task);
    const f32 dist = e ? e->cameraDist : 300.0f;
    if (dist < 60.0f && GardenArea != GARDEN_AREA_RACE && (w->lookFlags & 8)) {
        w->handPoint[0].y = w->common.pos.y + 0.01f;
        w->handPoint[1].y = w->common.pos.y + 0.01f;
    }
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags = keptFlags;
    ConstMaterialColour = keptColour;
}

Task* ShadowTexTaskCreate() {
    Task* t = TaskSpawn(TASK_DATA1, 2, ShadowExec, "AL_ExecShadowTex");
    if (!t) return nullptr;
    ShadowTexTask = t;
    TexArchiveLoad("al_mm_kage", &g_kageList);
    ShadowTexWorkInit(t);
    return t;
}

void ShadowAdd(const KZS_VECTOR* point, f32 radius) {
    ShadowWork* w = ShadowWorkOf(ShadowTexTask);
    if (!w || !point || w->count >= SHADOW_MAX) return;
    w->shadows[w->count++] = {point->x, point->z, radius};
}

s32 ShadowTexCount() {
    const ShadowWork* w = ShadowWorkOf(ShadowTexTask);
    return w ? w->count : 0;
}
