#include "expenses/SettlementSpliteView.h"

#include "expenses/SplitSettlementBO.h"
#include "groups/GroupBO.h"
#include "platform/ui/Screen.h"
#include "ui/NoSettleMentCustomCell.h"

namespace tovan {

namespace {
std::vector<std::shared_ptr<SplitSettlementBO>> currentRows() {
    auto group = GroupBO::groupShardInstance();
    return group && group->arrSettlement ? *group->arrSettlement : std::vector<std::shared_ptr<SplitSettlementBO>>{};
}
}  // namespace

void SettlementSpliteView::designSelfView() {
    tableView = std::make_shared<plat::ui::TableView>(bounds());
    tableView->accessibilityIdentifier = "groupSettlement";
    tableView->dataSource = this;
    tableView->delegate = this;
    tableView->setTableFooterView(std::make_shared<plat::ui::View>(plat::ui::Rect{}));
    addSubview(tableView);
}

void SettlementSpliteView::updateSettlement() {
    if (tableView) tableView->reloadData();
}

void SettlementSpliteView::removeMemory() {
    if (!tableView) return;
    tableView->dataSource = nullptr;
    tableView->delegate = nullptr;
    tableView->removeFromSuperview();
    tableView.reset();
}

int64_t SettlementSpliteView::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    const auto rows = currentRows();
    return rows.empty() ? 1 : static_cast<int64_t>(rows.size());
}

double SettlementSpliteView::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) {
    return currentRows().empty() ? kEmptyRowHeight : 71.96;
}

std::shared_ptr<plat::ui::TableViewCell> SettlementSpliteView::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& table, const plat::ui::IndexPath& indexPath) {
    const auto rows = currentRows();
    if (rows.empty()) {
        // A new one for every display: the flag may have changed.
        auto group = GroupBO::groupShardInstance();
        auto cell = std::make_shared<NoSettleMentCustomCell>(
            plat::ui::TableViewCellStyle::Default, "tableCellIndifierw",
            static_cast<float>(plat::ui::Screen::mainScreen().bounds.size.width), static_cast<float>(kEmptyRowHeight),
            group && group->isExpensesAdded);
        cell->userInteractionEnabled = false;
        cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier("settlementRow");
    if (!cell) cell = std::make_shared<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Subtitle, "settlementRow");
    if (indexPath.row >= 0 && indexPath.row < static_cast<int64_t>(rows.size())) {
        const auto& row = rows[static_cast<size_t>(indexPath.row)];
        cell->textLabel()->setText(row->strParticipantBorrowerName + " → " + row->stroweName);
        cell->detailTextLabel()->setText(row->strAmount);
    }
    return cell;
}

void SettlementSpliteView::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table, const plat::ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
    const auto rows = currentRows();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(rows.size())) return;
    const auto& row = rows[static_cast<size_t>(indexPath.row)];
    if (row->settleMentStatus != 1 && row->settleMentStatus != 2) return;
    if (auto* d = callbackSettlement.get()) d->meakeSettlementFroUser(row);
}

}  // namespace tovan
