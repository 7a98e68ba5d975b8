#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class UITextFieldDiabledCP;

// The 4-digit SMS code, for registration (otpValidationScreen 1: then the bank account) and
// for re-activation on a new phone (0: then the PIN screen in its login state). The number
// is the registered one in the keychain. Status 2006 freezes the entry for the configured
// minutes under an overlay over the whole window; alerts stay usable above it. Main thread.
class VeriFyMobileNumberViewController : public BaseViewViewController,
                                         public plat::ui::TextFieldShouldChangeCharacters,
                                         public plat::ui::TextFieldShouldReturn {
public:
    static constexpr size_t kCodeLength = 4;

    VeriFyMobileNumberViewController();
    ~VeriFyMobileNumberViewController() override;

    int32_t otpValidationScreen = 0;
    bool isProfileReactive = false;

    std::shared_ptr<UITextFieldDiabledCP> otpTxtField;
    plat::ui::TextField* txtTemp = nullptr;
    std::shared_ptr<plat::ui::Button> sendNewCodeLabel;
    std::shared_ptr<plat::ui::Label> lblVerifyFooterTitle;
    std::shared_ptr<plat::ui::View> backgroundView;  // the freeze overlay while it stands
    // The run loop holds the pending timer, and the timer the screen, until it fires.
    std::weak_ptr<plat::Timer> timer;

    void viewDidLoad() override;

    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    bool textFieldShouldReturn(plat::ui::TextField& textField) override;

    void nextBtnAction();
    void sendNewSmsCodeAction();
    void handleValidateOTPforTokenIDCompletionBlockWithResponseBodyStringAndError(
        const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
        const std::optional<plat::net::HttpError>& error);
    void handleGenerateOTPforTokenIDCompletionBlockWithResponseBodyStringAndError(
        const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
        const std::optional<plat::net::HttpError>& error);
    void removeScreen();
    void cancelButtonClicked();
    void hideKeyBoard() override;

private:
    void clearCode();
    void freeze();
};

}  // namespace tovan
