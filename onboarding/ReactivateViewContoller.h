#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class UITextFieldDiabledCP;

// Re-activation of an existing profile on a new phone: the registered mobile number, then the
// SMS code screen in re-activation mode, which leads to the PIN login. Main thread only.
class ReactivateViewContoller : public BaseViewViewController, public plat::ui::TextFieldShouldChangeCharacters {
public:
    ReactivateViewContoller();

    int32_t reactivateScreenDetails = 0;  // set by the opener, not read
    std::shared_ptr<UITextFieldDiabledCP> _mobileNumTextField;
    std::string mutableStringMobile;
    int64_t maxRange = 0;
    std::shared_ptr<plat::ui::Label> lblCountryCode;
    std::shared_ptr<plat::ui::Label> errorLabel;
    std::shared_ptr<plat::ui::TableViewCell> backgroundTableCell;

    void viewDidLoad() override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    void btnNextClick();
    void verifyMobileAndGenerateOTP();
    void reactivateCancelButtonClicked();
    // The introduction gives this screen a back button; it leaves as Cancel does.
    void backButtonClickForHome() override { reactivateCancelButtonClicked(); }
    // The BankID re-activation is not offered on this screen.
    void reactivatUsingBankId() {}
    void hideKeyBoard() override;
};

}  // namespace tovan
