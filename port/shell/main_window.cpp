// The main window: its creation and place, its event routine and the quit question.
#include <cstring>

#include "port/launch_config.h"
#include "port/message_box.h"
#include "port/shell/port_game.h"
#include "port/shell/winmain.h"

// Sizes, centres and opens the main window, then answers its events. MainWindowCreate registers
// MainWindowProc with the window class and takes its rectangle from MainWindowGeometry. Afterwards
// a Close event either posts the quit at once or goes through QuitConfirm, which shows the
// QuitQuestionText for the current language. Focus changes travel through the shared AppActive
// flag to the game's sound and vibration, while WindowHandle holds the window only once creation
// has succeeded.
WindowGeometry MainWindowGeometry(s32 width, s32 height, bool windowed) {
    if (windowed) {
        // The requested size is the drawing area, so borders are added on both sides: 1280 with an
        // 8-pixel frame becomes 1296.
        width += 2 * plat::MetricGet(plat::Metric::FrameWidth);
        height +=
            plat::MetricGet(plat::Metric::CaptionHeight) + 2 * plat::MetricGet(plat::Metric::FrameHeight);
    }
    s32 screenHalfW = plat::MetricGet(plat::Metric::ScreenWidth) / 2;
    s32 screenHalfH = plat::MetricGet(plat::Metric::ScreenHeight) / 2;
    s32 x = screenHalfW - width / 2; // negative when the window is wider than the screen
    // Clamped at the top, unlike x, so a window taller than the screen keeps its caption in view:
    // height 1200 on a 1080 screen gives 0, not -60.
    s32 y = screenHalfH < height / 2 ? 0 : screenHalfH - height / 2;
    return WindowGeometry{x, y, width, height};
}

plat::WindowId MainWindowCreate(plat::InstanceId instance, s32 width, s32 height, bool windowed) {
    InstanceHandle = instance;
    // Cleared first, so both failure returns below leave no stale handle behind.
    WindowHandle = 0;
    if (!plat::WindowClassRegister(instance, kMainWindowTitle, MainWindowProc, kMainWindowIcon)) {
        plat::MessageBoxShow(0, "Failed To Register The Window Class.", "ERROR", plat::MessageButtons::Ok,
                             plat::MessageIcon::Warning);
        return 0;
    }
    WindowGeometry place = MainWindowGeometry(width, height, windowed);
    plat::WindowId window =
        plat::WindowCreate(kMainWindowTitle, kMainWindowTitle,
                           windowed ? plat::WindowStyle::Captioned : plat::WindowStyle::Popup, place.x,
                           place.y, place.width, place.height);
    if (!window) {
        plat::MessageBoxShow(0, "Window Creation Error.", "ERROR", plat::MessageButtons::Ok,
                             plat::MessageIcon::Warning);
        return 0;
    }
    plat::WindowShow(window, plat::ShowMode::Show);
    plat::WindowForeground(window);
    plat::WindowFocus(window);
    plat::CursorShow(windowed); // the cursor stays in a window and is hidden in full screen
    WindowHandle = window;
    return window;
}

intptr_t MainWindowProc(plat::WindowId window, const plat::Event& event) {
    switch (event.kind) {
    case plat::EventKind::Close: {
        LaunchConfig* config = LaunchConfig::Instance();
        // Full screen quits without asking; a missing config counts as windowed and asks.
        if (config && config->FullScreen != 0) {
            // The argument is the exit code; the quit is only posted, so this routine still
            // returns normally.
            plat::EventPostQuit(0);
        } else if (QuitConfirm(window) != plat::ANSWER_NO) {
            plat::EventPostQuit(0);
        }
        return 0;
    }
    case plat::EventKind::ActivateApp:
        // Acts only on a real change of state, so a repeated activation or deactivation does not
        // resume or pause the sound twice.
        if (event.param == 1 && AppActive == 0) {
            AppActive = 1;
            PortGame.soundFocusRegained();
        } else if (event.param == 0 && AppActive == 1) {
            AppActive = 0;
            PortGame.soundPauseAll();
            PortGame.vibStopAll();
        }
        return 0;
    case plat::EventKind::Quit:
    case plat::EventKind::KeyDown:
    case plat::EventKind::SysKeyDown:
    case plat::EventKind::SysKeyUp:
        // Keys reach the game through the input devices only, and Alt never opens a system menu.
        return 0;
    default:
        return plat::WindowDefaultProc(window, event);
    }
}

const char* QuitQuestionText(s32 language) {
    // The returned texts are string literals, so callers must not free or alter them.
    switch (language) {
    case 0:
        return "Are you sure you want to quit ZELVARO 2 ?\nYour progress will not be saved!";
    case 1:
        return "Sind Sie sicher, dass Sie ZELVARO 2 beenden wollen?\nIhr Fortschritt wird nicht gespeichert.";
    case 2:
        return "¿Seguro que quieres salir de ZELVARO 2 ?\nTu progreso no será guardado.";
    case 3:
        return "Êtes-vous sûr de vouloir quitter ZELVARO 2 ?\nVotre progression ne sera pas sauvegardée !";
    case 4:
        return "Sei sicuro di voler uscire da ZELVARO 2 ?\nI tuoi progressi non saranno salvati!";
    case 5:
        return "ZELVARO 2を終了してもよろしいですか？\n進行状況は保存されません！";
    //! Unknown languages get the English text without the blank before the question mark.
    default:
        return "Are you sure you want to quit ZELVARO 2?\nYour progress will not be saved!";
    }
}

int QuitConfirm(plat::WindowId window) {
    plat::CursorShow(true);
    const char* text = QuitQuestionText(LanguageGet());
    plat::WindowState state{};
    // The style is read only when the query succeeds; on failure the window counts as captioned
    // and stays visible.
    bool popup = plat::WindowStateGet(window, &state) && state.style == plat::WindowStyle::Popup;
    if (popup) plat::WindowShow(window, plat::ShowMode::Hide);
    int answer = XMessageBoxShow(window, text);
    // Brings back the window hidden above, whatever the answer, without activating it.
    if (popup) plat::WindowShow(window, plat::ShowMode::ShowNoActivate);
    return answer;
}
