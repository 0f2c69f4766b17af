// Scene playback (see newevent.h).
#include "src/Event/newevent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/launch_config.h"
#include "port/render_glue.h"
#include "src/Event/event_mode.h"
#include "src/Event/event_movie.h"
#include "src/Event/event_timeline.h"
#include "src/Event/loader.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/task.h"
#include "src/uvanim.h"

// Plays a loaded event: a frame clock selects the current scene and its local frame, and the draw
// passes pose camera, lights and entities from them. EventExec moves EventFrame by EventSpeed,
// EventSceneSelect turns it into EventScene and EventSceneFrame, and the display tasks read these
// globals. Scene 0 is drawn together with the selected scene, and its frame count is the length of
// the event. EventTimeReset starts the clock at 0.5, because at exactly 0 the display tasks draw
// nothing.
f32 EventFrame = 0.0f;
f32 EventFramePrev = 0.0f;
// Frames added per EventExec step, so at 0.5 a 300-frame event takes about 600 steps. Negative
// values play backwards.
f32 EventSpeed = 0.5f;
s32 EventScene = 1;
f32 EventSceneFrame = 0.0f;
s32 EventScenePrev = 0;
s32 EventCamIndex = 0;
// Index into the scene's cut list. It becomes -1 once a list that does not loop has run out, and
// then CutListDraw draws nothing until the scene changes or the time is reset.
s32 EventCutIndex = 0;
f32 EventCutTimer = 0.0f;
// While nonzero, EventSceneSelect runs the cut timer. It drops back to 0 at the end of each cut,
// so each further cut has to be requested again.
s32 EventCutAdvance = 0;
EventLightSlot EventLightSlots[4];
s32 EventShadowCount = 0;
s32 EventDebugKeyRepeat = 0;

namespace {
const char kNewEvent[] = "newevent";

struct ShadowSlot {
    TextureBinding binding; // the 256 x 256 render target
    KZS_MATRIX matrix;      // the caster's projection
};
ShadowSlot g_shadow[EVENT_SHADOW_SLOTS];

// Attachment state: the node matrices saved while a carrier tree is drawn.
struct AttachState {
    // Index 0 belongs to nodeA and treeA, index 1 to nodeB and treeB. A matrix is valid only while
    // its seen byte is set, and EventDisplay clears both at the start of a frame's drawing.
    KZS_MATRIX matrix[2];
    u8 seen[2];
};
AttachState g_attach[EVENT_ATTACHMENTS];
const EventAttachment* g_attachCarrier[EVENT_ATTACHMENTS]; // records whose carrier is being drawn
s32 g_attachCarrierCount = 0;
// Progress byte that shows each attachment (-2 always).
const s8 kAttachProgress[EVENT_ATTACHMENTS] = {0, 3, 4, 2, 16, 18, 10, 10, 12, 12, 11, 13, 25, 26, 27, -2, -2, -2};

// The bound is inclusive: lastScene is the highest valid index, not a count. Callers rely on the
// null result for a missing event or a bad index.
const EventSceneRec* SceneOf(s32 index) {
    const EventHeader* h = EventData;
    if (!h || index < 0 || index > h->lastScene) return nullptr;
    return &h->scenes[index];
}

s32 LastScene() {
    return EventData ? EventData->lastScene : 0;
}

// The nodes of a tree (root, its children and theirs; not the root's siblings), each within its
// image and no chain longer than a chain may run (a looping chain of a damaged file ends there).
void TreeHide(KZS_OBJECT* node, s32 depth, bool root) {
    const void* holder = nullptr;
    for (u32 step = 0; node; holder = node, node = root ? nullptr : node->sibling, ++step) {
        if (!ConvertSpanValid(node, KZS_OBJECT_CHUNK_SIZE) || !DataChainNode(holder, node, step, "event upgrade tree"))
            return;
        node->evalFlags |= 8;
        if (depth < 32) TreeHide(node->child, depth + 1, false);
    }
}

// Called for the nodes of a carrier tree while it is drawn, when the matrix stack top is that
// node's placement. Copying it here lets AttachmentsDraw place the attached trees later without
// walking the carrier again.
s32 AttachHook(KZS_OBJECT* node) {
    for (s32 i = 0; i < g_attachCarrierCount; i++) {
        const EventAttachment* a = g_attachCarrier[i];
        // The record's position in the event's table is also its index in g_attach, so the pointer
        // difference links the two.
        const s32 k = (s32)(a - EventData->attachments);
        if (k < 0 || k >= EVENT_ATTACHMENTS) continue;
        if (node == a->nodeA) {
            g_attach[k].matrix[0] = *kzMatrixStack.current;
            g_attach[k].seen[0] = 1;
        }
        if (node == a->nodeB) {
            g_attach[k].matrix[1] = *kzMatrixStack.current;
            g_attach[k].seen[1] = 1;
        }
    }
    return 0;
}

// Installs the attachment hook when the tree carries attachments.
void AttachHookFor(const KZS_OBJECT* tree) {
    g_attachCarrierCount = 0;
    if (!tree || !EventData || !EventData->attachments) return;
    for (s32 i = 0; i < EVENT_ATTACHMENTS; i++)
        if (EventData->attachments[i].carrier == tree) g_attachCarrier[g_attachCarrierCount++] = &EventData->attachments[i];
    if (g_attachCarrierCount) kzSetNodeHook(AttachHook);
}
void AttachHookClear() {
    // The count tells whether AttachHookFor installed the hook, so a hook is removed only when
    // this code set one.
    if (g_attachCarrierCount) kzSetNodeHook(nullptr);
    g_attachCarrierCount = 0;
}

// Runs after the layers are drawn, since it depends on the matrices AttachHook saved in the same
// frame. A carrier that was not drawn leaves its seen bytes at 0 and its attachments are passed
// over.
void AttachmentsDraw() {
    if (!EventData || !EventData->attachments) return;
    DrawCtrlFlags |= 0x2400;
    for (s32 k = 0; k < EVENT_ATTACHMENTS; k++) {
        const s8 p = kAttachProgress[k];
        // A value of 0 or more needs that upgrade: record 3 has 2, so it shows only with
        // Progress.upgrades[2] set. The value -2 passes both tests, while -1 would keep a record
        // hidden.
        if (p == -1 || (p >= 0 && !Progress.upgrades[p])) continue;
        const EventAttachment& a = EventData->attachments[k];
        KZS_OBJECT* trees[2] = {a.treeA, a.treeB};
        for (s32 j = 0; j < 2; j++) {
            if (!g_attach[k].seen[j] || !trees[j]) continue;
            // A tree is read (and its place set for the draw) only where the file's record may lead.
            if (!kzTreeNodeHeld(&a, trees[j], "event attachment")) continue;
            KZS_OBJECT* t = trees[j];
            // The tree's own position and angles are zeroed for the draw so that the saved node
            // matrix alone places it, then put back from this copy. Its scale stays in effect.
            const KZS_OBJECT keep = *t;
            t->pos[0] = t->pos[1] = t->pos[2] = 0.0f;
            t->ang[0] = t->ang[1] = t->ang[2] = 0;
            if (kzPushMatrix()) {
                *kzMatrixStack.current = g_attach[k].matrix[j];
                kzDrawObject(t);
                kzPopMatrix();
            }
            std::memcpy(t->pos, keep.pos, sizeof(keep.pos));
            std::memcpy(t->ang, keep.ang, sizeof(keep.ang));
        }
    }
    DrawCtrlFlags &= ~0x2400u;
}

// Light 1 is switched on, and light 2 is set or cleared explicitly because the mask outlives the
// entity: without the else branch, light 2 would carry over from an earlier entity.
void EntityLightsOn(const EventEntity* e) {
    KzLightMask |= 1u << 1;
    kzApplyLight(1);
    if (e->flags & EVENT_ENT_LIGHT2) {
        KzLightMask |= 1u << 2;
        kzApplyLight(2);
    } else {
        KzLightMask &= ~(1u << 2);
    }
}

// The pose of an entity of kinds 1-7 with its own tree.
void EntityPose(const EventEntity* e, s32 kind) {
    switch (kind) {
    case 2:
    case 6:
        kzDrawMotion(e->motion, e->tree, EventSceneFrame);
        break;
    case 3:
    case 7:
        kzDrawShapeMotionHooked(e->motion, e->shape, e->tree, EventSceneFrame, KZ_SHAPE_VALUES_CONSOLE_ORDER);
        break;
    default:
        if (e->tree) kzDrawObject(e->tree);
        break;
    }
}

// Point lights are picked around the mesh's own position within 1000 units, and switched off again
// so that they do not reach the next draw.
void MeshDrawLit(KZS_OBJECT* mesh) {
    const KZS_VECTOR at = {mesh->pos[0], mesh->pos[1], mesh->pos[2]};
    PointLightPick(&at, 1000.0f);
    PointLightSwitchOn(nullptr, nullptr);
    kzDrawMeshObject(mesh);
    PointLightSwitchOff();
}

void FogSwitch(u8 on) {
    KzFogEnable = on;
    kzUpdateFog();
}

// The entity's UV animation written into its model at the event frame.
void EntityUvAnim(const EventEntity* e) {
    if (e->uv && e->tree && e->tree->model)
        UvAnimApply(e->uv, static_cast<KZS_CHUNK_MODEL*>(e->tree->model), (u32)(s32)EventFrame);
}

// Cases leave by break, even when the matrix push fails, so that AttachHookClear at the end is
// reached and the hook never stays on for another entity's tree.
void EntityDrawMain(const EventEntity* e, s32 kind) {
    AttachHookFor(e->tree);
    switch (kind) {
    case 1:
        if (!kzPushMatrix()) break;
        EntityUvAnim(e);
        if (!e->tree) {
            if (e->mesh) MeshDrawLit(e->mesh);
        } else {
            kzDrawObject(e->tree);
        }
        kzPopMatrix();
        break;
    case 2:
    case 3:
    case 6:
    case 7:
        if (kind >= 6) EntityLightsOn(e);
        if (!kzPushMatrix()) break;
        EntityUvAnim(e);
        EntityPose(e, kind);
        kzPopMatrix();
        break;
    case 4:
        if (!kzPushMatrix()) break;
        // Kind 4 is drawn without fog. Fog is turned on again afterwards, not restored to an
        // earlier value.
        FogSwitch(0);
        EntityUvAnim(e);
        if (!e->tree) {
            if (e->mesh) kzDrawMeshObject(e->mesh);
        } else {
            kzDrawObject(e->tree);
        }
        FogSwitch(1);
        kzPopMatrix();
        break;
    // Hidden entities with a motion draw nothing, but their UV animation is still written into the
    // model.
    case 9:
        if (!kzPushMatrix()) break;
        EntityUvAnim(e);
        kzPopMatrix();
        break;
    default:
        break;
    }
    AttachHookClear();
}

// Renders the caster into the next free 256 x 256 target and registers it as a point light entry
// with the projection used. Slots go in draw order, so once EVENT_SHADOW_USED_MAX are taken, later
// casters get no shadow in that frame.
void EntityDrawShadow(const EventEntity* e, s32 kind) {
    if (!e->caster || EventShadowCount >= EVENT_SHADOW_USED_MAX) return;
    ShadowSlot& slot = g_shadow[EventShadowCount];
    if (!slot.binding.texture) return;
    EventShadowCount++;
    KZS_VECTOR centre = {0.0f, 0.0f, 0.0f};
    const s32 frame = (s32)EventSceneFrame;
    // The target is centred on what is drawn: the caster's own position when it has no motion, the
    // motion's root position when it has one, and the camera target for kind 9.
    if (kind == 1 || kind == 4) {
        centre = {e->caster->pos[0], e->caster->pos[1], e->caster->pos[2]};
    } else if (kind != 9) {
        EventMotionPoint(e->motion, frame, &centre);
    } else {
        centre = EventCameraTarget;
    }
    if (!DrawToSquareTarget(256, &centre, &slot.matrix, nullptr, nullptr, slot.binding.texture)) return;
    switch (kind) {
    case 1:
    case 4:
        kzDrawObject(e->caster);
        break;
    case 2:
    case 6:
        kzDrawMotion(e->motion, e->caster, EventSceneFrame);
        break;
    case 3:
    case 7:
        kzDrawShapeMotionHooked(e->motion, e->shape, e->caster, EventSceneFrame,
                                KZ_SHAPE_VALUES_CONSOLE_ORDER);
        break;
    default:
        break;
    }
    // A successful DrawToSquareTarget leaves a render target and a matrix open. Both are closed
    // here, before the slot is handed on.
    RenderTargetEnd();
    kzPopMatrix();
    PointLightAdd(&centre, 1, 50.0f, &slot.binding, (u32)(uintptr_t)&slot, &slot.matrix);
}

void CutListDraw(const EventSceneRec* sc) {
    const EventCutList* cl = sc ? sc->cuts : nullptr;
    // The index check also covers the -1 that marks a finished list, so after its last cut a list
    // that does not loop is no longer drawn.
    if (!cl || cl->count <= 0 || !cl->tree || EventCutIndex < 0 || EventCutIndex >= cl->count) return;
    const EventCutPair& pair = cl->cuts[EventCutIndex];
    if (!kzPushMatrix()) return;
    if (pair.shape)
        kzDrawShapeMotionHooked(pair.motion, pair.shape, cl->tree, EventCutTimer,
                                KZ_SHAPE_VALUES_CONSOLE_ORDER);
    else
        kzDrawMotion(pair.motion, cl->tree, EventCutTimer);
    kzPopMatrix();
}

// The reflections of one scene's marked entities in every plane.
void ReflectionsDraw(s32 scene) {
    const EventSceneRec* sc = SceneOf(scene);
    const EventPlanes* pl = EventData ? EventData->planes : nullptr;
    if (!sc || !pl || pl->count <= 0) return;
    for (s32 p = 0; p < pl->count && p < EVENT_PLANES_MAX; p++) {
        const EventPlane& plane = pl->planes[p];
        const f32* c0 = plane.corner[0];
        const f32 a[3] = {plane.corner[1][0] - c0[0], plane.corner[1][1] - c0[1], plane.corner[1][2] - c0[2]};
        const f32 b[3] = {plane.corner[2][0] - c0[0], plane.corner[2][1] - c0[1], plane.corner[2][2] - c0[2]};
        // Cross product of the two plane edges that leave corner 0. Its length only serves to
        // normalise the direction below.
        KZS_VECTOR n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const f32 len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        //! a degenerate plane has no normal: it mirrors nothing; nor has one whose corners lie
        //! so far apart that the normal runs past a float (a damaged file)
        if (!(len > 1e-6f) || !std::isfinite(len)) continue;
        const f32 dx = -n.x / len, dz = -n.z / len;
        // Rounding can push the quotient slightly past 1, and asin would then return NaN, so it is
        // clamped first.
        const f32 dy = std::clamp(-n.y / len, -1.0f, 1.0f);
        // Pitch and yaw that turn the z axis onto the plane's normal, with 65536 units to a full
        // turn. For a floor with dy = -1, -asin(-1) is a quarter turn, about 16384.
        const KZS_ANGLE t = kzFloatToInt(-std::asin(dy) * 65536.0f / 6.2831853f);
        const KZS_ANGLE w = kzFloatToInt(std::atan2(dx, dz) * 65536.0f / 6.2831853f);
        const u32 ctrlWas = DrawCtrlFlags;
        const KzColourF colourWas = ConstMaterialColour;
        for (s32 i = 0; i < sc->entityCount; i++) {
            const EventEntity* e = &sc->entities[i];
            if (!(e->flags & EVENT_ENT_REFLECTED)) continue;
            const s32 kind = EventEntityKind(e);
            // Fogless entities (4) and hidden ones (9) are not mirrored.
            if (kind != 1 && kind != 2 && kind != 3 && kind != 6 && kind != 7) continue;
            if (kind >= 6) EntityLightsOn(e);
            if (kzPushMatrix()) {
                // Mirrors across the plane: the calls move corner 0 to the origin, turn the normal
                // onto z, flip z, and undo the turn and the move. Matrix calls act on points in
                // reverse order, so the last translate is applied first. The order must stay
                // symmetric or the image leaves the plane.
                kzTranslateOpt(nullptr, c0[0], c0[1], c0[2]);
                if (w) kzRotateYOpt(w, nullptr);
                if (t) kzRotateXOpt(t, nullptr);
                kzScaleOpt(nullptr, 1.0f, 1.0f, -1.0f);
                if (t) kzRotateXOpt((KZS_ANGLE)-t, nullptr);
                if (w) kzRotateYOpt((KZS_ANGLE)-w, nullptr);
                kzTranslateOpt(nullptr, -c0[0], -c0[1], -c0[2]);
                // The materials keep their colours and lose alpha down to the plane's opacity.
                DrawCtrlFlags = (DrawCtrlFlags & ~DRAWCTRL_CONST_MATERIAL) | DRAWCTRL_ADD_MATERIAL;
                // The first component is added to the material's alpha: an opacity of 30 gives 0.3
                // - 1 = -0.7, so an opaque material ends at 0.3. The colour parts add 0.
                ConstMaterialColour = {pl->opacity[p] / 100.0f - 1.0f, 0.0f, 0.0f, 0.0f};
                EntityPose(e, kind == 1 ? 0 : kind);
                kzPopMatrix();
            }
        }
        DrawCtrlFlags = ctrlWas;
        ConstMaterialColour = colourWas;
    }
}

void CameraPose() {
    const EventSceneRec* sc = SceneOf(EventScene);
    if (sc && sc->cameraCount > 0) {
        // An index past the end returns to camera 0, which lets the debug key simply count
        // upwards.
        if (EventCamIndex >= sc->cameraCount || EventCamIndex < 0) EventCamIndex = 0;
        //! a scene without camera motions keeps the last camera
        if (sc->cameras[EventCamIndex]) {
            // The motion writes into a copy while EventCamera serves as its input. Only position,
            // direction, roll and angle are taken back, so the other camera fields are kept.
            KZS_CAMERA posed = EventCamera;
            const KzCameraMotionOut out = {&posed.pos, &posed.vector, &posed.roll, &posed.angle};
            kzGetMotionCamera(&out, &EventCamera, sc->cameras[EventCamIndex], EventSceneFrame);
            EventCamera.pos = posed.pos;
            EventCamera.vector = posed.vector;
            EventCamera.roll = posed.roll;
            EventCamera.angle = posed.angle;
        }
    }
    KZS_CAMERA view = EventCamera;
    // The roll is negated only in the copy given to the library. EventCamera keeps the motion's
    // sign for the next frame.
    view.roll = (KZS_ANGLE)-view.roll;
    kzSetCamera(&view);
    KZS_VECTOR d = EventCamera.vector;
    kzUnitVector(&d);
    EventCameraPos = EventCamera.pos;
    // A point 500 units ahead along the view direction. The shadow pass centres kind 9 on it.
    EventCameraTarget = {EventCamera.pos.x + 500.0f * d.x, EventCamera.pos.y + 500.0f * d.y,
                         EventCamera.pos.z + 500.0f * d.z};
}

// Needs CameraPose first, because slot 0's direction is turned by the matrix on top of the stack.
// Slots 0 and 1 feed library lights 1 and 2, the ones EntityLightsOn switches.
void LightsApply() {
    for (s32 i = 0; i < 2; i++) {
        EventLightSlot& s = EventLightSlots[i];
        KZS_VECTOR d = {s.dir[0], s.dir[1], s.dir[2]};
        //! a zero direction lights nothing new: the light keeps its last vector
        if (kzUnitVector(&d) <= 0.0f) continue;
        kzSetLightColor(i + 1, s.colour[0], s.colour[1], s.colour[2]);
        // The slot keeps the world direction: a key that holds fills it once, and the view turn
        // of every frame goes to the light alone (kept in the slot it would be added again each
        // frame and the light would spin with the camera's turn).
        s.dir[0] = d.x, s.dir[1] = d.y, s.dir[2] = d.z;
        if (i == 0 && kzMatrixStack.current) kzCalcPoint(kzMatrixStack.current, &d, &d, 1);
        // The light is placed far out against its direction, hence the negative factor.
        kzSetLightVector(i + 1, d.x * -100000.0f, d.y * -100000.0f, d.z * -100000.0f);
    }
    const EventLightSlot& s0 = EventLightSlots[0];
    f32 amb[3];
    for (s32 k = 0; k < 3; k++) {
        // Ambient strength times colour, raised by a fifth and capped at 1: 0.5 with 0.8 gives
        // 0.48, while 1 with 1 gives 1.2 and is cut to 1.
        amb[k] = s0.ambient * s0.ambientColour[k] * 1.2f;
        if (amb[k] > 1.0f) amb[k] = 1.0f;
    }
    kzSetAmbient(amb[0], amb[1], amb[2]);
}

// Stops the clock and the drawing together: EventExec and the three display tasks test it first,
// so time does not run on while nothing is shown.
bool Frozen() {
    return GamePauseByte || MoviePlaying || EventModeState == EVMODE_OPENING || EventModeState == EVMODE_SAVE_WAIT;
}

void TextureAnimStep() {
    const EventTexAnim* ta = EventData ? EventData->texAnim : nullptr;
    if (!ta || !ta->models) return;
    const s32 frame = (s32)EventFrame;
    for (s32 i = 0; i < ta->pairCount; i++) {
        const EventTexFrame& f = ta->frames[i];
        //! a pair without frames would divide by zero: it is passed over
        if (f.count <= 0) continue;
        const u32 room = ConvertRoomFrom(ta->models) / sizeof(EventTexAnimModel);
        // The model list ends at an entry without a tree. The room left in the file bounds the
        // walk if that end mark is absent.
        for (u32 m = 0; m < room && ta->models[m].tree; m++) {
            const EventTexAnimModel& model = ta->models[m];
            // count entries of 4 bytes, the product taken wide: a count beyond the file's reach is
            // no list at all.
            const u64 bytes = (u64)(u32)model.count * 4;
            if (model.count <= 0 || bytes > 0xFFFFFFFFu || !ConvertSpanValid(model.refs, (u32)bytes)) continue;
            for (s32 j = 0; j < model.count; j++) {
                EventTexAnimRef* r = model.refs[j];
                // Only references whose original texture equals the animation's first one are
                // changed. The word must also be 2-byte aligned and lie within the loaded data
                // before it is written.
                if (!r || !ConvertSpanValid(r, sizeof(EventTexAnimRef)) || r->texture != f.base ||
                    ((uintptr_t)r->word & 1) != 0 || !ConvertSpanValid(r->word, 2))
                    continue;
                *r->word = (u16)((*r->word & 0xC000) | ((f.base + frame % f.count) & 0x3FFF));
            }
        }
    }
}
} // namespace

void EventEntityLights(const EventEntity* entity) {
    if (entity) EntityLightsOn(entity);
}

void EventTimeReset() {
    EventSpeed = 0.5f;
    EventFrame = 0.5f;
    EventFramePrev = 0.0f;
    EventCutTimer = 0.0f;
    EventCutAdvance = 0;
    EventCutIndex = 0;
    // Scene 0 is put in place first so that EventSceneSelect, which picks 1 or higher, sees a
    // scene change.
    EventScenePrev = 0;
    EventScene = 0;
    EventCamIndex = 0;
    EventSceneSelect();
}

// Finds the scene by adding up frame counts from scene 1, since scene 0 spans the whole event. The
// last scene takes whatever time is left, and a changed scene restarts its cuts.
void EventSceneSelect() {
    const s32 last = LastScene();
    s32 index = 1;
    f32 sum = 0.0f;
    if (EventFrame > 0.0f) {
        while (index < last) {
            const EventSceneRec* sc = SceneOf(index);
            const f32 count = sc ? (f32)sc->frameCount : 0.0f;
            // A scene is left once the time passes its last frame. If scene 1 has 100 frames,
            // frame 99 is still scene 1, while 99.5 selects scene 2 with a local frame of -0.5,
            // which is raised to 0 below.
            if (!(sum + count - 1.0f < EventFrame)) break;
            sum += count;
            index++;
            if (!(sum < EventFrame)) break;
        }
    }
    EventScenePrev = EventScene;
    EventScene = index;
    EventSceneFrame = EventFrame - sum;
    if (EventSceneFrame < 0.0f) EventSceneFrame = 0.0f;
    if (EventScene != EventScenePrev) {
        EventCutTimer = 0.0f;
        EventCutAdvance = 0;
        EventCutIndex = 0;
    }
    if (!EventCutAdvance) return;
    const EventSceneRec* sc = SceneOf(EventScene);
    const EventCutList* cl = sc ? sc->cuts : nullptr;
    //! a scene without a cut list, or a list without cuts, never advances
    if (!cl || cl->count <= 0 || EventCutIndex < 0 || EventCutIndex >= cl->count) return;
    EventCutTimer += EventSpeed;
    const KZS_MOTION* m = cl->cuts[EventCutIndex].motion;
    // A cut without a motion has length 0, so it ends on its first step when playing forwards.
    const f32 length = m ? (f32)(u32)m->frameCount : 0.0f;
    if (EventCutTimer < length) return;
    EventCutIndex++;
    EventCutTimer = 0.0f;
    EventCutAdvance = 0;
    // Past the last cut the list starts over or goes to -1. The -1 also stops the advance code
    // above until the index is reset.
    if (EventCutIndex >= cl->count) EventCutIndex = cl->loop ? 0 : -1;
}

// Gets the motion's root position at a whole frame by evaluating it on a blank stand-alone node,
// so no model tree is needed. It makes MotionStateA the current motion state. The point is zeroed
// first, so it is defined even when 0 is returned.
s32 EventMotionPoint(const KZS_MOTION* motion, s32 frame, KZS_VECTOR* out) {
    if (out) *out = {0.0f, 0.0f, 0.0f};
    if (!motion || !motion->data || !out) return 0;
    const s32 lastFrame = (s32)motion->frameCount - 1;
    // The upper limit is applied before the lower one, so a motion with a frame count of 0 ends at
    // frame 0 instead of -1.
    if (frame > lastFrame) frame = lastFrame;
    if (frame < 0) frame = 0;
    KZS_OBJECT root = {};
    root.scale[0] = root.scale[1] = root.scale[2] = 1.0f;
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(motion, (f32)frame);
    f32 pos[3] = {0.0f, 0.0f, 0.0f}, scale[3];
    KZS_ANGLE ang[3];
    kzGetNodeTransformAngles(&root, pos, ang, scale);
    *out = {pos[0], pos[1], pos[2]};
    return 1;
}

// Picks the drawing path: 0 nothing, 1 still, 2 motion, 3 motion with shape, 4 still without fog,
// 6 and 7 the lit forms of 2 and 3, 9 hidden. For events 360 and 361 it depends on EventCamera, so
// CameraPose must run earlier in the frame.
s32 EventEntityKind(const EventEntity* e) {
    if (!e || (!e->tree && !e->mesh)) return 0;
    if (EventCurrent == 360 || EventCurrent == 361) {
        if (!e->motion && (e->flags & EVENT_ENT_NOFOG)) return 4;
        KZS_VECTOR p;
        if (!EventMotionPoint(e->motion, (s32)EventSceneFrame, &p)) p = {e->pos[0], e->pos[1], e->pos[2]};
        KZS_VECTOR d = EventCamera.vector;
        if (kzUnitVector(&d) > 0.0f) {
            const KZS_VECTOR r = {-d.z, 0.0f, d.x}; // d x (0, 1, 0)
            f32 s = std::sqrt(d.x * d.x + d.z * d.z);
            if (s > 1.0f) s = 1.0f;
            const KZS_VECTOR c = EventCamera.pos;
            // Three reference points behind the camera drop entities out of view. Looking level
            // along +z from the origin, they lie at z = -750, -1150 and -3750. Anything behind the
            // first is dropped, as is anything more than about 45 degrees to the side of the
            // second or above or below the third. Setting them back leaves a margin for large
            // models whose origin is off screen.
            const KZS_VECTOR p1 = {c.x - 750.0f * s * d.x, c.y - 750.0f * s * d.y, c.z - 750.0f * s * d.z};
            if ((p.x - p1.x) * d.x + (p.y - p1.y) * d.y + (p.z - p1.z) * d.z < 0.0f) return 0;
            const KZS_VECTOR p2 = {p1.x - 400.0f * d.x, p1.y - 400.0f * d.y, p1.z - 400.0f * d.z};
            KZS_VECTOR u = {p.x - p2.x, p.y - p2.y, p.z - p2.z};
            if (kzUnitVector(&u) > 0.0f && std::fabs(r.x * u.x + r.z * u.z) > 0.707f) return 0;
            const KZS_VECTOR p3 = {p2.x - 2600.0f * d.x, p2.y - 2600.0f * d.y, p2.z - 2600.0f * d.z};
            u = {p.x - p3.x, p.y - p3.y, p.z - p3.z};
            if (kzUnitVector(&u) > 0.0f && std::fabs(u.y) > 0.707f) return 0;
        }
    }
    if (!e->motion) return (e->flags & EVENT_ENT_NOFOG) ? 4 : 1;
    if (e->flags & EVENT_ENT_HIDDEN) return 9;
    // An entity counts as lit only with the lit flag set and the unlit flag clear. With both set,
    // unlit wins.
    const bool unlit = (e->flags & EVENT_ENT_UNLIT) || !(e->flags & EVENT_ENT_LIT);
    if (e->shape) return unlit ? 3 : 7;
    return unlit ? 2 : 6;
}

// Draws one layer of one scene in list order; pass 0 draws the models and any other pass their
// shadows. A scene index out of range draws nothing.
void EventDrawLayer(s32 scene, s32 layer, s32 pass) {
    const EventSceneRec* sc = SceneOf(scene);
    if (!sc) return;
    for (s32 i = 0; i < sc->entityCount; i++) {
        const EventEntity* e = &sc->entities[i];
        if (e->layer != layer) continue;
        if (EventCurrent == 24 && scene == 1 && i == 8) continue;
        const s32 kind = EventEntityKind(e);
        if (kind == 0) continue;
        if (pass == 0) {
            // The per-event drawing flags pick a library flag for a few entities: two entities of
            // event 207 draw their materials with the forced blend mode 3; the plain chunk trees of
            // events 22, 131 and 200, and entity 4 of event 131's scenes 4 and 5, draw on the
            // chunk drawer's alternative pixel path.
            const bool special = (e->flags & (EVENT_ENT_DRAWFLAGS | EVENT_ENT_UNLIT)) != 0;
            const bool posed = kind == 2 || kind == 6;
            const bool blend3 = special && EventCurrent == 207 && posed &&
                                ((scene == 7 && i == 3) || (scene == 9 && i == 2));
            const bool pixelMode =
                special &&
                ((kind == 1 && e->tree && (EventCurrent == 22 || EventCurrent == 131 || EventCurrent == 200)) ||
                 (EventCurrent == 131 && posed && (scene == 4 || scene == 5) && i == 4));
            // Both library flags are saved and put back around the draw, so a special entity does
            // not change how the following ones are drawn.
            const u8 destWas = KzForceDestThree;
            const u8 pixelWas = ChunkPixelModeFlag;
            if (blend3) KzForceDestThree = 1;
            if (pixelMode) ChunkPixelModeFlag = 1;
            EntityDrawMain(e, kind);
            KzForceDestThree = destWas;
            ChunkPixelModeFlag = pixelWas;
        } else {
            EntityDrawShadow(e, kind);
        }
    }
    if (pass == 0 && layer == 0) {
        // The cut list belongs to layer 0 and is drawn after that layer's entities.
        CutListDraw(sc);
        DrawCtrlFlags &= ~0x2400u;
    }
}

// The table holds three runs of EVENT_UPGRADE_TREES roots. With the upgrade owned, the entry in
// the third run is hidden; otherwise those in the first two are. Indices above 28 count as not
// owned. Hiding only sets flags, so a later change of progress does not bring a tree back.
void EventUpgradeTreesHide() {
    KZS_OBJECT** t = EventData ? EventData->upgradeTrees : nullptr;
    if (!t) return;
    for (s32 k = 0; k < EVENT_UPGRADE_TREES; k++) {
        const bool has = k <= 28 && Progress.upgrades[k];
        if (has) {
            TreeHide(t[2 * EVENT_UPGRADE_TREES + k], 0, true);
        } else {
            TreeHide(t[k], 0, true);
            TreeHide(t[EVENT_UPGRADE_TREES + k], 0, true);
        }
    }
}

void EventDeformCreate() {
    KZS_OBJECT** holder = EventData ? EventData->deformTree : nullptr;
    // Each node is read only within the loaded file, as the upgrade trees' are.
    const auto held = [](KZS_OBJECT* node) { return node && ConvertSpanValid(node, KZS_OBJECT_CHUNK_SIZE); };
    KZS_OBJECT* tree = holder ? *holder : nullptr;
    KZS_OBJECT* child = held(tree) ? tree->child : nullptr;
    KZS_OBJECT* sibling = held(child) ? child->sibling : nullptr;
    // Both nodes are needed, and an existing first copy means the work is already done, so a
    // second call changes nothing.
    if (!held(child) || !held(sibling) || EventDeformCopies[0]) return;
    EventDeformCopies[0] = ModelDeformCreate(child);
    EventDeformCopies[1] = ModelDeformCreate(sibling);
    if (!EventDeformCopies[0] || !EventDeformCopies[1] || !EventDeformCopies[0]->copy ||
        !EventDeformCopies[1]->copy) {
        GameLogWarn("event %d: the deformable copies cannot be made", (int)EventCurrent);
        // The two copies are used as a pair, so if either fails both are released and the pointers
        // cleared. The file's tree has not been changed yet and keeps its original nodes.
        for (ModelDeform*& d : EventDeformCopies) {
            if (!d) continue;
            ModelDeformFree(d);
            MemFreeG(d, kNewEvent, 1890);
            d = nullptr;
        }
        return;
    }
    for (ModelDeform* d : EventDeformCopies) {
        d->mode = 5;
        d->amplitude = 0.4f;
        d->frequency = 0x3000;
        d->speed = 1792;
        d->spare = 0;
        d->copy->evalFlags &= ~2u;
    }
    KZS_OBJECT* first = EventDeformCopies[0]->copy;
    KZS_OBJECT* second = EventDeformCopies[1]->copy;
    // The copies take the place of the original child and its sibling in the tree, so drawing the
    // tree shows the deformed models.
    tree->child = first;
    first->sibling = second;
    // Negating x and z together equals a half turn about the vertical axis, so the second copy
    // faces the opposite way.
    second->scale[0] = -1.0f;
    second->scale[2] = -1.0f;
    second->evalFlags &= ~4u;
}

void EventDeformApply() {
    for (ModelDeform* d : EventDeformCopies)
        if (d) ModelDeformApply(d);
}

void EventShadowSlotsCreate() {
    for (ShadowSlot& s : g_shadow) {
        // Slots that already have a texture are kept, so calling this again creates only the
        // missing ones.
        if (s.binding.texture) continue;
        PortTextureObj* tex = TextureCreate(256, 256, 2, 0);
        TextureBindingInit(&s.binding, tex, 0, 0, 0);
        s.matrix = kzUnitMatrix;
    }
}

void EventShadowSlotsRelease() {
    for (ShadowSlot& s : g_shadow) {
        if (s.binding.texture) TextureDelete(s.binding.texture);
        // Clearing the binding makes EntityDrawShadow skip the slot and lets
        // EventShadowSlotsCreate fill it again.
        s.binding = {};
    }
}

f32 EventSideBarWidth(s32 event) {
    static const s16 kEvents[] = {21, 24, 25, 100, 101, 126, 128, 129, 203, 205, 206, 360, 361, 409};
    bool listed = false;
    for (s16 n : kEvents)
        listed = listed || n == event;
    if (!listed || WindowHeight <= 0.0f) return 0.0f;
    // Compares the window's shape with 640 x 480. A 1280 x 720 window gives 2 / 1.5 = 1.333, so
    // each side gains 320 * 0.333, about 106.7 units. Windows of 4:3 or narrower give 0.
    const f32 r = (WindowWidth / 640.0f) / (WindowHeight / 480.0f);
    return r > 1.0f ? 320.0f * (r - 1.0f) : 0.0f;
}

void EventExec(Task*) {
    if (Frozen() || !EventData) return;
    const EventSceneRec* s0 = SceneOf(0);
    const f32 t = s0 ? (f32)s0->frameCount : 0.0f;
    EventFramePrev = EventFrame;
    EventFrame += EventSpeed;
    if (EventLoop) {
        // Looping keeps the clock between 1 and t - 1. With t = 300, reaching 299 returns to 1,
        // and running backwards below 1 goes to 299 with the previous frame set to 300, so it
        // still lies on the side the clock came from.
        if (EventFrame >= t - 1.0f) {
            EventFrame = 1.0f;
        } else if (EventFrame < 1.0f) {
            EventFrame = t - 1.0f;
            EventFramePrev = t;
        }
    } else if (EventFrame >= t - 1.0f) {
        // The clock is held at the last valid frame. Frozen does not test for the end state, so
        // that frame can go on being drawn.
        EventModeState = EVMODE_END;
        EventFrame = t - 1.0f;
    } else if (EventFrame < 1.0f) {
        EventFrame = 1.0f;
    }
    EventSceneSelect();
    TextureAnimStep();
}

void EventDisplay(Task*) {
    if (Frozen() || !EventData || EventFrame == 0.0f) return;
    kzSetBackColor3(0xFF000000u, 0xFF000000u, 0xFF000000u);
    // The scene's models draw with the event's own textures, whatever list an overlay left.
    kzSetTextureList(EventData->texList);
    // The order matters: lights and entity kinds need the camera, reflections come before the
    // models, and the attachment records are cleared after the reflections but before the layers
    // that fill them.
    CameraPose();
    LightsApply();
    ReflectionsDraw(0);
    ReflectionsDraw(EventScene);
    std::memset(g_attach, 0, sizeof(g_attach));
    AttachHookClear();
    for (s32 layer = 0; layer < EVENT_LAYERS; layer++) {
        EventDrawLayer(0, layer, 0);
        EventDrawLayer(EventScene, layer, 0);
    }
    AttachmentsDraw();
    EventLensFlareDraw();
    EventGlareDraw();
}

void EventShadowDisplay(Task*) {
    if (Frozen() || !EventData || EventFrame == 0.0f || !EventData->shadowPass) return;
    kzSetTextureList(EventData->texList);
    // The camera is posed here as well, because entity selection in some events and the centre for
    // kind 9 depend on it. Resetting the slot count then lets this frame use the shadow targets
    // from the start.
    CameraPose();
    EventShadowCount = 0;
    for (s32 layer = 0; layer < EVENT_LAYERS; layer++) {
        EventDrawLayer(0, layer, 1);
        EventDrawLayer(EventScene, layer, 1);
    }
    // Puts the full-screen viewport back after the square shadow targets.
    ViewportSetRect(&ViewportDefaultRect);
    ViewportApply(VIEWPORT_FULL);
}

void EventDisplay2(Task*) {
    if (Frozen() || !EventData || EventFrame == 0.0f) return;
    kzSetBackColor3(EventBackColour, EventBackColour, EventBackColour);
    // The top byte of the overlay colour is its alpha. At 0 nothing is drawn, and at 255 the
    // polygon is drawn with mode 0 instead of 1.
    const u32 a = EventOverlayColour >> 24;
    if (!a) return;
    // Event 361 is passed because it is in the list of wide events, so the overlay covers the
    // sides whichever event is playing.
    const f32 bar = EventSideBarWidth(361); // the widest screen the window shows
    const f32 x0 = -bar, x1 = 640.0f + bar;
    const KzScreenColVertex v[4] = {{x0, 0.0f, 0.0f, EventOverlayColour},
                                    {x1, 0.0f, 0.0f, EventOverlayColour},
                                    {x0, 480.0f, 0.0f, EventOverlayColour},
                                    {x1, 480.0f, 0.0f, EventOverlayColour}};
    kzDrawPolygon2D(a != 255 ? 1 : 0, 4, v);
}

void EventDebugExec(Task*) {
    const KZS_PAD& pad = PlayerPad[0];
    if (EventDebugKeyRepeat > 0) EventDebugKeyRepeat--;
    if (pad.on & (1u << 16)) {
        EventSpeed += 0.01f;
        EventDebugKeyRepeat = 100;
    }
    if (pad.on & (1u << 17)) {
        EventSpeed -= 0.01f;
        EventDebugKeyRepeat = 100;
    }
    // Holding this button stops the clock, and a fresh press of a direction bit moves it by 1 or
    // 10 frames for that step. The tests run in order, so with several pressed the last match sets
    // the speed.
    if (pad.on & (1u << 1)) {
        EventSpeed = 0.0f;
        const u32 press = PadPress[0];
        if (press & 0x10) EventSpeed = 1.0f;
        if (press & 0x20) EventSpeed = -1.0f;
        if (press & 0x80) EventSpeed = 10.0f;
        if (press & 0x40) EventSpeed = -10.0f;
    }
    if ((pad.on & (1u << 10)) && (pad.press & (1u << 9))) EventTimeReset();
    // Player 2's controller itself: outside two-player play its per-player record stays idle.
    if ((PortPad[1] ? PortPad[1]->press : 0u) & (1u << 9)) EventCamIndex++;
}
