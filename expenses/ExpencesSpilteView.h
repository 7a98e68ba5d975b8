#pragma once
#include <memory>

#include "platform/ui/TableView.h"

namespace tovan {

class GroupParticipantBO;

// Told which participant's expenses the user wants to see.
class ExpencesSpilteView_deleagte : public virtual plat::ui::Object {
public:
    virtual void tableSeletedtableCell(const std::shared_ptr<GroupParticipantBO>& participant) = 0;
};

// The expenses pivot of the group screen: one row per participant of the current group with
// its expense status; a tap asks the delegate to open that participant's expenses. Only what
// the group screen calls is here until the expense screens are built.
class ExpencesSpilteView : public plat::ui::View,
                           public plat::ui::TableViewDataSource,
                           public plat::ui::TableViewDelegate {
public:
    explicit ExpencesSpilteView(plat::ui::Rect frame) : plat::ui::View(frame) {}

    plat::ui::Weak<ExpencesSpilteView_deleagte> callBackExpences;
    std::shared_ptr<plat::ui::TableView> tableView;

    void setCallBackExpences(ExpencesSpilteView_deleagte* delegate) { callBackExpences = delegate; }
    void designSelfView();
    // Reloads from the current group's participants.
    void updateExpences();

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
};

}  // namespace tovan
