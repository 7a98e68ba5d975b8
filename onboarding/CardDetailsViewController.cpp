#include "onboarding/CardDetailsViewController.h"

#include "core/net/UtilsErrorText.h"
#include "onboarding/RegistrationForm.h"
#include "platform/base/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Rect;
namespace Form = RegistrationForm;

std::string L(const std::string& key) { return plat::Localization::localizedString(key); }

}  // namespace

CardDetailsViewController::CardDetailsViewController() { storyboardIdentifier = "CardDetailsViewController"; }

CardDetailsViewController::~CardDetailsViewController() {
    if (webView) webView->delegate = nullptr;
}

void CardDetailsViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    const Color background = Color::rgb255(235, 235, 241);
    view()->backgroundColor = background;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    navigationItem.setLeftBarButtonItem(Form::barButton(L("CANCEL_BUTTON_TEXT"), [weak] {
        if (auto s = std::dynamic_pointer_cast<CardDetailsViewController>(weak.lock())) s->cardDetailsCancelButtonClicked();
    }));
    navigationItem.hidesBackButton = true;
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("PAYMENT_SOURCE_PSP_SCREEN_TITLE"), true, false);

    const Rect screen = plat::ui::Screen::mainScreen().bounds;
    webView = std::make_shared<plat::ui::WebView>(Rect{0, 0, screen.size.width, screen.size.height});
    webView->backgroundColor = background;
    webView->delegate = this;
    webView->accessibilityIdentifier = "cardPage";
    view()->addSubview(webView);
    if (!strPspTransactUrlForPayment.empty())
        webView->loadRequest(plat::ui::URLRequest::requestWithURLCachePolicyTimeoutInterval(
            strPspTransactUrlForPayment, plat::ui::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, 30));
}

bool CardDetailsViewController::webViewShouldStartLoadWithRequestNavigationType(plat::ui::WebView&,
                                                                                 const plat::ui::URLRequest&,
                                                                                 plat::ui::NavigationType) {
    return true;
}

void CardDetailsViewController::webViewDidStartLoad(plat::ui::WebView&) {
    Utils::showActivityIndicatorMessage(true, L("Loading"));
}

void CardDetailsViewController::webViewDidFinishLoad(plat::ui::WebView&) {
    Utils::showActivityIndicatorMessage(false, L("Loading"));
}

void CardDetailsViewController::webViewDidFailLoadWithError(plat::ui::WebView&, const plat::ui::WebError&) {
    Utils::showActivityIndicatorMessage(false, L("Loading"));
}

void CardDetailsViewController::cardDetailsCancelButtonClicked() {
    if (cardDetailScreenName == 0) {
        returnToRootView();
        return;
    }
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

}  // namespace tovan
