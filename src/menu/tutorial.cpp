// Tutorial screen (row 16): the guide robot flying beside a list of five move pages, and the
// chosen page's picture. The tutorial flow sets the elements, the robot's flight mode and face,
// the camera zoom, the list cursor and the page; the screen only animates and draws.
#include <cstring>

#include "engine/shader_manager.h"
#include "port/launch_config.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"

TutorialRecord TutorialRec;
TutorialState TutorialWork;

const f32 TutorialWaypoints[TUTORIAL_WAYPOINTS][3] = {
    {-2.362469f, 2.613699f, 10.7f}, {8.0f, 0.0f, -2.0f},    {10.0f, 5.0f, -30.0f},  {10.0f, 10.0f, -30.0f},
    {10.0f, 15.0f, -30.0f},         {20.0f, 5.0f, -30.0f},  {20.0f, 10.0f, -30.0f}, {20.0f, 15.0f, -30.0f},
    {30.0f, 5.0f, -35.0f},          {30.0f, 10.0f, -35.0f}, {30.0f, 15.0f, -35.0f}, {40.0f, 5.0f, -40.0f},
    {40.0f, 10.0f, -40.0f},
};

namespace {
enum : s32 { FRAMES = 24, PAGE_FRAMES = 8, HOME = 1, DEFAULT_FACE = 13 };
constexpr f32 FADE_STEP = 1.0f / 30.0f;
constexpr f32 SPEED_STEP = 0.005f, SPEED_MAX = 0.5f;

KZS_TEXTURE_NAME g_names[FRAMES];
KZS_TEXTURE_LIST g_list = {g_names, FRAMES};
KZS_SPRITE_FRAME g_frames[FRAMES];
KZS_TEXTURE_NAME g_pageNames[TUTORIAL_PAGES][PAGE_FRAMES];
KZS_TEXTURE_LIST g_pages[TUTORIAL_PAGES] = {{g_pageNames[0], PAGE_FRAMES},
                                            {g_pageNames[1], PAGE_FRAMES},
                                            {g_pageNames[2], PAGE_FRAMES},
                                            {g_pageNames[3], PAGE_FRAMES},
                                            {g_pageNames[4], PAGE_FRAMES}};
const char* const kPageArchives[TUTORIAL_PAGES] = {"move_kihon", "move_tarvo", "move_pibbo", "move_grotha",
                                                   "move_pemu"};

// The camera motion of the screen, when the data module holds the whole record.
const KZS_MOTION* CameraMotion() {
    const void* p = GetDataExport("cameraMoion");
    return DataRecordWithin(p, sizeof(KZS_MOTION), "how to play") ? static_cast<const KZS_MOTION*>(p)
                                                                  : nullptr;
}

f32 Distance2(const f32* a, const f32* b) {
    const f32 x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// The screen's two lights: a white key light from above left and a dimmer blue fill.
const StageLightRecord kLayoutLights[2] = {{{-0.4f, -0.7f, -0.6f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
                                           {{0.5f, -0.3f, -0.8f}, 0.6f, 0.3f, {0.7f, 0.8f, 1.0f}}};

// The menu camera: 60 degrees across, looking down -z, moved by the camera motion; and the
// layout's lights.
void CameraSet() {
    static const KZS_CAMERA kDefaults = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0, 10922, -1.0f, -1000.0f};
    for (s32 i = 0; i < 2; i++)
        StageLightRecordSet(i, &kLayoutLights[i]);
    const KZS_MOTION* motion = CameraMotion();
    if (!motion || motion->frameCount == 0) {
        kzSetCamera(&kDefaults);
        return;
    }
    kzSetCameraMotion(&kDefaults, motion, TutorialWork.cameraFrame);
}

// The guide robot's model (body and face) and the page's two models (the frame, drawn with the
// tutorial textures, and the picture, drawn with the page's own list) from the data module.
enum : s32 { MODEL_ROBOT, MODEL_PAGE_FRAME, MODEL_PAGE_PICTURE, MODEL_COUNT };
const char* const kModelNames[MODEL_COUNT] = {"object_tutorial_robot", "object_tutorial_page_frame",
                                              "object_tutorial_page_picture"};
DataExportTable<MODEL_COUNT> g_models = {kModelNames, "tutorial"};
KZS_OBJECT* RobotModel() {
    return g_models.Object(MODEL_ROBOT);
}

// The shown page slid in from the left by its fade: its frame, then its picture.
void PageDraw(s32 page, f32 fade) {
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, (1.0f - fade) * -20.0f, 0.0f, 0.0f);
    // Each part only with its archive's textures (a missing archive's load said so once).
    KZS_OBJECT* frame = g_models.Object(MODEL_PAGE_FRAME);
    if (frame && TexListSetIfLoaded(&g_list)) kzDrawObject(frame);
    KZS_OBJECT* picture = g_models.Object(MODEL_PAGE_PICTURE);
    if (picture && TutorialRec.pageLoaded[page] && TexListSetIfLoaded(&g_pages[page])) kzDrawObject(picture);
    kzPopMatrix();
}
} // namespace

void TutorialRobotFly(s32 mode) {
    TutorialState& w = TutorialWork;
    if (mode == 0) {
        const f32* home = TutorialWaypoints[HOME];
        if (Distance2(w.position, home) >= 4.0f) {
            for (s32 i = 0; i < 3; i++)
                FloatStepToward(&w.position[i], home[i], 1.0f);
            return;
        }
        static const s32 kBobSteps[3] = {364, 182, 91};
        for (s32 i = 0; i < 3; i++) {
            w.bob[i] = (w.bob[i] + kBobSteps[i]) & 0xFFFF;
            w.position[i] = home[i] + kzSin(w.bob[i]);
        }
        return;
    }
    const s32 index = w.waypoint >= 0 && w.waypoint < TUTORIAL_WAYPOINTS ? w.waypoint : HOME;
    const f32* to = TutorialWaypoints[index];
    for (s32 i = 0; i < 3; i++) {
        if (to[i] > w.position[i]) w.velocity[i] += SPEED_STEP;
        if (to[i] < w.position[i]) w.velocity[i] -= SPEED_STEP;
        if (w.velocity[i] > SPEED_MAX) w.velocity[i] = SPEED_MAX;
        if (w.velocity[i] < -SPEED_MAX) w.velocity[i] = -SPEED_MAX;
        w.position[i] += w.velocity[i];
    }
    if (Distance2(w.position, to) < 1.0f) w.waypoint = ClockStep(GameFrameCount, 1, TUTORIAL_WAYPOINTS);
}

void TutorialCreate() {
    Task* task =
        MenuScreenTaskCreate("tutorialExec", TutorialExec, TutorialDisplay, [](Task*) { TutorialUnload(); });
    if (task) task->disp2 = TutorialRobotDraw;
    u8 pages[TUTORIAL_PAGES]; // the pages' loaded marks stay, like the textures' loaded word
    std::memcpy(pages, TutorialRec.pageLoaded, sizeof(pages));
    MenuRecordClear(TutorialRec);
    std::memcpy(TutorialRec.pageLoaded, pages, sizeof(pages));
    TutorialRec.face = -1;
    TutorialWork = {};
    std::memcpy(TutorialWork.position, TutorialWaypoints[HOME], sizeof(TutorialWork.position));
    TutorialWork.waypoint = HOME;
    for (s32 i = 0; i < FRAMES; i++)
        g_frames[i] = {128, 32, 64, 16, 0, 0, 256, 256, static_cast<s16>(i), 0};
}

void TutorialPageLoad(s32 page) {
    if (page < 0 || page >= TUTORIAL_PAGES || TutorialRec.pageLoaded[page]) return;
    // Loaded only when the page's archive was read: a missing one is not drawn nor released.
    TutorialRec.pageLoaded[page] = TexArchiveLoad(kPageArchives[page], &g_pages[page]) == 1 ? 1 : 0;
}

void TutorialLoad() {
    if (TutorialRec.h.loaded) return;
    RobotModel();
    TexArchiveLoad("tutorial", &g_list);
    for (s32 page = 0; page < TUTORIAL_PAGES; page++)
        TutorialPageLoad(page);
    TutorialRec.h.loaded = 1;
}

void TutorialUnload() {
    for (s32 page = 0; page < TUTORIAL_PAGES; page++)
        if (TutorialRec.pageLoaded[page]) {
            kzReleaseTextureList(&g_pages[page]);
            TutorialRec.pageLoaded[page] = 0;
        }
    if (!TutorialRec.h.loaded) return;
    kzReleaseTextureList(&g_list);
    TutorialRec.h.loaded = 0;
}

void TutorialExec(Task*) {
    TutorialRecord& r = TutorialRec;
    TutorialState& w = TutorialWork;
    r.h.busy = 0;
    if (r.h.show) {
        TutorialRobotFly(r.robotMode);
        if (r.robot.target) {
            r.robot.moving = FloatStepToward(&w.robotFade, 1.0f, FADE_STEP) ? 1 : 0;
            // A camera motion without frames is not advanced.
            const KZS_MOTION* motion = CameraMotion();
            if (motion && motion->frameCount > 0)
                FloatStepToward(&w.cameraFrame, r.zoom ? static_cast<f32>(motion->frameCount - 1) : 0.0f,
                                1.0f);
        } else {
            r.robot.moving = FloatStepToward(&w.robotFade, 0.0f, FADE_STEP) ? 1 : 0;
        }
    } else {
        r.robot.target = r.list.target = r.pageView.target = 0;
        r.robot.moving = FloatStepToward(&w.robotFade, 0.0f, FADE_STEP) ? 1 : 0;
    }
    r.list.moving = FloatStepToward(&w.listFade, r.list.target ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    r.pageView.moving = FloatStepToward(&w.pageFade, r.pageView.target ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    w.faceTexture = r.face >= 0 ? r.face : DEFAULT_FACE;
    r.h.busy = r.robot.moving | r.list.moving | r.pageView.moving;
}

void TutorialDisplay(Task*) {
    const TutorialRecord& r = TutorialRec;
    const TutorialState& w = TutorialWork;
    if (KzFogEnable == 0) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    if (w.robotFade > 0.0f || w.pageFade > 0.0f) CameraSet();
    if (w.robotFade > 0.0f && r.h.loaded) {
        const f32 x = WindowHeight > 0.0f && WindowWidth / WindowHeight < 1.6f ? 60.0f : 40.0f;
        const f32 title[3] = {x, 40.0f, -100.0f};
        SpriteRowDraw(&g_list, g_frames, 20, 2, title, w.robotFade);
    }
    if (w.listFade > 0.0f && r.h.loaded) {
        // The five pages' labels (Japanese frames 0-4, the other languages 10 further on).
        static const MenuListItem kItems[TUTORIAL_PAGES] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
        s32 top = 0, row = r.listCursor;
        MenuListCursor cursor = {&top, &row, r.listCursor, TUTORIAL_PAGES};
        MenuListDesc desc = {};
        desc.items = kItems;
        desc.count = TUTORIAL_PAGES;
        desc.selectedOverlay = 22;
        desc.normalOverlay = 23;
        desc.languageOffset = 10;
        desc.first[0] = 160.0f;
        desc.first[1] = 150.0f;
        desc.first[2] = -100.0f;
        desc.step[1] = 40.0f;
        desc.draw = [](s32 frame, const f32* point, f32 scale, u32 flags) {
            MenuFrameDraw(&g_list, g_frames, frame, point[0], point[1], point[2], scale, scale,
                          TutorialWork.listFade, flags);
        };
        MenuListDraw(&cursor, &desc, 1.0f);
    }
    if (w.pageFade > 0.0f && r.page >= 0 && r.page < TUTORIAL_PAGES) PageDraw(r.page, w.pageFade);
}

void TutorialRobotDraw(Task*) {
    const TutorialState& w = TutorialWork;
    if (w.robotFade <= 0.0f) return;
    CameraSet();
    KZS_OBJECT* robot = RobotModel();
    // Body and face take the tutorial archive's textures: nothing without them.
    if (!robot || !TexListHoldsTexture(&g_list) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, w.position[0], w.position[1], w.position[2]);
    // The body, then the face part (the root's children) with the face's texture: the face's
    // chunks name entry 0, which stands for the texture chosen this frame.
    KZS_OBJECT body = *robot, face = *robot;
    body.evalFlags |= KZOBJ_SKIP_CHILDREN;
    face.evalFlags |= KZOBJ_HIDE;
    const s32 faceTexture = w.faceTexture >= 0 && w.faceTexture < FRAMES ? w.faceTexture : DEFAULT_FACE;
    KZS_TEXTURE_LIST faceList = {g_list.entries + faceTexture, 1};
    const u32 flags = DrawCtrlFlags;
    const KzColourF colour = ConstMaterialColour;
    if (w.robotFade < 0.98f) {
        // Fading in or out: drawn translucent with the fade.
        ConstMaterialColour = {w.robotFade, 1.0f, 1.0f, 1.0f};
        DrawCtrlFlags |= DRAWCTRL_CONST_MATERIAL;
    }
    // The face's one-entry list lives only for this draw: the list bound before is bound again.
    KZS_TEXTURE_LIST* const kept = kzCurrentTexState ? kzCurrentTexState->texList : nullptr;
    kzSetTextureList(&g_list);
    kzDrawObject(&body);
    kzSetTextureList(&faceList);
    kzDrawObject(&face);
    kzSetTextureList(kept);
    DrawCtrlFlags = flags;
    ConstMaterialColour = colour;
    kzPopMatrix();
}
