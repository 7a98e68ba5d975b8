// The BankID bridge: the js2ios message reader, and BankID steps run against the local
// service's BankID page through the web view, as a person taps them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/Js2iosMessage.h"
#include "platform/base/NotificationCenter.h"
#include "platform/net/Url.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/PageRoutes.h"
#include "shell/BaseTabViewController.h"
#include "shell/HomeTabBarController.h"
#include "tests/onboarding/PinFixture.h"
#include "tests/support/BankIdPage.h"

namespace tovan::test {
namespace {

// Percent-escapes every byte that is not a letter or digit, as a page escapes its message.
std::string escaped(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be undefined for isalnum and would index
    // outside kHex. The two bytes of "ø", C3 and B8, become "%C3%B8".
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

TEST(Js2iosMessageTest, ReadsMessagesAndTheirStatusAsTheTableSays) {
    struct Case {
        std::string url;
        bool message;
        int64_t status;
    };
    const std::string msg = "js2ios://";
    // The status is the first entry of args, and it counts only when args is an array of at least
    // two entries. Numbers lose their fraction (1.9 gives 1) and text gives its leading digits
    // ("12abc" gives 12); anything else gives 0. So a status of 0 does not show that the page sent
    // a zero. The scheme matches in any case, while the key functionname must match exactly.
    const std::vector<Case> cases = {
        {msg + escaped(R"({"functionname":"f","args":[1,"OK"]})"), true, 1},
        {"JS2IOS://" + escaped(R"({"functionname":"f","args":[1,"OK"]})"), true, 1},
        {"Js2Ios://" + escaped(R"({"functionname":"f","args":["1","OK"]})"), true, 1},
        {msg + escaped(R"({"functionname":"f","args":[2,"x","y"]})"), true, 2},
        {msg + escaped(R"({"functionname":"f","args":[1.9,0]})"), true, 1},
        {msg + escaped(R"({"functionname":"f","args":["12abc",0]})"), true, 12},
        {msg + escaped(R"({"functionname":"f","args":[1]})"), true, 0},      // one entry: no status
        {msg + escaped(R"({"functionname":"f","args":[]})"), true, 0},
        {msg + escaped(R"({"functionname":"f"})"), true, 0},                 // args missing
        {msg + escaped(R"({"functionname":"f","args":"1,2"})"), true, 0},    // not an array
        {msg + escaped(R"({"functionname":"f","args":{"0":1,"1":2}})"), true, 0},
        {msg + escaped(R"({"functionname":"f","args":["OK",1]})"), true, 0},  // no leading digits
        {msg + escaped(R"({"functionname":"f","args":[true,1]})"), true, 0},  // neither number nor text
        {msg + escaped(R"({"functionname":"f","args":[[1],1]})"), true, 0},
        {msg + escaped(R"({"functionname":null,"args":[1,0]})"), true, 1},   // null counts as present
        {msg + escaped(R"({"functionname":"Bekreft ø","args":[1,"Åse"]})"), true, 1},  // escaped UTF-8
        {msg + escaped(R"({"FunctionName":"f","args":[1,0]})"), false, 0},   // the text keeps its case
        {msg + escaped(R"({"args":[1,0]})"), false, 0},                      // no functionname
        {msg + escaped(R"([{"functionname":"f"}])"), false, 0},
        {msg + "not%20json", false, 0},
        {msg + "%7B%22functionname%22%3A1%ZZ%7D", false, 0},                   // a broken escape
        {msg + "%7B%22functionname%22%3A%22%FF%22%7D", false, 0},              // not UTF-8
        {msg, false, 0},
        {"js2io://" + escaped(R"({"functionname":"f","args":[1,0]})"), false, 0},
        {"https://bankid.example/?" + escaped(R"({"functionname":"f"})"), false, 0},
    };
    for (const auto& c : cases) {
        const auto read = Js2iosMessage::read(c.url);
        EXPECT_EQ(read.has_value(), c.message) << c.url;
        // The status column means something only for rows that read as a message; the others carry
        // 0 as a filler.
        if (read) {
            EXPECT_EQ(read->status(), c.status) << c.url;
        }
    }
    // The table proves only that this message is accepted; here the decoded text is compared too,
    // so bytes mangled while unescaping would show.
    const auto utf8 = Js2iosMessage::read(msg + escaped(R"({"functionname":"Bekreft ø","args":[1,"Åse"]})"));
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->functionname, "Bekreft ø");
    EXPECT_EQ(utf8->args[1], "Åse");

    // Only the page's own Cancel reads as the person's cancel and only its Close past a cap as
    // the service's refusal, never a success.
    struct Ending {
        const char* json;
        bool cancelled, refused;
    };
    // Both endings need status 0 and the exact word as the second entry. "0" as text also gives
    // status 0, and a third entry does no harm. A lone "CANCELLED" is no cancel, because with one
    // entry the word stands in the place of the status.
    const std::vector<Ending> endings = {
        {R"({"functionname":"f","args":[0,"CANCELLED"]})", true, false},
        {R"({"functionname":"f","args":["0","CANCELLED",1]})", true, false},
        {R"({"functionname":"f","args":[1,"CANCELLED"]})", false, false},
        {R"({"functionname":"f","args":[0,"cancelled"]})", false, false},
        {R"({"functionname":"f","args":[0,"FAILED"]})", false, false},
        {R"({"functionname":"f","args":["CANCELLED"]})", false, false},
        {R"({"functionname":"f","args":[0,"REFUSED"]})", false, true},
        {R"({"functionname":"f","args":[1,"REFUSED"]})", false, false},
        {R"({"functionname":"f","args":["REFUSED"]})", false, false},
    };
    for (const auto& e : endings) {
        const auto read = Js2iosMessage::read(msg + escaped(e.json));
        ASSERT_TRUE(read) << e.json;
        EXPECT_EQ(read->cancelled(), e.cancelled) << e.json;
        EXPECT_EQ(read->refused(), e.refused) << e.json;
    }
}

// What a caller of a BankID step hears.
struct Caller : bankIDValidationDelegate, BankIdValidatedIsSucessfull {
    // Both callbacks write to the same list, so comparing it checks their order as well as their
    // values.
    std::vector<std::string> heard;
    void bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) override {
        // Success comes first, then cancelled: an approval reads "YES,NO", a cancel "NO,YES" and a
        // refusal "NO,NO".
        heard.push_back(std::string(success ? "YES" : "NO") + "," + (cancelled ? "YES" : "NO"));
    }
    void bankIdValidatedIsSucessfull(bool success) override { heard.push_back(success ? "gone YES" : "gone NO"); }
};

class BankIdTest : public PinTest {
protected:
    static constexpr const char* kValidate = "registration/validateBankID";

    service::OperatorWorld& world() { return service().world(); }

    // The BankID page presented over the window's root, when one is.
    std::shared_ptr<BankIDValidationViewController> page() {
        // The page sits on top of a navigation controller that the root presents. Each step gives
        // null when its part is absent or of another type, so null simply means that no BankID
        // page is open.
        auto root = window->rootViewController();
        auto presented = root ? std::dynamic_pointer_cast<plat::ui::NavigationController>(root->presentedViewController())
                              : nullptr;
        return presented ? std::dynamic_pointer_cast<BankIDValidationViewController>(presented->topViewController())
                         : nullptr;
    }
    void pass() {
        // The clock moves before settling, so that work timed to fall due within kSettleTime can
        // run.
        plat::Clock::advance(kSettleTime);
        settle();
    }
    // Asks for a step as a screen does and waits until the page has loaded.
    std::shared_ptr<BankIDValidationViewController> openPage(int32_t details, bankIDValidationDelegate* caller,
                                                             BankIdStep step = BankIdStep::StepUp) {
        // The caller goes in as a plain pointer to an object on the test's stack, so the tests end
        // the step before their Caller goes out of scope.
        delegate().setupBankIDForMobileForViewControllerWithScreenDetailsWithDelegate(false, window->rootViewController(),
                                                                                    details, caller, step);
        return waitForPage();
    }
    std::shared_ptr<BankIDValidationViewController> waitForPage() {
        // The address is checked as well as isLoading(), because a web view that has not started
        // yet is not loading either and would end the wait too early.
        waitFor([this] {
            auto shown = page();
            return shown && shown->webViewBankID && !shown->webViewBankID->URL().empty() &&
                   !shown->webViewBankID->isLoading();
        });
        pass();
        // Looks the page up again after settling, so the result can be null; callers test it
        // before use.
        return page();
    }
    // Taps a link of the page and waits until what it started has ended.
    void tapOnPage(const std::string& text) {
        ASSERT_TRUE(driver.tap(text)) << driver.lastError << "\n" << driver.screenText();
        // Two ends are possible: the page goes away, or it stays open with its validation
        // finished, as it does when the service refuses the approval.
        waitFor([this] { return !page() || !page()->isValidating(); });
        pass();
    }
};

TEST_F(BankIdTest, AStepUpAfter1026RunsThroughTheServicePageAndTheNextLoginCarriesIt) {
    launchRegistered();
    auto screen = pinScreen();
    int notified = 0;
    auto observer = plat::NotificationCenter::defaultCenter().addObserver(
        this, "BankID_Notification", [&notified](const auto&) { ++notified; });
    // Scripts 1026 for one login only, so the second PIN entry further down gets an ordinary
    // answer and reaches the home screen.
    world().scriptLoginCodes({1026});
    typePin("1357");
    finishLogin(screen);
    ASSERT_TRUE(delegate().sharedAlertView());

    ASSERT_TRUE(driver.tap("BANKID_SCREEN_TITLE")) << driver.lastError;
    auto shown = waitForPage();
    ASSERT_TRUE(shown);
    const auto asked = requestsAt("utility/getBankIdURL");
    // A hard assertion, because the lines below index asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(member(asked[0], "bankIdMobile"), "false");
    EXPECT_EQ(member(asked[0], "bankIdStep"), "stepUp");
    EXPECT_EQ(decrypted(asked[0], "mobileNumber"), "91234567");
    EXPECT_EQ(shown->bankIDScreenDetails, 3);
    // rfind from position 0 compares only the start of the address; the id that follows differs
    // from page to page.
    EXPECT_EQ(shown->bankIdUrl.rfind(running->url("pages/bankid?mobile=false&id="), 0), 0u) << shown->bankIdUrl;
    EXPECT_EQ(shown->webViewBankID->loadedRequests.at(0).timeoutInterval, 30);
    const std::string text = driver.screenText();
    EXPECT_EQ(text.rfind("screen BankIDValidationViewController \"VERIFY_BANK_ID_TEXT\"", 0), 0u) << text;
    EXPECT_NE(text.find("button \"Approve\""), std::string::npos) << text;

    ASSERT_TRUE(test::fillBankIdPage(driver, world())) << driver.lastError;
    tapOnPage("Approve");
    EXPECT_EQ(requestsTo("pages/bankid/approve"), 1u) << "the approval reaches the service";
    // An approval takes two requests: the page sends its own approve, then the app asks the
    // service to validate, passing on the status 1 read from the page's message.
    const auto validations = requestsAt(kValidate);
    ASSERT_EQ(validations.size(), 1u);
    EXPECT_EQ(member(validations[0], "responseStatus"), "1");
    EXPECT_EQ(decrypted(validations[0], "mobileNumber"), "91234567");
    EXPECT_FALSE(page()) << "the page has gone";
    EXPECT_EQ(Utils::getBankIDStatus(), 1);
    EXPECT_EQ(notified, 1);
    // The flag outlives the page on purpose: the next login sends it as forcedBankIDAuthenticated
    // "1", and it is cleared once that login is through.
    EXPECT_TRUE(Utils::getBankidAuthReqFor1026()) << "the next login carries the step";

    typePin("1357");
    finishLogin(screen);
    const auto logins = requestsAt("login/loginP2PUser");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(member(logins[1], "forcedBankIDAuthenticated"), "1");
    EXPECT_FALSE(Utils::getBankidAuthReqFor1026());
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController()));
    // The observer's lambda holds a reference to the local counter, so it has to go before the
    // test returns.
    plat::NotificationCenter::defaultCenter().removeObserver(observer);
}

// Cancelled by the page's own link or by the bar, the step-up after 1026 says so as the other
// BankID roads do, and the PIN screen stays for the next try.
TEST_F(BankIdTest, CancellingTheStepUpSaysNothingWasChanged) {
    launchRegistered();
    auto screen = pinScreen();
    // The first entry is the link inside the page, the second the button in the bar. Both rounds
    // use the same PIN screen, which works only because a cancel leaves it on top.
    for (const char* cancel : {"Cancel", "CANCEL_BUTTON_TEXT"}) {
        SCOPED_TRACE(cancel);
        // Each login uses up its scripted code, so every round scripts a new 1026.
        world().scriptLoginCodes({1026});
        typePin("1357");
        finishLogin(screen);
        ASSERT_TRUE(driver.tap("BANKID_SCREEN_TITLE")) << driver.lastError;
        ASSERT_TRUE(waitForPage());
        tapOnPage(cancel);
        EXPECT_FALSE(page());
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ALERT_TITLE_TEXT|BANK_ID_CANCELLED_TEXT"});
        // Had the flag been set here, the next login would claim a BankID step that never took
        // place.
        EXPECT_FALSE(Utils::getBankidAuthReqFor1026());
        ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
        pass();
        EXPECT_EQ(navigation()->topViewController().get(), screen.get()) << "the PIN screen stays";
    }
}

// A step-up after 1026 whose page met this phone's cap says which cap and when to try again,
// and its Close ends the step as the service's refusal, in its own words: not as her cancel.
// Leaving that page by the bar's Cancel says the same.
TEST_F(BankIdTest, ACappedStepUpClosesAsTheServicesRefusal) {
    launchRegistered();
    auto screen = pinScreen();
    for (const char* leave : {"Close", "CANCEL_BUTTON_TEXT"}) {
        SCOPED_TRACE(leave);
        world().scriptLoginCodes({1026});
        typePin("1357");
        finishLogin(screen);
        // This phone's pages of the hour, each with its code; the cap then holds for both.
        for (size_t opened = 0; leave == std::string("Close") && opened < service::BankIdCounts::kPagesPerHour; ++opened)
            world().openBankIdPage(Utils::getTokenID(), "91234567", service::OperatorWorld::BankIdStep::StepUp);
        // The hour's pages are already used up, so the page this tap opens is the one past the cap
        // and carries no code.
        ASSERT_TRUE(driver.tap("BANKID_SCREEN_TITLE")) << driver.lastError;
        ASSERT_TRUE(waitForPage());
        const std::string text = driver.screenText();
        EXPECT_NE(text.find("This phone has asked for as many BankID codes"), std::string::npos) << text;
        // The pages were used up moments ago, so the whole hour is still ahead.
        EXPECT_NE(text.find("try again in 60 minutes"), std::string::npos) << text;
        tapOnPage(leave);
        EXPECT_FALSE(page());
        // The alert must differ from the BANK_ID_CANCELLED_TEXT of a cancel, even when the person
        // leaves by the bar's Cancel.
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ALERT_TITLE_TEXT|BANK_ID_REFUSED_TEXT"});
        ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
        pass();
        EXPECT_EQ(navigation()->topViewController().get(), screen.get()) << "the PIN screen stays";
    }
}

TEST_F(BankIdTest, ThePageEndsWithWhatTheCallerShouldHear) {
    launchRegistered();
    struct Case {
        const char* tap;
        std::vector<std::string> heard;
        int64_t status;
        size_t validations;
        bool capped = false;  // the phone's pages of the hour are used up when the page opens
    };
    // The "gone YES" call follows an approval and a refusal alike, so it does not say that the
    // step succeeded; the first entry does. A cancel gives no such call. The capped rows stand
    // last because pages used up in one row still count against this phone in the next.
    const std::vector<Case> cases = {
        {"Approve", {"YES,NO", "gone YES"}, 1, 1},
        {"Cancel", {"NO,YES"}, 0, 0},                 // the page's own Cancel link, as the bar's
        {"CANCEL_BUTTON_TEXT", {"NO,YES"}, 0, 0},     // the bar button
        {"Close", {"NO,NO", "gone YES"}, 0, 0, true},  // all a page without a code offers: a refusal
        {"CANCEL_BUTTON_TEXT", {"NO,NO", "gone YES"}, 0, 0, true},  // the bar there: the same refusal
    };
    for (const auto& c : cases) {
        Caller caller;
        // Both values start out as something the step would not leave by chance, so a change and a
        // missing change can be told apart afterwards.
        Utils::setBankidAuthReqFor1026(true);
        Utils::setBankIDStatus(7);
        const size_t before = requestsTo(kValidate);
        // This phone's pages of the hour, each with its code.
        for (size_t opened = 0; c.capped && opened < service::BankIdCounts::kPagesPerHour; ++opened)
            world().openBankIdPage(Utils::getTokenID(), "91234567", service::OperatorWorld::BankIdStep::StepUp);
        auto shown = openPage(2, &caller);
        ASSERT_TRUE(shown) << c.tap;
        if (c.capped) {
            const std::string text = driver.screenText();
            EXPECT_NE(text.find("This phone has asked for as many BankID codes as it may in an hour"), std::string::npos)
                << text;
            EXPECT_NE(text.find("try again in 60 minutes"), std::string::npos) << text;
            EXPECT_EQ(text.find("button \"Approve\""), std::string::npos) << text;
            EXPECT_EQ(text.find("\"Cancel\""), std::string::npos) << "Close, not Cancel: " << text;
        }
        // Only the approval needs the page's fields filled; cancelling and closing work without
        // them.
        if (std::string(c.tap) == "Approve") {
            ASSERT_TRUE(test::fillBankIdPage(driver, world())) << driver.lastError;
        }
        tapOnPage(c.tap);
        EXPECT_EQ(caller.heard, c.heard) << c.tap;
        EXPECT_FALSE(page()) << c.tap;
        EXPECT_EQ(requestsTo(kValidate) - before, c.validations) << c.tap;
        if (std::string(c.tap) != "Approve" && !c.capped) {
            EXPECT_FALSE(Utils::getBankidAuthReqFor1026()) << "cancel clears the step-up";
        }
        // The 7 set above must survive the bar's Cancel. The page's own Cancel sends a message
        // with status 0, which is stored, and on a capped page the bar stores 0 as well.
        if (std::string(c.tap) == "CANCEL_BUTTON_TEXT" && !c.capped) {
            EXPECT_EQ(Utils::getBankIDStatus(), 7) << "the bar's cancel reports no status";
        } else {
            EXPECT_EQ(Utils::getBankIDStatus(), c.status) << c.tap;
        }
    }
}

TEST_F(BankIdTest, OnlyTheServicesSuccessConfirmsAStepWhateverTheCaller) {
    launchRegistered();
    // The page itself will report success in every round below, while the validation is answered
    // with an error code. That separates what the page claims from what the service confirms.
    service().setCannedReply(kValidate, service::Reply::json({{"errorCode", "1029"}}));
    // The validation must not depend on which kind of screen asked, so several values are tried.
    for (int32_t details : {0, 4, 5}) {
        Caller caller;
        const size_t before = requestsTo(kValidate);
        auto shown = openPage(details, &caller);
        ASSERT_TRUE(shown);
        ASSERT_TRUE(test::fillBankIdPage(driver, world())) << driver.lastError;
        tapOnPage("Approve");
        EXPECT_EQ(requestsTo(kValidate) - before, 1u) << details << ": every success is validated";
        EXPECT_TRUE(caller.heard.empty()) << details;
        // Compares the object itself, so a page closed and opened anew would not pass.
        ASSERT_EQ(page(), shown) << details << ": the page stays";
        ASSERT_TRUE(driver.alert());
        EXPECT_EQ(driver.alert()->alertMessage(), "BANK_ID_AUTHENTICATION_FAILED");
        ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
        pass();
        // The approval was spent: a second Approve finds the request gone and reports nothing,
        // and the page's own Cancel still leaves.
        tapOnPage("Approve");
        // Still one since the start of the round: the second Approve led to no further validation.
        EXPECT_EQ(requestsTo(kValidate) - before, 1u);
        EXPECT_TRUE(caller.heard.empty());
        EXPECT_NE(driver.screenText().find("no longer valid"), std::string::npos) << driver.screenText();
        tapOnPage("Cancel");
        EXPECT_EQ(caller.heard, (std::vector<std::string>{"NO,YES"}));
        EXPECT_FALSE(page());
    }
    // A server error or a body without the success code confirms nothing either.
    for (const auto& reply : {service::Reply{500, "{}"}, service::Reply{200, "not json"}}) {
        // The first reply fails by its HTTP status and the second by its body, so both ways of
        // lacking a success code are covered.
        service().setCannedReply(kValidate, reply);
        Caller caller;
        openPage(3, &caller);
        ASSERT_TRUE(test::fillBankIdPage(driver, world())) << driver.lastError;
        tapOnPage("Approve");
        EXPECT_TRUE(caller.heard.empty());
        EXPECT_TRUE(page());
        // Takes away whatever alert the failure raised, so that the bar's button can be tapped.
        delegate().removeAllAlert();
        pass();
        // Closes the page while this round's caller still exists and leaves the root free for the
        // next one.
        tapOnPage("CANCEL_BUTTON_TEXT");
    }
}

// Only the BankID page itself ends the step: the same page on another host name of the same
// server, or another page of the operator (the terms) that sends the page's approval, is
// refused, and the page still listens.
TEST_F(BankIdTest, AMessageFromAnyOtherPageIsRefused) {
    launchRegistered();
    // Accepts the service's own certificate for any host name. Without this the localhost page
    // might fail to load, and the test would never reach the check of the page's address.
    plat::ui::WebView::setPageTrustPolicy([this](const std::string&) { return running->trustsOwnCertificate(); });
    // Replaces the terms page with one whose link sends the same message as a real approval, so
    // the message alone cannot be the reason for refusing it.
    service().setRoute("pages/terms", [](const service::Request&) {
        service::Reply reply;
        reply.headers = {{"Content-Type", "text/html"}};
        reply.body = "<html><body><p><a href=\"" + service::bankIdMessageUrl(1, "APPROVED") +
                     "\">Approve</a></p></body></html>";
        return reply;
    });
    const std::vector<std::function<std::string(const std::string& bankIdUrl)>> elsewhere = {
        [this](const std::string& bankIdUrl) {
            // Keeps the path and the query, and with it the request's id, so that the host name is
            // what differs. The parsed query comes without its question mark, which is added back
            // here.
            return "https://localhost:" + std::to_string(service().port()) + "/" + service::kP2PBasePath +
                   "pages/bankid?" + plat::net::parseUrl(bankIdUrl)->query;
        },
        [this](const std::string&) { return running->url("pages/terms"); },
    };
    for (const auto& addressOf : elsewhere) {
        Caller caller;
        auto shown = openPage(3, &caller);
        ASSERT_TRUE(shown);
        const std::string address = addressOf(shown->bankIdUrl);
        shown->webViewBankID->loadRequest(plat::ui::URLRequest::requestWithURL(address));
        // Waits for the new address too, because just after loadRequest the old page may still be
        // showing and not loading.
        waitFor([&] { return shown->webViewBankID->URL() == address && !shown->webViewBankID->isLoading(); });
        ASSERT_EQ(shown->webViewBankID->URL(), address);
        test::fillBankIdPage(driver, world());  // the other page has no fields to fill
        tapOnPage("Approve");
        // No step in this test may be validated, so the total itself must stay at zero in both
        // rounds.
        EXPECT_EQ(requestsTo(kValidate), 0u) << address;
        EXPECT_TRUE(caller.heard.empty()) << address;
        EXPECT_EQ(page(), shown) << address;
        // A step that had ended would have let go of the web view; the delegate still being this
        // page shows that it can receive the genuine message.
        EXPECT_EQ(shown->webViewBankID->delegate.get(), shown.get()) << address << ": the page still listens";
        tapOnPage("CANCEL_BUTTON_TEXT");
    }
}

TEST_F(BankIdTest, TheReceivedLimitPromptStartsTheChosenKindOrNothing) {
    launchRegistered();
    // The second text is the bankIdMobile value expected in the request; an empty one marks the
    // button that must start no request.
    for (const auto& [button, mobile] : std::vector<std::pair<std::string, std::string>>{
             {"CANCEL_BUTTON_TEXT", ""}, {"BANKID_MOBILE_SCREEN_TITLE", "true"}, {"BANKID_SCREEN_TITLE", "false"}}) {
        const size_t before = requestsTo("utility/getBankIdURL");
        delegate().showBankIdAutheticationForPendingTransactionOnViewControllerWithAlertMessage(
            window->rootViewController(), "ALERT_RECEIVED_LIMIT_EXCEEDED_TEXT", BankIdStep::LimitRaise);
        ASSERT_TRUE(driver.alert());
        EXPECT_EQ(driver.alert()->alertTitle(), "ALERT_RECEIVED_LIMIT_EXCEEDED_HEADING");
        ASSERT_TRUE(driver.answerAlert(button)) << driver.lastError;
        pass();
        if (mobile.empty()) {
            EXPECT_EQ(requestsTo("utility/getBankIdURL"), before) << "cancel starts nothing";
            // There is no page to wait for or to close after a cancel.
            continue;
        }
        auto shown = waitForPage();
        ASSERT_TRUE(shown) << button;
        // This road gives 2, where the step-up after 1026 gives 3.
        EXPECT_EQ(shown->bankIDScreenDetails, 2);
        EXPECT_EQ(member(requestsAt("utility/getBankIdURL").back(), "bankIdMobile"), mobile);
        // The step handed to the prompt has to reach the service unchanged, whichever kind of
        // BankID is chosen.
        EXPECT_EQ(member(requestsAt("utility/getBankIdURL").back(), "bankIdStep"), "limitRaise");
        // Frees the root view controller, over which the next round shows its prompt.
        tapOnPage("CANCEL_BUTTON_TEXT");
    }
}

TEST_F(BankIdTest, AFailedPageAddressShowsItsTextAndOpensNothing) {
    launchRegistered();
    service().setCannedReply("utility/getBankIdURL", service::Reply::json({{"errorCode", "1029"}}));
    Caller caller;
    delegate().setupBankIDForMobileForViewControllerWithScreenDetailsWithDelegate(true, window->rootViewController(), 3,
                                                                                &caller, BankIdStep::StepUp);
    // No page will come, so waitForPage() is of no use here; the end of the request is seen by
    // applicationBL being cleared.
    waitFor([] { return !AppDelegate::sharedDelegate().applicationBL; });
    pass();
    EXPECT_FALSE(page());
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertMessage(), "BANK_ID_AUTHENTICATION_FAILED");
    // The caller is not told of a step that never opened; the alert is the only sign of the
    // failure.
    EXPECT_TRUE(caller.heard.empty());
}

TEST_F(BankIdTest, AnsweringTheNewDeviceQuestionLetsAWaitingPaymentAskForBankId) {
    launchRegistered();
    typePin("1357");
    finishLogin(pinScreen());
    auto home = std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController());
    ASSERT_TRUE(home);
    std::shared_ptr<plat::ui::ViewController> tab = home->selectedViewController();
    ASSERT_TRUE(dynamic_cast<BaseTabViewController*>(tab.get()));
    // Removes alerts left by the login, so that the first one seen below is the new device
    // question.
    delegate().removeAllAlert();
    pass();
    for (const char* answer : {"CANCEL_BUTTON_TEXT", "OK_BUTTON_TEXT"}) {
        // The state is set again in each round because the first round clears isBankIdRequired;
        // without it the second answer would have no waiting payment to bring up.
        delegate().strDeviceToken = "ab12";
        delegate().isLoginFromNewDevice = true;
        delegate().isBankIdRequired = true;
        delegate().showAlertForNewDeviceLoginWithCallerViewController(tab);
        ASSERT_TRUE(driver.alert());
        EXPECT_EQ(driver.alert()->alertTitle(), "ALERT_MOVE_PUSH_NOTIFICATION_TO_ANOTHER_DEVICE_HEADING");
        ASSERT_TRUE(driver.answerAlert(answer)) << driver.lastError;
        pass();
        // A second alert must follow whichever way the question was answered: declining to move
        // the notifications does not drop the waiting payment.
        ASSERT_TRUE(driver.alert()) << answer;
        EXPECT_EQ(driver.alert()->alertTitle(), "ALERT_RECEIVED_LIMIT_EXCEEDED_HEADING") << answer;
        // Cleared once the prompt is up, so the same payment does not ask again.
        EXPECT_FALSE(delegate().isBankIdRequired);
        // Cancelling the prompt starts no BankID step, so the next round begins from the same tab
        // with nothing over it.
        ASSERT_TRUE(driver.answerAlert("CANCEL_BUTTON_TEXT"));
        pass();
    }
}

}  // namespace
}  // namespace tovan::test
