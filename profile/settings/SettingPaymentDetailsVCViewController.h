#pragma once
#include <memory>
#include <string>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace tovan {

// An account-number scene of the main storyboard that no screen opens: an 11-character field
// prefilled with a sample number and a save button that only asks how to confirm. Main
// thread only.
class SettingPaymentDetailsVCViewController : public plat::ui::ViewController,
                                              public plat::ui::TextFieldShouldChangeCharacters,
                                              public plat::ui::TextFieldShouldReturn,
                                              public plat::ui::ActionSheetDelegate {
public:
    // Not anybody's account: eleven zeros fail the account check.
    static constexpr const char* kSampleAccountNumber = "00000000000";
    static constexpr size_t kAccountLength = 11;

    SettingPaymentDetailsVCViewController();

    std::shared_ptr<plat::ui::TextField> accountNoTextField;
    std::shared_ptr<plat::ui::Label> lblComment;
    std::shared_ptr<plat::ui::Button> btnSave;

    void viewDidLoad() override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& replacement) override;
    bool textFieldShouldReturn(plat::ui::TextField& textField) override;
    void btnCrossClick();
    void btnSaveClick();
};

}  // namespace tovan
