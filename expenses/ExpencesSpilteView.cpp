/*
 * Shows the current group's participants as a table and hands a tap to a weakly held delegate. Row
 * count, cells and taps read the shared group afresh, so updateExpences only has to reload the
 * table. designSelfView creates the table and removeMemory takes it down; outside that span
 * updateExpences does nothing. Footer height and footer text ask the group the same question, so
 * they change together.
 */
#include "expenses/ExpencesSpilteView.h"

#include "core/Localized.h"
#include "expenses/ExpencesTableViewCell.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
#include "groups/detail/GroupViews.h"
#include "platform/base/LooseValue.h"
#include "shell/AppDelegate.h"

namespace tovan {

namespace {
// Returns a copy of the list, so a caller checks its index against the same participants it then
// reads. No current group, or a group without a list, gives an empty vector and so a table with no
// rows.
std::vector<std::shared_ptr<GroupParticipantBO>> currentParticipants() {
    auto group = GroupBO::groupShardInstance();
    return group && group->arrGroupParticipant ? *group->arrGroupParticipant
                                               : std::vector<std::shared_ptr<GroupParticipantBO>>{};
}
}  // namespace

void ExpencesSpilteView::designSelfView() {
    tblExpences = std::make_shared<plat::ui::TableView>(bounds());
    tblExpences->accessibilityIdentifier = "groupExpenses";
    tblExpences->dataSource = this;
    tblExpences->delegate = this;
    tblExpences->setTableFooterView(std::make_shared<plat::ui::View>(plat::ui::Rect{}));
    addSubview(tblExpences);
}

void ExpencesSpilteView::updateExpences() {
    if (tblExpences) tblExpences->reloadData();
}

int64_t ExpencesSpilteView::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(currentParticipants().size());
}

std::shared_ptr<plat::ui::TableViewCell> ExpencesSpilteView::tableViewCellForRowAtIndexPath(plat::ui::TableView& table,
                                                                                          const plat::ui::IndexPath& indexPath) {
    auto cell = std::make_shared<ExpencesTableViewCell>(plat::ui::TableViewCellStyle::Default, "tableCellIndifier",
                                                        static_cast<float>(table.frame.size.width),
                                                        static_cast<float>(tableViewHeightForRowAtIndexPath(table, indexPath)));
    cell->accessoryType = plat::ui::TableViewCellAccessoryType::DisclosureIndicator;
    cell->backgroundColor = plat::ui::Color::whiteColor();
    const auto participants = currentParticipants();
    // The group may have shrunk since the table asked for its row count; a row past the end then
    // gives a blank cell instead of a read out of range.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int64_t>(participants.size())) {
        const auto& p = participants[static_cast<size_t>(indexPath.row)];
        cell->lblUserName->setText(p->strGroupUserDisplayName);
        cell->lblSettlementStatus->setText(p->strExpencesStatus);
        cell->lblSettlementStatus->textColor = p->colorStatus;
        detail::showImageNamed(*cell->imgFile, p->isSettled ? "expense_green" : "expences_orange");
        // A picture id that reads as 0 gets the placeholder; an id such as 57 asks the cache for
        // "57/Userimage".
        if (plat::loose::integerValue(p->strImageId) != 0) {
            cell->imgUser->getImagefromCacheWithP2bUserorNot(p->strImageId + "/Userimage", 1);
        } else {
            detail::showImageNamed(*cell->imgUser, "tovan_contact");
        }
    }
    return cell;
}

double ExpencesSpilteView::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) {
    return 71.96 * AppDelegate::sharedDelegate().ratioHeight;
}

double ExpencesSpilteView::tableViewHeightForFooterInSection(plat::ui::TableView&, int64_t) {
    auto group = GroupBO::groupShardInstance();
    return group && group->showPlusButtonAndEditANDDeleteAction() ? 30 : 0;
}

std::optional<std::string> ExpencesSpilteView::tableViewTitleForFooterInSection(plat::ui::TableView&, int64_t) {
    auto group = GroupBO::groupShardInstance();
    return group && group->showPlusButtonAndEditANDDeleteAction() ? L("HIT_PLUS_TO_ADD_EXPENSES") : std::string();
}

// The table points back to this view, so both pointers are cleared before it is let go: a table
// still held elsewhere can then no longer call in here. A second call returns at once.
void ExpencesSpilteView::removeMemory() {
    if (!tblExpences) return;
    tblExpences->dataSource = nullptr;
    tblExpences->delegate = nullptr;
    tblExpences->removeFromSuperview();
    tblExpences.reset();
}

void ExpencesSpilteView::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table, const plat::ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
    const auto participants = currentParticipants();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(participants.size())) return;
    // The delegate may be unset or already gone, and the tap then has no effect.
    if (auto* d = callBackExpences.get()) d->tableSeletedtableCell(participants[static_cast<size_t>(indexPath.row)]);
}

}  // namespace tovan
