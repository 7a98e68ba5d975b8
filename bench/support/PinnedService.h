#pragma once
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/CapturingReporter.h"
#include "core/net/ConnectionUtility.h"
#include "core/net/UtilsRequest.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "service/LocalService.h"
#include "tests/support/FreshProcess.h"

// What the benchmarks against the local service share: a process of their own with the service
// pinned as the operator, the run that reports a benchmark's ratio to its floor, and the floor's
// bare pinned POST.
namespace tovan::bench {

// One pinned POST of the body to the address through the connection transport; the reply
// body ("" when none came).
inline std::string postPinnedUrl(const std::string& url, const plat::Json& body) {
    auto connection = std::make_shared<ConnectionUtility>();
    connection->setRequest(Utils::createPostRequestForURLStringWithRawRequestBody(url, body.dump()));
    connection->setIsActivityIndicatorRequired(false);
    std::optional<std::string> reply;
    bool done = false;
    connection->executeRequestDidSendData([&](const auto&, const auto& text, const auto&) {
        reply = text;
        done = true;
    });
    test::runMainUntil([&] { return done; }, 30);
    return reply.value_or("");
}

// The same to the endpoint key's address.
inline std::string postPinned(const std::string& key, const plat::Json& body) {
    return postPinnedUrl(Utils::getURLFromPlistForKey(key), body);
}

// Runs the benchmarks in a process of its own (data directory, keychain and settings in a
// temporary folder) with the local service pinned as the operator; `prepare` runs first, with
// the service up, and `finish` after the runs, before the service stops. Prints "<label> ratio: R" of the medians for the measured benchmark against its floor, with the spread of the repetitions; the
// exit status is 1, with the reason on the standard error, when there is no ratio.
inline int runAgainstLocalService(int argc, char** argv, const char* label, const char* measured, const char* floor,
                                  const std::function<void(service::LocalService&)>& prepare,
                                  const std::function<void()>& finish = nullptr) {
    if (!initializeInterleaved(argc, argv, 7)) return 1;
    const std::filesystem::path dir = test::makeTempFolder("tovan-bench");
    if (dir.empty()) return 1;
    test::placeProcessStateIn(dir);
    plat::ProcessState::resetAll();
    plat::RunLoop::main().bindToCurrentThread();

    int status = 0;
    {
        service::LocalService service;
        service.start();
        service.pinInSettings();
        if (prepare) prepare(service);
        CapturingReporter reporter;
        if (!runSpecified(reporter, label) || !reporter.printRatio(label, measured, floor)) status = 1;
        if (finish) finish();
        service.stop();
    }
    benchmark::Shutdown();
    plat::ProcessState::resetAll();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}

}  // namespace tovan::bench
