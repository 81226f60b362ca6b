// Starts a program and watches the X display from outside: how long until
// its window with a given title is mapped, how much CPU it uses while it
// idles afterwards, and its peak resident memory once it has been ended.
// The program itself is not changed or told anything.
//
//   zevur-windowwatch --title TITLE [--settle MS] [--hide] [--idle SECONDS]
//                     [--timeout SECONDS] -- PROGRAM [ARGS...]
//
// --settle waits that long after the window was mapped before anything else
// (default 500 ms). --hide then sends the window the window manager's close
// request (WM_DELETE_WINDOW), as the close box does, reports whether it was
// unmapped while the process lived on, and settles once more, so that the
// idle time starts after the program has dealt with the hiding. PROGRAM may be a wrapper such as /usr/bin/time:
// the process that owns the window (_NET_WM_PID) is the one measured and
// ended with SIGTERM.
//
// Prints one line of key=value pairs: shown_ms, pid, hidden, idle_s,
// idle_cpu_pct, idle_wakeups_per_s, maxrss_kb (of the direct child, from
// wait4, which includes what it waited for), exit.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace {

struct Options {
    std::string title;
    int settleMs = 500;
    bool hide = false;
    int idleSeconds = 0;
    int timeoutSeconds = 30;
    std::vector<char *> command;
};

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: zevur-windowwatch --title TITLE [--settle MS] [--hide] "
                         "[--idle SECONDS] [--timeout SECONDS] -- PROGRAM [ARGS...]\n");
    std::exit(2);
}

Options ParseOptions(int argc, char **argv)
{
    Options options;
    int index = 1;
    for (; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool hasValue = index + 1 < argc;
        if (argument == "--") {
            ++index;
            break;
        }
        if (argument == "--hide")
            options.hide = true;
        else if (argument == "--title" && hasValue)
            options.title = argv[++index];
        else if (argument == "--settle" && hasValue)
            options.settleMs = std::atoi(argv[++index]);
        else if (argument == "--idle" && hasValue)
            options.idleSeconds = std::atoi(argv[++index]);
        else if (argument == "--timeout" && hasValue)
            options.timeoutSeconds = std::atoi(argv[++index]);
        else
            Usage();
    }
    for (; index < argc; ++index)
        options.command.push_back(argv[index]);
    options.command.push_back(nullptr);
    if (options.title.empty() || options.command.size() < 2)
        Usage();
    return options;
}

std::string WindowTitle(Display *display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format,
                           &count, &rest, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
        return title;
    }
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

std::optional<pid_t> WindowPid(Display *display, Window window)
{
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char *data = nullptr;
    std::optional<pid_t> pid;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &rest, &data)
            == Success
        && data) {
        if (count == 1 && format == 32)
            pid = pid_t(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// Waits up to timeoutMs for the next X event; false on time-out.
bool NextEvent(Display *display, XEvent &event, double timeoutMs)
{
    const double until = NowMs() + timeoutMs;
    while (!XPending(display)) {
        const double left = until - NowMs();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, std::min(int(left) + 1, 10));
    }
    XNextEvent(display, &event);
    return true;
}

struct CpuSample {
    long long ticks = 0; // utime + stime of all threads
    // Voluntary + involuntary context switches of each thread, by its id.
    std::map<std::string, long long> contextSwitches;
};

// The switches of the threads in after since before. A thread that started
// in between counts whole; one that ended in between is gone from after,
// and with it only what it did before it ended, not a negative count.
long long SwitchesBetween(const CpuSample &before, const CpuSample &after)
{
    long long switches = 0;
    for (const auto &[thread, count] : after.contextSwitches) {
        const auto earlier = before.contextSwitches.find(thread);
        switches += count - (earlier == before.contextSwitches.end() ? 0 : earlier->second);
    }
    return switches;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Field number (1-based, as in proc(5)) of /proc/PID/stat.
std::optional<long long> StatField(pid_t pid, int wanted)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command name, which may hold blanks, start at ")".
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int number = 3; fields >> field; ++number) {
        if (number == wanted)
            return std::stoll(field);
    }
    return std::nullopt;
}

long long ContextSwitches(const std::string &statusPath)
{
    std::istringstream status(ReadFile(statusPath));
    long long switches = 0;
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0
            || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            switches += std::stoll(line.substr(line.find(':') + 1));
    }
    return switches;
}

std::optional<CpuSample> SampleCpu(pid_t pid)
{
    const std::optional<long long> utime = StatField(pid, 14);
    const std::optional<long long> stime = StatField(pid, 15);
    if (!utime || !stime)
        return std::nullopt;
    CpuSample sample;
    sample.ticks = *utime + *stime;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &task : std::filesystem::directory_iterator(tasks))
        sample.contextSwitches[task.path().filename().string()] =
            ContextSwitches(task.path().string() + "/status");
    return sample;
}

// Whether pid is child or one of its descendants (child may be a wrapper).
bool StartedBy(pid_t pid, pid_t child)
{
    for (int depth = 0; pid > 1 && depth < 16; ++depth) {
        if (pid == child)
            return true;
        const std::optional<long long> parent = StatField(pid, 4);
        if (!parent)
            return false;
        pid = pid_t(*parent);
    }
    return false;
}

// Without reaping it, so that wait4 still gets its resource usage.
bool ChildAlive(pid_t child)
{
    siginfo_t info{};
    waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT);
    return info.si_pid == 0;
}

// The mapped top-level window with the title, or nothing when the time ran
// out or the child ended first.
std::optional<Window> WaitForWindow(Display *display, pid_t child, const Options &options)
{
    const double until = NowMs() + options.timeoutSeconds * 1e3;
    XEvent event;
    while (NowMs() < until) {
        if (!NextEvent(display, event, 10)) {
            if (!ChildAlive(child))
                return std::nullopt;
            continue;
        }
        // Other programs may map windows with the same title meanwhile.
        if (event.type == MapNotify && WindowTitle(display, event.xmap.window) == options.title) {
            const std::optional<pid_t> owner = WindowPid(display, event.xmap.window);
            if (!owner || StartedBy(*owner, child))
                return event.xmap.window;
        }
    }
    return std::nullopt;
}

void Sleep(Display *display, double ms)
{
    XEvent event;
    const double until = NowMs() + ms;
    while (NowMs() < until)
        NextEvent(display, event, until - NowMs());
}

// Sends the close request of the window manager's close box.
bool RequestClose(Display *display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XEvent reply;
    const double until = NowMs() + 3000;
    while (NowMs() < until) {
        if (NextEvent(display, reply, 10) && reply.type == UnmapNotify
            && reply.xunmap.window == window)
            return true;
    }
    return false;
}

// Ends the program: SIGTERM to the window's owner, SIGKILL to the whole
// process group after three seconds. Returns the rusage of the child.
rusage EndProgram(pid_t child, pid_t owner, int &exitStatus)
{
    kill(owner, SIGTERM);
    rusage usage{};
    const double until = NowMs() + 3000;
    while (true) {
        const pid_t done = wait4(child, &exitStatus, WNOHANG, &usage);
        if (done == child)
            return usage;
        if (done < 0 && errno != EINTR)
            return usage;
        if (NowMs() > until) {
            kill(-child, SIGKILL);
            wait4(child, &exitStatus, 0, &usage);
            return usage;
        }
        usleep(2000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = ParseOptions(argc, argv);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "zevur-windowwatch: cannot open the display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double startMs = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(options.command[0], options.command.data());
        std::perror("exec");
        _exit(127);
    }
    setpgid(child, child);

    const std::optional<Window> window = WaitForWindow(display, child, options);
    const double shownMs = NowMs() - startMs;
    if (!window) {
        std::fprintf(stderr, "zevur-windowwatch: no window \"%s\" appeared\n",
                     options.title.c_str());
        kill(-child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 1;
    }
    const pid_t owner = WindowPid(display, *window).value_or(child);
    Sleep(display, options.settleMs);

    bool hidden = false;
    if (options.hide) {
        hidden = RequestClose(display, *window) && kill(owner, 0) == 0;
        Sleep(display, options.settleMs);
    }

    double cpuPercent = -1;
    double wakeupsPerSecond = -1;
    if (options.idleSeconds > 0) {
        const std::optional<CpuSample> before = SampleCpu(owner);
        const double beforeMs = NowMs();
        Sleep(display, options.idleSeconds * 1e3);
        const std::optional<CpuSample> after = SampleCpu(owner);
        const double seconds = (NowMs() - beforeMs) / 1e3;
        if (before && after) {
            cpuPercent = double(after->ticks - before->ticks) / double(sysconf(_SC_CLK_TCK))
                / seconds * 100;
            wakeupsPerSecond = double(SwitchesBetween(*before, *after)) / seconds;
        }
    }

    const bool alive = ChildAlive(child);
    int exitStatus = 0;
    const rusage usage = EndProgram(child, owner, exitStatus);
    std::printf("shown_ms=%.1f pid=%d alive=%d hidden=%d idle_s=%d idle_cpu_pct=%.3f "
                "idle_wakeups_per_s=%.2f maxrss_kb=%ld exit=%d\n",
                shownMs, int(owner), alive ? 1 : 0, hidden ? 1 : 0, options.idleSeconds,
                cpuPercent, wakeupsPerSecond, usage.ru_maxrss, exitStatus);
    XCloseDisplay(display);
    return alive ? 0 : 1;
}
