// The split-screen scene's tasks and set-up (see split_screen_scene.h).
#include "tests/support/split_screen_scene.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kzviewport.h"
#include "src/particlecore.h"
#include "src/screen_fade.h"
#include "src/task.h"

namespace {

const KZS_SPRITE_FRAME kFrame = {64, 48, 0, 0, 0, 0, 256, 256, 0, 0};

void CameraDisp(Task*) {
    CameraCurScreen = (CameraCurScreen + 1) % CameraScreenCount;
    ViewportApply(CameraCurScreen + 1);
    kzInitMatrixStack(); // view = identity: the scene sits in front of the eye
}

void TranslucentQuad(Task* t);

// The body: two overlapping camera-facing panels at view depth -400.
void BodyDisp(Task* t) {
    SpriteDrawBegin(0);
    BillboardDraw(&t->data1->pos, 0, 60, 90, 0, 0xFFFFFFFF, 0);
    KZS_VECTOR arm = {t->data1->pos.x + 70, t->data1->pos.y + 40, t->data1->pos.z};
    BillboardDraw(&arm, 0, 40, 20, 0, 0xFFFFFFFF, 0);
    KZS_VECTOR p = {t->data1->pos.x, t->data1->pos.y, t->data1->pos.z + 100};
    LateDrawAddTask(&p, t, TranslucentQuad, 50);
}

// Drawn by the late list's flush under the matrix saved when it was queued.
void TranslucentQuad(Task* t) {
    SpriteDrawBegin(1);
    KZS_VECTOR p = {t->data1->pos.x + 40, t->data1->pos.y - 30, t->data1->pos.z + 100};
    BillboardDraw(&p, 0, 80, 50, 0, 0x80FFFFFF, 0);
}

void SpriteDisp(Task*) {
    KZS_SPRITE s = {{40.0f + 200.0f * CameraCurScreen, 380, -1}, 1, 1, 0, nullptr, &kFrame};
    kzDrawSprite2D(0, &s, -1, 0);
}

} // namespace

void SplitScreenSceneBegin() {
    kzInitMatrixStack();
    kzInitLibrary();
    kzSetViewAngle(10922);
    ViewportSetRect(&ViewportTwoPlayerRect);
    LateListCreate(8);
    CameraScreenCount = 2;
    CameraCurScreen = 1;
    ScreenFadeClear(); // no fade over the scene

    Task* cam = TaskSpawn(0, 0, NullRoutine, "camera");
    cam->disp = CameraDisp;
    Task* body = TaskSpawn(TASK_DATA1, 2, NullRoutine, "body");
    body->data1->pos = {-40, 0, -400};
    body->disp = BodyDisp;
    Task* sprite = TaskSpawn(0, 2, NullRoutine, "sprite");
    sprite->disp4 = SpriteDisp;
}

void SplitScreenSceneEnd() {
    TaskReleaseAll();
    LateListRelease();
    CameraScreenCount = 1;
    CameraCurScreen = 0;
}
