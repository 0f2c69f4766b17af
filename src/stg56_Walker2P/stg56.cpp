// Stage 56's module (see stg56.h): its mode record, stage data, init and free on the stage frame,
// and the background display.
#include "src/stg56_Walker2P/stg56.h"

#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_messenger.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stagelight.h"
#include "src/stg29_ewvstw2/stg29.h"
#include "src/texture.h"

void* Stage56SetBlock = nullptr;

namespace {
// Stage 29's tables: the same lists, loaded and released by this stage.

FogRecord g_fog;
// Each id plays the cue of its number from the stage's sheet (stage 29's capsule bombs blow up with id 21).
constexpr auto kSe = SeStageCues<22>();
const SeParamTable g_seTable = {22, kSe.entries};
const FallZone g_zones[] = {{0, nullptr}};

// The sky 3700 above the camera, widened 1.6 times across.
// Stage 56's own copies of stage 29's sky and pieces.
WalkerArenaBackground g_bg = {"object_stg56_sky", {"object_stg56_piece0", "object_stg56_piece1"}, "stage 56 background", {}, {}};

// After the music: the clear colour, then "BgExec".
void Background() {
    kzSetBackColor3(0xFF001020u, 0xFF001020u, 0xFF001020u);
    TwoPlayerBgExecCreate({nullptr, Stage56BgDisplay, nullptr, nullptr, nullptr});
}

// Stage 29's messenger texts.
void Extras() {
    MessengerLoad("mh0029");
}

void FreeTail() {
    MessengerFree();
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textures = Stage29Textures, .textures2 = Stage29BgTextures,
    .setMin = 2048, .objects = &Stage29Objects, .setBlock = &Stage56SetBlock,
    .lightA = &TwoPlayerLightA, .lightB = &TwoPlayerLightB, .lightFile = "stg29_light.bin",
    .music = "BOSS_03.ADX",
    .paths = StageNoPaths, .zones = g_zones, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg29_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .objLight = 1, .seBank = "se_ac_gf.mlt", .seTable = &g_seTable,
    .background = Background, .extras = Extras, .freeTail = FreeTail,
    .landExport = "objLandTable0029"
};

ModeRecord g_mode = {{'S', 'T', 'G', '5', '6', ' ', ' ', ' '}, 0, Stage56Init, Stage56Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

void Stage56Prolog() {
    CurrentMode = &g_mode;
}

void Stage56Init() {
    StageFrameInit(kFrame);
}

void Stage56Free() {
    StageFrameFree(kFrame);
}

void Stage56BgDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    WalkerArenaBackgroundDraw(g_bg, &Stage29BgTex);
}
