#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "onboarding/BankNameBO.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class CustomerProfile;
class UITextFieldDiabledCP;

// Replaces the profile's bank account: the new number typed as 1234.56.78901, checked with
// the account rule at its eleventh digit and looked up at the service (bank name, already
// registered), then handed to the identity check of the forgotten-PIN screen, which sends the
// change. Done waits for a lookup of exactly the digits shown that found the account free;
// answers for other digits are dropped. Main thread only.
class MyProfileAccountViewController : public BaseViewViewController,
                                       public plat::ui::TableViewDataSource,
                                       public plat::ui::TableViewDelegate,
                                       public plat::ui::TableViewHeightForRowAtIndexPath,
                                       public plat::ui::TableViewHeightForHeaderInSection,
                                       public plat::ui::TableViewViewForHeaderInSection,
                                       public plat::ui::TextFieldShouldChangeCharacters,
                                       public plat::ui::TextFieldShouldClear,
                                       public plat::ui::TextFieldShouldReturn {
public:
    static constexpr const char* kIdentifier = "MyProfileAccountViewController";

    MyProfileAccountViewController();

    // The number as shown, with its dots.
    std::string strAccountNumber;
    void setStrAccountNumber(const std::string& number) { strAccountNumber = number; }
    std::shared_ptr<CustomerProfile> objLoginUserDetail;
    void setObjLoginUserDetail(const std::shared_ptr<CustomerProfile>& profile) { objLoginUserDetail = profile; }
    int32_t selectScreen = 0;
    // The new bank account number as typed (clear text), sent once the identity is proved.
    std::string strChangedAccountNumber;
    bool isAccountCheckRequired = false;
    // The last lookup that answered for the digits it was sent with.
    std::shared_ptr<BankNameBO> bankNameResult;
    std::string bankNameDigits;  // the digits bankNameResult belongs to
    bool bankNameSucceeded = false;

    std::shared_ptr<UITextFieldDiabledCP> txtAccount;
    std::shared_ptr<plat::ui::Label> lblBankName;
    std::shared_ptr<plat::ui::Label> lblError;
    std::shared_ptr<plat::ui::TableView> tblAccount;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& replacement) override;
    void textFieldTextWithRange(const std::string& number, plat::ui::Range range);
    void callGetBankNameService();
    void resetBankNameField();
    bool textFieldShouldClear(plat::ui::TextField& textField) override;
    bool textFieldShouldReturn(plat::ui::TextField& textField) override;
    void saveBtnAction();
    void moveToVerificationDetails();
    void backButtonClickForHome() override;
    // The digits the field shows.
    std::string shownDigits() const;
    // Done may go on: a successful lookup of exactly the shown digits found them free.
    bool lookupClearsShownDigits() const;

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) override { return 2; }
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) override { return 45; }
    double tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) override { return 45; }
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;

private:
    void showAccountError();
    // The error line with the text of key, and the account row in its error look.
    void showAccountError(const std::string& key);
    void normalLook();
    std::shared_ptr<plat::ui::TableViewCell> accountCell;
    std::shared_ptr<plat::ui::TableViewCell> bankCell;
};

}  // namespace tovan
