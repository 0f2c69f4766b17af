// Kart drawing and the race camera.
#include "src/Cart/ModeMain/cart_draw.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cartStartGoal.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/play_counters.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

// Last echo value whose loop was started. It is 0 or 1 once set; -1 matches neither, so the next
// Ambient call is sure to start a loop.
s32 KartAmbientState = -1;

namespace {
// The owner word of the ambient loop.
s32 g_ambientOwner = 28;

// The slot's raw work bytes hold this camera's state between frames: state, next state, elevation,
// last kart position and last request.
KartCamWork* CamWork(CameraSlot* slot) {
    return reinterpret_cast<KartCamWork*>(slot->work);
}

// With resolve 3 the routine supplies target, angles and distance; with resolve 0 it supplies pos
// and target outright. Follow is the one view here that sets colli.
void Follow(const TaskData1* d, s32 player) {
    CameraWork.resolve = 3;
    CameraWork.colli = 1;
    CameraWork.look = 0;
    CameraWork.target = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    CameraWork.ang[0] = TwoPlayerMode ? -910 : -1820;
    CameraWork.ang[1] = KartTrailYawLag(player);
    CameraWork.ang[2] = 0;
    CameraWork.dist = TwoPlayerMode ? 80.0f : 40.0f;
}

// The distance shrinks with the square of the frames left, so the approach slows towards the end.
// With one player it is 440 at frame 0, 140 at frame 150 and 40 at frame 300. That last value,
// like the 80 for two players, equals Follow's distance, so the hand-over does not jump.
void Intro(const TaskData1* d, KartCamWork* w, s32 frame) {
    const f32 left = (f32)(300 - frame);
    CameraWork.resolve = 3;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.target = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    CameraWork.ang[1] = d->ang[1];
    CameraWork.ang[2] = 0;
    if (TwoPlayerMode) {
        // Elevation is kept in the slot because each frame steps on from the last value. From
        // -9102 there are 8192 units to cover at 27, or 7282 at 24 with one player: about 303
        // steps either way, close to the intro's length.
        w->elevation = AngleApproach(w->elevation, -910, 27);
        CameraWork.dist = left * left / 90000.0f * 800.0f + 80.0f;
    } else {
        w->elevation = AngleApproach(w->elevation, -1820, 24);
        CameraWork.dist = left * left / 90000.0f * 400.0f + 40.0f;
    }
    CameraWork.ang[0] = w->elevation;
}

// The goal-in view: eye and target drift towards a side view of kart and vehicle.
void GoalIn(const CameraScreen* screen, const TaskData1* d, KartCamWork* w, const Task* limo) {
    const TaskData1* l = limo && limo->data1 ? limo->data1 : d;
    // Half the height and z gap between kart and vehicle, relative to the kart: kart at y 100 and
    // vehicle at 140 give 20. Without a vehicle, l is the kart itself and both values are 0.
    const f32 ty = (l->pos.y + d->pos.y) / 2.0f - d->pos.y;
    const f32 tz = (l->pos.z + d->pos.z) / 2.0f - d->pos.z;
    const KZS_VECTOR wantTarget = {50.0f, ty, tz};
    const KZS_VECTOR wantEye = {350.0f, ty + 300.0f, tz - 300.0f};
    // The current view is taken relative to where the kart was last frame and later added to where
    // it is now. The view thus travels with the kart, and only the offset drifts.
    KZS_VECTOR eye = {screen->view.pos.x - w->kart.x, screen->view.pos.y - w->kart.y, screen->view.pos.z - w->kart.z};
    KZS_VECTOR target = {screen->view.target.x - w->kart.x, screen->view.target.y - w->kart.y,
                         screen->view.target.z - w->kart.z};
    // Each frame closes 0.2% of the remaining gap, so with a fixed goal about 55% of it is still
    // left after 300 frames.
    KartLerp3(eye, &eye, wantEye, 0.002f);
    KartLerp3(target, &target, wantTarget, 0.002f);
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.pos = {d->pos.x + eye.x, d->pos.y + eye.y, d->pos.z + eye.z};
    CameraWork.target = {d->pos.x + target.x, d->pos.y + target.y, d->pos.z + target.z};
    CameraWork.ang[2] = 0;
    w->kart = d->pos;
}

// The loop restarts only when the echo value changes; restarting it every frame would cut it off.
// The address of g_ambientOwner is the key by which the old loop is stopped, so start and stop
// must pass the same variable.
void Ambient(Task* kart) {
    const s32 e = KartEchoUpdate(kart);
    if (e == KartAmbientState) return;
    SeStopOwner(&g_ambientOwner);
    SeLoop(28 + e, &g_ambientOwner, -50);
    KartAmbientState = e;
}
} // namespace

// The result is built in full before it is stored, so out may point to a, as GoalIn relies on. t
// is not clamped.
void KartLerp3(const KZS_VECTOR& a, KZS_VECTOR* out, const KZS_VECTOR& b, f32 t) {
    *out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

s32 KartEchoUpdate(Task* kart) {
    const KartWork* w = KartWorkOf(kart);
    if (!w || KartPathCount <= 0) return 0;
    // The second modulo brings a negative index into range: with 100 points, -1 becomes 99.
    const s32 p = ((w->pathIndex % KartPathCount) + KartPathCount) % KartPathCount;
    const s32 part = KartPathPart[p];
    if (part < 0 || part >= KartCourseLength) return 0;
    const s32 id = KartParts[part].id;
    return id >= 50 && id <= 71 ? 1 : 0;
}

// Clears the levels above the base and all adjustments before pushing the race routine, so nothing
// left from an earlier camera affects it.
void KartCameraStart(s32 player) {
    if (player < 0 || player >= CameraScreenCount || player >= CAMERA_SCREEN_MAX) return;
    CameraScreen& cs = CameraScreens[player];
    for (s32 l = CAMERA_LEVELS - 1; l > 0; --l) {
        cs.modes[l].id = 0;
        std::memset(&cs.adjusts[l], 0, sizeof cs.adjusts[l]);
    }
    std::memset(&cs.adjusts[0], 0, sizeof cs.adjusts[0]);
    cs.top = 0;
    CameraPushUser(player, 1, KartCameraRoutine);
    // Must be 0 before the routine first runs: a set flag would override KART_CAM_FIRST and skip
    // its setup.
    KartGoalReached = 0;
}

void KartCameraRoutine(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    Task* kart = s >= 0 && s < KART_MAX ? KartTasks[s] : nullptr;
    if (!kart || !kart->data1 || !KartWorkOf(kart)) return;
    const TaskData1* d = kart->data1;
    KartCamWork* w = CamWork(slot);
    const s32 frame = slot->counter;
    if (frame == 0) w->state = KART_CAM_FIRST;
    // Tested after the frame 0 reset and on every frame, so a reached goal overrides whatever
    // state the camera is in.
    if (KartGoalReached) w->state = KART_CAM_DECIDED;
    if (s == 0) KartCameraFrame = frame + 1;
    switch (w->state) {
    case KART_CAM_FIRST:
        // Course kinds 2 and up go from the intro to the countdown; the others go straight to
        // following the kart. The digit is already 3 during the intro.
        w->next = KartCourseKind >= 2 ? KART_CAM_COUNTDOWN : KART_CAM_FOLLOW;
        if (KartCourseKind >= 2) KartCountdownDigit = 3;
        KartAmbientState = -1;
        w->elevation = -9102;
        w->state = KART_CAM_INTRO;
        [[fallthrough]];
    case KART_CAM_INTRO:
        Intro(d, w, frame);
        if (frame >= 300) w->state = w->next;
        break;
    case KART_CAM_COUNTDOWN:
        CameraWork.resolve = 0;
        CameraWork.colli = 0;
        CameraWork.look = 0;
        // Requests the view already on screen, so the camera stands still where the intro left it.
        CameraWork.pos = screen->view.pos;
        CameraWork.target = screen->view.target;
        for (s32 i = 0; i < 3; ++i)
            CameraWork.ang[i] = screen->view.ang[i];
        // Digits change 60 frames apart, and at 480 the race start is created. These are exact
        // matches, so the counter must not skip a value.
        if (frame == 360) KartCountdownDigit = 2;
        if (frame == 420) KartCountdownDigit = 1;
        if (frame == 480) {
            KartCountdownDigit = 0;
            w->state = KART_CAM_FOLLOW;
            KartRaceStartCreate();
        }
        break;
    case KART_CAM_FOLLOW:
        Follow(d, s);
        if (KartLimoCaught) {
            w->state = KART_CAM_GOAL_IN;
            // GoalIn subtracts this position from the view on the next frame, so it must be set
            // before the state is first run. This frame still uses the follow view.
            w->kart = d->pos;
        }
        break;
    case KART_CAM_DECIDED:
        // Replays the request saved at the end of the previous frame, which freezes the camera.
        std::memcpy(&CameraWork, w->request, sizeof CameraWork);
        break;
    case KART_CAM_GOAL_IN:
        GoalIn(screen, d, w, KartWorkOf(kart)->limo);
        break;
    default:
        break;
    }
    static_assert(sizeof CameraWork == sizeof w->request);
    // Saved in every state so that KART_CAM_DECIDED has a last view to hold, whichever state it
    // interrupts.
    std::memcpy(w->request, &CameraWork, sizeof CameraWork);
    if (!TwoPlayerMode && s == 0) Ambient(kart);
}

// ---- Drawing ----

s32 KartIsFar(Task* task) {
    const KartWork* w = KartWorkOf(task);
    if (!w || !w->modelFar || !task->data1) return 0;
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    const KZS_VECTOR& c = CameraScreens[s].view.pos;
    const KZS_VECTOR& p = task->data1->pos;
    const f32 dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    return dx * dx + dy * dy + dz * dz > 40000.0f ? 1 : 0;
}

KartSignRecord KartSignState[2];
f32 KartSignScale;
f32 KartSignRaise;

namespace {
DataExportCache g_signModels[2];
DataExportCache g_specialTex;

// The kart data's list of the signs and the light sprites; null when the data module lacks it or
// its record does not lie whole within the module's data (neither is drawn then).
KZS_TEXTURE_LIST* SpecialList() {
    auto* list = static_cast<KZS_TEXTURE_LIST*>(
        DataExportOnce(&g_specialTex, "texlist_cartData_cartSpecial", "KartDraw"));
    return DataRecordWithin(list, sizeof(KZS_TEXTURE_LIST), "KartDraw") ? list : nullptr;
}

// The marker of player pad's kart, drawn over it on the other player's screen while it leads.
void KartSignDraw(const KartWork* w, s32 screen) {
    const s32 pad = w->pad;
    if (pad < 0 || pad > 1) return;
    // Recorded before the checks below, so position and rank stay current even on screens where no
    // marker is drawn.
    KartSignState[pad].pos = reinterpret_cast<const TaskData1*>(w->prev)->pos;
    KartSignState[pad].rank = w->rank;
    // Both markers share one size and height, worked out when pad 1 comes by, from pad 0's last
    // recorded position. Side by side they are 2 and 20; at 3700 units apart, 22 and 50.
    if (pad == 1) {
        const KZS_VECTOR& a = KartSignState[0].pos;
        const KZS_VECTOR& b = KartSignState[1].pos;
        const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
        KartSignScale = d * 20.0f / 3700.0f + 2.0f;
        KartSignRaise = d * 30.0f / 3700.0f + 20.0f;
    }
    if (!TwoPlayerMode || screen == pad || screen < 0 || screen > 1) return;
    const KartWork* own = KartTasks[screen] ? KartWorkOf(KartTasks[screen]) : nullptr;
    // A smaller rank is further ahead; on equal ranks neither marker shows.
    if (!own || w->rank >= own->rank) return;
    static const char* const kNames[2] = {"object_kart_1Psign_1Psign", "object_kart_2Psign_2Psign"};
    auto* sign = static_cast<KZS_OBJECT*>(DataExportOnce(&g_signModels[pad], kNames[pad], "KartDraw"));
    KZS_TEXTURE_LIST* tex = SpecialList();
    if (!sign || !tex) return;
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, 0.0f, KartSignRaise, 0.0f);
    // KartDraw has so far only moved the matrix to the kart, not turned it, so the raise is
    // straight up and the camera's yaw alone turns the marker to the viewer.
    kzRotateY(m, CameraScreens[screen].view.ang[1]);
    kzScale(KartSignScale, KartSignScale, KartSignScale);
    kzSetTextureList(tex);
    kzDrawObject(sign);
    kzPopMatrix();
}
} // namespace

void KartDraw(Task* task) {
    KartWork* w = KartWorkOf(task);
    TaskData1* d = task->data1;
    if (!w || !d) return;
    TaskData1 prev;
    std::memcpy(&prev, w->prev, sizeof prev);
    // Karts without a player are drawn at their current position. It is written back to w->prev
    // because KartSpecialFxDraw reads its position there; the angles in w->prev are left alone.
    if (!w->args.isPlayer) {
        prev.pos = d->pos;
        std::memcpy(w->prev, &prev, sizeof prev);
    } else if (!KartStoryRace) {
        KartSkyTex = 2;
    } else if (prev.pos.y > -2500.0f) {
        // Below -2500 the sky changes only on landing: a kart at -3000 still in the air keeps the
        // sky it had.
        KartSkyTex = 1; // the story kart high above the course sees the first sky
    } else if (w->onGround) {
        KartSkyTex = 2;
    }
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    const KZS_VECTOR& c = CameraScreens[s].view.pos;
    const f32 dx = prev.pos.x - c.x, dy = prev.pos.y - c.y, dz = prev.pos.z - c.z;
    // 25000000 is 5000 units squared. The sky choice comes first so that it does not depend on the
    // distance to the camera.
    if (dx * dx + dy * dy + dz * dz > 25000000.0f) return;
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, prev.pos.x, prev.pos.y - 5.0f, prev.pos.z);
    if (w->args.isPlayer) KartSignDraw(w, s);
    auto* model = static_cast<KZS_OBJECT*>(KartIsFar(task) ? w->modelFar : w->modelNear);
    if (!model) {
        kzPopMatrix();
        return;
    }
    if (w->texList) kzSetTextureList(static_cast<KZS_TEXTURE_LIST*>(w->texList));
    // Slope, then heading, then the body's own sway. KartReflectDraw repeats this order and the 5
    // unit drop, and KartTurn the first three turns, so a change here must be made there too.
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, w->yawOffset + d->ang[1] - 0x8000);
    kzRotateZ(m, w->tilt3 + w->bodyRoll);
    kzRotateX(m, w->airPitch + w->bodyPitch);
    kzRotateY(m, w->tilt2 + w->bodyYaw);
    if (w->args.kind >= 2 && w->hasWheels && model == w->modelNear) {
        // The wheels: the first three children, each read within its image.
        u32 i = 0;
        for (auto* wheel = const_cast<KZS_OBJECT*>(DataChildFirst(model, "kart wheels")); wheel && i < 3;
             wheel = const_cast<KZS_OBJECT*>(DataSiblingNext(wheel, ++i, "kart wheels"))) {
            // The spin is written into the model's own nodes, so it has to be set just before this
            // kart's draw; with the no-rotate flag left on, the angle would have no effect.
            wheel->evalFlags &= ~(u32)KZOBJ_NO_ROTATE;
            wheel->ang[0] = w->wheelSpin;
        }
    }
    kzTranslate(m, 0.0f, -1.0f, 0.0f);
    kzDrawObject(model);
    kzPopMatrix();
    // Called after the pop because the lights are placed in world coordinates.
    if (KartCourseKind >= 2 && KartCourseKind <= 4 && w->hasWheels) KartSpecialFxDraw(task);
}

namespace {
// The light sprite of the kart data: one frame of "texlist_cartData_cartSpecial" (its first entry).
const KZS_SPRITE_FRAME kLightFrame = {16, 16, 8, 8, 0, 0, 255, 255, 0, 0};
// Two pairs mirrored in x, in the kart's own axes. The order matters: KartSpecialFxDraw gives
// entries 2 and 3 different draw flags.
const KZS_VECTOR kLightPlaces[4] = {{-2.95f, 3.1f, 10.6f}, {2.95f, 3.1f, 10.6f}, {-4.15f, 5.0f, -9.1f}, {4.15f, 5.0f, -9.1f}};

// The kart's body rotation (z, x, then its heading) as a matrix.
void KartTurn(const KartWork* w, const TaskData1& prev, KZS_MATRIX* out) {
    *out = kzUnitMatrix;
    // Leaves out the body sway that KartDraw adds, so the lights do not lean with the body.
    kzRotateZ(out, prev.ang[2]);
    kzRotateX(out, prev.ang[0]);
    kzRotateY(out, w->yawOffset + prev.ang[1] - 0x8000);
}
} // namespace

void KartSpecialFxDraw(Task* task) {
    KartWork* w = KartWorkOf(task);
    if (!w || w->args.kind < 2 || w->args.kind > 7 || TwoPlayerMode) return;
    KZS_TEXTURE_LIST* tex = SpecialList();
    if (!tex) return;
    TaskData1 prev;
    std::memcpy(&prev, w->prev, sizeof prev);
    KZS_MATRIX turn;
    KartTurn(w, prev, &turn);
    // The material colour is global and fog is switched off for the lights, so both are put back
    // after the loop; an early return in between would leak them into later drawing.
    const KzColourF kept = ConstMaterialColour;
    EffFogOff();
    ConstMaterialColour = w->brake ? KzColourF{1.0f, 1.0f, 0.0f, 0.0f} : KzColourF{0.0f, 0.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < 4; ++i) {
        KZS_VECTOR at;
        // The matrix holds only rotation, so this turns the offset and the kart's position is
        // added afterwards, with the same 5 unit drop as the model.
        kzCalcPoint(&turn, &at, &kLightPlaces[i], 0);
        KZS_SPRITE sprite = {{prev.pos.x + at.x, prev.pos.y - 5.0f + at.y, prev.pos.z + at.z}, 1.0f, 1.0f, 0, tex,
                             &kLightFrame};
        kzDrawSprite3D(0, &sprite, i >= 2 ? 0x32u : 0x30u);
    }
    ConstMaterialColour = kept;
    EffFogRestore();
}

void KartReflectDraw(Task* task) {
    KartWork* w = KartWorkOf(task);
    if (!w || !w->args.isPlayer || !w->reflectTex) return;
    const s32 word = KartExParam(w, 5);
    // 0 and -1 both mean no shadow model. Going through u32 keeps an address with its top bit set
    // from being sign-extended on a 64-bit build.
    auto* shadow = word != 0 && word != -1 ? reinterpret_cast<KZS_OBJECT*>(static_cast<uintptr_t>(static_cast<u32>(word)))
                                           : nullptr;
    // The word is an address of the data module's: a shadow record elsewhere is not drawn.
    if (!shadow || !DataRecordWithin(shadow, sizeof(KZS_OBJECT), "kart shadow")) return;
    TaskData1 prev;
    std::memcpy(&prev, w->prev, sizeof prev);
    auto* matrix = reinterpret_cast<KZS_MATRIX*>(w->reflectMatrix);
    static_assert(sizeof(KZS_MATRIX) == sizeof w->reflectMatrix);
    // Fills w->reflectMatrix for the 128 target. On failure there is nothing to end or pop, hence
    // the plain return.
    if (!DrawToSquareTarget(128, &prev.pos, matrix, nullptr, nullptr,
                            static_cast<PortTextureObj*>(w->reflectTex)))
        return;
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, prev.pos.x, prev.pos.y - 5.0f, prev.pos.z);
        kzRotateZ(m, prev.ang[2]);
        kzRotateX(m, prev.ang[0]);
        kzRotateY(m, w->yawOffset + prev.ang[1] - 0x8000);
        kzRotateZ(m, w->tilt3 + w->bodyRoll);
        kzRotateX(m, w->airPitch + w->bodyPitch);
        kzRotateY(m, w->tilt2 + w->bodyYaw);
        kzDrawObject(shadow);
        kzPopMatrix();
    }
    RenderTargetEnd();
    // The inner push and pop are already balanced; this one takes off the matrix that
    // DrawToSquareTarget leaves on success.
    kzPopMatrix();
    const auto* binding = reinterpret_cast<const TextureBinding*>(w->reflect);
    // The matrix passed lies in the kart's work, not on the stack, so it outlives this call.
    PointLightAdd(&task->data1->pos, 1, 50.0f, binding, 0, matrix);
}
