// A merchant request (the details of Tovan Kaffebar's payment request) answered in process by
// the local service after one person's app handed over 100 000 in-app orders nobody paid, beside
// the same request answered by a service that holds no order: the lookups a request makes are
// indexed, so the orders must not make it dearer (a ratio near 1).
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/CapturingReporter.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "service/LocalService.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "tests/support/FreshProcess.h"

namespace {

constexpr int kOrders = 100000;

struct Operator {
    tovan::service::LocalService service;
    std::string token;
};
std::unique_ptr<Operator> withOrders, withoutOrders;

tovan::service::Reply post(Operator& op, const char* path, plat::Json body) {
    tovan::service::Request request;
    request.method = "POST";
    request.basePath = tovan::service::kP2BBasePath;
    request.path = path;
    request.headers = {{"Content-Type", "application/json"}};
    body["tokenID"] = op.token;
    request.body = body.dump();
    return op.service.answer(std::move(request));
}

// An operator with the world's user logged in, and the orders her app handed over.
std::unique_ptr<Operator> operatorWith(int orders) {
    auto op = std::make_unique<Operator>();
    op->token = op->service.world().logInOnAnotherPhone("91234567", "1357").token;
    const plat::Json merchant = {{"appId", tovan::service::kInAppMerchantAppId},
                                 {"appIdentifier", tovan::service::kInAppMerchantAppIdentifier},
                                 {"serialNumber", tovan::service::kInAppMerchantSerial}};
    for (int i = 0; i < orders; ++i) {
        post(*op, "v1/payment/inapp/validate",
             {{"merchantInfo", merchant},
              {"transactionInfo", {{"amount", "12900"}, {"transactionSupportData", {{"orderId", std::to_string(i)}}}}}});
    }
    return op;
}

void askDetails(benchmark::State& state, Operator& op) {
    const plat::Json body = {{"transactionInfo", {{"tovanTransactionId", "7001"}}}};
    for (auto _ : state) {
        const auto reply = post(op, "v1/payment/request/details", body);
        if (reply.body.find("\"errorCode\":9000") == std::string::npos) {
            state.SkipWithError("the request was refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body.data());
    }
}

void BM_MerchantRequest_With100000Orders(benchmark::State& state) { askDetails(state, *withOrders); }
BENCHMARK(BM_MerchantRequest_With100000Orders)->Unit(benchmark::kMicrosecond);

void BM_MerchantRequest_WithoutOrders(benchmark::State& state) { askDetails(state, *withoutOrders); }
BENCHMARK(BM_MerchantRequest_WithoutOrders)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!tovan::bench::initializeInterleaved(argc, argv, 7)) return 1;
    const std::filesystem::path dir = tovan::test::makeTempFolder("tovan-bench");
    if (dir.empty()) return 1;
    tovan::test::placeProcessStateIn(dir);
    plat::ProcessState::resetAll();
    plat::RunLoop::main().bindToCurrentThread();
    int status = 0;
    {
        withOrders = operatorWith(kOrders);
        withoutOrders = operatorWith(0);
        tovan::bench::CapturingReporter reporter;
        if (!tovan::bench::runSpecified(reporter, "merchant_orders") || !reporter.printRatio("merchant_orders", "BM_MerchantRequest_With100000Orders",
                                 "BM_MerchantRequest_WithoutOrders"))
            status = 1;
        withOrders.reset();
        withoutOrders.reset();
    }
    benchmark::Shutdown();
    plat::ProcessState::resetAll();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}
