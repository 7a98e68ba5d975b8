#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Decimal.h"
#include "platform/base/Types.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class ExpensesBO;

// How one expense is divided: equally (with a switch per participant), by amounts or by
// percentages. Works on the expense's own rows; Done hands them back rewritten (posting
// "isValueModified"), Cancel puts back the rows as they were when the screen opened. Done is
// offered only when the active amounts add up to the total exactly.
class SplitAmountViewController : public BaseViewViewController,
                                  public plat::ui::TableViewDataSource,
                                  public plat::ui::TableViewDelegate,
                                  public plat::ui::TableViewHeightForRowAtIndexPath,
                                  public plat::ui::TextFieldShouldBeginEditing,
                                  public plat::ui::TextFieldDidBeginEditing,
                                  public plat::ui::TextFieldShouldChangeCharacters {
public:
    static constexpr const char* kIdentifier = "SplitAmountViewController";
    static constexpr int64_t kSwitchTag = 1000;
    static constexpr int64_t kFieldTag = 10001;

    std::shared_ptr<ExpensesBO> objExpensesBO;
    int64_t splitAmountSelectScreen = 0;  // 0 adding, 1 editing, 2 edited equal split shown once
    bool ISAEDITABLE = false;
    void setObjExpensesBO(std::shared_ptr<ExpensesBO> expense) { objExpensesBO = std::move(expense); }
    void setSplitAmountSelectScreen(int64_t value) { splitAmountSelectScreen = value; }
    void setISAEDITABLE(bool value) { ISAEDITABLE = value; }

    std::shared_ptr<plat::ui::SegmentedControl> splitEquallySgmntCntrl;
    std::shared_ptr<plat::ui::TableView> splitEquallyTableView;
    std::shared_ptr<plat::ui::View> viewDetailAmount;
    std::shared_ptr<plat::ui::Label> amountInfoLabel;
    // One line over the bottom bar saying why a field refused what was typed; it goes with a
    // deletion, another field or a change of mode.
    std::shared_ptr<plat::ui::Label> lblFieldHint;
    int64_t intDistributionMode = 0;
    std::vector<std::shared_ptr<plat::Json>> currentExpensesDistributionArray;
    // The rows as they arrived, whole, so that Cancel gives back every key of the service.
    std::vector<plat::Json> nonEditedExpenseDistributionArray;
    plat::ui::TextField* txtTemp = nullptr;

    ~SplitAmountViewController() override;

    void viewDidLoad() override;
    void designAllUI();
    void saveNonEditedExpenseDistributionArray();

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                          const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    bool textFieldShouldBeginEditing(plat::ui::TextField& textField) override;
    void textFieldDidBeginEditing(plat::ui::TextField& textField) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;

    void krValueChange(plat::ui::TextField& field);
    void percentageValueChange(plat::ui::TextField& field);
    // 2 still to distribute, 1 fully distributed, 0 exceeded.
    void setAmountInfoLabelColorWithremaingAmount(int state, const plat::Decimal& remaining);
    void switchEnabled(int64_t tag, bool on);
    void MySegmentControlAction();
    void nextButtonClick();
    bool amountCheck();
    void updateValue();
    void backButtonClickForHome() override;
    // The bottom bar rides above the keyboard while it shows, and returns when it hides.
    void keyboardShown(double keyboardHeight);
    void hideKeyBoard() override;

private:
    uint64_t keyboardObservers_[2] = {0, 0};
    plat::Decimal total() const;
    // The text key of the reason a row field cannot take the change, or none when it can.
    const char* refusalOf(const plat::ui::TextField& field, plat::ui::Range range, const std::string& string) const;
    // The bottom bar at the given height, the hint line just above it.
    void placeBottomBar(double y);
    // Scrolls the list so that the row of this field is in sight above the bar.
    void showRowOf(const plat::ui::TextField& field);
    // Percent mode's shares in whole øre that add up to the total.
    void sharePercentages(const std::vector<std::shared_ptr<plat::Json>>& active);
    void showRemaining(bool enableAtZero);
    std::shared_ptr<plat::Json> rowAt(int64_t index) const;
};

}  // namespace tovan
