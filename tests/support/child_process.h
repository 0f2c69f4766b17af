// Runs a program as a child process for tests: in a given folder, with extra environment
// variables, its standard error and output written to files.
#pragma once
#include <map>
#include <string>
#include <vector>

class ChildProcess {
  public:
    // Starts program with arguments in folder; the environment is this process's plus extra
    // (an empty value removes a variable). Output goes to logPath (both streams).
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& folder, const std::map<std::string, std::string>& extra,
                 const std::string& logPath);
    ~ChildProcess();
    bool Started() const { return pid_ > 0; }
    // Waits up to timeoutMs for the end; the exit status, or -1 on a time-out or an abnormal end
    // (the child is then killed).
    int Wait(int timeoutMs);
    // Sends a signal to the child.
    void Signal(int signal);

  private:
    int pid_ = -1;
};

// Waits up to timeoutMs until the file holds text; true when it does.
bool WaitForText(const std::string& path, const std::string& text, int timeoutMs);

// The program's start-up and shutdown steps named in a log ("step <name>" trace lines), in order.
std::vector<std::string> LogSteps(const std::string& log);

// The steps of a whole run of the program in a fresh folder, from the start to a closed window
// and the end of its shutdown (first copy, no restart), as LogSteps reads them.
const std::vector<std::string>& ProgramRunSteps();
