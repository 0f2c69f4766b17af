// Stage 29, the second walker battle: player 1's walker against the walker of the other kind in
// a round arena. Player 2 (a gauge player) is driven by the "ControlTWalker" controller; the stage
// exec is the rival battle's, keeping the boss camera point 18 above player 2.
#pragma once
#include "src/gametypes.h"
#include "src/datalib.h"
#include "src/set.h"

struct StageFrame;
struct Task;
struct KZS_TEXTURE_LIST;
struct TexTableEntry;

extern SetObjList Stage29Objects;
extern void* Stage29SetBlock;
// The stage's texture tables (the common effect, object and gauge lists and its own; the
// background), which the two-player arena (stage 56) loads too, and the background's list.
extern TexTableEntry Stage29Textures[5];
extern TexTableEntry Stage29BgTextures[2];
extern KZS_TEXTURE_LIST Stage29BgTex;

void Stage29Prolog();
void Stage29Init();
void Stage29Free();
// The walkers' arena background (stage 29's and stage 56's own copy): a sky tree and two pieces
// from the data module by name, each through its cache; user names them in the log.
struct WalkerArenaBackground {
    const char* sky;
    const char* pieces[2];
    const char* user;
    DataExportCache skyCache;
    DataExportCache pieceCache[2];
};
extern WalkerArenaBackground Stage29Background;
// Following the camera of the screen drawn, with the texture list: the sky raised 3700 and
// widened 1.6 on x and z, the two pieces 2509.281 below, each spinning about its own bounding
// centre (the second twice as fast).
void WalkerArenaBackgroundDraw(WalkerArenaBackground& bg, KZS_TEXTURE_LIST* textures);
// "BgExec"'s display: the sky and two spinning pieces that follow the camera.
void Stage29BgDisp(Task* task);

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage29Frame;
