#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "onboarding/CardInfoBO.h"
#include "onboarding/bankIDValidationDelegate.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class CustomerProfile;
class MyProfileAccountViewController;
class UITextFieldDiabledCP;

// A registered user proves who they are without the PIN: by the first six and last four
// digits of the card registered to the profile, or by BankID. Mode 0 (opened by the profile's
// bank-account screen) then sends the account change; modes 1 (locked profile) and 2
// (forgotten PIN) fetch the registered card first and go on to the PIN screen to choose a new
// PIN. Main thread only.
class ForGotPinViewController : public BaseViewViewController,
                                public plat::ui::TableViewDataSource,
                                public plat::ui::NumberOfSectionsInTableView,
                                public plat::ui::TableViewDelegate,
                                public plat::ui::TableViewHeightForRowAtIndexPath,
                                public plat::ui::TableViewHeightForHeaderInSection,
                                public plat::ui::TableViewViewForHeaderInSection,
                                public plat::ui::TableViewShouldHighlightRowAtIndexPath,
                                public plat::ui::TextFieldShouldChangeCharacters,
                                public plat::ui::ActionSheetClickedButtonAtIndex,
                                public bankIDValidationDelegate {
public:
    // The card field shows 19 characters: "1234 56** **** 7890".
    static constexpr size_t kCardDisplayLength = 19;
    static constexpr int64_t kAnalyticsParameter = 11;

    ForGotPinViewController();

    int64_t ForgotScreen = 0;  // 0 bank-account change, 1 re-activate a locked profile, 2 forgotten PIN
    void setForgotScreen(int64_t mode) { ForgotScreen = mode; }
    std::shared_ptr<CardInfoBO> objCard;
    std::shared_ptr<MyProfileAccountViewController> objMyProfileAccountScreen;
    std::shared_ptr<CustomerProfile> objCustProfileMyProfileAccount;
    std::shared_ptr<plat::ui::TableView> tblForgotlist;
    std::string strAccountNumber;
    bool isBankIdMobileSelected = false;
    bool isBankIdAuthenticated = false;
    bool isFromBankId = false;
    // The service checks the profile's card only on the phone it knows as hers, by its channel;
    // it does not know this one: another phone, or hers started again, whose new channel it
    // knows only after a PIN login. Until then only BankID proves who she is here.
    bool isCardCheckElsewhere = false;
    static constexpr int64_t kCardCheckOnRegisteredPhone = 4051;
    // The third wrong card digits in a row on her phone freeze its proofs for a while.
    static constexpr int64_t kCardProofsFrozen = 2006;

    // The row's field and card logo, made with the row.
    std::shared_ptr<UITextFieldDiabledCP> txtInputFields;
    std::shared_ptr<plat::ui::ImageView> imgViewCard;

    // The display text after one key: nullopt when the key is refused (not a digit), else the
    // new text. Backspace is the empty replacement.
    static std::optional<std::string> cardDisplayAfterKey(const std::string& display, const std::string& replacement);
    // What the service is sent for a field text: blanks removed, "X" turned into "*".
    static std::string maskedCardNumber(const std::string& fieldText);

    void viewDidLoad() override;
    void forGotPincancelButtonClick();
    void nextButtonClick();
    void updateAccountNumber();
    void callWebserviceForGetCardNumber();
    void loadPasscodeNewViewController(bool bankIdMobile);
    void hideKeyBoard() override;
    // Writes the display text into the field and sets the Next button.
    void textFieldTextValueWithTextFiled(const std::string& text, plat::ui::TextField& field);

    // --- table
    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    bool tableViewShouldHighlightRowAtIndexPath(plat::ui::TableView& tableView,
                                                const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

    // --- the card field: always NO, the screen writes the field itself
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;

    // --- BankID
    void actionSheetClickedButtonAtIndex(plat::ui::ActionSheet& actionSheet, int64_t buttonIndex) override;
    void bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) override;

    // The header text of section 0: the mode's info text with the card's type and last digits.
    std::string cardInfoText() const;
    // Why the card cannot be checked on this phone, worded for her. A new start of the app (a
    // new channel) is named as a possible reason only where it can be one: a login was recorded
    // on this phone before, and none has been made since the app started.
    static std::string cardCheckElsewhereText();

private:
    std::shared_ptr<ForGotPinViewController> self();
    // Next needs the full display text and a card to name in the check.
    void updateNextButton();
    std::shared_ptr<plat::ui::TableViewCell> makeCardRow();
    std::shared_ptr<plat::ui::TableViewCell> makeBankIdRow();
    // The choice of BankID on mobile or BankID; the title says why it is offered, when it is.
    void showBankIdChoice(const std::string& title);
    void offerBankIdInPlaceOfTheCard();
};

}  // namespace tovan
