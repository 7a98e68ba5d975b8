#include "core/net/UtilsErrorText.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/Localized.h"
#include "core/net/UtilsSession.h"
#include "platform/base/ProcessState.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"

namespace tovan::Utils {

namespace {

constexpr unsigned kAutoresizingFlexibleWidth = 1u << 1;

// Codes whose text is under "ERROR_CODE_" followed by the code itself.
struct CodeRange {
    int64_t first;
    int64_t last;
};
constexpr std::array kOwnKeyCodes{
    CodeRange{1004, 1009}, CodeRange{1023, 1025}, CodeRange{1027, 1027}, CodeRange{1101, 1104},
    CodeRange{2005, 2009}, CodeRange{2011, 2011}, CodeRange{2013, 2015},
    CodeRange{2017, 2018}, CodeRange{3001, 3001}, CodeRange{3004, 3007}, CodeRange{4002, 4002},
    CodeRange{4008, 4008}, CodeRange{4011, 4011}, CodeRange{4014, 4014}, CodeRange{4017, 4017},
    CodeRange{4021, 4021}, CodeRange{4033, 4034}, CodeRange{4038, 4039}, CodeRange{4041, 4043},
    CodeRange{4044, 4046}, CodeRange{4051, 4051}, CodeRange{4053, 4054}, CodeRange{4057, 4057},
    CodeRange{4059, 4059}, CodeRange{4061, 4062}, CodeRange{6001, 6006}, CodeRange{6013, 6013},
    CodeRange{7000, 7000}, CodeRange{7004, 7004}, CodeRange{8002, 8003}, CodeRange{8005, 8005},
    CodeRange{8007, 8020}, CodeRange{8022, 8022}, CodeRange{9110, 9110}, CodeRange{9112, 9119},
    CodeRange{9121, 9129}, CodeRange{9135, 9137}, CodeRange{9142, 9144}, CodeRange{9146, 9147},
    CodeRange{9156, 9162}, CodeRange{10002, 10003}, CodeRange{10005, 10006},
};

bool hasOwnKey(int64_t code) {
    return std::any_of(kOwnKeyCodes.begin(), kOwnKeyCodes.end(),
                       [code](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

bool isHttpStatusWithServerText(int64_t code) {
    return (code >= 300 && code <= 304) || (code >= 400 && code <= 415) || (code >= 500 && code <= 505);
}

// The reason a request got no answer, from the transport's code; none for other codes.
std::optional<std::string> transportErrorKey(int64_t code) {
    namespace E = plat::net::UrlError;
    switch (code) {
    case E::kUserCancelledAuthentication: return "CERTIFICATE_ERROR_TEXT";
    case E::kTimedOut: return "TRANSACTION_REQUEST_TIMEOUT_TEXT";
    case E::kNotConnectedToInternet: return "NETWORK_NOT_AVAILABLE";
    case E::kCannotFindHost:
    case E::kCannotConnectToHost: return "SERVICE_NOT_REACHABLE_TEXT";
    case E::kNetworkConnectionLost: return "CONNECTION_LOST_TEXT";
    case E::kSecureConnectionFailed:
    case E::kServerCertificateUntrusted: return "SECURE_CONNECTION_FAILED_TEXT";
    default: return std::nullopt;
    }
}

// Code 1026: the server asks for BankID before it goes on. The delegate answers the alert
// by its tag.
void startBankIdStepUp() {
    setBankidAuthReqFor1026(true);
    auto& delegate = AppDelegate::sharedDelegate();
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        L("BANKID_STEP_UP_TITLE"), L("ERROR_CODE_1026"), &delegate, L("CANCEL_BUTTON_TEXT"),
        {L("BANKID_MOBILE_SCREEN_TITLE"), L("BANKID_SCREEN_TITLE")});
    delegate.setSharedAlertView(alert);
    alert->tag = 1026;
    alert->show();
    setIsBankIDAuthenticated(true);
}

// The three views of the loader, at most one of each.
struct Loader {
    std::shared_ptr<plat::ui::View> overlay;
    std::shared_ptr<plat::ui::Label> label;
    std::shared_ptr<plat::ui::ActivityIndicatorView> indicator;
};

Loader& loader() {
    static Loader* state = new Loader();
    static bool registered = false;
    if (!registered) {
        registered = true;
        plat::ProcessState::registerReset([] {
            *state = Loader();
            registered = false;
        });
    }
    return *state;
}

void takeLoaderOffScreen(Loader& views) {
    if (views.indicator) views.indicator->removeFromSuperview();
    if (views.overlay) views.overlay->removeFromSuperview();
    if (views.label) views.label->removeFromSuperview();
}

}  // namespace

bool performMandatoryAction(const std::string& code) {
    if (code == "1003") {
        AppDelegate::sharedDelegate().logoutAppDueToOtherDevice(false);
    } else if (code == "1031") {
        AppDelegate::sharedDelegate().logoutAppDueToOtherDevice(true);
    } else if (code == "4060") {
        AppDelegate::sharedDelegate().logoutAppDueToServerDown();
    } else {
        return false;
    }
    return true;
}

bool performMandatoryAction(int64_t code) { return performMandatoryAction(std::to_string(code)); }

std::string errorCodeKey(const std::string& code) { return "ERROR_CODE_" + code; }

namespace {

// The key of the code's text; none for the codes whose answer is an action, which runs here.
std::optional<std::string> errorMessageKey(int64_t code) {
    if (hasOwnKey(code)) return errorCodeKey(std::to_string(code));
    if (isHttpStatusWithServerText(code)) return "SERVER_PROCESSING_ERROR";
    if (performMandatoryAction(code)) return std::nullopt;
    if (auto key = transportErrorKey(code)) return key;
    switch (code) {
    case 1026: startBankIdStepUp(); return std::nullopt;
    case 1029: return "BANK_ID_AUTHENTICATION_FAILED";
    case 4000: return "PIN_NOT_VALID";
    case 4007: return "NAME_ERROR_MESSAGE_CODE";
    case 10001: return "LOYALTY_IS_ALREADY_ADDED";
    case 123456789: return "NETWORK_NOT_AVAILABLE";
    default: return "ERROR_CODE_1024";
    }
}

// A key the string table has no text for shows as itself: an error alert must never lose
// its words (or its button) to a missing text.
std::string textOrKey(const std::string& key) {
    std::string text = L(key);
    return text.empty() ? key : text;
}

}  // namespace

std::string getErrorMessage(int64_t code) {
    const auto key = errorMessageKey(code);
    return key ? L(*key) : std::string();
}

// Whether an alert shows is the code's matter, not the table's: a code whose text is missing
// from the table used to show nothing at all (a failed start-up then left a bare launch screen).
void showErrorMessage(int64_t code) {
    if (code == 8787) return;
    const auto key = errorMessageKey(code);
    if (!key) return;
    AppDelegate::sharedDelegate().customAlertMessageButton(textOrKey("ERROR_TEXT"), textOrKey(*key),
                                                           textOrKey("OK_BUTTON_TEXT"));
}

std::string transportErrorMessage(const std::string& request, const plat::net::HttpError& error) {
    // The transport's own words are for whoever reads the log, in English and with addresses
    // and ports; the person reads the reason in their language.
    if (!error.text.empty())
        std::cerr << "tovan: " << request << " got no answer (" << error.code << "): " << error.text << "\n";
    return L(transportErrorKey(error.code).value_or("ERROR_CODE_1024"));
}

std::string getHTTPErrorCodeString(int64_t) { return L("SERVER_PROCESSING_ERROR"); }

void showActivityIndicatorMessage(bool show, const std::string&) {
    auto window = AppDelegate::sharedDelegate().window;
    Loader& views = loader();
    if (!show) {
        if (window) window->userInteractionEnabled = true;
        if (views.indicator) {
            views.indicator->stopAnimating();
            takeLoaderOffScreen(views);
        }
        return;
    }
    if (!window) return;
    if (views.indicator) takeLoaderOffScreen(views);

    const plat::ui::Rect bounds = window->bounds();
    const plat::ui::Point centre{bounds.size.width / 2, bounds.size.height / 2};

    views.overlay = std::make_shared<plat::ui::View>(plat::ui::Rect{0, 0, bounds.size.width, bounds.size.height});
    views.overlay->backgroundColor = plat::ui::Color::blackColor();
    views.overlay->alpha = 0.5;
    window->addSubview(views.overlay);

    // Wide enough for the longer Norwegian "Laster inn..." on one line.
    views.label = std::make_shared<plat::ui::Label>(plat::ui::Rect{centre.x - 80, centre.y - 25, 160, 50});
    views.label->autoresizingMask = kAutoresizingFlexibleWidth;
    views.label->font = plat::ui::Font::boldSystemFontOfSize(15);
    views.label->numberOfLines = 1;
    views.label->textAlignment = plat::ui::TextAlignment::Center;
    views.label->backgroundColor = plat::ui::Color::clearColor();
    views.label->textColor = plat::ui::Color::whiteColor();
    views.label->setText(L("Loading..."));
    window->addSubview(views.label);

    views.indicator = std::make_shared<plat::ui::ActivityIndicatorView>(plat::ui::ActivityIndicatorViewStyle::WhiteLarge);
    views.indicator->frame = {centre.x - 25, centre.y - 40 - 25, 50, 50};
    window->addSubview(views.indicator);

    window->userInteractionEnabled = false;
    views.indicator->startAnimating();
}

bool isIphone4or4s() {
    const auto& size = plat::ui::Screen::mainScreen().bounds.size;
    return size.width == 320 && size.height == 480;
}

std::shared_ptr<plat::ui::ViewController> getViewControllerObjectFromStoryBoard(const std::string& identifier) {
    return plat::ui::Storyboard::storyboardWithNameBundle("MainStoryboard")->instantiateViewControllerWithIdentifier(
        identifier);
}

bool checkOnlyNumbers(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !u_isdigit(c)) return false;
    }
    return true;
}

}  // namespace tovan::Utils
