#pragma once
// Processor time, for tests that bound how long some work takes: a loaded machine stretches
// the wall-clock time of a piece of work many times over, but hardly the processor time it uses.

namespace testsupport {

// User and system time of this process so far, all its threads together, in seconds. A forked
// child starts again from zero.
double ProcessCpuSeconds();

// User and system time of the calling thread so far, in seconds.
double ThreadCpuSeconds();

} // namespace testsupport
