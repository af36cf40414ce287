/*
 * Reads the processor time the kernel has charged to the process or the calling thread and returns
 * it as seconds.
 */
#include "CpuTime.h"

#include <sys/resource.h>
#include <time.h>

namespace testsupport {

namespace {

double Seconds(const timeval& t) {
    // A tv_usec of 500000 adds 0.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

} // namespace

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace testsupport
