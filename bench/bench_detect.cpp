// The tap detector's per-advertisement path (cache lookup, signal window, distance) for 10 000
// advertisements, beside its floor in the same run: a plain loop that keeps the same 20-value
// window average over the same values and takes the same power function.
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/CapturingReporter.h"
#include "instore/terminal/TKBleTerminalDetector.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/CentralManager.h"
#include "platform/devices/Peripheral.h"

namespace {

constexpr int kAdvertisements = 10000;

int rssiAt(int i) { return -70 + (i * 7) % 13; }

const plat::devices::AdvertisementData& terminalAdvertisement() {
    static const plat::devices::AdvertisementData data = [] {
        plat::devices::AdvertisementData d;
        d.manufacturerData = plat::Bytes{'T', 'K', 1, 1, 4, 'K', '2', '0', '1', 0, 3, 0x02, 0x01, 0xC5};
        return d;
    }();
    return data;
}

void BM_DetectorPath(benchmark::State& state) {
    plat::ProcessState::resetAll();
    plat::RunLoop::main().bindToCurrentThread();
    plat::Clock::useManual();
    // Far enough never to count as a tap, so every advertisement takes the whole path.
    tovan::TKBleTerminalDetector detector(0.0001, 0.875, 3.0, false, 1, 1.0, nullptr);
    detector.startDetection();
    plat::devices::CentralManager central(nullptr);
    auto peripheral = std::make_shared<plat::devices::Peripheral>("6E400000-0000-4000-8000-000000000201", &central);
    // The readings as the radio hands them over, already made: an optional made afresh for
    // each call goes through the stack in two stores and one wider load, which the processor
    // cannot forward, so every call would wait for the one before to finish.
    std::vector<std::optional<int>> heard;
    for (int i = 0; i < kAdvertisements; ++i) heard.emplace_back(rssiAt(i));
    for (auto _ : state) {
        for (int i = 0; i < kAdvertisements; ++i)
            detector.centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(central, peripheral, terminalAdvertisement(),
                                                                              heard[i]);
        benchmark::DoNotOptimize(detector.observationCount());
    }
}
BENCHMARK(BM_DetectorPath)->Unit(benchmark::kMicrosecond);

void BM_PlainWindow(benchmark::State& state) {
    for (auto _ : state) {
        std::deque<double> window;
        double distance = 0;
        for (int i = 0; i < kAdvertisements; ++i) {
            window.push_front(rssiAt(i));
            if (window.size() > 20) window.pop_back();
            double sum = 0;
            for (double v : window) sum += v;
            const double r = sum / static_cast<double>(window.size()) / -59.0;
            distance = r < 1.0 ? std::pow(r, 10) : 0.89976 * std::pow(r, 7.7095) + 0.111;
            benchmark::DoNotOptimize(distance);
        }
    }
}
BENCHMARK(BM_PlainWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!tovan::bench::initializeInterleaved(argc, argv, 7)) return 1;
    tovan::bench::CapturingReporter reporter;
    const bool ran = tovan::bench::runSpecified(reporter, "detect");
    benchmark::Shutdown();
    return ran && reporter.printRatio("detect", "BM_DetectorPath", "BM_PlainWindow") ? 0 : 1;
}
