/*
 * Feeds the error handler made-up responses and checks which of three things follows: a forced end
 * of the session, an alert, or a plain report back to the caller. Completion blocks push the bool
 * they get into a `reports` vector, so a test sees both the value and how often it came. Delayed
 * effects, such as an alert's dismissal or the forced end, arrive when a test advances the clock.
 * The delegate, the Utils session values and the visible alerts are shared state, so an alert has
 * to be closed before the next case counts alerts.
 */
#include "core/net/ErrorHandler.h"

#include <gtest/gtest.h>

#include "shell/AppDelegate.h"
#include "core/net/UtilsSession.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

class ErrorHandlerTest : public test::TovanTest {
protected:
    static std::shared_ptr<ResponseInfo> info(const std::string& code, const std::string& message = "",
                                              const std::string& client = "") {
        auto i = std::make_shared<ResponseInfo>();
        i->responseCode = code;
        i->responseMessage = message;
        i->clientErrorCode = client;
        return i;
    }
    static std::vector<std::shared_ptr<plat::ui::Alert>> alerts() {
        return plat::ui::Application::sharedApplication().visibleAlerts();
    }
    // Closes the alert on top with its first button and lets the dismissal arrive.
    static void closeTopAlert() {
        plat::Clock::advance(1.0);  // let the presentation finish
        auto shown = alerts();
        // A fatal assertion in a helper returns from the helper only, so the calling test runs on.
        // It is still needed here, because back() on an empty vector is undefined.
        ASSERT_FALSE(shown.empty());
        shown.back()->tapShownButton(0);
        plat::Clock::advance(1.0);
    }
};

// What each forced end leaves behind (the delegate's logout and service-down paths).
struct Ending {
    bool loggedIn;
    bool phoneDeactivated;
    // True while Utils still returns a non-empty token id.
    bool tokenHeld;
    // Compares member by member, so a case passes only when all three values match.
    bool operator==(const Ending&) const = default;
};

// Whether the handler showed nothing of its own (the forced end's notice comes 0.3 s later).
bool silentBeforeTheForcedEnd = false;

// Puts the process in a fresh, logged-in state, hands the handler one code and returns the state
// found 0.3 s later. Reports go into the caller's vector, which has to outlive the call because
// the block holds it by reference.
Ending endingAfter(const std::string& code, bool mandatoryOnly, std::vector<bool>& reports) {
    plat::ProcessState::resetAll();
    // After a reset the loop binds to the first thread that touches it; make that this one.
    plat::RunLoop::main().bindToCurrentThread();
    plat::Clock::useManual();
    auto& delegate = AppDelegate::sharedDelegate();
    // Starting logged in and holding a token means that a false in the returned Ending shows a
    // real change.
    delegate.isUserLogin = true;
    Utils::setDeviceTokenId("token");
    auto info = std::make_shared<ResponseInfo>();
    info->responseCode = code;
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, mandatoryOnly,
                                                                            [&](bool t) { reports.push_back(t); });
    // Has to be read before the clock moves, since the forced end brings a notice of its own that
    // would be counted here.
    silentBeforeTheForcedEnd = plat::ui::Application::sharedApplication().visibleAlerts().empty();
    plat::Clock::advance(0.3);  // the forced end acts once the screens are closed
    auto& after = AppDelegate::sharedDelegate();
    return {after.isUserLogin, after.isPhoneDeactivated, !Utils::getTokenID().empty()};
}

// Runs three codes in two modes, six runs in all. The expected ending does not depend on the mode,
// so the mandatory-only flag must make no difference for these codes.
TEST_F(ErrorHandlerTest, MandatoryCodesReactInBothModesWithoutAnAlert) {
    struct Case {
        const char* code;
        Ending ending;
    };
    for (bool mandatoryOnly : {false, true}) {
        // Each ends the session: the forced logouts log out (the token goes), the service-down
        // path resets the session and drops the token.
        for (const auto& c : {Case{"1031", {false, true, false}},   // another device
                              Case{"1003", {false, false, false}},  // session expired
                              Case{"4060", {false, false, false}}}) {  // service down
            SCOPED_TRACE(std::string(c.code) + (mandatoryOnly ? " mandatory-only" : " full"));
            std::vector<bool> reports;
            EXPECT_TRUE(endingAfter(c.code, mandatoryOnly, reports) == c.ending);
            // Comparing the whole vector catches a missing report and a second one as well as a
            // wrong value.
            EXPECT_EQ(reports, std::vector<bool>{true});
            EXPECT_TRUE(silentBeforeTheForcedEnd);
        }
    }
}

TEST_F(ErrorHandlerTest, BankIdStepUpReportsAtOnce) {
    std::vector<bool> reports;
    ErrorHandler::instance().handleErrorWithCompletion(info("1026"), [&](bool taken) { reports.push_back(taken); });
    // Checked while the alert is still open, which shows that the report does not wait for a
    // button.
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_TRUE(Utils::getBankidAuthReqFor1026());
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->alertTitle(), "BANKID_STEP_UP_TITLE");
    EXPECT_EQ(shown[0]->alertMessage(), "ERROR_CODE_1026");
    EXPECT_EQ(shown[0]->shownButtonTitles(),
              (std::vector<std::string>{"CANCEL_BUTTON_TEXT", "BANKID_MOBILE_SCREEN_TITLE", "BANKID_SCREEN_TITLE"}));
    // Button 0 is CANCEL_BUTTON_TEXT, the first title in the list above.
    closeTopAlert();  // cancel clears the step-up flag
    EXPECT_FALSE(Utils::getBankidAuthReqFor1026());
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ErrorHandlerTest, OtherCodesShowTheirTextOrGoBackToTheCaller) {
    struct Case {
        std::shared_ptr<ResponseInfo> info;
        const char* message;  // what full mode shows
    };
    // The rows show the order of choice: a server message wins over the text built from the code,
    // as with the two 8017 rows. With both of those empty the client error code is shown, and with
    // nothing to go on, or a null response, the general text.
    const std::vector<Case> cases = {
        {info("8017"), "ERROR_CODE_8017"},
        {info("8017", "Beløpet er for høyt"), "Beløpet er for høyt"},
        {info("", "", "CE_999"), "CE_999"},
        {info("", "", "CE_1012"), "CE_1012"},
        {info(""), "SERVER_PROCESSING_ERROR"},
        {nullptr, "SERVER_PROCESSING_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<bool> reports;
        ErrorHandler::instance().handleErrorWithCompletion(c.info, [&](bool taken) { reports.push_back(taken); });
        // Guards the [0] below, and also shows that the previous case left no alert open.
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0]->alertTitle(), "ERROR_TEXT");
        EXPECT_EQ(alerts()[0]->alertMessage(), c.message);
        EXPECT_EQ(ErrorHandler::instance().getErrorMessage(c.info), c.message);
        EXPECT_TRUE(reports.empty()) << "full mode reports when the alert is closed";
        closeTopAlert();
        EXPECT_EQ(reports, std::vector<bool>{false});

        // The null check is for the last case. CE_1012 is left out because its result in mandatory
        // mode depends on the delegate's pinning flag.
        if (c.info && c.info->clientErrorCode == "CE_1012") continue;  // below
        reports.clear();
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(c.info, true,
                                                                                [&](bool t) { reports.push_back(t); });
        // In mandatory-only mode these codes report false at once and show nothing, which leaves
        // the error to the caller.
        EXPECT_EQ(reports, std::vector<bool>{false});
        EXPECT_TRUE(alerts().empty());
    }
}

TEST_F(ErrorHandlerTest, CertificateFailureInMandatoryModeReportsOnce) {
    std::vector<bool> reports;
    // This flag decides the outcome: the same CE_1012 response is handled differently once it is
    // true.
    AppDelegate::sharedDelegate().isCertificatePinningSuccess = false;
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info("", "", "CE_1012"), true,
                                                                            [&](bool t) { reports.push_back(t); });
    // The report comes while the alert is still open, unlike full mode, where it waits for the
    // alert to close.
    EXPECT_EQ(reports, std::vector<bool>{false});
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0]->alertMessage(), "CE_1012");
    closeTopAlert();
    EXPECT_EQ(reports, std::vector<bool>{false}) << "closing the alert reports nothing more";

    // When the pinning check passed, the server code decides (empty here: back to the caller).
    reports.clear();
    AppDelegate::sharedDelegate().isCertificatePinningSuccess = true;
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info("", "", "CE_1012"), true,
                                                                            [&](bool t) { reports.push_back(t); });
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_TRUE(alerts().empty());
}

TEST_F(ErrorHandlerTest, InAppStatusForTheCallingApplication) {
    // An empty code gets 999, the same status as 8106.
    for (const auto& [code, status] : std::vector<std::pair<std::string, int32_t>>{
             {"8107", 301}, {"8108", 301}, {"7000", 451}, {"8105", 451}, {"8106", 999}, {"", 999}}) {
        EXPECT_EQ(ErrorHandler::instance().generateInAppSpecificErrorCodeFromResponse(info(code)), status) << code;
    }
}

}  // namespace
}  // namespace tovan
