#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "onboarding/bankIDValidationDelegate.h"
#include "platform/base/Decimal.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "shell/BaseViewViewController.h"

namespace tovan {

// Balance and limits: this year's sending and receiving against the yearly limits as two
// bars, under them every figure a limit refusal names (the payments and money requests of
// today and this week, and this week's sum, each against its limit), the service's text on
// transfer limits, and for a user without BankID a row that raises the limit through BankID.
// Every figure comes from the profile. Main thread only.
class BalanceViewController : public BaseViewViewController,
                              public plat::ui::TableViewDataSource,
                              public plat::ui::NumberOfSectionsInTableView,
                              public plat::ui::TableViewDelegate,
                              public plat::ui::TableViewHeightForRowAtIndexPath,
                              public plat::ui::TableViewHeightForHeaderInSection,
                              public plat::ui::TableViewHeightForFooterInSection,
                              public plat::ui::TableViewViewForHeaderInSection,
                              public plat::ui::TableViewViewForFooterInSection,
                              public plat::ui::ActionSheetClickedButtonAtIndex,
                              public bankIDValidationDelegate {
public:
    static constexpr const char* kIdentifier = "BalanceViewController";

    BalanceViewController();

    int64_t selectScreen = 0;  // 1: opened from the profile
    void setSelectScreen(int64_t screen) { selectScreen = screen; }
    std::shared_ptr<plat::ui::TableView> statusTable;
    std::optional<plat::Decimal> sentLimit;
    std::optional<plat::Decimal> receivedLimit;

    void viewDidLoad() override;
    void getUserLimits();
    void webserviceResponceWithServiceTag(const std::any& result, int64_t tag) override;
    void updateTableView();
    void backButtonClickForHome() override;
    void bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool cancelled) override;
    void actionSheetClickedButtonAtIndex(plat::ui::ActionSheet& actionSheet, int64_t buttonIndex) override;

    int64_t numberOfSectionsInTableView(plat::ui::TableView&) override { return 3; }
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForFooterInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    std::shared_ptr<plat::ui::View> tableViewViewForFooterInSection(plat::ui::TableView& tableView,
                                                                    int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

private:
    double transferTextHeight() const;
    bool bankIdDone() const;
};

}  // namespace tovan
