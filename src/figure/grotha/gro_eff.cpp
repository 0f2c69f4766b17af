// Treasure-hunter module: the afterimages of the dive (the spinning body) and of the spin
// uppercut (the posed body), made only in one-player play and only on every other game frame.
#include "src/Kzutil/kzmath.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/play_counters.h"
#include "src/player_file.h"
#include "src/playersub.h"
#include "src/stage_loop.h"

using namespace gro;

namespace {

bool AfterimageFrame() {
    return !TwoPlayerMode && (GameFrameCount & 1) == 0;
}

// The current matrix at the position with the body's angles.
void PlaceAt(const TaskData1* d, KZS_ANGLE extraY) {
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZ(m, d->ang[2]);
    if (d->ang[0]) kzRotateX(m, d->ang[0]);
    const KZS_ANGLE y = 0x8000 - d->ang[1] + extraY;
    if (y & 0xFFFF) kzRotateY(m, y);
}

} // namespace

void GrothaSpinAfterimage(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (!AfterimageFrame()) return;
    KZS_OBJECT* model = Model(Base4(pw) ? 170 : 207);
    if (!model) return;
    const f32 step = Base4(pw) ? 4096.0f : 8192.0f;
    if (!kzPushMatrix()) return;
    // A frame beyond any angle (the motion file's numbers) turns nothing.
    PlaceAt(d, (KZS_ANGLE)(u16)kzFloatToInt(pw->motion.frame * step));
    PlayerAfterimageCreate(model, nullptr, gw->texList, 0.0f, pw->pl);
    kzPopMatrix();
}

void GrothaBodyAfterimage(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (!AfterimageFrame() || !pw->motion.entries || pw->motion.cur < 0) return;
    const PlayerMotionEntry& e = pw->motion.entries[pw->motion.cur];
    s32 n = e.model;
    const s32 swap = n == 142 ? 169 : n == 171 ? 206 : n == 483 ? 503 : 0;
    if (swap && Model(swap)) n = swap;
    KZS_OBJECT* model = Model(n);
    if (!model) return;
    KZS_MOTION* motion =
        e.motion >= 0 && e.motion < PLAYER_MOTION_MAX ? PlayerMotionTbl[e.motion].motion : nullptr;
    if (!kzPushMatrix()) return;
    PlaceAt(d, 0);
    PlayerAfterimageCreate(model, motion, gw->texList, pw->motion.frame, pw->pl);
    kzPopMatrix();
}
