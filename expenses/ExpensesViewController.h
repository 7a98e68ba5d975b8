#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "shell/BaseViewViewController.h"
#include "ui/LazypicView.h"

namespace tovan {

class ExpensesBO;
class GroupParticipantBO;
class TableCellAddExpences;
struct GroupBurdenEntry;

// Records a new expense of the current group, or opens a recorded one to change or delete
// it: who paid, the amount in whole kroner, a description and the split. Before saving it
// fetches the group burden again and refuses a save computed on a burden that changed at the
// service meanwhile.
class ExpensesViewController : public BaseViewViewController,
                               public plat::ui::TableViewDataSource,
                               public plat::ui::TableViewDelegate,
                               public plat::ui::NumberOfSectionsInTableView,
                               public plat::ui::TableViewHeightForRowAtIndexPath,
                               public plat::ui::TextFieldShouldChangeCharacters,
                               public plat::ui::TextFieldDidBeginEditing {
public:
    static constexpr const char* kIdentifier = "ExpensesViewController";
    static constexpr int64_t kAmountTag = 100;
    static constexpr int64_t kDescriptionTag = 101;
    static constexpr int64_t kDeleteAlertTag = 23234;
    static constexpr int64_t kSplitResetAlertTag = 145627;
    static constexpr size_t kAmountDigits = 6;
    static constexpr size_t kDescriptionUnits = 50;

    int64_t expenseType = 0;         // 0 add, 1 edit
    int64_t selectScreenDetail = 0;  // 0 from the group screen, 1 from the expense details
    std::shared_ptr<ExpensesBO> objSeletedExpenses;
    std::shared_ptr<GroupParticipantBO> objSeletedGroupParticipant;
    bool isAdmin = false;
    void setExpenseType(int64_t value) { expenseType = value; }
    void setSelectScreenDetail(int64_t value) { selectScreenDetail = value; }
    void setObjSeletedExpenses(std::shared_ptr<ExpensesBO> expense) { objSeletedExpenses = std::move(expense); }
    void setObjSeletedGroupParticipant(std::shared_ptr<GroupParticipantBO> p) { objSeletedGroupParticipant = std::move(p); }
    void setIsAdmin(bool value) { isAdmin = value; }

    std::shared_ptr<ExpensesBO> expensesBO;
    std::vector<plat::Json> expensesDistributionArray;
    bool isSettlementDone = false;
    bool isValueModified = false;
    bool isExpenseEdited = false;
    std::string strEqually;
    std::shared_ptr<plat::ui::TableView> infoTableView;
    std::shared_ptr<plat::ui::Label> lblInfo;
    std::shared_ptr<LazypicView> imgUser;
    std::shared_ptr<plat::ui::TextField> amountField;
    std::shared_ptr<plat::ui::TextField> descriptionField;
    plat::ui::TextField* txtTemp = nullptr;
    std::shared_ptr<plat::ui::TapGestureRecognizer> singleTapGestureRecognizer;
    static constexpr int64_t kArrowTag = 1234567;

    ~ExpensesViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                          const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(plat::ui::TextField& textField, plat::ui::Range range,
                                                                 const std::string& string) override;
    void textFieldDidBeginEditing(plat::ui::TextField& textField) override;
    void textFieldDidChange(plat::ui::TextField& textField);
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) override;

    // The change right: the settlement has not started, and the payer is the user and not
    // done, or the user is the admin.
    bool hasChangeRight() const;
    bool isAmountAndDescriptionPresent();
    void assignDistributionArray();
    void spiltEquallyAmountOnAmountEdit(const std::string& total, bool onAmountEdit);
    void splitEquallyButton();
    void userImageTapped();
    void addWhopaidThis(const std::shared_ptr<GroupParticipantBO>& participant);
    void nextButtonClick();
    void deleteSeletedExpenses();
    void moveToExpenseDetailView();
    void updateExpensesevalue();
    void cancelButtonClicked();
    void dismissKeyboard();
    void backButtonClickForHome() override;
    // Fresh list first, working list second; compares sorted copies so the working list keeps
    // its order by burden.
    static bool checkEqualsWithBurdenArrayWithBurdenList(const std::optional<std::vector<GroupBurdenEntry>>& fresh,
                                                         const std::optional<std::vector<GroupBurdenEntry>>& working);

private:
    void showPayer();
    void setSplitTitle();
    void getvalueOfDistibution();
    std::string amountText() const;
    std::string descriptionText() const;
    void showAlert(const std::string& title, const std::string& message, const std::string& button, int64_t tag);
    std::shared_ptr<plat::ui::Button> splitButton_;
    uint64_t observers_[2] = {0, 0};
};

}  // namespace tovan
