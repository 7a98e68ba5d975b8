#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "onboarding/BankNameBO.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class UITextFieldDiabledCP;

// The bank account of a new user: typed in the pattern 1234.56.78901, checked locally at the
// eleventh digit, its bank looked up at the service, then registered; the service answers
// with the card acquirer's page for the first card. Main thread only.
class AccountNumberViewController : public BaseViewViewController, public plat::ui::TextFieldShouldChangeCharacters {
public:
    static constexpr size_t kDigits = 11;

    AccountNumberViewController();

    std::string formattedNumber;
    std::string actualNumber;
    std::shared_ptr<BankNameBO> bankNameObject;
    std::shared_ptr<UITextFieldDiabledCP> accountField;
    std::shared_ptr<plat::ui::Label> bankNameLabel;
    std::shared_ptr<plat::ui::Label> errorLabel;
    std::shared_ptr<plat::ui::TableViewCell> accountRow;
    std::shared_ptr<plat::ui::TableViewCell> bankRow;
    plat::ui::TextField* focusedField = nullptr;

    void viewDidLoad() override;

    // Always NO: the screen writes the field itself.
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    void textFieldTextWithRangeWithTableViewCell(plat::ui::Range range, bool inserted);
    void callGetBankNameService();
    void resetBankNameField();
    void nextBtnAction();
    void cancelButtonClicked();
    void hideKeyBoard() override;

    // Lookups sent whose answer has not come yet.
    int64_t pendingLookups() const { return pendingLookups_; }

private:
    void reloadBankRow();
    int64_t pendingLookups_ = 0;
};

}  // namespace tovan
