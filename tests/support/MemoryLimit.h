#pragma once
// Runs a piece of a test in a child process whose memory may grow only so far, so a reader
// that allocates what a damaged file claims fails the test instead of the machine.
#include <cstdint>
#include <functional>

namespace testsupport {

// Whether this build runs under AddressSanitizer, whose shadow memory takes terabytes of
// address space: no address-space limit can be set there.
bool UnderAddressSanitizer();

// Forks; the child may map at most `extraBytes` more than the parent had at the fork, then
// runs `body` and exits with its result (a std::bad_alloc gives 98, any other exception 99).
// Returns the child's exit status, or 128 + the signal that ended it. Under AddressSanitizer
// the child runs without the limit.
int RunWithAddressLimit(uint64_t extraBytes, const std::function<int()>& body);

} // namespace testsupport
