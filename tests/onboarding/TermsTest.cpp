/*
 * Checks the step that ends the registration: the terms screen takes an e-mail address twice and a
 * tick, activates the profile and then logs in for the first time with the PIN held in memory and
 * the number from the keychain. showTerms() puts that state in place and cans a good activation,
 * while the login is answered by the local service unless a test cans a reply for it. A second
 * fixture pushes the terms page itself and records what it tells its delegate. The last test hands
 * bodies straight to the parsers. Request counts run over a whole test, so tests that show the
 * screen repeatedly compare totals.
 */
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/GetTermsAndConditionParser.h"
#include "onboarding/TermConditonDetailViewController.h"
#include "onboarding/TermsAndConditionViewController.h"
#include "onboarding/TextFieldCustomCell.h"
#include "onboarding/UpdateEmailAddressParser.h"
#include "platform/base/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "service/world/OperatorWorld.h"
#include "shell/HomeTabBarController.h"
#include "tests/onboarding/RegistrationFixture.h"
#include "ui/UtilsFormatting.h"
#include "tests/support/ServicePaths.h"

namespace tovan::test {
namespace {

constexpr const char* kActivate = "registration/activateProfile";
constexpr const char* kToken = "login/requestUnAuthenticatedToken";

// The terms screen as the PIN creation leaves it: the PIN held in memory and the registered
// number in the keychain, on a session of its own.
class TermsTest : public RegistrationTest {
protected:
    // Ends by canning a good activation, so a test that wants another activation answer must set
    // it after this call. The number and the PIN are stored afresh each time, whatever an earlier
    // case did to them.
    std::shared_ptr<TermsAndConditionViewController> showTerms() {
        // The app is launched once per test; further calls reuse that launch and its session and
        // only renew the stored values and the screen.
        if (!delegate().isLuanchedApp) {
            launchAndRoute();
            settle();
        }
        Utils::setMobileNumberInKeychain("91234567");
        Utils::setPinNumber("1357");
        // The operator activates only what a registration proved before (the registration
        // road's tests walk that); here it takes the activation as it comes.
        activationAccepted();
        return show<TermsAndConditionViewController>("TermsAndConditionViewController");
    }
    void activationAccepted() { service().setCannedReply(kActivate, service::Reply::json({{"errorCode", 9000}})); }
    // An empty argument still taps its field but types nothing, so a case can visit a field and
    // leave it empty.
    void typeAddresses(const std::string& address, const std::string& confirmation) {
        tap("email");
        if (!address.empty()) type(address);
        tap("confirmEmail");
        if (!confirmation.empty()) type(confirmation);
    }
    // Both addresses, then the box.
    void accept(const std::string& address) {
        // The box has to come last, because an edit made after the tick takes it off again.
        typeAddresses(address, address);
        tap("acceptTerms");
    }
    // A row counts as marked when its label has exactly this colour. Row 0 is the address and row
    // 1 its confirmation.
    static bool marked(const std::shared_ptr<TermsAndConditionViewController>& screen, int64_t row) {
        return screen->cellForRow(row)->lblterm->textColor == plat::ui::Color::rgb255(224, 0, 118);
    }
    bool homeOnTop() { return bool(top<HomeTabBarController>()); }
};

TEST_F(TermsTest, TheBoxTicksOnlyForTwoValidAddressesThatAgreeInAnyCase) {
    struct Case {
        const char* address;
        const char* confirmation;
        int64_t markedRow;  // -1: none
        const char* error;
    };
    const Case cases[] = {
        {"", "", 0, "ERROR_VALID_EMAILID"},
        {"ola@example", "ola@example", 0, "ERROR_VALID_EMAILID"},
        {"ola@example.no", "", 1, "ERROR_VALID_EMAILID"},
        {"ola@example.no", "kari@example.no", 1, "ERROR_EMAILID_NOTCORRECT"},
        {"Ola@Example.NO", "ola@example.no", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.confirmation);
        // Each row gets a new screen, so text and marks from the row before cannot affect it.
        auto screen = showTerms();
        typeAddresses(c.address, c.confirmation);
        tap("acceptTerms");
        const bool valid = c.markedRow < 0;
        EXPECT_EQ(screen->isBoxTicked(), valid);
        EXPECT_EQ(screen->createProfileBtn->enabled, valid);
        EXPECT_EQ(screen->errorLabel->hidden, valid);
        if (valid) {
            EXPECT_FALSE(marked(screen, 0) || marked(screen, 1));
        } else {
            EXPECT_EQ(screen->errorLabel->text(), c.error);
            EXPECT_TRUE(marked(screen, c.markedRow));
        }
    }
    // Even the row that ticks the box sends nothing; the activation waits for the button.
    EXPECT_EQ(requestsTo(kActivate), 0u);
}

TEST_F(TermsTest, AnEditAfterTickingUnticksTheBox) {
    auto screen = showTerms();
    accept("ola@example.no");
    ASSERT_TRUE(screen->isBoxTicked());
    tap("email");
    // With the added letter the two addresses no longer agree, so the tick given for the earlier
    // pair must not stand.
    type("x");
    EXPECT_FALSE(screen->isBoxTicked());
    EXPECT_FALSE(screen->createProfileBtn->enabled);
    // The driver refuses the tap on a disabled button, which checks the lock from the user's side
    // as well as by the flag.
    EXPECT_FALSE(driver.tap("createProfile"));
    EXPECT_EQ(requestsTo(kActivate), 0u);
}

// The whole success sequence of the first login on a registered phone's session.
TEST_F(TermsTest, ActivationAndFirstLoginStoreTheSessionAndOpenHomeForTheNewUser) {
    // Removed first, so that the "1" expected further down can only come from this run.
    plat::UserDefaults::standard().removeObject("InstorePayValue");
    auto screen = showTerms();
    // Kept for two checks: the login must go out on this token, and the session must hold another
    // one afterwards.
    const std::string launchToken = Utils::getTokenID();
    accept("Ola.Nordmann@Example.no");
    tap("createProfile");
    waitFor([this] { return homeOnTop(); });

    const auto activations = requestsAt(kActivate);
    ASSERT_EQ(activations.size(), 1u);
    // The exact list also shows that no forcedBankIDAuthenticated member goes along when the
    // service has not asked for BankID.
    EXPECT_EQ(keysOf(activations[0]), (std::vector<std::string>{"tokenID", "emailAddress", "invoiceOpted"}));
    EXPECT_EQ(member(activations[0], "emailAddress"), "Ola.Nordmann@Example.no") << "sent as typed";
    EXPECT_EQ(member(activations[0], "invoiceOpted"), "X");
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(member(logins[0], "tokenID"), launchToken) << "the launch's token needs no new one";
    EXPECT_EQ(decrypted(logins[0], "pinNumber"), "1357");
    EXPECT_EQ(decrypted(logins[0], "mobileNumber"), "91234567");
    EXPECT_EQ(member(logins[0], "touchToken"), "") << "no fingerprint proof";

    EXPECT_EQ(top<HomeTabBarController>()->homeActionSelector, 0);
    EXPECT_EQ(Utils::getPinNumber(), "") << "the registration's PIN is erased";
    EXPECT_EQ(plat::UserDefaults::standard().stringForKey("Application Launched First Time"),
              "Already Launched First");
    EXPECT_EQ(Utils::retriveInstorePayStausValue(), "1");
    EXPECT_EQ(Utils::getLockScreenToken(), service().world().lastLockScreenToken());
    EXPECT_EQ(Utils::getAliasProfileIdKeyChain(), "A5001");
    // After the login the session and auth tokens are the same new token, and the random key is
    // the one the service holds for it. The three have to change together, or the app and the
    // service would work with different keys.
    EXPECT_NE(Utils::getTokenID(), launchToken);
    EXPECT_EQ(Utils::getAuthToken(), Utils::getTokenID());
    EXPECT_EQ(Utils::getRandomKey(), service().world().payloadKeyForToken(Utils::getTokenID()));

    // The creation no longer follows a BankID step once the first login succeeded.
    plat::NotificationCenter::defaultCenter().post("BankID_Notification");
    settle();
    // Still the single activation from before; a screen that went on listening would have sent a
    // second one.
    EXPECT_EQ(requestsTo(kActivate), 1u);
}

TEST_F(TermsTest, TheActivationReportsTheBankIdStatusWhileTheServiceAskedForBankId) {
    auto screen = showTerms();
    // Set after showTerms(), which would otherwise put the good reply back.
    service().setCannedReply(kActivate, service::Reply::json({{"errorCode", 1026}}));
    accept("ola@example.no");
    tap("createProfile");
    step();
    EXPECT_TRUE(Utils::getBankidAuthReqFor1026());
    ASSERT_TRUE(delegate().sharedAlertView());
    // The alert's tag is the same number as the error code that raised it.
    EXPECT_EQ(delegate().sharedAlertView()->tag, 1026);
    // The login waits for an accepted activation, so a request for BankID holds it back.
    EXPECT_EQ(requestsTo(kLogin), 0u);

    // The BankID step succeeded: its notification creates the profile again.
    delegate().removeAllAlert();
    activationAccepted();
    // The status and the good reply must both be in place before the notification is posted,
    // because the notification starts the new activation and that request reports the status.
    Utils::setBankIDStatus(2);
    plat::NotificationCenter::defaultCenter().post("BankID_Notification");
    waitFor([this] { return homeOnTop(); });
    const auto activations = requestsAt(kActivate);
    // Index 0 is the attempt that was answered with 1026, index 1 the repeat after the BankID
    // step.
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(keysOf(activations[1]),
              (std::vector<std::string>{"tokenID", "emailAddress", "forcedBankIDAuthenticated", "invoiceOpted"}));
    EXPECT_EQ(member(activations[1], "forcedBankIDAuthenticated"), "2");
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(member(logins[0], "forcedBankIDAuthenticated"), "2") << "the login carries it too (form A)";
    // The flag raised by 1026 is down again once the login has succeeded, so the demand for BankID
    // does not outlast this sign-up.
    EXPECT_FALSE(Utils::getBankidAuthReqFor1026());
}

TEST_F(TermsTest, AFailedActivationOrFirstLoginKeepsTheScreenAndTheHeldPin) {
    struct Case {
        const char* name;
        const char* path;
        service::Reply reply;
        const char* alert;
        // How many login requests the row adds: none when the activation fails, since the login is
        // then never tried.
        size_t logins;
    };
    // The code 9139 shows the text of 1024 here and opens no terms page. A 9000 without a token is
    // treated as a server error, because there would be no session to go on with.
    const Case cases[] = {
        {"activation HTTP 500", kActivate, service::Reply{500, "{}"}, "ERROR_TEXT|SERVER_PROCESSING_ERROR", 0},
        {"activation refused", kActivate, service::Reply::json({{"errorCode", 4008}}), "ERROR_TEXT|ERROR_CODE_4008", 0},
        {"login HTTP 502", kLogin, service::Reply{502, "{}"}, "ERROR_TEXT|SERVER_PROCESSING_ERROR", 1},
        {"changed terms at the first login", kLogin, service::Reply::json({{"errorCode", 9139}}),
         "ERROR_TEXT|ERROR_CODE_1024", 1},
        {"success without a token", kLogin, service::Reply::json({{"errorCode", 9000}}),
         "ERROR_TEXT|SERVER_PROCESSING_ERROR", 1},
    };
    // A running total, since the service's count is not reset between rows: it stands at 0, 0, 1,
    // 2 and 3 after the five cases.
    size_t logins = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = showTerms();
        service().setCannedReply(c.path, c.reply);
        accept("ola@example.no");
        tap("createProfile");
        step();
        logins += c.logins;
        EXPECT_EQ(requestsTo(kLogin), logins);
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{c.alert});
        EXPECT_EQ(top<TermsAndConditionViewController>(), screen) << "no terms page, no home";
        // The PIN is erased only by a successful login; a failed attempt leaves it in memory for
        // the next try.
        EXPECT_EQ(Utils::getPinNumber(), "1357");
        delegate().removeAllAlert();
        // showTerms() renews only the activation's reply, so a login reply has to be taken back
        // here before the next row.
        service().clearCannedReply(c.path);
    }
}

TEST_F(TermsTest, AfterALoginHasEndedTheFirstLoginTakesAFreshToken) {
    auto screen = showTerms();
    // The session token is still that of a login that has ended.
    Utils::setAuthToken(Utils::getTokenID());
    // Opening the session may have asked for tokens too, so only the increase is compared.
    const size_t tokensBefore = requestsTo(kToken);
    accept("ola@example.no");
    tap("createProfile");
    waitFor([this] { return homeOnTop(); });
    EXPECT_EQ(requestsTo(kToken), tokensBefore + 1);
    const auto activation = requestsAt(kActivate).at(0);
    const auto login = requestsAt(kLogin).at(0);
    // One extra token and different tokens on the two requests place the renewal between the
    // activation and the login.
    EXPECT_NE(member(login, "tokenID"), member(activation, "tokenID"));
}

TEST_F(TermsTest, NoNetworkSendsNothing) {
    auto screen = showTerms();
    accept("ola@example.no");
    // Switched off only after the screen is up, because the launch in showTerms() talks to the
    // service.
    plat::net::Reachability::setReachable(false);
    tap("createProfile");
    step();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|NETWORK_NOT_AVAILABLE"});
    EXPECT_EQ(requestsTo(kActivate), 0u);
    // The setting is static and would carry over into later tests. The EXPECT checks above do not
    // end the test, so a failure there still leads to this line.
    plat::net::Reachability::setReachable(true);
}

// --- the terms page

class TermsPageTest : public TermsTest, public termsConditionDelegate {
protected:
    // Outcomes are appended, not overwritten, so a call that is missing or made twice shows up in
    // the comparison.
    void termsAcceptedWithSuccess(bool success) override { outcomes.push_back(success); }
    std::vector<bool> outcomes;

    // Pushes the page directly, because the link on the terms screen opens it only for reading.
    // Title, address, type and delegate are all set before the push, so the page is complete when
    // it appears.
    std::shared_ptr<TermConditonDetailViewController> pushPage(int64_t type, const std::string& address) {
        auto page = std::make_shared<TermConditonDetailViewController>();
        page->setTitle("TERMS_OF_SERVICE_SCREEN_TITLE");
        page->setStrMessage(address);
        page->setDetailScreenType(type);
        page->delegate = this;
        navigation()->pushViewControllerAnimated(page, false);
        step();
        return page;
    }
};

TEST_F(TermsPageTest, TheLinkOpensAReadingPageWithTheFixedCookie) {
    auto screen = showTerms();
    tap("termsLink");
    step();
    auto page = top<TermConditonDetailViewController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->DetailScreenType, TermConditonDetailViewController::kReadingPage);
    EXPECT_EQ(page->strMessage, Utils::getTermsURL());
    EXPECT_EQ(page->strMessage, service().rootUrl() + "p2pMobileWebService/pages/terms");
    EXPECT_FALSE(page->navigationItem.rightBarButtonItem()) << "the box accepts, not the page";
    ASSERT_EQ(page->webView->loadedRequests.size(), 1u);
    const auto& request = page->webView->loadedRequests[0];
    EXPECT_EQ(request.valueForHTTPHeaderField("Cookie"), "appVersion=Tovan_iOS-1.0.31");
    // Going past every cache means the terms shown are the ones the service holds now.
    EXPECT_EQ(request.cachePolicy, plat::ui::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    EXPECT_EQ(request.timeoutInterval, 30);
    const auto fetched = requestsAt("pages/terms");
    ASSERT_EQ(fetched.size(), 1u);
    // Checked again on the request the service received, since the header on the web view's
    // request would not prove that it was sent.
    EXPECT_EQ(fetched[0].header("Cookie"), "appVersion=Tovan_iOS-1.0.31");
    EXPECT_FALSE(windowCovered()) << "the indicator came down with the page";

    // The page's own Accept link leaves a reading page like the back button.
    tap("Accept");
    step();
    EXPECT_EQ(top<TermsAndConditionViewController>(), screen);
    // Accept on a reading page only leads back; agreement is given by the box alone.
    EXPECT_FALSE(screen->isBoxTicked());
}

TEST_F(TermsPageTest, AnAcceptancePageTellsItsDelegateByButtonOrByThePageLink) {
    // The first two rows tap the app's own buttons, the last two the links inside the loaded page.
    // Both routes must report the same answer.
    const struct {
        const char* tap;
        bool accepted;
    } cases[] = {{"I_ACCEPT_TEXT", true}, {"CANCEL_BUTTON_TEXT", false}, {"Accept", true}, {"Cancel", false}};
    auto screen = showTerms();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap);
        // Emptied for each row, so the comparison below means exactly one answer from this page.
        outcomes.clear();
        auto page = pushPage(TermConditonDetailViewController::kAcceptancePage, Utils::getTermsURL());
        // Without a back button the user leaves by an answer, and the delegate gets to hear it.
        EXPECT_TRUE(page->navigationItem.hidesBackButton);
        tap(c.tap);
        step();
        EXPECT_EQ(outcomes, std::vector<bool>{c.accepted});
        EXPECT_EQ(top<TermsAndConditionViewController>(), screen);
    }
}

TEST_F(TermsPageTest, APageThatFailsToLoadLeavesCancelReachable) {
    auto screen = showTerms();
    // A server the app does not trust: the load fails before anything is sent.
    auto page = pushPage(TermConditonDetailViewController::kAcceptancePage, "https://terms.example.invalid/terms");
    // The loading indicator covers the window, so it has to come down after a failure too, or
    // Cancel could not be tapped.
    EXPECT_FALSE(windowCovered());
    tap("CANCEL_BUTTON_TEXT");
    step();
    // Cancel reports a refusal even though no terms were ever shown.
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_EQ(top<TermsAndConditionViewController>(), screen);
}

// --- the answers

TEST(TermsAnswers, TheActivationAnswerIsItsCodeAndTheTermsAnswerKeepsItsValues) {
    // A null code and text that is not JSON both read as 0; an array and an absent body give 8787.
    const struct {
        std::optional<std::string> body;
        int64_t code;
    } activation[] = {
        {R"({"errorCode": "9000"})", 9000}, {R"({"errorCode": 4008})", 4008}, {R"({"errorCode": null})", 0},
        {"[]", 8787},                       {std::nullopt, 8787},            {"busy", 0},
    };
    for (const auto& c : activation) EXPECT_EQ(UpdateEmailAddressParser().parseJSONResponse(c.body), c.code);

    // The values are kept as JSON, each with its own kind: the version stays a number, and a null
    // stays a null that is present, while the missing releaseDate holds no value at all.
    GetTermsAndConditionParser terms;
    EXPECT_EQ(terms.parseJSONResponse(
                  R"({"terms": "<p>T</p>", "privacy": null, "versionNumber": 3, "errorCode": "9000"})"),
              9000);
    EXPECT_EQ(terms.terms, plat::Json("<p>T</p>"));
    EXPECT_EQ(terms.privacy, plat::Json(nullptr)) << "taken as it stands";
    EXPECT_EQ(terms.versionNumber, plat::Json(3));
    EXPECT_FALSE(terms.releaseDate.has_value());
    // An object in place of the code cannot be read as a number, which gives 8787 and not the 0 of
    // a null code.
    EXPECT_EQ(GetTermsAndConditionParser().parseJSONResponse(R"({"errorCode": {}})"), 8787);
}

}  // namespace
}  // namespace tovan::test
