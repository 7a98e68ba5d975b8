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
// its expense count and done state; a tap asks the delegate to open that participant's
// expenses. The footer points to the plus button while expenses may still be added.
class ExpencesSpilteView : public plat::ui::View,
                           public plat::ui::TableViewDataSource,
                           public plat::ui::TableViewDelegate,
                           public plat::ui::TableViewHeightForRowAtIndexPath,
                           public plat::ui::TableViewHeightForFooterInSection,
                           public plat::ui::TableViewTitleForFooterInSection {
public:
    explicit ExpencesSpilteView(plat::ui::Rect frame) : plat::ui::View(frame) {}

    plat::ui::Weak<ExpencesSpilteView_deleagte> callBackExpences;
    std::shared_ptr<plat::ui::TableView> tblExpences;

    void setCallBackExpences(ExpencesSpilteView_deleagte* delegate) { callBackExpences = delegate; }
    void designSelfView();
    // Reloads from the current group's participants.
    void updateExpences();
    void removeMemory();

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForFooterInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::optional<std::string> tableViewTitleForFooterInSection(plat::ui::TableView& tableView, int64_t section) override;
};

}  // namespace tovan
