#include "expenses/ExpencesSpilteView.h"

#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"

namespace tovan {

namespace {
std::vector<std::shared_ptr<GroupParticipantBO>> currentParticipants() {
    auto group = GroupBO::groupShardInstance();
    return group && group->arrGroupParticipant ? *group->arrGroupParticipant
                                               : std::vector<std::shared_ptr<GroupParticipantBO>>{};
}
}  // namespace

void ExpencesSpilteView::designSelfView() {
    tableView = std::make_shared<plat::ui::TableView>(bounds());
    tableView->accessibilityIdentifier = "groupExpenses";
    tableView->dataSource = this;
    tableView->delegate = this;
    tableView->setTableFooterView(std::make_shared<plat::ui::View>(plat::ui::Rect{}));
    addSubview(tableView);
}

void ExpencesSpilteView::updateExpences() {
    if (tableView) tableView->reloadData();
}

int64_t ExpencesSpilteView::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(currentParticipants().size());
}

std::shared_ptr<plat::ui::TableViewCell> ExpencesSpilteView::tableViewCellForRowAtIndexPath(plat::ui::TableView& table,
                                                                                          const plat::ui::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("expenseParticipant");
    if (!cell) cell = std::make_shared<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Subtitle, "expenseParticipant");
    const auto participants = currentParticipants();
    if (indexPath.row >= 0 && indexPath.row < static_cast<int64_t>(participants.size())) {
        const auto& p = participants[static_cast<size_t>(indexPath.row)];
        cell->textLabel()->setText(p->strGroupUserDisplayName);
        cell->detailTextLabel()->setText(p->strExpencesStatus);
        cell->detailTextLabel()->textColor = p->colorStatus;
    }
    return cell;
}

void ExpencesSpilteView::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table, const plat::ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
    const auto participants = currentParticipants();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(participants.size())) return;
    if (auto* d = callBackExpences.get()) d->tableSeletedtableCell(participants[static_cast<size_t>(indexPath.row)]);
}

}  // namespace tovan
