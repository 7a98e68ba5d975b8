#pragma once
#include <memory>
#include <string>

#include "onboarding/PasscodeField.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class Response;
class UITextFieldDiabledCP;

// The screen on which a logged-in user types the current PIN to switch fingerprint login on.
// The PIN is not checked here: four digits go, as a proof, into the service's enable
// request, 0.1 s after the fourth. On success the token the service issues is stored with
// the device identifier, "TouchEnabled" is posted and the screen closes; a failure shows the
// service's text under the PIN and empties it; 4046 (profile locked) logs the user out. The
// PIN lives only in the dots view and is wiped when it goes. Main thread only.
class VerifyPasscodeViewController : public BaseViewViewController,
                                     public plat::ui::TextFieldShouldBeginEditing,
                                     public plat::ui::TextFieldShouldChangeCharacters {
public:
    VerifyPasscodeViewController();
    ~VerifyPasscodeViewController() override;

    std::shared_ptr<PasscodeField> passcodeView;
    std::shared_ptr<UITextFieldDiabledCP> dummyTextField;
    std::shared_ptr<plat::ui::Label> lblEnterPasscode;
    std::shared_ptr<plat::ui::Label> wrongPasswordLabel;
    std::shared_ptr<plat::ui::Button> forgotPINLabel;
    plat::ui::TextField* txtTemp = nullptr;

    // The digits typed so far.
    const std::string& entry() const;
    // True from the fourth digit until the service's answer has been handled.
    bool isVerifying() const { return verifying_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void initializeControls();

    bool textFieldShouldBeginEditing(plat::ui::TextField& textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    void keyPressed(const std::string& digit);
    void backspaceButtonClicked();
    void hideKeyBoard() override;
    void showKeyboard();
    void updatePasscodeScreen();

    void ValidatethePINCode();

    void cancelButtonClicked();
    void backButtonClickForHome() override;
    void ForgotPin();
    void loadForgotControl();
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;

private:
    void verificationAnswered(const std::shared_ptr<Response>& response);
    void clearEntry();
    void pop();

    bool verifying_ = false;
};

}  // namespace tovan
