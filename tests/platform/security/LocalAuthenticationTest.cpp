/*
 * Puts biometric authentication through its failing default and through scripted outcomes. A
 * helper starts an evaluation and runs the main loop until the reply has been recorded, after
 * which the tests compare what was stored. The reply may come on another thread, so its parts are
 * handed over in atomics.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/security/LocalAuthentication.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TovanTest.h"

namespace {

using namespace plat::security;

class LocalAuthenticationTest : public tovan::test::TovanTest {
protected:
    struct Reply {
        std::atomic<bool> done{false};
        std::atomic<bool> success{false};
        std::atomic<int64_t> error{0};
        // Starts as true, so the later check for false passes only if the callback really recorded
        // another thread.
        std::atomic<bool> onMain{true};
    };
    static void evaluate(Reply& reply) {
        LAContext context;
        context.evaluatePolicyLocalizedReasonReply(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, "REASON",
                                                   [&reply](bool ok, int64_t code) {
                                                       reply.onMain = plat::RunLoop::main().isMainThread();
                                                       reply.success = ok;
                                                       reply.error = code;
                                                       // Stored last: the waiting thread reads the other
                                                       // fields as soon as it sees this one set.
                                                       reply.done = true;
                                                   });
        ASSERT_TRUE(tovan::test::runMainUntil([&reply] { return reply.done.load(); }));
    }
};

TEST_F(LocalAuthenticationTest, AReaderToldNothingFailsClosed) {
    int64_t error = 0;
    EXPECT_FALSE(LAContext().canEvaluatePolicyError(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, &error));
    EXPECT_EQ(error, LAErrorTouchIDNotEnrolled);
    Reply reply;
    evaluate(reply);
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.error.load(), LAErrorTouchIDNotEnrolled);
}

TEST_F(LocalAuthenticationTest, ScriptedOutcomeArrivesOffTheMainThread) {
    LAContext::setAvailability(true);
    int64_t error = 0;
    EXPECT_TRUE(LAContext().canEvaluatePolicyError(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, &error));
    // The script has to be in place before evaluate(), which starts the evaluation that uses it
    // up.
    LAContext::setNextOutcome(false, LAErrorUserCancel);
    Reply cancelled;
    evaluate(cancelled);
    EXPECT_FALSE(cancelled.success);
    EXPECT_EQ(cancelled.error.load(), LAErrorUserCancel);
    EXPECT_FALSE(cancelled.onMain);

    LAContext::setNextOutcome(true);
    Reply accepted;
    evaluate(accepted);
    EXPECT_TRUE(accepted.success);
    EXPECT_EQ(accepted.error.load(), 0);
    // Only the two evaluations count; asking whether the policy can be evaluated does not.
    EXPECT_EQ(LAContext::evaluationCount(), 2);
    EXPECT_EQ(LAContext::lastReason(), "REASON");
}

}  // namespace
