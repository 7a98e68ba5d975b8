#pragma once
#include <any>
#include <memory>
#include <optional>
#include <string>

#include "core/crypto/UtilsCrypto.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
#include "tests/core/net/PinnedService.h"

namespace tovan::test {

// The local service pinned and a session open, so that numbers encrypt and decrypt on both
// sides as in the app.
class GroupServiceTest : public PinnedServiceTest {
protected:
    void SetUp() override {
        PinnedServiceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openSession());
        service().clearRequestLog();
    }

    struct Outcome {
        int64_t code = -1;
        int64_t tag = -1;
        int calls = 0;
    };
    // Starts a call with a result block and waits until the block has run and the transfer ended.
    template <class Start>
    Outcome run(Start start) {
        Outcome out;
        start([&out](const std::any&, int64_t code, int64_t tag) {
            out.code = code;
            out.tag = tag;
            ++out.calls;
        });
        EXPECT_TRUE(runMainUntil([&] { return out.calls > 0; }));
        settle();
        return out;
    }
    // The body of the last request to the path, as JSON.
    plat::Json lastBodyAt(const std::string& path) {
        const auto requests = requestsAt(path);
        return requests.empty() ? plat::Json() : plat::Json::parse(requests.back().body);
    }
    service::Request lastRequestAt(const std::string& path) {
        const auto requests = requestsAt(path);
        return requests.empty() ? service::Request{} : requests.back();
    }
    void answer(const std::string& path, const plat::Json& reply) {
        service().setCannedReply(path, service::Reply::json(reply));
    }
};

// A participant object as the service sends it; numbers encrypted with the session's key.
inline plat::Json participantObject(const std::string& id, const std::string& first, const std::string& number,
                                    bool loggedIn = false, bool admin = false, bool settled = false,
                                    const std::string& expenses = "0") {
    return {{"mobileNumber", Utils::encryptData(number)},
            {"userFirstNaam", first},
            {"userLastNaam", "Test"},
            {"unregisteredMobileNumber", ""},
            {"isAdmin", admin ? "true" : "false"},
            {"hasParicipatedInExpense", "false"},
            {"isLoggedInUser", loggedIn ? "true" : "false"},
            {"hasSettled", settled ? "true" : "false"},
            {"totalExpenseCount", expenses},
            {"prflPhotoId", "0"},
            {"splitBillParticipantId", id},
            {"groupId", "301"}};
}

// A participant made in place, for the state rules.
inline std::shared_ptr<GroupParticipantBO> member(const std::string& id, bool settled, bool admin = false,
                                                  bool loggedIn = false) {
    auto p = std::make_shared<GroupParticipantBO>();
    p->strParticipantId = id;
    p->isSettled = settled;
    p->isAdmin = admin;
    p->isLoginUser = loggedIn;
    p->strGroupUserName = p->strGroupUserFastName = loggedIn ? "YOU_TEXT" : "P" + id;
    return p;
}

}  // namespace tovan::test
