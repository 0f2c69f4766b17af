// Child processes for tests.
#include "tests/support/child_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

// Forks and execs a program with its output sent to a log, and reads such logs back. The
// constructor starts the child; Wait, Signal and the destructor act on it through pid_. Once Wait
// has reaped the child it sets pid_ to -1, so later calls cannot hit another process that was
// given the same number. WaitForText polls a growing file, and LogSteps picks out the step lines
// for comparison with ProgramRunSteps.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder, const std::map<std::string, std::string>& extra,
                           const std::string& logPath) {
    pid_ = fork();
    // The parent leaves here, also when fork fails with -1, which makes Started false.
    if (pid_ != 0) return;
    // Child.
    if (chdir(folder.c_str()) != 0) _exit(126);
    // This runs after the fork, so the parent's own environment stays as it was.
    for (const auto& [name, value] : extra) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    // The folder has already been changed, so a relative logPath is resolved inside folder, as is
    // a relative program path below.
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
        close(log);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers inherited
    // from the parent.
    _exit(127);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int ChildProcess::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 at once while the child still runs, which lets the loop watch the
        // deadline.
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            // A killed child stays a zombie until it is waited for.
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (FileText(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<std::string> LogSteps(const std::string& log) {
    std::vector<std::string> steps;
    std::istringstream lines(log);
    const std::string mark = "[Port.PC][Trace]step ";
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(mark);
        // Keeps all text after the mark, arguments included: a line ending in "step restart_flag
        // 0" gives "restart_flag 0".
        if (at != std::string::npos) steps.push_back(line.substr(at + mark.size()));
    }
    return steps;
}

const std::vector<std::string>& ProgramRunSteps() {
    static const std::vector<std::string> steps = {
        "instance_lock",     "restart_flag 0",       "settings_load",
        "language_map",      "window_create",        "store_init",
        "metrics_init",      "fullscreen_flag",      "display_mode_create",
        "debug_switch",      "render_device_create", "shader_manager_create",
        "timer_restart",     "input_init",           "key_table",
        "sound_init",        "movie_init",           "game_mode_init",
        "data_module_load",  "startup_done",         "keep_awake",
        "message_loop",      "game_shutdown",        "movie_shutdown",
        "stream_shutdown",   "input_shutdown",       "metrics_clean",
        "store_shutdown",    "leaderboard_free",     "shader_manager_free",
        "display_mode_free", "power_normal",         "deferred_free_flush",
        "instance_unlock",
    };
    return steps;
}
