// Operating-system services the port needs, behind our own small interface, with a headless
// implementation: the single-instance lock, the command line, the current directory, debug
// output, keep-awake and screen-saver state, launching another program, message boxes, the
// high-resolution clock, local time and named threads. Calls that a test may want to see are
// written to the call record (platform/record.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Identifies the running program (its module) and a window; 0 is none.
using InstanceId = uintptr_t;
using WindowId = uintptr_t;

InstanceId ProgramInstance();

// ---- Debug output ----------------------------------------------------------------------------
// The text goes to standard error (the headless stand-in for a debugger channel).
void DebugOutput(const char* text);
// While capturing, debug output is also kept in memory (tests read it back).
void DebugCaptureStart();
// Ends the capture and returns what was written since it started.
std::string DebugCaptureTake();

// ---- Single-instance lock --------------------------------------------------------------------
// A named lock held for the program's life. Headless: an exclusive lock on the file <name>.lock
// in the lock folder (TMPDIR, else /tmp), released when the holder closes it or ends.
struct InstanceLock;
enum class LockResult {
    Acquired,    // this program holds the lock now
    AlreadyHeld, // another holder has it: a copy of the program runs already
    Failed,      // no lock could be made
};
LockResult InstanceLockCreate(const char* name, InstanceLock** out);
void InstanceLockClose(InstanceLock* lock);
// Folder of the lock files; an empty text restores the default (tests use a private folder).
void InstanceLockFolderSet(const std::string& folder);

// ---- Command line ----------------------------------------------------------------------------
// The command-line text of a program started with argv: the arguments after the program name,
// joined by single blanks; an argument that is empty or holds a blank or a quote is quoted.
std::string CommandLineFromArgs(int argc, char** argv);
// The direct start of a stage, ZELVARO2_STAGE=<stage>[:<character>[:<mission>[:<character 2>]]]
// (a missing character or mission is 0, a missing character 2 is -1: one player): 1 with the
// numbers read, 0 when the variable is unset or empty, -1 when it is not of that form (the
// numbers are then left alone). The ranges are the caller's to check.
int DirectStageRead(int* stage, int* character, int* mission, int* character2 = nullptr);
// The garden area a direct start of the garden opens first, ZELVARO2_GARDEN_AREA=<area>: 1 with
// the number read, 0 when the variable is unset or empty, -1 when it is no plain number (the
// area is then left alone). The range is the caller's to check.
int DirectGardenAreaRead(int* area);

// ---- Folders ---------------------------------------------------------------------------------
// The current directory, absolute, without a trailing slash; empty when it cannot be told.
// Headless, the program never changes its process folder: this folder is where "./" and every
// relative path of the file system map to (platform/fs.h).
std::string CurrentDirectory();
// Sets that folder (a relative path is taken from the process folder); empty restores it.
void CurrentDirectorySet(const std::string& path);
// The folder holding the running program, absolute.
std::string ProgramDirectory();

// ---- Power and screen saver ------------------------------------------------------------------
enum KeepAwakeFlags : unsigned {
    KEEP_CONTINUOUS = 1, // the state lasts until changed
    KEEP_DISPLAY = 2,    // the display stays on
    KEEP_SYSTEM = 4,     // the system does not sleep
};
void KeepAwakeSet(unsigned flags);
unsigned KeepAwakeGet();
bool ScreenSaverActiveGet();
// Switches the screen saver on or off (the change is announced to other programs).
void ScreenSaverActiveSet(bool active);

// ---- Other programs --------------------------------------------------------------------------
// Starts the program at path (a full path: never searched for) with the argument text.
// Headless: the request is recorded only ("program.launch <path> <arguments>").
bool ProgramLaunch(const std::string& path, const std::string& arguments);

// ---- Message boxes ---------------------------------------------------------------------------
enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Warning };
// ANSWER_CANCEL: Esc or the close box. ANSWER_COPY_KEYS: Ctrl+C was pressed while the box was up;
// the box is still open and its owner decides what to do before showing it again.
enum MessageAnswer : int {
    ANSWER_OK = 1,
    ANSWER_CANCEL = 2,
    ANSWER_YES = 6,
    ANSWER_NO = 7,
    ANSWER_COPY_KEYS = -2
};
// Shows a modal box and returns the pressed button; recorded ("message.box <caption>|<text>",
// then "message.answer <n>"). With the "window" video back end the desktop's own box asks (a
// Yes/No box: Return answers No, Esc nothing, the close box ANSWER_CANCEL). Headless (or when
// the desktop shows none) answered by script: ANSWER_OK for an Ok box; for Yes/No the next
// queued answer, else the standing one.
int MessageBoxShow(WindowId owner, const char* text, const char* caption, MessageButtons buttons,
                   MessageIcon icon);
// The answer the next Yes/No boxes get (ANSWER_YES until changed).
void MessageBoxAnswerSet(int answer);
// Answers the next Yes/No boxes take one each, before the standing answer (cleared by reset).
void MessageBoxAnswersQueue(const std::vector<int>& answers);
void MessageBeep();

// ---- High-resolution clock -------------------------------------------------------------------
// Counts per second, and the counter now. Real: the monotonic clock in nanoseconds. Fake: a
// counter that only moves when a test advances it.
uint64_t ClockFrequency();
uint64_t ClockCounter();
void ClockFakeSet(bool on, uint64_t frequency = 1000000);
void ClockFakeAdvance(uint64_t counts);
void SleepMs(int milliseconds);

// ---- Local time ------------------------------------------------------------------------------
struct LocalTime {
    int year;    // full year
    int month;   // 1-12
    int weekday; // 0 Sunday
    int day;     // day of the month
    int hour;
    int minute;
    int second;
    int millisecond;
};
LocalTime LocalTimeNow();
// Local time of seconds and nanoseconds since 1970-01-01 UTC.
LocalTime LocalTimeOf(int64_t seconds, int32_t nanoseconds);

// ---- Threads ---------------------------------------------------------------------------------
struct Thread;
// Starts routine(argument) on a new thread named name (at most 15 characters are kept);
// null when no thread could be made. Recorded ("thread.start <name>").
Thread* ThreadStart(const char* name, void (*routine)(void*), void* argument);
// Waits for the thread to end and frees its record.
void ThreadJoin(Thread* thread);
// Scheduling levels of a thread, lowest first.
enum class ThreadPriority { Lowest, BelowNormal, Normal, AboveNormal, Highest };
// Asks for a scheduling level; recorded ("thread.priority <name> <level 0-4>"). Normal is what
// every thread starts with; this system keeps its scheduler's choice for the others.
void ThreadPrioritySet(Thread* thread, ThreadPriority priority);
// Asks that the thread prefer processor n (taken modulo 32) when the process may run on it;
// false, and nothing asked, when it may not. Recorded ("thread.ideal <name> <n>") when asked.
// The preference is a hint: this system's scheduler may keep the thread anywhere.
bool ThreadIdealProcessorSet(Thread* thread, int processor);
// The name of the calling thread.
std::string ThreadCurrentName();

// ---- Tests -----------------------------------------------------------------------------------
// Puts every headless service of this header and of platform/window.h back as at program start
// (scripted answers, fake clock, screen saver, keep-awake, windows, events) and clears the record.
void HeadlessReset();

} // namespace plat
