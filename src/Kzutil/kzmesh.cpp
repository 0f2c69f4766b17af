// Mesh model sets and their parameter handlers.
#include "src/Kzutil/kzmesh.h"

#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/gamelog.h"

// Draws mesh models by sending only the render parameters that changed since the previous mesh.
// kzMeshDrawBegin resets the parameter cache; kzDrawMeshSets then sets the vertex sources and
// walks the opaque meshes before the translucent ones. For each mesh, kzApplyMeshParams compares
// its list with the cache and passes changed values to Param, and DrawMesh submits the display
// list. While DRAWCTRL_HOOKS is set, callbacks in KzMeshHooks shift or replace parts of that work.
KzMeshHooksRec KzMeshHooks;
// Bit 0 enables the opaque set and bit 1 the translucent one, so 3 draws both.
u32 MeshSetMask = 3;
u32 KzMeshParamCache[11];
// A set bit makes that bit of the next value count as changed even if it equals the cached one.
u32 KzMeshParamDirty[11];
static u32 MeshHookFlags; // DrawCtrlFlags 0x80000 at the last set draw
static s32 MeshStageCache[2] = {-1, -1};

void kzMeshDrawBegin() {
    for (int i = 0; i < 11; i++) {
        KzMeshParamCache[i] = 0;
        // The cached zeros are no real state, so all bits are marked dirty; otherwise a first
        // parameter of value 0 would be skipped.
        KzMeshParamDirty[i] = 0xFFFFFFFFu;
    }
    MeshHookFlags = DrawCtrlFlags & DRAWCTRL_HOOKS;
    ShaderModeSet(1);
}

u32 kzMeshRecordsWithin(const void* p, u32 count, u32 size, const char* who, const void* holder) {
    if (!p || count == 0) return 0;
    if ((uintptr_t)p % 4 != 0) {
        GameLogRefuse(who, "%s at %p lies off a word boundary; none of it is read", who, p);
        return 0;
    }
    // Callers must loop over the returned count, not the one stored in the model.
    return ConvertCountWithin(p, count, size, who, holder);
}

u32 kzMeshAttrRoom(const KZS_MESH_ATTR* attrs, u32 cap, const void* holder) {
    if (attrs && (uintptr_t)attrs % 4 != 0) {
        GameLogRefuse("mesh model", "mesh attribute list at %p lies off a word boundary; none of it is read",
                      (const void*)attrs);
        return 0;
    }
    const u32 bytes = ConvertRoomHeld(holder, attrs, "mesh attribute list");
    if (bytes == CONVERT_ROOM_MADE) return cap;
    // Division rounds down, so a partly held last entry is not counted.
    const u32 room = bytes / sizeof(KZS_MESH_ATTR);
    return room < cap ? room : cap;
}

// The attribute list of the model at holder (null: not known).
static void AttribSources(const KZS_MESH_ATTR* a, const void* holder) {
    const u32 room = kzMeshAttrRoom(a, 32, holder);
    u32 i = 0;
    // The index is tested before kind is read, so the search for the 0xFF end mark stays inside
    // the room found.
    for (; a && i < room && a->kind != 0xFF; i++, a++)
        if (KzPort.attribSourceSet)
            KzPort.attribSourceSet(a->kind, a->data, a->elementSize,
                                   (s32)ConvertCountWithin(a->data, a->elementCount, a->elementSize,
                                                           "kzSetMeshAttribSources: attribute data", a));
    // Only a list cut short by its room is reported; one that reaches the cap of 32 entries ends
    // silently.
    if (a && i == room && room < 32 && room > 0)
        GameLogRefuse("attribute list", "kzSetMeshAttribSources: attribute list has no end within its %u entries",
                      room);
}

void kzSetMeshAttribSources(const KZS_MESH_ATTR* a) {
    AttribSources(a, nullptr);
}

// The hook groups act only while the draw asks for them.
static bool HooksOn() {
    return (DrawCtrlFlags & DRAWCTRL_HOOKS) != 0;
}

static void GroupRecord(KzMeshHookGroup& g, u32 value) {
    g.value = (u8)value;
    g.sum = (s32)g.base + (s32)g.extraCount + (s32)value;
}

// Indexed by an attribute number from 1 to 12, entry 0 being filler. The three tables match the
// limits 12, 8 and 10 tested in Param, so tables and limits have to change together.
static const s32 AttrIds[13] = {0, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
static const s32 CountClass[9] = {0, 1, 0, 1, 2, 0, 1, 0, 1};
static const s32 CompType[11] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5};

// c holds the bits that count as changed. Only type 2 looks at it, to redo just the affected
// groups; the other types act on the whole of v.
static void Param(u32 type, u32 v, u32 c) {
    switch (type) {
    case 0: {
        // For v = 0x00031208, attr is 3, cnt 1 and comp 2, so the layout call receives 3, 11, 1, 2
        // and 8.
        u32 attr = (v >> 16) & 0xFF, cnt = (v >> 12) & 15, comp = (v >> 8) & 15;
        if (attr < 1 || attr > 12 || cnt > 8 || comp > 10) {
            GameLogRefuse("mesh model", "kzApplyMeshParams: attribute description 0x%08X out of range", v);
            return;
        }
        if (KzPort.attribLayoutSet)
            KzPort.attribLayoutSet((s32)attr, AttrIds[attr], CountClass[cnt], CompType[comp],
                                   (s32)(v & 0xFF));
        return;
    }
    case 1:
        if (KzPort.attribIndexCodes) KzPort.attribIndexCodes(v & 0xCFC);
        return;
    case 2: {
        bool hooks = HooksOn();
        // The mask covers exactly the fields used here: the count in bits 0 and 1, and the flags
        // in bits 8, 11 and 12.
        if (c & 0x1903) {
            u32 n = v & 3;
            KzMeshHookGroup& g = KzMeshHooks.lighting;
            s32 b = hooks ? g.base : 0;
            if (hooks && g.base && g.begin) g.begin(g.base);
            for (u32 i = 0; i < n; i++) {
                // With hooks on, a channel callback replaces both setup calls for this index.
                if (hooks && KzMeshHooks.channel) {
                    KzMeshHooks.channel(b + (s32)i);
                    continue;
                }
                s32 on = !(v & 0x100), flagA = (v >> 12) & 1, vc = (v >> 11) & 1;
                TexStageSetup(b + (s32)i, on, flagA, vc, KzLightMask, 2, KzLightModel);
                // The index two higher is switched off in the same step. With n = 2 and b = 0,
                // indices 0 and 1 get the on flag while 2 and 3 get 0.
                TexStageSetup(b + (s32)i + 2, 0, flagA, vc, KzLightMask, 2, KzLightModel);
            }
            if (hooks) {
                GroupRecord(g, n);
                if (g.extraCount && g.extra) g.extra(b + (s32)n);
            }
        }
        if (c & 0xF0) {
            u32 m = (v >> 4) & 15;
            KzMeshHookGroup& g = KzMeshHooks.stages;
            f32 count = (f32)m;
            if (hooks) {
                GroupRecord(g, m);
                // The shader has to count the stages added by the hooks too: m = 2 with base 1 and
                // one extra sends 4.
                count = (f32)(m + g.base + g.extraCount);
            }
            const f32 k[4] = {count, 0, 0, 0};
            kzShaderConstantsSet(0, 155, k, 4);
            if (hooks && g.base && g.begin) g.begin(g.base);
            if (hooks && g.extraCount && g.extra) g.extra(g.base + (s32)m);
            MeshStageCache[0] = -1;
        }
        if (c & 0xF0000) MeshStageCache[1] = -1;
        // The mask also contains the lighting and stage counts, so the selector hooks run again
        // when either of those changes, not only when their own bits 16 to 19 do.
        if (hooks && (c & 0xF00F3)) {
            u32 sel = (v >> 16) & 15;
            KzMeshHookGroup& g = KzMeshHooks.selector;
            GroupRecord(g, sel);
            if (g.base && g.begin) g.begin((s32)sel);
            if (g.extraCount && g.extra) g.extra(g.base + (s32)sel);
        }
        return;
    }
    case 4:
        // kzDrawMeshSets reads the first two of these fields again from the cache to choose the
        // draw mode, so both places must agree on the bit positions.
        BlendFuncSet((s32)((v >> 11) & 7), (s32)((v >> 8) & 7), (s32)((v >> 14) & 3));
        return;
    case 5: {
        f32 col[4] = {(f32)(v >> 24) / 255.0f, (f32)((v >> 16) & 0xFF) / 255.0f,
                      (f32)((v >> 8) & 0xFF) / 255.0f, (f32)(v & 0xFF) / 255.0f}; // r, g, b, a
        kzMaterialColourSend(col);
        return;
    }
    // These types are accepted without effect, which keeps them out of the refusal log below.
    case 6:
    case 7:
        return;
    case 8:
        kzSetTextureStagePacked(v);
        return;
    case 9: {
        s32 s = (s32)((v >> 12) & 15);
        if (HooksOn()) {
            s += KzMeshHooks.selector.base;
            if (KzMeshHooks.texMatrix) {
                KzMeshHooks.texMatrix(s);
                return;
            }
        }
        const f32 p[4] = {((v >> 4) & 15) == 8 ? 4.0f : 0.0f, 0, 0, 0};
        kzShaderConstantsSet(1, s, p, 4);
        s32 index = (s32)((v >> 8) & 15);
        // An index of 8 or more still sends the constant above but sets no matrix.
        if (index < 8) ShaderStageMatrixSet(s, index);
        return;
    }
    case 10: {
        s32 idx = (s32)((v >> 16) & 15);
        u32 code = v & 15;
        if (code > 10) return;
        // Index 8 stands for no matrix: the selection (passed on as 255) changes no set, so
        // nothing is asked of the shader manager, which would refuse set 255 at every draw.
        if (idx == 8) return;
        if (HooksOn()) {
            idx += KzMeshHooks.stages.base;
            if (KzMeshHooks.matrixSelect) {
                KzMeshHooks.matrixSelect(idx);
                return;
            }
        }
        // The codes 0 to 10 map to 30 to 60 in steps of three; code 2 gives 36.
        ShaderBlendMatrixSelect((s32)((v >> 4) & 0xFF), idx, 30 + 3 * (s32)code);
        return;
    }
    default:
        GameLogRefuse("mesh model", "kzApplyMeshParams: parameter type %u has no handler", type);
        return;
    }
}

void kzApplyMeshParams(const KZS_MESH* mesh) {
    if (!mesh || !mesh->params || mesh->paramCount <= 0) return;
    const s32 count =
        (s32)kzMeshRecordsWithin(mesh->params, mesh->paramCount < 4096 ? (u32)mesh->paramCount : 4096u,
                               sizeof(KZS_MESH_PARAM), "kzApplyMeshParams: parameter list", mesh);
    for (s32 i = 0; i < count; i++) {
        const KZS_MESH_PARAM& p = mesh->params[i];
        // The cache arrays have 11 entries, so this test must come before they are indexed.
        if (p.type > 10) {
            GameLogRefuse("mesh model", "kzApplyMeshParams: parameter type %u has no handler", p.type);
            continue;
        }
        // With 0x21 cached and 0x31 new, changed is 0x10: for type 2 that redoes the stage and
        // selector groups but not the lighting.
        u32 changed = (KzMeshParamCache[p.type] ^ p.value) | KzMeshParamDirty[p.type];
        KzMeshParamCache[p.type] = p.value;
        // Cleared before Param runs, so dirty bits set during the call would survive for the next
        // mesh.
        KzMeshParamDirty[p.type] = 0;
        if (changed) Param(p.type, p.value, changed);
    }
}

static void DrawMesh(const KZS_MESH* m) {
    // Runs even for a mesh that turns out to have nothing to draw.
    if (KzPort.declUpdate) KzPort.declUpdate();
    if (!KzPort.displayListDraw || !m->primitives || m->primitiveSize <= 0) return;
    const u32 size =
        ConvertCountWithin(m->primitives, (u32)m->primitiveSize, 1, "kzDrawMeshSets: display list", m);
    if (size) KzPort.displayListDraw(m->primitives, (s32)size);
}

s32 kzDrawMeshSets(KZS_MESH_MODEL* model) {
    if (!model) return 0;
    if ((DrawCtrlFlags & DRAWCTRL_HOOKS) != MeshHookFlags) {
        // Group bases apply only with hooks on, so a change of that flag makes the cached type 2
        // value stale. These bits cover all three groups, which are redone at the next type 2
        // parameter.
        KzMeshParamDirty[2] |= 0xF00F3;
        MeshHookFlags = DrawCtrlFlags & DRAWCTRL_HOOKS;
        MeshStageCache[0] = MeshStageCache[1] = -1;
    }
    if (model->vertexAttribs) AttribSources(model->vertexAttribs, model);
    if ((MeshSetMask & 1) && model->opaqueMeshes) {
        const u32 count = kzMeshRecordsWithin(model->opaqueMeshes, model->opaqueCount, sizeof(KZS_MESH),
                                            "kzDrawMeshSets: mesh set", model);
        for (u32 i = 0; i < count; i++) {
            kzApplyMeshParams(&model->opaqueMeshes[i]);
            kzSetDrawModeOpaque();
            DrawMesh(&model->opaqueMeshes[i]);
        }
    }
    if ((MeshSetMask & 2) && model->translucentMeshes) {
        const u32 count = kzMeshRecordsWithin(model->translucentMeshes, model->translucentCount,
                                            sizeof(KZS_MESH), "kzDrawMeshSets: mesh set", model);
        for (u32 i = 0; i < count; i++) {
            kzApplyMeshParams(&model->translucentMeshes[i]);
            // The cache is read after the mesh's parameters were applied, so a mesh without a type
            // 4 entry uses the blend value left by an earlier one.
            u32 blend = KzMeshParamCache[4];
            u32 src = (blend >> 11) & 7, dst = (blend >> 8) & 7;
            // Alpha test is used only when neither factor is 1 and the surface format is 14. A
            // blend value of 0x2500 gives src 4 and dst 5 and passes the first two tests.
            if (src != 1 && dst != 1 && KzChunkSurfaceInfo && KzChunkSurfaceInfo->format == 14)
                kzSetDrawModeAlphaTest();
            else
                kzSetDrawModeTranslucent();
            DrawMesh(&model->translucentMeshes[i]);
        }
    }
    return 0;
}
