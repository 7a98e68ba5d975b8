#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class CustomerProfile;
class LazypicView;
class UITextFieldDiabledCP;

// The paired watch's maximum amount for sending and requesting money: whole kroner from 1 to
// 999, at most the lower of the user's two BankID limits. The amount is stored on the phone
// only after the watch answered "Success"; the watch and the store get the same digits,
// without leading zeros, and a field still showing them ("0500") holds the stored amount.
// Main thread only.
class SetMaximumPriceViewController : public BaseViewViewController,
                                      public plat::ui::TextFieldShouldChangeCharacters,
                                      public plat::ui::TextFieldShouldBeginEditing,
                                      public plat::ui::TextFieldShouldEndEditing {
public:
    static constexpr const char* kIdentifier = "SetMaximumPriceViewController";
    static constexpr int64_t kLeaveAlertTag = 1234567;
    static constexpr int64_t kMaximumAmount = 999;

    SetMaximumPriceViewController();
    ~SetMaximumPriceViewController() override;

    std::shared_ptr<CustomerProfile> customerProfile;
    std::shared_ptr<UITextFieldDiabledCP> txtFiledPrice;
    std::shared_ptr<plat::ui::View> textFieldView;
    std::shared_ptr<plat::ui::Label> textFieldLabel;
    std::shared_ptr<plat::ui::Label> lblUserName;
    std::shared_ptr<LazypicView> imgUser;

    void viewDidLoad() override;
    void selfDesignView();
    static std::string getMaximumLimit();
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& replacement) override;
    bool textFieldShouldBeginEditing(plat::ui::TextField&) override { return true; }
    bool textFieldShouldEndEditing(plat::ui::TextField&) override { return true; }
    void maximumpriceChange();
    void enableAndDisableSyncButton();
    void rightButtonClick() override;
    void backButtonClickForHome() override;
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void reloadiWatchLimitConfigurationData();
    void cancelButtonClicked();
    // The amount written to the store after the watch confirmed it; false when it could not be saved.
    static bool storeMaximum(const std::string& amount);
};

}  // namespace tovan
