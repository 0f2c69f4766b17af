// The program's entry, its main loop and the launcher restart.
#include "port/shell/winmain.h"

#include <cstring>

#include "engine/deferred_free.h"
#include "engine/log.h"
#include "engine/render_device.h"
#include "engine/stream_player_table.h"
#include "port/launch_config.h"
#include "port/message_pump.h"
#include "port/shell/port_game.h"
#include "port/shell/port_steps.h"
#include "port/timer.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/vibration.h"

const char kInstanceLockName[] = "MUTEX_PROCESS_ZELVARO2";
const char kMainWindowTitle[] = "ZELVARO 2";

plat::WindowId WindowHandle = 0;
plat::InstanceId InstanceHandle = 0;
u8 ScreenSaverWasOn = 0;
s32 RestartFlag = 0;
s32 AppActive = 1;
u8 MetricsActive = 0;

LanguageChoice LanguageMap(s32 language) {
    switch (language) {
    case 1:
        return LanguageChoice{4, 1, 2}; // German
    case 2:
        return LanguageChoice{3, 1, 2}; // Spanish
    case 3:
        return LanguageChoice{2, 1, 2}; // French
    case 4:
        return LanguageChoice{5, 1, 2}; // Italian
    case 5:
        return LanguageChoice{0, 0, 0}; // Japanese
    default:
        return LanguageChoice{1, 1, 1}; // English
    }
}

int WinMain(plat::InstanceId instance, plat::InstanceId, const char* commandLine, int) {
    plat::InstanceLock* lock = nullptr;
    if (plat::InstanceLockCreate(kInstanceLockName, &lock) != plat::LockResult::Acquired) {
        // A copy of the program runs already (or no lock could be made): end at once, touching
        // nothing but the log.
        EngineLogWrite(LOG_WARNING_1, "Port", "another copy of the program is running; this one ends");
        return 0;
    }
    PortStepsClear();
    PortStep("instance_lock");
    AppActive = 1;
    MetricsActive = 0;
    ScreenSaverWasOn = 0; // set again below once the start-up is done
    DeviceLostFlag = false; // a loss the last run saw was its own device's, released with it

    RestartFlag = (commandLine && std::strcmp(commandLine, "-r") == 0) ? 1 : 0;
    PortStep(RestartFlag ? "restart_flag 1" : "restart_flag 0");

    LaunchConfig* config = UserConfigLoad(LaunchConfig::Instance());
    PortStep("settings_load");
    if (config) {
        WindowWidth = static_cast<f32>(config->Width);
        WindowHeight = static_cast<f32>(config->Height);
        VibrationOn = static_cast<u8>(config->Vibrate[0]);
    }

    const s32 language = LanguageGet();
    if (language < 0 || language > 5)
        EngineLogWrite(LOG_WARNING_1, "Port", "UserConfig.cfg: Language %d is not one of 0-5; English is used",
                       language);
    LanguageChoice choice = LanguageMap(language);
    TextLanguage = choice.text;
    VoiceLanguage = choice.voice;
    RegionCode = choice.region;
    PortStep("language_map");

    bool windowed = !config || config->FullScreen == 0;
    plat::WindowId window =
        MainWindowCreate(instance, static_cast<s32>(WindowWidth), static_cast<s32>(WindowHeight), windowed);
    PortStep("window_create");
    if (!window) {
        // The class or the window could not be made: the message box was shown; end without the game.
        plat::EventPost(plat::Event{window, plat::EventKind::Close, 0});
        DeferredFreeTick(1);
        plat::InstanceLockClose(lock);
        PortStep("instance_unlock");
        return 0;
    }

    if (!PortStartup(window)) {
        //! A start-up that refused the run (an unreadable input timeline) ends with 1, so that the
        //! caller does not take the refused run for a finished one.
        PortShutdown();
        DeferredFreeTick(1);
        PortStep("deferred_free_flush");
        plat::InstanceLockClose(lock);
        PortStep("instance_unlock");
        return 1;
    }

    plat::KeepAwakeSet(plat::KEEP_CONTINUOUS | plat::KEEP_DISPLAY | plat::KEEP_SYSTEM);
    PortStep("keep_awake");
    ScreenSaverWasOn = plat::ScreenSaverActiveGet() ? 1 : 0;
    if (ScreenSaverWasOn) {
        plat::ScreenSaverActiveSet(false);
        PortStep("screen_saver_off");
    }

    PortStep("message_loop");
    PortLoopRun();
    EngineLogWrite(LOG_TRACE, "Port", "main loop left after %d frames",
                   static_cast<int>(PortLoopCount.frames));

    PortShutdown();

    DeferredFreeTick(1);
    PortStep("deferred_free_flush");
    plat::InstanceLockClose(lock);
    PortStep("instance_unlock");
    return 0;
}

LoopPass PortLoopPass() {
    switch (MessagePumpOne()) {
    case PumpResult::Quit:
        return LoopPass::Quit;
    case PumpResult::Handled:
        ++PortLoopCount.messages;
        return LoopPass::Message;
    case PumpResult::None:
        break;
    }
    if (DeviceLostCheck()) {
        StreamPlayerTable* table = StreamPlayerTable::Instance();
        if (table && table->ready) table->adx->Update();
        PortGame.seTableUpdate();
        ++PortLoopCount.soundOnly;
        return LoopPass::SoundOnly;
    }
    if (Timer* timer = Timer::Instance()) {
        timer->previous = timer->now;
        timer->now = timer->ElapsedMs();
    }
    s32 end = PortGame.frameRun();
    ++PortLoopCount.frames;
    MessageFramePresented();
    return end ? LoopPass::Quit : LoopPass::Frame;
}

void PortLoopRun() {
    while (PortLoopPass() != LoopPass::Quit) {
    }
}

void LauncherRestart() {
    // Only the launcher beside the program is started, never one found on a search path.
    plat::ProgramLaunch(plat::ProgramDirectory() + "/Launcher.exe", "-r");
    plat::EventPostQuit(0);
}
