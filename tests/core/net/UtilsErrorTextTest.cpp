#include <gtest/gtest.h>

#include <functional>

#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/base/Localization.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextMetrics.h"
#include "core/Localized.h"
#include "shell/AppDelegate.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::ui::Application;

class UtilsErrorTextTest : public test::TovanTest {
protected:
    AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }
    std::vector<std::shared_ptr<plat::ui::Alert>> alerts() {
        plat::Clock::advance(0);
        return Application::sharedApplication().visibleAlerts();
    }
};

TEST_F(UtilsErrorTextTest, CodesToTextKeys) {
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {-1012, "CERTIFICATE_ERROR_TEXT"},
        {-1001, "TRANSACTION_REQUEST_TIMEOUT_TEXT"},
        {-1009, "NETWORK_NOT_AVAILABLE"},
        {-1003, "SERVICE_NOT_REACHABLE_TEXT"},
        {-1004, "SERVICE_NOT_REACHABLE_TEXT"},
        {-1005, "CONNECTION_LOST_TEXT"},
        {-1200, "SECURE_CONNECTION_FAILED_TEXT"},
        {-1202, "SECURE_CONNECTION_FAILED_TEXT"},
        {-999, "ERROR_CODE_1024"},
        {-1, "ERROR_CODE_1024"},
        {0, "ERROR_CODE_1024"},
        {299, "ERROR_CODE_1024"},
        {300, "SERVER_PROCESSING_ERROR"},
        {304, "SERVER_PROCESSING_ERROR"},
        {305, "ERROR_CODE_1024"},
        {400, "SERVER_PROCESSING_ERROR"},
        {404, "SERVER_PROCESSING_ERROR"},
        {415, "SERVER_PROCESSING_ERROR"},
        {416, "ERROR_CODE_1024"},
        {500, "SERVER_PROCESSING_ERROR"},
        {505, "SERVER_PROCESSING_ERROR"},
        {506, "ERROR_CODE_1024"},
        {1004, "ERROR_CODE_1004"},
        {1009, "ERROR_CODE_1009"},
        {1010, "ERROR_CODE_1024"},
        {1024, "ERROR_CODE_1024"},
        {1027, "ERROR_CODE_1027"},
        {1028, "ERROR_CODE_1024"},
        {1029, "BANK_ID_AUTHENTICATION_FAILED"},
        {4000, "PIN_NOT_VALID"},
        {4007, "NAME_ERROR_MESSAGE_CODE"},
        {4043, "ERROR_CODE_4043"},
        {4058, "ERROR_CODE_1024"},
        {4062, "ERROR_CODE_4062"},
        {8006, "ERROR_CODE_1024"},
        {8007, "ERROR_CODE_8007"},
        {8020, "ERROR_CODE_8020"},
        {8021, "ERROR_CODE_1024"},
        {8022, "ERROR_CODE_8022"},
        {8787, "ERROR_CODE_1024"},
        {9111, "ERROR_CODE_1024"},
        {9112, "ERROR_CODE_9112"},
        {9120, "ERROR_CODE_1024"},
        {9162, "ERROR_CODE_9162"},
        {9163, "ERROR_CODE_1024"},
        {10001, "LOYALTY_IS_ALREADY_ADDED"},
        {10004, "ERROR_CODE_1024"},
        {10006, "ERROR_CODE_10006"},
        {99999, "ERROR_CODE_1024"},
        {12345678, "ERROR_CODE_1024"},
        {123456789, "NETWORK_NOT_AVAILABLE"},
        {INT64_MIN, "ERROR_CODE_1024"},
        {INT64_MAX, "ERROR_CODE_1024"},
    };
    for (const auto& [code, key] : cases) EXPECT_EQ(Utils::getErrorMessage(code), key) << code;
    EXPECT_EQ(Utils::getHTTPErrorCodeString(200), "SERVER_PROCESSING_ERROR");
}

TEST_F(UtilsErrorTextTest, ExactlyTheListedCodesHaveTextsOfTheirOwn) {
    int own = 0;
    for (int64_t code = 1000; code <= 11000; ++code) {
        if (code == 1003 || code == 1026 || code == 1031 || code == 4060) continue;
        if (Utils::getErrorMessage(code) == "ERROR_CODE_" + std::to_string(code)) ++own;
    }
    // The operator's list, the service's cap on SMS codes asked for (2008), apart from the
    // wrong tries' freeze, and its fingerprint login past the PIN's twelve hours (4043).
    EXPECT_EQ(own, 117);
    EXPECT_EQ(Utils::getErrorMessage(2008), "ERROR_CODE_2008");
}

TEST_F(UtilsErrorTextTest, SessionEndingCodesActAndGiveNoText) {
    auto payment = std::make_shared<P2BTransactionBMO>();
    delegate().objExternalPaymentRequest = payment;
    delegate().isUserLogin = true;
    EXPECT_EQ(Utils::getErrorMessage(1031), "");
    EXPECT_TRUE(alerts().empty());
    plat::Clock::advance(0.3);  // the forced end acts once the screens are closed
    EXPECT_FALSE(delegate().isUserLogin);
    EXPECT_TRUE(delegate().isPhoneDeactivated);
    EXPECT_EQ(delegate().objExternalPaymentRequest, nullptr);

    delegate().isPhoneDeactivated = false;
    delegate().isUserLogin = true;
    EXPECT_EQ(Utils::getErrorMessage(1003), "");
    plat::Clock::advance(0.3);
    EXPECT_FALSE(delegate().isUserLogin);
    EXPECT_FALSE(delegate().isPhoneDeactivated);

    Utils::setDeviceTokenId("token");
    EXPECT_EQ(Utils::getErrorMessage(4060), "");
    EXPECT_EQ(Utils::getTokenID(), "");
}

TEST_F(UtilsErrorTextTest, BankIdCodeRaisesTheStepUpAlertAndItsFlags) {
    EXPECT_EQ(Utils::getErrorMessage(1026), "");
    EXPECT_TRUE(Utils::getBankidAuthReqFor1026());
    auto registered = delegate().sharedAlertView();
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->tag, 1026);
    EXPECT_TRUE(registered->isVisible());
    EXPECT_EQ(registered->alertTitle(), "BANKID_STEP_UP_TITLE");
    EXPECT_EQ(registered->alertMessage(), "ERROR_CODE_1026");
    EXPECT_EQ(registered->shownButtonTitles(),
              (std::vector<std::string>{"CANCEL_BUTTON_TEXT", "BANKID_MOBILE_SCREEN_TITLE", "BANKID_SCREEN_TITLE"}));
    EXPECT_EQ(registered->delegate.get(), static_cast<plat::ui::AlertViewDelegate*>(&delegate()));

    // The step-up runs at every lookup; showing the code adds no error notice of its own.
    Utils::showErrorMessage(1026);
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& alert : shown) EXPECT_EQ(alert->alertMessage(), "ERROR_CODE_1026");
}

TEST_F(UtilsErrorTextTest, ShowErrorMessageShowsTheTextOrActsOrDoesNothing) {
    Utils::showErrorMessage(8787);
    EXPECT_TRUE(alerts().empty());

    Utils::setDeviceTokenId("token");
    Utils::showErrorMessage(4060);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(Utils::getTokenID(), "");

    Utils::showErrorMessage(1031);
    EXPECT_TRUE(alerts().empty());
    plat::Clock::advance(0.3);
    delegate().removeAllAlert();
    for (const auto& alert : Application::sharedApplication().visibleAlerts()) alert->tapShownButton(0);
    plat::Clock::advance(1);

    Utils::showErrorMessage(-1012);
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->alertTitle(), "ERROR_TEXT");
    EXPECT_EQ(shown[0]->alertMessage(), "CERTIFICATE_ERROR_TEXT");
    EXPECT_EQ(shown[0]->shownButtonTitles(), (std::vector<std::string>{"OK_BUTTON_TEXT"}));
    delegate().removeAllAlert();
    plat::Clock::advance(1);
    EXPECT_TRUE(alerts().empty());
}

// A text missing from the string table shows as its key rather than swallowing the alert.
TEST_F(UtilsErrorTextTest, AnErrorWithoutATextInTheTableStillShowsItsAlert) {
    plat::Localization::setEchoKeys(false);
    plat::Localization::setText("ERROR_TEXT", "Error");
    plat::Localization::setText("ERROR_CODE_1024", "");
    plat::Localization::setText("OK_BUTTON_TEXT", "");
    Utils::showErrorMessage(5000);
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->alertTitle(), "Error");
    EXPECT_EQ(shown[0]->alertMessage(), "ERROR_CODE_1024");
    EXPECT_EQ(shown[0]->shownButtonTitles(), (std::vector<std::string>{"OK_BUTTON_TEXT"}));
    EXPECT_EQ(Utils::getErrorMessage(5000), "") << "the text itself stays the table's";
    delegate().removeAllAlert();
    plat::Clock::advance(1);

    Utils::showErrorMessage(1031);
    EXPECT_TRUE(alerts().empty()) << "a code answered by an action still shows no error text";
}

TEST_F(UtilsErrorTextTest, LoaderCoversTheWindowOnceAndGoesAway) {
    auto window = std::make_shared<plat::ui::Window>();
    window->makeKeyAndVisible();
    delegate().window = window;
    auto count = [&window] {
        struct Counts {
            int overlays = 0, labels = 0, spinners = 0;
        } c;
        for (const auto& v : window->subviews()) {
            if (auto* label = dynamic_cast<plat::ui::Label*>(v.get())) {
                EXPECT_EQ(label->text(), "Loading...");
                ++c.labels;
            } else if (auto* spinner = dynamic_cast<plat::ui::ActivityIndicatorView*>(v.get())) {
                EXPECT_TRUE(spinner->isAnimating());
                ++c.spinners;
            } else if (v->backgroundColor == plat::ui::Color::blackColor() && v->alpha == 0.5) {
                EXPECT_EQ(v->frame, window->bounds());
                ++c.overlays;
            }
        }
        return std::vector<int>{c.overlays, c.labels, c.spinners};
    };

    Utils::showActivityIndicatorMessage(true, "ignored");
    Utils::showActivityIndicatorMessage(true, "ignored");
    EXPECT_EQ(count(), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(window->userInteractionEnabled);

    Utils::showActivityIndicatorMessage(false, "");
    EXPECT_EQ(count(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(window->userInteractionEnabled);

    window->userInteractionEnabled = false;
    Utils::showActivityIndicatorMessage(false, "");  // none shown: only re-enables touches
    EXPECT_TRUE(window->userInteractionEnabled);
    EXPECT_TRUE(window->subviews().empty());

    // Its one line holds the text whole in each language.
    plat::Localization::setEchoKeys(false);
    const std::string tables = std::string(TOVAN_SOURCE_DIR) + "/resources/strings/";
    for (const char* table : {"en.json", "nb.json"}) {
        SCOPED_TRACE(table);
        plat::Localization::loadTable(tables + table);
        Utils::showActivityIndicatorMessage(true, "");
        for (const auto& v : window->subviews()) {
            if (auto* label = dynamic_cast<plat::ui::Label*>(v.get())) {
                EXPECT_LE(plat::ui::TextMetrics::widthOfText(label->text(), label->font), label->frame.size.width)
                    << label->text();
            }
        }
        Utils::showActivityIndicatorMessage(false, "");
    }
}

TEST_F(UtilsErrorTextTest, SmallScreenFunctions) {
    const std::vector<std::pair<std::string, bool>> numbers = {
        {"", true}, {"0047", true}, {"47 12", false}, {"12a", false}, {"-1", false}, {"\xD9\xA3", true},  // Arabic-Indic 3
        {"\xFF", false},
    };
    for (const auto& [text, digits] : numbers) EXPECT_EQ(Utils::checkOnlyNumbers(text), digits) << text;

    auto& screen = plat::ui::Screen::mainScreen();
    screen.bounds = {0, 0, 320, 568};
    EXPECT_FALSE(Utils::isIphone4or4s());
    screen.bounds = {0, 0, 320, 480};
    EXPECT_TRUE(Utils::isIphone4or4s());

    plat::ui::Storyboard::registerFactory("MainStoryboard", "TovanDownViewController",
                                          [] { return std::make_shared<plat::ui::ViewController>(); });
    auto screenMade = Utils::getViewControllerObjectFromStoryBoard("TovanDownViewController");
    ASSERT_NE(screenMade, nullptr);
    EXPECT_EQ(screenMade->storyboardIdentifier, "TovanDownViewController");
}

// The refusals a person meets, in each language: each says why in the phone's language, and
// whole: at most three lines of the payment screen's failure line (14 points, 300 wide).
TEST_F(UtilsErrorTextTest, RefusalsSayWhyWholeInEachLanguage) {
    plat::Localization::setEchoKeys(false);
    const std::string tables = std::string(TOVAN_SOURCE_DIR) + "/resources/strings/";
    const struct Refusal {
        const char* what;
        std::function<std::string()> text;
        const char* english;     // what the English text must say
        const char* norwegian;   // and the Norwegian one
    } refusals[] = {
        {"blocked shop", [] { return L("FRAUD_MESSAGE"); }, "blocked", "sperret"},
        {"inactive shop", [] { return L("INACTIVE_PROFILE_TEXT"); }, "not active", "ikke aktiv"},
        {"wrong card digits", [] { return Utils::getErrorMessage(4044); }, "do not match your card. The third wrong try freezes",
         "stemmer ikke med kortet ditt. Tredje gale forsøk fryser"},
        {"card check cancelled", [] { return L("SECURE_PAYMENT_CANCELLED_TEXT"); }, "Nothing was paid",
         "Ingenting ble betalt"},
        {"deleted profile", [] { return Utils::getErrorMessage(4002); }, "no longer exists", "finnes ikke lenger"},
    };
    const auto font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 14);
    for (const bool english : {true, false}) {
        plat::Localization::loadTable(tables + "en.json");
        if (!english) plat::Localization::loadTable(tables + "nb.json");
        for (const Refusal& r : refusals) {
            const std::string text = r.text();
            SCOPED_TRACE(std::string(english ? "en " : "nb ") + r.what + ": " + text);
            EXPECT_NE(text.find(english ? r.english : r.norwegian), std::string::npos);
            EXPECT_EQ(text.find("(Error"), std::string::npos) << "a reason, not a code";
            EXPECT_EQ(text.find("this phone"), std::string::npos);
            EXPECT_EQ(text.find("denne telefonen"), std::string::npos);
            EXPECT_LE(plat::ui::TextMetrics::lineCount(text, font, 300), 3);
        }
    }
}

}  // namespace
}  // namespace tovan
