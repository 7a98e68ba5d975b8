#pragma once
#include <memory>

#include "platform/ui/TableView.h"

namespace tovan {

class SplitSettlementBO;

// Told which settlement row the user pays or requests.
class SettlementSpliteView_delegate : public virtual plat::ui::Object {
public:
    virtual void meakeSettlementFroUser(const std::shared_ptr<SplitSettlementBO>& row) = 0;
};

// The settlement pivot of the group screen: the current group's settlement rows, or the
// empty-settlement row. A tap on a row the user may pay (2) or request (1) goes to the
// delegate. Only what the group screen calls is here until the settlement screens are built.
class SettlementSpliteView : public plat::ui::View,
                             public plat::ui::TableViewDataSource,
                             public plat::ui::TableViewDelegate,
                             public plat::ui::TableViewHeightForRowAtIndexPath {
public:
    static constexpr double kEmptyRowHeight = 95;

    explicit SettlementSpliteView(plat::ui::Rect frame) : plat::ui::View(frame) {}

    plat::ui::Weak<SettlementSpliteView_delegate> callbackSettlement;
    std::shared_ptr<plat::ui::TableView> tableView;

    void setCallbackSettlement(SettlementSpliteView_delegate* delegate) { callbackSettlement = delegate; }
    void designSelfView();
    // Reloads from the current group's settlement rows.
    void updateSettlement();
    void removeMemory();

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
};

}  // namespace tovan
