// The port's start-up and shutdown: every port service and the game, in a fixed order; each
// step uses the results of the steps before it.
#include <cstring>

#include "engine/ini_file.h"
#include "engine/path.h"
#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "engine/sound_system.h"
#include "engine/stream_player_table.h"
#include "port/controller_manager.h"
#include "port/launch_config.h"
#include "port/leaderboards.h"
#include "port/metrics_agent.h"
#include "port/shell/port_game.h"
#include "port/shell/port_steps.h"
#include "port/render_glue.h"
#include "engine/log.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "port/steam_client.h"
#include "port/timer.h"
#include "port/shell/winmain.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/store_hooks.h"

namespace {
// Version text and session number the metrics agent is started with.
const char kMetricsVersion[] = "1.0";
const int kMetricsNumber = 10;
// Set once the game's start-up ran, so that a start-up that stopped early skips the game's shutdown.
bool g_gameStarted = false;

// The garden area a direct start of the garden opens first (ZELVARO2_GARDEN_AREA): the gardens,
// the race entrance (also its second way in), the kindergarten, the lobby, the stadium and the
// karate hall (also its two-player entry). The race and the transporter need a creature chosen
// on the way, so they are reached from the race entrance and the gardens.
void GardenDirectAreaCheck() {
    GardenDirectArea = 0;
    int area = 0;
    const int read = plat::DirectGardenAreaRead(&area);
    if (read == 0) return;
    const bool areaOk = (area >= 1 && area <= 3) || (area >= 5 && area <= 11);
    if (read < 0 || DirectStart.stage != 90 || !areaOk) {
        EngineLogWrite(LOG_ERROR, "Port",
                       "ZELVARO2_GARDEN_AREA names no garden area to open with ZELVARO2_STAGE=90 (1-3, 5-11): "
                       "the garden opens in its lobby");
        return;
    }
    GardenDirectArea = area;
    EngineLogWrite(LOG_TRACE, "Port", "direct start: the garden opens in area %d", area);
}

// The direct start of a stage (ZELVARO2_STAGE): checked here, started by the game's title entry.
void DirectStageTake() {
    DirectStart = {0, 0, 0, 0};
    int stage = 0, character = 0, mission = 0, character2 = -1;
    const int read = plat::DirectStageRead(&stage, &character, &mission, &character2);
    if (read == 0) return;
    if (read < 0) {
        EngineLogWrite(LOG_ERROR, "Port",
                       "ZELVARO2_STAGE is not <stage>[:<character>[:<mission>[:<character 2>]]]: normal start");
        return;
    }
    const bool stageOk = (stage >= 0 && stage != 1 && stage != 2 && stage <= 67) || stage == 70 || stage == 71 ||
                         stage == 90;
    if (!stageOk || character < 0 || character > 7 || mission < 0 || mission > 4 || character2 > 7) {
        EngineLogWrite(LOG_ERROR, "Port",
                       "ZELVARO2_STAGE names no playable stage, character or mission: normal start");
        return;
    }
    if (character2 >= 0 && !BattleBStageFind(stage, nullptr, nullptr)) {
        EngineLogWrite(LOG_ERROR, "Port", "ZELVARO2_STAGE names player 2 on a stage without battles: normal start");
        return;
    }
    DirectStart = {stage, character, mission, stage == 0 ? 1 : 0, character2};
}

void DirectStageCheck() {
    DirectStageTake();
    GardenDirectAreaCheck();
}
// A folder started without game data runs on, with one line saying what it lacks and where.
void DataFolderCheck() {
    if (plat::fs::IsDirectory(PathNormalize("./resource/gd_PC"))) return;
    EngineLogWrite(LOG_WARNING_1, "Port",
                   "no game data: the program reads its module files (*.REL), data module "
                   "(DLL/Win32/Data_DLL.dll), fonts, textures, stage and character files from "
                   "./resource/gd_PC/ and its shader package from ./resource/shader/win32/obj.pak "
                   "below the folder it is started in; build/demo_data <folder> writes a demo set "
                   "(tools/run.sh does it for you). Running on without data.");
}
} // namespace

bool PortStartup(plat::WindowId window) {
    LaunchConfig* config = LaunchConfig::Instance();

    // The store services reach the game's routines and the launcher through hooks put in here.
    StoreGameHooksInstall();
    StoreGameSvc.launcherRestart = LauncherRestart;

    PortStep("store_init");
    TarvoSteamClient::Instance();
    SteamApiInit();

    if (config && config->Analytics != 0) {
        PortStep("metrics_init");
        MetricsAgent::GetInstance()->Initialize(kMetricsVersion, kMetricsNumber, config->MetricsKey);
        MetricsActive = 1;
        MetricsOn = 1;
    }

    FullScreenFlag = config ? config->FullScreen : 0;
    PortStep("fullscreen_flag");

    PortStep("display_mode_create");
    DisplayModeCreate();

    PortStep("debug_switch");
    InGameDebug = 0;
    IniFile ini;
    if (IniParse(PathNormalize(".\\Config\\StageSelectConfig.ini").c_str(), &ini) == INI_OK)
        IniIntGet(0, "in_game_debug", &ini, "debug", &InGameDebug);
    DirectStageCheck();

    PortStep("render_device_create");
    Orvex::RenderCore::RenderDevice* device = nullptr;
    Orvex::RenderCore::DisplayParams params{};
    params.backBufferFormat = Orvex::RenderCore::FMT_A8R8G8B8;
    params.depthStencilFormat = Orvex::RenderCore::FMT_D24S8;
    params.width = static_cast<s32>(WindowWidth);
    params.height = static_cast<s32>(WindowHeight);
    params.window = window;
    params.fullScreen = FullScreenFlag > 0 ? 1 : 0;
    params.vsync = 1;
    params.refreshRate = config ? config->RefreshRate : 60;
    params.adapter = config ? config->Display : 0;
    params.multiSample = 0;
    if (DisplayModes) {
        device = RenderDeviceCreate(params);
        if (!CurrentRenderDevice()) SetCurrentRenderDevice(device);
    }
    if (!device || !device->HasDevice())
        EngineLogWrite(LOG_ERROR, "Port", "no render device could be created: running without drawing");

    PortStep("shader_manager_create");
    ShaderManagerCreate(device);

    PortStep("timer_restart");
    if (Timer* timer = Timer::Instance()) timer->Restart();

    PortStep("input_init");
    if (ControllerManager* controllers = ControllerManager::Instance()) {
        if (!controllers->input.Initialize(InstanceHandle, window)) {
            // A scripted input timeline that cannot be read: the run refuses to start.
            EngineLogWrite(LOG_ERROR, "Port", "input could not be initialised: start-up stopped");
            return false;
        }
    }

    PortStep("key_table");
    if (config) std::memcpy(ActiveKeyTable, config->Keys, sizeof ActiveKeyTable);
    PadInputWayAuto();

    PortStep("sound_init");
    if (StreamPlayerTable* table = StreamPlayerTable::Instance()) table->Init(InstanceHandle, window);
    PortStep("movie_init");
    if (SoundSystem* sound = SoundSystem::Instance())
        if (sound->movie) sound->movie->Initialize(InstanceHandle, window);

    DataFolderCheck();
    PortStep("game_mode_init");
    g_gameStarted = true;
    PortGame.modeInit();
    PortStep("data_module_load");
    PortGame.loadDataLibrary();

    PortStep("startup_done");
    return true;
}

void PortShutdown() {
    if (g_gameStarted) {
        PortStep("game_shutdown");
        PortGame.shutdown();
        g_gameStarted = false;
    }

    PortStep("movie_shutdown");
    if (SoundSystem* sound = SoundSystem::Instance()) {
        if (sound->current) {
            sound->current->Stop();
            if (sound->movie) sound->movie->ReleasePlayer(sound->current);
            sound->current = nullptr;
        }
        if (sound->movie) sound->movie->Shutdown();
        SoundSystemRelease();
    }

    PortStep("stream_shutdown");
    if (StreamPlayerTable* table = StreamPlayerTable::Instance()) table->Shutdown();

    PortStep("input_shutdown");
    if (ControllerManager* controllers = ControllerManager::Instance()) controllers->input.Shutdown();
    ControllerManager::Destroy();

    if (MetricsActive == 1) {
        PortStep("metrics_clean");
        MetricsAgent::GetInstance();
        MetricsAgent::CleanInstance();
        MetricsActive = 0;
        MetricsOn = 0;
    }

    PortStep("store_shutdown");
    SteamApiShutdown();

    PortStep("leaderboard_free");
    LeaderboardRelease();

    PortStep("shader_manager_free");
    PortGraphicsFree();
    ShaderManagerDestroy();

    PortStep("display_mode_free");
    DisplayModeDestroy();

    PortStep("power_normal");
    plat::KeepAwakeSet(plat::KEEP_CONTINUOUS);

    if (ScreenSaverWasOn == 1) {
        PortStep("screen_saver_on");
        plat::ScreenSaverActiveSet(true);
    }
}
