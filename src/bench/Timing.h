#pragma once

// What the bench cases read off the system for their figures. Wall time on a machine shared with other work
// measures the neighbours too, so every wall time is given beside a CPU time: of the calling thread where that
// thread alone does the work, of the whole process where a library may start threads of its own, and of the
// children waited for where a separate tool does it.

#include <sys/resource.h>

#include <chrono>
#include <ctime>

namespace karolix::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// User and system time together, as wait4 and getrusage report them.
inline double cpuSecondsOf(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Of the children waited for so far: a tool's own CPU time, whatever the neighbours do.
inline double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return cpuSecondsOf(usage);
}

// This process's ru_maxrss. Linux carries it over from the process that started this one, so it is only an upper
// bound in a process the bench started itself.
inline double maxRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

struct Times
{
    double wall = 0;
    double cpu = 0;
};

// The least wall and the least CPU time of the rounds so far, each on its own: a neighbour slows one round's wall
// time without touching its CPU time.
inline void keepBest(Times& best, const Times& round, bool first)
{
    if (first || round.wall < best.wall)
        best.wall = round.wall;
    if (first || round.cpu < best.cpu)
        best.cpu = round.cpu;
}

enum class Cpu
{
    Thread,
    Process
};

// Wall time and CPU time (of this thread or of the whole process) since it was made.
class Stopwatch
{
public:
    explicit Stopwatch(Cpu cpu) : m_thread(cpu == Cpu::Thread) {}

    double wallSeconds() const { return secondsSince(m_wall); }
    double cpuSeconds() const { return cpuNow() - m_cpu; }
    Times elapsed() const { return {wallSeconds(), cpuSeconds()}; }

private:
    double cpuNow() const { return m_thread ? threadCpuSeconds() : processCpuSeconds(); }

    bool m_thread;
    Clock::time_point m_wall = Clock::now();
    double m_cpu = cpuNow();
};

} // namespace karolix::bench
