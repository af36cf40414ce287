#include "audio/AdlibBank.h"

namespace vl2mus {

// The bank reader comes with the AdLib players; until then no bank is recognised.
bool ParseBank(const std::uint8_t*, std::size_t, std::vector<Patch>& patches) {
    patches.clear();
    return false;
}

} // namespace vl2mus
