#include "onboarding/CardDetailsViewController.h"

#include "core/Localized.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/MultiplePaymentCardParser.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/TovanPaymentCardSelectionViewController.h"
#include "onboarding/UpdateCreditCardParser.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "shell/AppDelegate.h"
#include "ui/PaymentRedirect.h"

namespace tovan {

namespace {

using plat::ui::Color;
namespace Form = RegistrationForm;

constexpr const char* kPspStatus = "OK";
// The service no longer held the page the card was typed on (its time was over, or it let it go
// for others) and took no card: it opened the page again for the same transaction.
constexpr int64_t kCardPageGone = 4053;

void hideOverlay() { Utils::showActivityIndicatorMessage(false, L("Loading")); }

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

    // The page starts below the navigation bar, like the other web pages, so that its heading shows.
    webView = std::make_shared<plat::ui::WebView>(boundsBelowBars());
    webView->backgroundColor = background;
    webView->delegate = this;
    webView->accessibilityIdentifier = "cardPage";
    view()->addSubview(webView);
    loadCardPage();
}

void CardDetailsViewController::loadCardPage() {
    // An empty address (the opener passes on what the service gave) loads nothing: only
    // Cancel leaves the page.
    if (webView && !strPspTransactUrlForPayment.empty())
        webView->loadRequest(plat::ui::URLRequest::requestWithURLCachePolicyTimeoutInterval(
            strPspTransactUrlForPayment, plat::ui::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, 30));
}

bool CardDetailsViewController::webViewShouldStartLoadWithRequestNavigationType(plat::ui::WebView&,
                                                                                 const plat::ui::URLRequest& request,
                                                                                 plat::ui::NavigationType) {
    const PaymentRedirect redirect = recognisePaymentRedirect(request.url, Utils::getRedirectionURL());
    if (redirect.outcome == RedirectOutcome::NotRedirect) return true;
    // The page's outcome is acted on once: a repeated redirect (a second submit, a page that
    // navigates twice) must not send a second report or close the flow twice.
    if (outcomeTaken_) return false;
    switch (redirect.outcome) {
        case RedirectOutcome::Ok:
            outcomeTaken_ = true;
            callwebserviceForNextpayment();
            break;
        case RedirectOutcome::Cancel:
            outcomeTaken_ = true;
            hideOverlay();
            showNavigationBar();
            if (cardDetailScreenName == 0) {
                returnToRootView();
            } else {
                tellDelegate(false, nullptr);
                dismissViewControllerAnimatedCompletion(true, nullptr);
            }
            break;
        default:
            hideOverlay();
            AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("SERVER_PROCESSING_ERROR"),
                                                                   L("OK_BUTTON_TEXT"));
            break;
    }
    return false;
}

void CardDetailsViewController::webViewDidStartLoad(plat::ui::WebView&) {
    Utils::showActivityIndicatorMessage(true, L("Loading"));
}

void CardDetailsViewController::webViewDidFinishLoad(plat::ui::WebView&) { hideOverlay(); }

void CardDetailsViewController::webViewDidFailLoadWithError(plat::ui::WebView&, const plat::ui::WebError&) {
    hideOverlay();
}

void CardDetailsViewController::cardDetailsCancelButtonClicked() {
    if (cardSelectionPageDelegate.lock()) {
        tellDelegate(false, nullptr);
        dismissViewControllerAnimatedCompletion(true, nullptr);
        return;
    }
    if (cardDetailScreenName == 0) {
        returnToRootView();
        return;
    }
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

void CardDetailsViewController::callwebserviceForNextpayment() {
    switch (cardDetailScreenName) {
        case 2: sendAddReport(); break;
        case 1:
            showNavigationBar();
            sendReplaceReport();
            break;
        default: sendRegistrationReport(); break;
    }
}

void CardDetailsViewController::sendRegistrationReport() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    std::make_shared<ProfileServiceAccess>()->registerCreditCardForTokenIDWithTransationIdWithStatusWithUpdateCardIDCompletionBlock(
        Utils::getTokenID(), strPspTransactionId, kPspStatus, false, Utils::getCardID(),
        [weak](const auto& response, const auto& body, const auto& error) {
            auto s = std::dynamic_pointer_cast<CardDetailsViewController>(weak.lock());
            if (!s) return;
            if (Form::transportFailed(response, error)) {
                // The service never answered, so the card may not be registered: the page's
                // next outcome is taken up again rather than leaving only the way out.
                s->outcomeTaken_ = false;
                return;
            }
            UpdateCreditCardParser reply;
            const int64_t status = reply.parseJSONResponse(body);
            if (status != 9000) {
                Utils::showErrorMessage(status);
                // Nothing was registered and the page is open again: it is shown afresh and
                // its next outcome taken up, so the person types her card once more.
                if (status == kCardPageGone) {
                    s->outcomeTaken_ = false;
                    s->loadCardPage();
                }
                return;
            }
            if (s->lblErroMessage) s->lblErroMessage->hidden = true;
            s->showNavigationBar();
            auto carousel = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(
                plat::ui::Storyboard::storyboardWithNameBundle("PaymentFlow")
                    ->instantiateViewControllerWithIdentifier("TovanPaymentCardSelectionViewController"));
            if (carousel) {
                carousel->controllerType = 0;
                carousel->localCardReference = reply.objCardDetail;
                if (auto* navigation = s->navigationController()) navigation->pushViewControllerAnimated(carousel, true);
            }
            hideOverlay();
        });
}

void CardDetailsViewController::sendAddReport() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    std::make_shared<ProfileServiceAccess>()->addPaymentCardForTokenIDWithTransationIdWithStatusWithUpdateCardIDCompletionBlock(
        Utils::getTokenID(), strPspTransactionId, kPspStatus, false, Utils::getCardID(),
        [weak](const auto& response, const auto& body, const auto& error) {
            auto s = std::dynamic_pointer_cast<CardDetailsViewController>(weak.lock());
            if (!s || Form::transportFailed(response, error)) return;
            MultiplePaymentCardParser reply;
            const int64_t status = reply.parseJSONResponse(body);
            if (status != 9000) {
                Utils::showErrorMessage(status);
                s->closeWithOutcome(false, nullptr);
                return;
            }
            if (s->lblErroMessage) s->lblErroMessage->hidden = true;
            s->closeWithOutcome(true, reply.cardInstanceFromResponse);
        });
}

void CardDetailsViewController::sendReplaceReport() {
    const bool isDefault = objCard && objCard->isDefaultCard;
    const bool isExpired = objCard && objCard->isCardExpired;
    const std::string cardId = objCard ? objCard->strCardId : std::string();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    std::make_shared<ProfileServiceAccess>()->updatePaymentCardForTokenIDWithTransationIdWithStatusIsDefaultIsExpiredCardIDCompletionBlock(
        Utils::getTokenID(), strPspTransactionId, kPspStatus, isDefault, isExpired, cardId,
        [weak](const auto&, const auto& body, const auto& error) {
            auto s = std::dynamic_pointer_cast<CardDetailsViewController>(weak.lock());
            if (!s) return;
            MultiplePaymentCardParser reply;
            const int64_t status = reply.parseJSONResponse(body);
            if (error || status != 9000) {
                // A transport failure has no readable answer (8787 shows nothing): say so
                // rather than closing the page in silence.
                if (!Form::transportErrorOnly(error)) Utils::showErrorMessage(status);
                s->closeWithOutcome(false, nullptr);
                return;
            }
            s->closeWithOutcome(true, reply.cardInstanceFromResponse);
        });
}

// An add or a replace ends: a new card changes the profile (the home screen reloads it), the
// opener is told, and the page closes.
void CardDetailsViewController::closeWithOutcome(bool success, const std::shared_ptr<CardInfoBO>& card) {
    if (success) CustomerProfile::customerProfileShareInstance()->setIsUserdetailmodified(true);
    tellDelegate(success, card);
    dismissViewControllerAnimatedCompletion(true, nullptr);
    hideOverlay();
}

void CardDetailsViewController::tellDelegate(bool success, const std::shared_ptr<CardInfoBO>& card) {
    if (auto d = cardSelectionPageDelegate.lock())
        d->paymentSourceActionCompletedWithSuccessAfterActionWithObject(success, controllerActionType, card);
}

void CardDetailsViewController::showNavigationBar() {
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false);
}

}  // namespace tovan
