// Program entry: installs the headless controls, hands the command line to WinMain and, as the
// process ends, releases the stream-player table.
#include "engine/log.h"
#include "engine/stream_player_table.h"
#include "platform/system.h"
#include "platform/window.h"
#include "port/shell/winmain.h"

int main(int argc, char** argv) {
    if (!plat::HeadlessControlsInstall())
        EngineLogWrite(LOG_WARNING_1, "Port",
                       "ZELVARO2_FRAMES must be a whole number from 1 to 1000000000; ignored");
    std::string commandLine = plat::CommandLineFromArgs(argc, argv);
    const int status = WinMain(plat::ProgramInstance(), 0, commandLine.c_str(), 1);
    // The process's exit clean-up, once the program is through.
    StreamPlayerTable::ExitRelease();
    return status;
}
