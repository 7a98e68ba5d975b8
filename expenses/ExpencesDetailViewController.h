#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

class ExpensesBO;
class GroupParticipantBO;

// The expenses of one participant of the current group, in up to two sections, with the
// participant's declaration of being done adding expenses; from here the user adds, opens and
// deletes expenses within the rights of the group.
class ExpencesDetailViewController : public BaseViewViewController,
                                     public plat::ui::TableViewDataSource,
                                     public plat::ui::TableViewDelegate,
                                     public plat::ui::NumberOfSectionsInTableView,
                                     public plat::ui::TableViewHeightForRowAtIndexPath,
                                     public plat::ui::TableViewTitleForHeaderInSection,
                                     public plat::ui::TableViewCanEditRowAtIndexPath,
                                     public plat::ui::TableViewCommitEditingStyleForRowAtIndexPath {
public:
    static constexpr const char* kIdentifier = "ExpencesDetailViewController";
    static constexpr int64_t kLastDoneAlertTag = 1234;
    static constexpr int64_t kDeleteAlertTag = 23234;

    std::shared_ptr<GroupParticipantBO> objSeletedGroupParticipant;
    int64_t screenExpense = 0;  // 0 pushed from the group screen, 1 inside the add screen's presentation
    bool iSAdmin = false;
    // YES while at least one participant has not declared done (the settlement has not started).
    bool isSettlementDone = false;
    std::shared_ptr<ExpensesBO> seletedExpenseBO;
    std::shared_ptr<plat::ui::TableView> tblExpencesList;
    std::shared_ptr<plat::ui::Label> lblTotalPrice;
    std::shared_ptr<plat::ui::View> viewNoExpenses;
    std::shared_ptr<plat::ui::Label> noExpensesLabel;
    std::shared_ptr<plat::ui::Label> noExpensesLabel1;
    std::shared_ptr<plat::ui::Switch> switchDone;
    void setObjSeletedGroupParticipant(std::shared_ptr<GroupParticipantBO> p) { objSeletedGroupParticipant = std::move(p); }
    void setScreenExpense(int64_t value) { screenExpense = value; }

    ~ExpencesDetailViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void callWebserviceDetailofexpences();
    void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) override;
    void switchValueChange(bool on);
    void callWebserviceForMakeSettleMent(bool done);
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;
    void backButtonClickForHome() override;
    void plusButtonClick();

    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                          const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    bool tableViewCanEditRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(plat::ui::TableView& tableView,
                                                      plat::ui::TableViewCellEditingStyle style,
                                                      const plat::ui::IndexPath& indexPath) override;

private:
    bool viewerMayAct() const;
    bool confirmShown() const;
    std::shared_ptr<ExpensesBO> expenseAt(const plat::ui::IndexPath& indexPath) const;
    void decidePlusButton();
    void updateList();
    uint64_t observer_ = 0;
    // The declaration sent last: the answer records it, whatever row is on screen by then.
    bool sentDone_ = false;
};

}  // namespace tovan
