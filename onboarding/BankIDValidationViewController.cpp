#include "onboarding/BankIDValidationViewController.h"

#include "core/Localized.h"
#include "core/net/UtilityServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/RegistrationForm.h"
#include "onboarding/ValidateBankIDParser.h"
#include "platform/net/Url.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "shell/AppDelegate.h"

namespace tovan {

namespace {

constexpr int64_t kValidationSuccess = 9000;

}  // namespace

void BankIDValidationViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    view()->backgroundColor = plat::ui::Color::rgb255(0, 114, 114);
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    navigationItem.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        L("CANCEL_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [weak](plat::ui::BarButtonItem&) {
            if (auto self = std::dynamic_pointer_cast<BankIDValidationViewController>(weak.lock()))
                self->barCancelTapped();
        }));
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("VERIFY_BANK_ID_TEXT"), true, false);

    webViewBankID = std::make_shared<plat::ui::WebView>(boundsBelowBars());
    webViewBankID->backgroundColor.reset();
    webViewBankID->scalesPageToFit = true;
    webViewBankID->delegate = this;
    view()->addSubview(webViewBankID);
    webViewBankID->loadRequest(plat::ui::URLRequest::requestWithURLCachePolicyTimeoutInterval(
        bankIdUrl, plat::ui::URLRequestCachePolicy::UseProtocolCachePolicy, kPageTimeoutSeconds));
}

void BankIDValidationViewController::webViewDidStartLoad(plat::ui::WebView&) {
    Utils::showActivityIndicatorMessage(true, L("Loading..."));
}

void BankIDValidationViewController::webViewDidFinishLoad(plat::ui::WebView&) {
    Utils::showActivityIndicatorMessage(false, L("Loading..."));
}

// A failed load must not leave the blocking indicator over the Cancel button.
void BankIDValidationViewController::webViewDidFailLoadWithError(plat::ui::WebView&, const plat::ui::WebError&) {
    Utils::showActivityIndicatorMessage(false, L("Loading..."));
}

bool BankIDValidationViewController::webViewShouldStartLoadWithRequestNavigationType(
    plat::ui::WebView&, const plat::ui::URLRequest& request, plat::ui::NavigationType) {
    return processURL(request.url);
}

bool BankIDValidationViewController::showsBankIdDocument() const {
    const auto expected = plat::net::parseUrl(bankIdUrl);
    const auto shown = webViewBankID ? plat::net::parseUrl(webViewBankID->URL()) : std::nullopt;
    // The operator serves other pages (the terms among them) on the same host: only the
    // BankID page itself, on the address the service handed out, may end the step.
    if (!expected || !shown || expected->host.empty() || shown->scheme != "https" || shown->host != expected->host ||
        shown->effectivePort() != expected->effectivePort())
        return false;
    // The page's own form answers at addresses below the page's (a refused answer shows the
    // page again there, with the reason): those are the BankID page too.
    return shown->path == expected->path || shown->path.rfind(expected->path + "/", 0) == 0;
}

bool BankIDValidationViewController::processURL(const std::string& url) {
    if (!Js2iosMessage::isMessageURL(url)) return true;
    // Any page could name this scheme; only the BankID page itself may end the step. Its
    // approval is then no more than a report: the service is asked whether it recorded one.
    if (!showsBankIdDocument()) return false;
    // The load that carried the message (the approve form's answer) ends unreported now.
    Utils::showActivityIndicatorMessage(false, L("Loading..."));
    const auto message = Js2iosMessage::read(url);
    if (!message) return false;  // the page stays and still listens
    callNativeFunctionWithArgsOnSuccessOnError(message->functionname, message->args, message->success,
                                               message->error);
    return false;
}

void BankIDValidationViewController::callNativeFunctionWithArgsOnSuccessOnError(const plat::Json& functionName,
                                                                                 const plat::Json& args,
                                                                                 const plat::Json& success,
                                                                                 const plat::Json& error) {
    Js2iosMessage message;
    message.functionname = functionName;
    message.args = args;
    message.success = success;
    message.error = error;
    if (ended_ || validation_) return;  // one outcome per page; one confirmation at a time
    const int64_t status = message.status();
    Utils::setBankIDStatus(status);
    if (message.cancelled()) {
        // The page's own Cancel is the person's, as the bar's is: cancelled, not failed.
        Utils::showActivityIndicatorMessage(false, L("Loading..."));
        cancelBtnClickSender();
        return;
    }
    if (status != 1) {
        ended_ = true;
        // A refusal is a failure the page reported, told as one, with its own text.
        tellingRefusal_ = message.refused();
        if (auto* d = delegate.get()) d->bankIDValidationCompletedWithSuccessClickOnCancelButton(false, false);
        tellingRefusal_ = false;
        Utils::showActivityIndicatorMessage(false, L("Loading..."));
        dismissAndReport();
        return;
    }
    // While the service is asked, the page is not listened to: what it loads meanwhile neither
    // shows nor hides the indicator, and no second message starts a second confirmation.
    if (webViewBankID) webViewBankID->delegate = nullptr;
    // Every reported success is confirmed by the service, whoever asked for the step.
    Utils::checkNetworkConnection();
    sendValidation();
}

void BankIDValidationViewController::sendValidation() {
    validation_ = std::make_shared<UtilityServiceAccess>();
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    validation_->validateBankIDURLForTokenIDResponseStatusMobileNumberCompletionBlock(
        Utils::getTokenID(), "1", Utils::getMobileNumberFromKeychain(),
        [weak](const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
               const std::optional<plat::net::HttpError>& error) {
            if (auto self = std::dynamic_pointer_cast<BankIDValidationViewController>(weak.lock()))
                self->validationAnswered(response, body, error);
        });
}

void BankIDValidationViewController::validationAnswered(const std::optional<plat::net::HttpResponse>& response,
                                                        const std::optional<std::string>& body,
                                                        const std::optional<plat::net::HttpError>& error) {
    validation_.reset();
    if (ended_) return;  // cancelled meanwhile
    // Unconfirmed, the page stays and listens again: its Cancel leaves, as the bar's does.
    if (RegistrationForm::transportFailed(response, error)) {
        listenToPage();
        return;
    }
    const int64_t code = ValidateBankIDParser().parseJSONResponse(body.value_or(""));
    if (code != kValidationSuccess) {
        listenToPage();
        Utils::showErrorMessage(code);
        return;
    }
    ended_ = true;
    if (auto* d = delegate.get()) d->bankIDValidationCompletedWithSuccessClickOnCancelButton(true, false);
    Utils::showActivityIndicatorMessage(false, L("Loading..."));
    dismissAndReport();
}

const char* BankIDValidationViewController::endTextKey(bool cancelled) {
    if (cancelled) return "BANK_ID_CANCELLED_TEXT";
    return tellsRefusal() ? "BANK_ID_REFUSED_TEXT" : "BANK_ID_AUTHENTICATION_FAILED";
}

void BankIDValidationViewController::dismissAndReport() {
    plat::ui::Weak<bankIDValidationDelegate> told = delegate;
    dismissViewControllerAnimatedCompletion(true, [told] {
        if (auto* d = told.as<BankIdValidatedIsSucessfull>()) d->bankIdValidatedIsSucessfull(true);
    });
}

void BankIDValidationViewController::listenToPage() {
    if (webViewBankID) webViewBankID->delegate = this;
}

void BankIDValidationViewController::cancelBtnClickSender() {
    if (ended_) return;
    ended_ = true;
    validation_.reset();
    Utils::setBankidAuthReqFor1026(false);
    plat::ui::Weak<bankIDValidationDelegate> told = delegate;
    dismissViewControllerAnimatedCompletion(true, [told] {
        if (auto* d = told.get()) d->bankIDValidationCompletedWithSuccessClickOnCancelButton(false, true);
    });
}

// A page that sent no code (a cap was met) offers only its Close, the service's refusal: she
// did not cancel anything, so leaving it by the bar ends the step as its Close does.
void BankIDValidationViewController::barCancelTapped() {
    if (webViewBankID && showsBankIdDocument())
        for (const auto& link : webViewBankID->pageLinks()) {
            if (!Js2iosMessage::isMessageURL(link.url)) continue;
            if (const auto message = Js2iosMessage::read(link.url); message && message->refused()) {
                processURL(link.url);
                return;
            }
        }
    cancelBtnClickSender();
}

void BankIDValidationViewController::cancelBtnClick() {
    hideLoader();
    plat::ui::Weak<bankIDValidationDelegate> told = delegate;
    dismissViewControllerAnimatedCompletion(true, [told] {
        if (auto* d = told.as<NavigateToTransactionHistory>()) d->navigateToTransactionHistory();
    });
}

}  // namespace tovan
