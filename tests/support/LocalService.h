#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "service/LocalService.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TovanTest.h"

namespace tovan::test {

// A local operator service that runs for as long as this object lives.
class RunningService {
public:
    explicit RunningService(service::LocalService::Options options = {}) : service(std::move(options)) {
        service.start();
    }
    ~RunningService() { service.stop(); }

    // Full URL of a path under one of the two base paths.
    std::string url(const std::string& path, const char* basePath = service::kP2PBasePath) const {
        return service.rootUrl() + basePath + path;
    }

    // A server-trust hook that accepts exactly this service's current certificate.
    auto trustsOwnCertificate() const {
        return [der = service.certificateDer()](const plat::Bytes& leaf) { return leaf == der; };
    }

    service::LocalService service;
};

// A fresh process with the local service running for each test. The service keeps one RSA key
// for the whole test program, since making one costs a good part of a second; every start
// still makes a new certificate.
class LocalServiceTest : public TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        static const std::string keyPem = service::generatePrivateKeyPem(service::LocalService::KeyType::Rsa2048);
        running = std::make_unique<RunningService>(
            service::LocalService::Options{service::LocalService::KeyType::Rsa2048, keyPem});
    }
    void TearDown() override {
        running.reset();
        TovanTest::TearDown();
    }
    service::LocalService& service() { return running->service; }

    // The logged requests to a path (after the base path), in the order they came.
    std::vector<service::Request> requestsAt(const std::string& path) {
        std::vector<service::Request> out;
        for (auto& r : service().requestLog())
            if (r.path == path) out.push_back(std::move(r));
        return out;
    }
    size_t requestsTo(const std::string& path) { return requestsAt(path).size(); }

    std::unique_ptr<RunningService> running;
};

}  // namespace tovan::test
