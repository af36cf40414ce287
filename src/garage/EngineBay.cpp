#include "garage/EngineBay.h"

#include <utility>

EngineBay::EngineBay(int tuneLevel, State&, std::function<void(int)> onButton,
                     std::function<void(Zone&)> onHover, std::function<void(Zone&)> onZoneClick,
                     std::function<BayParts()> partsSource)
    : tuneLevel_(tuneLevel), onButton_(std::move(onButton)), onHover_(std::move(onHover)),
      onZoneClick_(std::move(onZoneClick)), partsSource_(std::move(partsSource)) {}
