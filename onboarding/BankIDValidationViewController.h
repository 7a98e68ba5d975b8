#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "onboarding/Js2iosMessage.h"
#include "onboarding/bankIDValidationDelegate.h"
#include "platform/ui/Object.h"
#include "platform/ui/WebView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class UtilityServiceAccess;

// The BankID page: shows the page at bankIdUrl in a web view and waits for the page's
// js2ios:// message. A message is taken only while the page shown is the BankID page itself
// (HTTPS, the host and port of bankIdUrl, its path or one below it, where the page's form
// answers); a message from any other document, the operator's other pages included, is
// refused and ignored. A reported success is always checked with the service
// (VALIDATE_BANKID_URL: did the person approve on its page?), and only its 9000 tells the
// delegate (YES, NO); while it is checked the page is not listened to, and unconfirmed it is
// listened to again. The page's own Cancel ends the step as the bar's does (NO, YES); on a
// page that sent no code and offers only its Close, the bar's Cancel ends the step as that
// Close does, as the service's refusal. The delegate hears one outcome at most. Main thread.
class BankIDValidationViewController : public BaseViewViewController,
                                       public plat::ui::WebViewDelegate,
                                       public plat::ui::WebViewShouldStartLoadWithRequestNavigationType {
public:
    static constexpr double kPageTimeoutSeconds = 30;

    std::shared_ptr<plat::ui::WebView> webViewBankID;
    int32_t bankIDScreenDetails = 0;
    std::string bankIdUrl;
    plat::ui::Weak<bankIDValidationDelegate> delegate;

    void viewDidLoad() override;
    void barCancelTapped();       // the Cancel bar button
    void cancelBtnClickSender();  // cancels the step: the bar's Cancel, or the page's own
    void cancelBtnClick();        // the second cancel: no bar button leads here

    void webViewDidStartLoad(plat::ui::WebView& webView) override;
    void webViewDidFinishLoad(plat::ui::WebView& webView) override;
    void webViewDidFailLoadWithError(plat::ui::WebView& webView, const plat::ui::WebError& error) override;
    bool webViewShouldStartLoadWithRequestNavigationType(plat::ui::WebView& webView,
                                                         const plat::ui::URLRequest& request,
                                                         plat::ui::NavigationType navigationType) override;

    // Whether the web view may load url; a js2ios message is handled here.
    bool processURL(const std::string& url);
    void callNativeFunctionWithArgsOnSuccessOnError(const plat::Json& functionName, const plat::Json& args,
                                                    const plat::Json& success, const plat::Json& error);

    // True while the validation request is under way.
    bool isValidating() const { return bool(validation_); }

    // The text key of a step that did not succeed, for a delegate to show while it is told:
    // the person cancelled, the service refused the step (the page said which cap and when to
    // try again), or the identification failed.
    static const char* endTextKey(bool cancelled);
    // The failure being told now is the service's refusal, not the identification's.
    static bool tellsRefusal() { return tellingRefusal_; }

private:
    // The page now shown is the BankID page of bankIdUrl.
    bool showsBankIdDocument() const;
    void sendValidation();
    void validationAnswered(const std::optional<plat::net::HttpResponse>& response,
                            const std::optional<std::string>& body, const std::optional<plat::net::HttpError>& error);
    // Dismisses the page, then tells an interested delegate it has gone.
    void dismissAndReport();
    // The screen hears the page's loads and messages again.
    void listenToPage();

    std::shared_ptr<UtilityServiceAccess> validation_;
    bool ended_ = false;  // an outcome was told or the page was cancelled
    // The failure being told now is the service's refusal (one outcome at a time, main thread).
    static inline bool tellingRefusal_ = false;
};

}  // namespace tovan
