#include "audio/PcmDump.h"

namespace pcmdump {

namespace {
bool g_enabled = false;
std::string g_base;
} // namespace

void Start(const std::string& base) {
    g_base = base;
    g_enabled = true;
}

std::vector<Stream> Stop() {
    g_enabled = false;
    return {};
}

} // namespace pcmdump
