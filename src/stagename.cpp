// Stage name card (see stagename.h). The card task moves the two halves of the title picture;
// its children are the decorating pieces, each retiring after its last step.
#include "src/stagename.h"

#include <cmath>
#include <cstdio>

#include "engine/asyn_do.h"
#include "port/render_glue.h"

#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/mission.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

// Shows a stage's title card as a small timed animation. StageNameShow loads the textures, spawns
// the card task and hangs the pieces under it. From then on StageNameExec steps the card through
// its states while each piece runs its own phases, and the display routines draw from the shared
// texture lists, skipping what a null list would supply. PlayEnded is held at 1 while the card
// runs. StageNameEnd, the card's destructor, frees what is left and clears it.
KZS_TEXTURE_LIST* StageTitleTex = nullptr;
KZS_TEXTURE_LIST* MissionTexList = nullptr;
KZS_TEXTURE_LIST* MissionTexList2 = nullptr;

namespace {

// TexLoadSwitches as it was before the card. StageNameShow puts it back itself, except on stage
// 90, where that waits for StageNameEnd.
u32 SavedSwitches;

// The card's TaskData1: action the state, timer the frame counter; the edges of the halves in
// pos (upper left, upper right, lower left) and scale.x (lower right).
struct Edges {
    f32 *ul, *ur, *ll, *lr;
};
// The result points into the task's own data, so writing through it moves the card.
Edges EdgesOf(TaskData1* d) {
    return {&d->pos.x, &d->pos.y, &d->pos.z, &d->scale.x};
}

// The pointer comes by reference and is nulled, so a second release does nothing and the draw
// routines see that the list is gone.
void ListRelease(KZS_TEXTURE_LIST*& list) {
    if (!list) return;
    kzReleaseTextureList(list);
    MemFreeG(list, __FILE__, __LINE__);
    list = nullptr;
}

// A window width not yet set (0 or less) counts as 640, giving 1; a width of 1280 gives 2.
f32 WindowScale() {
    return (KzWindowWidth > 0.0f ? KzWindowWidth : 640.0f) / 640.0f;
}

// ---- Pieces: TaskData1 action = phase, timer = frames, pos.x = x, scale.y = alpha ----

enum : u8 { PIECE_BAND, PIECE_BAR1, PIECE_BAR2, PIECE_DISC, PIECE_ORNAMENT, PIECE_CAPTION };

// With a wide factor of 1 and a 640 window the band stops at 129; a 1280 window halves that to
// 64.5.
f32 BandTarget() {
    return (129.0f - (HudWideFactor() - 1.0f) * 191.0f) / WindowScale();
}

// Texture coordinates are given in 256ths. Alpha is clamped to 0..1 before it goes into the
// colour's top byte, so 0.5 becomes 127 and an overshoot cannot spill into other bits.
void PieceQuad(KZS_TEXTURE_LIST* list, s32 entry, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1,
               f32 v1, f32 alpha) {
    if (!list) return;
    kzSetTextureList(list);
    kzSetTexture(entry);
    const u32 a = (u32)(alpha < 0.0f ? 0.0f : alpha > 1.0f ? 255.0f : alpha * 255.0f);
    HudQuad(x0, y0, x1, y1, 0.9993f, u0 / 256.0f, v0 / 256.0f, u1 / 256.0f, v1 / 256.0f,
            (a << 24) | 0xFFFFFFu);
}

// Moves toward a target by step; true once there.
bool Toward(f32* v, f32 target, f32 step) {
    *v = FloatApproach(*v, target, step);
    // The exact comparison relies on FloatApproach landing on the target itself, not merely near
    // it.
    return *v == target;
}

void PieceExec(Task* task) {
    TaskData1* d = task->data1;
    f32& x = d->pos.x;
    f32& alpha = d->scale.y;
    switch (d->byte3) {
    case PIECE_BAND:
        if (d->action == 0) {
            // The target is worked out anew each frame, so the band follows a change of window
            // size while it slides in; the next test therefore allows a small tolerance.
            x = FloatApproach(x, BandTarget(), 8.0f);
            if (std::fabs(x - BandTarget()) < 0.1f) d->action = 1;
        } else if (d->action == 1) {
            if (++d->timer > 151) d->action = 2;
        } else if (Toward(&x, -(HudWideFactor() - 1.0f) * 320.0f, 16.0f)) {
            TaskRetire(task);
        }
        break;
    case PIECE_BAR1:
        x = FloatApproach(x, -512.0f, 8.0f);
        // Full alpha for 49 frames, then a fade of about 25 frames in steps of 0.04, sliding left
        // throughout.
        if (++d->timer <= 49)
            alpha = 1.0f;
        else if (Toward(&alpha, 0.0f, 0.04f))
            TaskRetire(task);
        break;
    case PIECE_BAR2:
        // Fades in over about 40 frames, holds for 42, then fades out while drifting toward x 20.
        if (d->action == 0) {
            if (Toward(&alpha, 1.0f, 0.025f)) d->action = 1;
        } else if (d->action == 1) {
            if (++d->timer > 41) d->action = 2;
        } else {
            x = FloatApproach(x, 20.0f, 1.0f);
            if (Toward(&alpha, 0.0f, 0.04f)) TaskRetire(task);
        }
        break;
    case PIECE_DISC:
        // A full turn is 65536 units, so the disc settles at 384, about 2 degrees. It grows in
        // about 50 frames and shrinks in about 10.
        d->ang[2] = (KZS_ANGLE)FloatApproach((f32)d->ang[2], 384.0f, 16.0f);
        if (d->action == 0) {
            if (Toward(&d->scale.x, 1.0f, 0.02f)) d->action = 1;
        } else if (Toward(&d->scale.x, 0.0f, 0.1f)) {
            TaskRetire(task);
        }
        break;
    case PIECE_ORNAMENT:
        if (d->action == 0) {
            // Nine frames of waiting, during which PieceDisplay leaves the ornament undrawn.
            if (++d->timer > 8) d->action = 1;
        } else if (d->action == 1) {
            if (Toward(&x, 346.0f, 64.0f)) {
                d->action = 2;
                // The wait before the slide used the same counter, so it must restart for the hold
                // of 107 frames.
                d->timer = 0;
            }
        } else if (d->action == 2) {
            if (++d->timer > 106) d->action = 3;
        } else if (Toward(&x, 640.0f, 36.0f)) {
            TaskRetire(task);
        }
        break;
    default: // caption strip
        if (d->action == 0) {
            if (Toward(&x, 191.0f, 24.0f)) d->action = 1;
        } else if (d->action == 1) {
            if (++d->timer > 113) d->action = 2;
        } else if (Toward(&x, -180.0f, 32.0f)) {
            // The strip is 180 wide, so at x -180 its right edge is at 0 and it can go unseen.
            TaskRetire(task);
        }
        break;
    }
}

// The unsigned cast turns a negative entry into a huge one, so one comparison rejects both ends.
// The null answer makes PieceQuad draw nothing.
KZS_TEXTURE_LIST* MissionEntryList(s32 entry) {
    return MissionTexList && (u32)entry < MissionTexList->count ? MissionTexList : nullptr;
}

void PieceDisplay(Task* task) {
    if (!HudPopupsOn) return;
    TaskData1* d = task->data1;
    const f32 x = d->pos.x, alpha = d->scale.y;
    // The fog state is kept here and handed back after the switch, so a case must leave by break,
    // not return.
    const u8 fog = HudFogOff();
    HudBlendNormal();
    switch (d->byte3) {
    case PIECE_BAND:
        // Fifteen tiles of 32 fill the 480 lines of the screen; the quad after them covers the 160
        // units left of the band.
        for (s32 i = 0; i < 15; i++)
            PieceQuad(StageTitleTex, 0, x, 32.0f * (f32)i, x + 32.0f, 32.0f * (f32)(i + 1), 188, 192, 218,
                      250, 1.0f);
        PieceQuad(StageTitleTex, 0, x - 160.0f, 0.0f, x, 480.0f, 221, 192, 251, 250, 1.0f);
        break;
    case PIECE_BAR1:
    case PIECE_BAR2:
        PieceQuad(MissionTexList2, 0, x, -272.0f, x + 64.0f, 752.0f, 0, 0, 256, 256, alpha);
        break;
    case PIECE_DISC: { // turned by its angle about the centre (394, 256)
        if (!MissionTexList2) break;
        const f32 h = 128.0f * d->scale.x;
        // The u16 cast brings a negative angle into 0..65535 before it is turned into radians.
        const f32 a = (f32)(u16)d->ang[2] * (6.2831855f / 65536.0f);
        const f32 c = std::cos(a), s = std::sin(a);
        const f32 corner[4][4] = {{-h, -h, 0, 0}, {h, -h, 1, 0}, {-h, h, 0, 1}, {h, h, 1, 1}};
        KzScreenTexVertex v[4];
        for (s32 k = 0; k < 4; k++)
            v[k] = {394.0f + corner[k][0] * c - corner[k][1] * s,
                    256.0f + corner[k][0] * s + corner[k][1] * c,
                    0.9993f,
                    corner[k][2],
                    corner[k][3],
                    HUD_WHITE};
        kzSetTextureList(MissionTexList2);
        kzSetTexture(0);
        kzDrawTextureQuad(v, 1);
        break;
    }
    case PIECE_ORNAMENT:
        if (d->action >= 1)
            PieceQuad(MissionEntryList(4), 4, x, 166.0f, x + 128.0f, 294.0f, 0, 0, 256, 256, 1.0f);
        break;
    default:
        PieceQuad(StageTitleTex, 0, x, 139.0f, x + 180.0f, 166.0f, 1, 192, 181, 246, 1.0f);
        break;
    }
    HudFog(fog);
}

// A piece that cannot be spawned is simply left out. Scale.x starts at 0 because the disc grows
// from it; alpha goes into scale.y.
void PieceCreate(Task* card, u8 kind, f32 x, f32 alpha) {
    Task* t = TaskSpawnChild(TASK_DATA1, PieceExec, card);
    if (!t) return;
    t->disp5 = PieceDisplay;
    t->data1->byte3 = kind;
    t->data1->action = 0;
    t->data1->timer = 0;
    t->data1->pos.x = x;
    t->data1->scale.x = 0.0f;
    t->data1->scale.y = alpha;
    t->data1->scale.z = 0.0f;
}

} // namespace

// Writes two digits and the terminator, so out needs 3 bytes; stage 5 gives "05". For a stage
// without a card it returns 0 and leaves out untouched.
s32 StageTitleDigits(s32 stage, s32 player1Char, char* out) {
    const bool listed = (stage >= 3 && stage <= 14) || (stage >= 16 && stage <= 18) ||
                        (stage >= 21 && stage <= 28) || (stage >= 30 && stage <= 32) || stage == 40 ||
                        stage == 43 || stage == 44 || stage == 47 || (stage >= 49 && stage <= 52) ||
                        stage == 54 || stage == 90 || stage == 36;
    // Stage 70 has two title pictures: character 5 gets "71", the others "70". Stage 71 itself is
    // not listed and gets none.
    if (stage == 70)
        stage = player1Char == 5 ? 71 : 70;
    else if (!listed)
        return 0;
    std::snprintf(out, 3, "%02u", static_cast<unsigned>(stage) % 100u);
    return 1;
}

// Two-player play groups the characters into three codes and ignores the stage: character 3 gives
// "TA" there but "EG" alone.
const char* MissionCode(s32 twoPlayers, s32 player1Char, s32 stage) {
    if (twoPlayers) {
        if (player1Char == 4 || player1Char == 5) return "KN";
        if (player1Char == 2 || player1Char == 3 || player1Char == 6 || player1Char == 7) return "TA";
        return "SO";
    }
    switch (player1Char) {
    case 1:
        return "SH";
    case 2:
    case 6:
        return stage == 36 ? "SO" : "TA";
    case 3:
    case 7:
        return "EG";
    case 4:
        return "KN";
    case 5:
        return "RO";
    default:
        return "SO";
    }
}

// Returns 1 once the card task exists, 0 when no card will run. Each early return must first put
// TexLoadSwitches back.
s32 StageNameShow() {
    SavedSwitches = TexLoadSwitches;
    TexLoadSwitches = 1;
    char digits[3];
    if (!StageTitleDigits(StageNumber, Player1Char, digits)) {
        TexLoadSwitches = SavedSwitches;
        CaptureTextureCreate(); // the port's frame capture, sized to the window
        return 0;
    }
    char name[32];
    std::snprintf(name, sizeof name, "stg_title%s", digits);
    StageTitleTex = TexArchiveLoadNew(name);
    if (!StageTitleTex) {
        GameLogWarn("name card: texture archive %s missing; no card", name);
        TexLoadSwitches = SavedSwitches;
        return 0;
    }
    Task* card = TaskSpawn(TASK_DATA1, 0, StageNameExec, "StageNameDisplayExecutor");
    if (!card) {
        // Without a task no destructor will run, so the title list has to be freed here.
        ListRelease(StageTitleTex);
        TexLoadSwitches = SavedSwitches;
        return 0;
    }
    card->dest = StageNameEnd;
    SeStart(0x8019, nullptr, 0, 0);
    const char* code = MissionCode(TwoPlayerMode != 0, Player1Char, StageNumber);
    std::snprintf(name, sizeof name, "MISSIONTEX_%s", code);
    MissionTexList = TexArchiveLoadNew(name);
    std::snprintf(name, sizeof name, "MISSIONTEX_%s2", code);
    MissionTexList2 = TexArchiveLoadNew(name);
    // Two-player play gets the caption strip alone.
    if (TwoPlayerMode == 0) {
        PieceCreate(card, PIECE_ORNAMENT, 640.0f, 1.0f);
        PieceCreate(card, PIECE_DISC, 0.0f, 1.0f);
        PieceCreate(card, PIECE_BAND, 0.0f, 1.0f);
        PieceCreate(card, PIECE_BAR2, BandTarget() * 0.52f, 0.0f);
        PieceCreate(card, PIECE_BAR1, BandTarget() * 0.52f, 1.0f);
    }
    PieceCreate(card, PIECE_CAPTION, -151.0f, 1.0f);
    MissionMessageLoad();
    if (StageNumber != 90) TexLoadSwitches = SavedSwitches;
    return 1;
}

void StageNameExec(Task* task) {
    TaskData1* d = task->data1;
    Edges e = EdgesOf(d);
    // Set again every frame, so play stays stopped even if something else clears the flag
    // meanwhile.
    PlayEnded = 1;
    switch (d->action) {
    case 0:
        *e.ul = 641.0f;
        *e.ur = 896.0f;
        *e.ll = 705.0f;
        *e.lr = 960.0f;
        task->disp5 = StageNameDisplay;
        d->action = 1;
        d->timer = 0;
        break;
    case 1:
        *e.ul = FloatApproach(*e.ul, 191.0f, 32.0f);
        *e.ur = FloatApproach(*e.ur, 447.0f, 32.0f);
        *e.ll = FloatApproach(*e.ll, 191.0f, 32.0f);
        *e.lr = FloatApproach(*e.lr, 447.0f, 32.0f);
        // The lower half starts 64 further right (705 against 641) at the same speed, so it
        // arrives last, after 17 frames against 15, and its edge decides.
        if (*e.ll == 191.0f) d->action = 2;
        break;
    case 2:
        d->timer++;
        if (d->timer == 65) {
            FullScreenViewport full(true);
            MissionMessageShow();
        }
        if (d->timer > 91) {
            // The bars and the disc draw from this list. The longest of them lasts about 107
            // frames and this point comes after about 110; a straggler would find null and draw
            // nothing.
            ListRelease(MissionTexList2);
            StageEndCode = 6;
            d->action = 3;
            d->timer = 0;
        }
        break;
    case 3:
        if (++d->timer > 61) {
            d->action = 4;
            d->timer = 0;
        }
        break;
    case 4:
        *e.ul = FloatApproach(*e.ul, -256.0f, 32.0f);
        *e.ur = FloatApproach(*e.ur, 0.0f, 32.0f);
        // The upper half gets a head start of 7 frames before the lower one follows.
        if (++d->timer > 6) {
            d->action = 5;
            d->timer = 0;
        }
        break;
    case 5: {
        const f32 k = WindowScale();
        *e.ul = FloatApproach(*e.ul, -512.0f, 64.0f);
        *e.ur = FloatApproach(*e.ur, -256.0f, 64.0f);
        *e.ll = FloatApproach(*e.ll, -k * 256.0f, 32.0f);
        *e.lr = FloatApproach(*e.lr, -k * 128.0f, 32.0f);
        // The left edge alone ends the move. At k = 1 it needs 14 frames, and by then the right
        // edge is at 447 - 448 = -1, already off the screen.
        if (*e.ll == -k * 256.0f) d->action = 6;
        break;
    }
    case 6:
        // Keeps the card alive for 69 more frames, which also delays StageNameEnd and so the
        // clearing of PlayEnded.
        if (++d->timer > 68) TaskRetire(task);
        break;
    default:
        break;
    }
}

void StageNameDisplay(Task* task) {
    TaskData1* d = task->data1;
    // The frame behind the card is kept for the loading screen: once as the mission text comes,
    // and on the garden a few times while the card holds (later when the port asks for it).
    if (d->action == 2 && d->timer == 64) BackBufferCapture();
    // Both captures come before the HudPopupsOn test, so they happen even when the card itself is
    // not drawn.
    if (StageNumber == 90 && d->action == 3) {
        const s32 first = CaptureWanted ? 19 : 3, last = CaptureWanted ? 22 : 8;
        if (d->timer >= first && d->timer <= last) BackBufferCapture();
    }
    if (!HudPopupsOn || !StageTitleTex) return;
    Edges e = EdgesOf(d);
    FullScreenViewport full(SplitScreen == 1);
    const u8 fog = HudFogOff();
    kzSetTextureList(StageTitleTex);
    kzSetTexture(0);
    HudBlendNormal();
    // The halves meet at y 236. The upper takes texture rows 0 to 94, the lower 96 to 184.
    HudQuad(*e.ul, 188.0f, *e.ur, 236.0f, 0.9993f, 0.0f, 0.0f, 1.0f, 94.0f / 256.0f, HUD_WHITE);
    HudQuad(*e.ll, 236.0f, *e.lr, 281.0f, 0.9993f, 0.0f, 96.0f / 256.0f, 1.0f, 184.0f / 256.0f, HUD_WHITE);
    HudFog(fog);
}

void StageNameEnd(Task* task) {
    // From state 3 on the card has already released this list; an earlier end still has to.
    if (task->data1 && task->data1->action < 3) ListRelease(MissionTexList2);
    MissionCanvasFree();
    ListRelease(MissionTexList);
    ListRelease(StageTitleTex);
    PlayEnded = 0;
    if (StageNumber == 90) TexLoadSwitches = SavedSwitches;
}
