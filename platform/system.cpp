// Headless operating-system services over POSIX; message boxes ask through the desktop when the
// program runs in a desktop window.
#include "platform/system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/desktop.h"
#include "platform/record.h"
#include "platform/video.h"
#include "platform/window.h"

namespace plat {

namespace {
// Guards the capture flag and the captured text together, so a line written by one thread can't
// land between the flag change and the clearing or taking of the text.
std::mutex g_debugMutex;
bool g_debugCapturing = false;
std::string g_debugCaptured;

// Empty means the default, which InstanceLockCreate works out anew at each call from TMPDIR and
// then /tmp.
std::string g_lockFolder;
std::string g_currentDirectory; // empty: the process folder

// The plain variables below have no lock of their own, unlike the debug capture above, so calls
// that change them must not run at the same time on different threads.
unsigned g_keepAwake = 0;
bool g_screenSaverActive = false;
int g_yesNoAnswer = ANSWER_YES;
std::deque<int> g_queuedAnswers; // answers of the next Yes/No boxes, in order

// ClockFrequency and ClockCounter both look at this flag, so units and counts switch together
// between real and fake. A counter value read before a switch can't be compared with one read
// after it.
bool g_clockFake = false;
uint64_t g_fakeFrequency = 1000000;
uint64_t g_fakeCounter = 0;

// Asks the system at each call instead of caching. An empty result means getcwd failed, for
// instance because the folder was removed or its path is longer than PATH_MAX.
std::string ProcessFolder() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return std::string();
    return buffer;
}

std::string WithoutTrailingSlash(std::string path) {
    // The size test keeps the root folder: "/data//" becomes "/data", while "/" and "//" both end
    // as "/". An empty path passes through unchanged.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

InstanceId ProgramInstance() {
    // Any nonzero value would do, since 0 stands for none.
    return 1;
}

// ---- Debug output ----------------------------------------------------------------------------

void DebugOutput(const char* text) {
    if (!text) return;
    // Standard error is written before the mutex is taken, so slow output doesn't hold up a thread
    // that starts or takes a capture. Lines of several threads may therefore be captured in
    // another order than they were printed.
    std::fputs(text, stderr);
    std::lock_guard<std::mutex> hold(g_debugMutex);
    if (g_debugCapturing) g_debugCaptured += text;
}

// Starting again while a capture runs throws away what was gathered so far and goes on capturing.
void DebugCaptureStart() {
    std::lock_guard<std::mutex> hold(g_debugMutex);
    g_debugCapturing = true;
    g_debugCaptured.clear();
}

std::string DebugCaptureTake() {
    std::lock_guard<std::mutex> hold(g_debugMutex);
    g_debugCapturing = false;
    std::string out;
    // The swap hands the text over without copying it and leaves the shared buffer empty. Without
    // a capture running, the result is an empty string.
    out.swap(g_debugCaptured);
    return out;
}

// ---- Single-instance lock --------------------------------------------------------------------

struct InstanceLock {
    // The open descriptor carries the lock. It has to stay open as long as the lock is meant to
    // hold, and InstanceLockClose is what closes it.
    int fd;
};

// The lock is the flock on the file, not the file's existence: a .lock file left by an earlier run
// doesn't block a new one. On Acquired the caller owns *out and must give it to InstanceLockClose;
// on the other results *out is null.
LockResult InstanceLockCreate(const char* name, InstanceLock** out) {
    *out = nullptr;
    // A slash is refused because the name becomes part of a path, and "a/b" would lead into
    // another folder. These refusals return before anything is recorded.
    if (!name || !*name || std::strchr(name, '/')) return LockResult::Failed;
    std::string folder = g_lockFolder;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        // A TMPDIR that is set but empty counts as unset; otherwise the lock file would land in
        // the root folder.
        folder = (tmp && *tmp) ? tmp : "/tmp";
    }
    // With TMPDIR "/var/tmp/" and the name "game" the path is "/var/tmp/game.lock".
    std::string path = WithoutTrailingSlash(folder) + "/" + name + ".lock";
    // O_CLOEXEC keeps the descriptor out of programs started by exec. A child that inherited it
    // would share the lock and keep it held after this program ended.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        Record(std::string("lock.failed ") + name);
        return LockResult::Failed;
    }
    // LOCK_NB makes a held lock come back at once instead of waiting for the other holder. Since
    // flock belongs to the opened file, a second call with the same name in this very process is
    // told AlreadyHeld too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close and Record, as either may overwrite it. EWOULDBLOCK tells a
        // running copy from a real failure, such as a file system without locks.
        bool held = (errno == EWOULDBLOCK);
        close(fd);
        Record(std::string(held ? "lock.held " : "lock.failed ") + name);
        return held ? LockResult::AlreadyHeld : LockResult::Failed;
    }
    *out = new InstanceLock{fd};
    Record(std::string("lock.acquired ") + name);
    return LockResult::Acquired;
}

// Null is accepted, so the result of a failed InstanceLockCreate can be passed on. The lock file
// itself stays in the folder. The pointer must not be used afterwards.
void InstanceLockClose(InstanceLock* lock) {
    if (!lock) return;
    flock(lock->fd, LOCK_UN);
    close(lock->fd);
    delete lock;
    Record("lock.released");
}

void InstanceLockFolderSet(const std::string& folder) {
    // Affects later InstanceLockCreate calls; a lock already held keeps its descriptor and its
    // file.
    g_lockFolder = folder;
}

// ---- Command line ----------------------------------------------------------------------------

int DirectStageRead(int* stage, int* character, int* mission, int* character2) {
    const char* text = std::getenv("ZELVARO2_STAGE");
    if (!text || !*text) return 0;
    // These are the defaults for parts that are left out, so "3:1" gives 3, 1, 0, -1. The results
    // go through this array, and the caller's numbers stay untouched until the whole text has been
    // accepted.
    long values[4] = {0, 0, 0, -1};
    const char* at = text;
    for (int i = 0; i < 4; ++i) {
        // strtol would skip leading blanks and take a sign, so the first character of each part
        // must be a digit. This also refuses an empty part, as in "3:" or "3::1".
        if (*at < '0' || *at > '9') return -1;
        char* end = nullptr;
        // strtol sets errno on overflow but doesn't clear it on success, so an old error would
        // otherwise look like a bad number.
        errno = 0;
        values[i] = std::strtol(at, &end, 10);
        // The limit of 1000 is inclusive and also makes the later casts to int lossless.
        if (errno || end == at || values[i] > 1000) return -1;
        at = end;
        if (*at == '\0') break;
        // A part must be followed by a colon, and the fourth part by the end of the text:
        // "1:2:3:4:5" and "3x" both give -1.
        if (*at != ':' || i == 3) return -1;
        ++at;
    }
    // Each output pointer may be null when the caller has no use for that number.
    if (stage) *stage = (int)values[0];
    if (character) *character = (int)values[1];
    if (mission) *mission = (int)values[2];
    if (character2) *character2 = (int)values[3];
    return 1;
}

int DirectGardenAreaRead(int* area) {
    const char* text = std::getenv("ZELVARO2_GARDEN_AREA");
    if (!text || !*text) return 0;
    // As in DirectStageRead, the digit test keeps out the blanks and signs strtol would accept.
    if (*text < '0' || *text > '9') return -1;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // The number must reach to the end of the text, so "12" is read and "12a" is refused; 1000
    // passes and 1001 doesn't.
    if (errno || *end != '\0' || value > 1000) return -1;
    if (area) *area = (int)value;
    return 1;
}

// The arguments a, b c and an empty one become: a "b c" "". The quotes keep the empty argument
// visible and the blank inside its argument.
std::string CommandLineFromArgs(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        // A null entry within argc is treated like an empty argument.
        const char* arg = argv[i] ? argv[i] : "";
        if (i > 1) line += ' ';
        bool quote = !*arg || std::strpbrk(arg, " \t\"");
        if (!quote) {
            line += arg;
            continue;
        }
        line += '"';
        for (const char* c = arg; *c; ++c) {
            // A quote inside an argument gets a backslash so that it doesn't read as the closing
            // quote; the other characters are copied as they are.
            if (*c == '"') line += '\\';
            line += *c;
        }
        line += '"';
    }
    return line;
}

// ---- Folders ---------------------------------------------------------------------------------

std::string CurrentDirectory() {
    if (!g_currentDirectory.empty()) return g_currentDirectory;
    return ProcessFolder();
}

void CurrentDirectorySet(const std::string& path) {
    if (path.empty()) {
        g_currentDirectory.clear();
    } else if (path[0] == '/') {
        g_currentDirectory = WithoutTrailingSlash(path);
    } else {
        // A relative path starts from the process folder, not from the folder set before, so two
        // relative calls don't add up. With the process in /work, "data/" gives "/work/data", and
        // "maps" after it gives "/work/maps".
        g_currentDirectory = WithoutTrailingSlash(ProcessFolder() + "/" + path);
    }
    // Reading the folder back records the effective one, also after an empty path has restored the
    // process folder.
    Record("dir.current " + CurrentDirectory());
}

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so one byte is kept free for the one written below.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // When /proc can't be read, the process folder stands in for the program's own folder.
    if (n <= 0) return ProcessFolder();
    buffer[n] = 0;
    std::string path(buffer);
    size_t slash = path.rfind('/');
    // A program directly in the root has its slash at index 0, where the plain cut would give an
    // empty string. Otherwise "/opt/game/run" gives "/opt/game".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// ---- Power and screen saver ------------------------------------------------------------------

void KeepAwakeSet(unsigned flags) {
    // The flags replace the earlier ones instead of being added to them, so the caller passes the
    // full set each time.
    g_keepAwake = flags;
    Record("power.keep_awake " + std::to_string(flags));
}

unsigned KeepAwakeGet() {
    return g_keepAwake;
}

bool ScreenSaverActiveGet() {
    return g_screenSaverActive;
}

void ScreenSaverActiveSet(bool active) {
    g_screenSaverActive = active;
    Record(std::string("screensaver.set ") + (active ? "on" : "off"));
}

// ---- Other programs --------------------------------------------------------------------------

bool ProgramLaunch(const std::string& path, const std::string& arguments) {
    // The result is true without anything being started, so callers can't learn from it whether
    // the path exists.
    Record("program.launch " + path + " " + arguments);
    return true;
}

// ---- Message boxes ---------------------------------------------------------------------------

int MessageBoxShow(WindowId owner, const char* text, const char* caption, MessageButtons buttons,
                   MessageIcon icon) {
    Record(std::string("message.box ") + (caption ? caption : "") + "|" + (text ? text : ""));
    // In a desktop window a real box asks; without one (or when the desktop shows none), and for
    // a question that a scripted close raised, the scripted answer stands in.
    if (VideoModeCurrent() == VideoMode::Window && !ScriptedCloseDispatching()) {
        // WindowNativeHandle takes the window mutex, so MessageBoxShow must not be called with
        // that mutex held. EventDispatch calls window procedures without it, which lets them show
        // boxes.
        const int asked = DesktopMessageBox(WindowNativeHandle(owner), text, caption,
                                            buttons == MessageButtons::YesNo, icon == MessageIcon::Warning);
        // Zero means the desktop gave no answer, and the scripted one below is used. Any other
        // value is passed on, including the negative ANSWER_COPY_KEYS.
        if (asked != 0) {
            Record("message.answer " + std::to_string(asked));
            return asked;
        }
    }
    int answer = int(ANSWER_OK);
    if (buttons == MessageButtons::YesNo) {
        answer = g_yesNoAnswer;
        // Queued answers are used up by Yes/No boxes alone; an Ok box leaves the queue as it is.
        // With ANSWER_NO queued and ANSWER_YES standing, the first question gets No and the next
        // one Yes.
        if (!g_queuedAnswers.empty()) {
            answer = g_queuedAnswers.front();
            g_queuedAnswers.pop_front();
        }
    }
    Record("message.answer " + std::to_string(answer));
    return answer;
}

void MessageBoxAnswerSet(int answer) {
    g_yesNoAnswer = answer;
}

void MessageBoxAnswersQueue(const std::vector<int>& answers) {
    // Appends to answers still waiting, so several calls build one longer script.
    g_queuedAnswers.insert(g_queuedAnswers.end(), answers.begin(), answers.end());
}

void MessageBeep() {
    Record("message.beep");
}

// ---- High-resolution clock -------------------------------------------------------------------

uint64_t ClockFrequency() {
    return g_clockFake ? g_fakeFrequency : 1000000000ull;
}

uint64_t ClockCounter() {
    if (g_clockFake) return g_fakeCounter;
    // CLOCK_MONOTONIC doesn't jump when the wall clock is set, so differences between two readings
    // stay usable. 2 seconds and 5 nanoseconds give 2000000005.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

void ClockFakeSet(bool on, uint64_t frequency) {
    g_clockFake = on;
    // A frequency of 0 becomes 1, because callers turn counts into time by dividing by it.
    g_fakeFrequency = frequency ? frequency : 1;
    // Each call restarts the fake counter at 0, even when the fake clock was on already, so start
    // values taken earlier no longer fit.
    g_fakeCounter = 0;
}

void ClockFakeAdvance(uint64_t counts) {
    g_fakeCounter += counts;
}

void SleepMs(int milliseconds) {
    if (milliseconds <= 0) return;
    // The split keeps tv_nsec below one second, as nanosleep demands: 1500 becomes 1 s and
    // 500000000 ns.
    timespec wait{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
    // A signal can end the sleep early. nanosleep then writes the time left into the same
    // variable, so the loop sleeps the remainder and not the full time again.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// ---- Local time ------------------------------------------------------------------------------

LocalTime LocalTimeOf(int64_t seconds, int32_t nanoseconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&t, &parts);
    // tm counts years from 1900 and months from 0, hence the additions. Nanoseconds are cut, not
    // rounded: 999999999 gives 999 ms, so the milliseconds don't spill into the next second.
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_wday, parts.tm_mday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec,  nanoseconds / 1000000};
}

LocalTime LocalTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return LocalTimeOf(now.tv_sec, static_cast<int32_t>(now.tv_nsec));
}

// ---- Threads ---------------------------------------------------------------------------------

struct Thread {
    pthread_t handle;
    void (*routine)(void*);
    void* argument;
    // Linux allows 16 bytes for a thread name including the zero; a longer one would make
    // pthread_setname_np fail.
    char name[16];
};

namespace {
void* ThreadEntry(void* raw) {
    Thread* thread = static_cast<Thread*>(raw);
    // The new thread names itself before the routine runs, so ThreadCurrentName works from the
    // routine's first line. The handle field isn't used here, since pthread_create may still be
    // filling it in.
    pthread_setname_np(pthread_self(), thread->name);
    thread->routine(thread->argument);
    return nullptr;
}
} // namespace

Thread* ThreadStart(const char* name, void (*routine)(void*), void* argument) {
    if (!routine) return nullptr;
    // The record outlives this call because ThreadEntry reads it on the new thread; ThreadJoin
    // frees it. Each started thread therefore needs one ThreadJoin.
    Thread* thread = new (std::nothrow) Thread{};
    if (!thread) {
        Record(std::string("thread.failed ") + (name ? name : ""));
        return nullptr;
    }
    thread->routine = routine;
    thread->argument = argument;
    // Cuts the name to 15 characters plus the zero and fills all fields before pthread_create, as
    // the thread may run at once.
    std::snprintf(thread->name, sizeof thread->name, "%s", name ? name : "");
    if (pthread_create(&thread->handle, nullptr, ThreadEntry, thread) != 0) {
        // No thread exists at this point, so nobody else can be reading the record.
        delete thread;
        Record(std::string("thread.failed ") + (name ? name : ""));
        return nullptr;
    }
    Record(std::string("thread.start ") + thread->name);
    return thread;
}

void ThreadJoin(Thread* thread) {
    if (!thread) return;
    pthread_join(thread->handle, nullptr);
    Record(std::string("thread.join ") + thread->name);
    // Deleted last: the thread has ended by then, and the line above still needs the name. A
    // second join of the same pointer would use freed memory.
    delete thread;
}

void ThreadPrioritySet(Thread* thread, ThreadPriority priority) {
    if (!thread) return;
    Record(std::string("thread.priority ") + thread->name + " " + std::to_string(int(priority)));
}

bool ThreadIdealProcessorSet(Thread* thread, int processor) {
    if (!thread) return false;
    // The remainder of a negative number is negative in C++, so 32 is added before the second one:
    // -1 gives 31 and 33 gives 1.
    const int n = ((processor % 32) + 32) % 32;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Process id 0 asks for the affinity mask of the calling thread.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(n, &allowed)) return false;
    Record(std::string("thread.ideal ") + thread->name + " " + std::to_string(n));
    return true;
}

std::string ThreadCurrentName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// ---- Tests -----------------------------------------------------------------------------------

void HeadlessReset() {
    g_keepAwake = 0;
    g_screenSaverActive = false;
    g_yesNoAnswer = ANSWER_YES;
    g_queuedAnswers.clear();
    ClockFakeSet(false);
    WindowHeadlessReset();
    // Comes last, so whatever the steps above may have recorded is gone too and a test starts with
    // an empty record.
    RecordClear();
}

} // namespace plat
