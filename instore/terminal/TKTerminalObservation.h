#pragma once
#include "instore/terminal/TKTerminalAdvertisementData.h"

namespace tovan {

// One sighting of a terminal: what it advertised, how far it seemed, and when (seconds since
// 1 January 1970).
class TKTerminalObservation {
public:
    TKTerminalObservation(TKTerminalAdvertisementData advertisementData, double distance, double timeStamp)
        : advertisementData(std::move(advertisementData)), distance(distance), timeStamp(timeStamp) {}

    TKTerminalAdvertisementData advertisementData;
    double distance;
    double timeStamp;
};

}  // namespace tovan
