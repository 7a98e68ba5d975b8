/*
 * Shows the settlement rows of the current group in a table whose front views slide aside to
 * uncover a button. The rows are not kept here: each callback reads them again from the shared
 * group, so a reload is enough to show new data. Cells post their touches as notifications;
 * gestureClick sorts them into opening, closing or reloading, and openCell with pathSelectRow
 * records which row is open. A button press is checked against that record and the row's status
 * before the delegate gets the row. designSelfView must run before anything is shown, and
 * removeMemory undoes it.
 */
#include "expenses/SettlementSpliteView.h"

#include "core/Localized.h"
#include "expenses/SettlementTableViewCell.h"
#include "expenses/SplitSettlementBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/Decimal.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "ui/NoSettleMentCustomCell.h"
#include "ui/UtilsFormatting.h"
#include "ui/ValidationClass.h"

namespace tovan {

namespace {
// Returns a copy of the list, with a missing group or list read as empty. The row objects
// themselves are shared with the group, so changing a field of one changes the group's data.
std::vector<std::shared_ptr<SplitSettlementBO>> currentRows() {
    auto group = GroupBO::groupShardInstance();
    return group && group->arrSettlement ? *group->arrSettlement : std::vector<std::shared_ptr<SplitSettlementBO>>{};
}

// The bounds check matters because the index may come from a button tag set at an earlier display,
// when the list could have been longer.
std::shared_ptr<SplitSettlementBO> rowAt(int64_t index) {
    const auto rows = currentRows();
    if (index < 0 || index >= static_cast<int64_t>(rows.size())) return nullptr;
    return rows[static_cast<size_t>(index)];
}

float windowWidth() { return static_cast<float>(plat::ui::Screen::mainScreen().bounds.size.width); }
}  // namespace

SettlementSpliteView::~SettlementSpliteView() { removeMemory(); }

std::string SettlementSpliteView::displayAmount(const std::string& amount) {
    // Exact decimal all the way: a binary floating-point reading is off by øre for large sums.
    const auto twoDigits = Utils::convertStringToTwoDigit(amount);
    const auto value = plat::Decimal::fromString(twoDigits);
    // Text that gives no number shows as an empty price, without the "Kr" prefix.
    if (value.isNaN()) return "";
    return "Kr " + Utils::convertCurrencyToLocale(value);
}

void SettlementSpliteView::designSelfView() {
    // The handler captures this view as a bare pointer, so the registration has to be removed
    // before the view is gone; the destructor does so through removeMemory.
    plat::NotificationCenter::defaultCenter().addObserver(
        this, SettlementTableViewCell::kGestureNotification,
        [this](const plat::Notification& notification) { gestureClick(notification); });
    tblSettlement = std::make_shared<plat::ui::TableView>(bounds());
    tblSettlement->accessibilityIdentifier = "groupSettlement";
    tblSettlement->backgroundColor = plat::ui::Color::rgb255(249, 249, 249);
    tblSettlement->dataSource = this;
    tblSettlement->delegate = this;
    tblSettlement->setTableFooterView(std::make_shared<plat::ui::View>(plat::ui::Rect{}));
    addSubview(tblSettlement);
    pathSelectRow = plat::ui::IndexPath{0, 0};
    openCell = false;
}

void SettlementSpliteView::updateSettlement() {
    if (tblSettlement) tblSettlement->reloadData();
}

void SettlementSpliteView::removeMemory() {
    // Runs before the null check so that the observer goes even when no table was built. A second
    // call is harmless: it finds the table pointer empty and returns.
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    if (!tblSettlement) return;
    // Cut first, so that a table still held elsewhere no longer calls back into this view.
    tblSettlement->dataSource = nullptr;
    tblSettlement->delegate = nullptr;
    // Walks a copy, since removing a child changes the table's own list of subviews.
    const auto children = tblSettlement->subviews();
    for (const auto& child : children) child->removeFromSuperview();
    tblSettlement->removeFromSuperview();
    tblSettlement.reset();
}

int64_t SettlementSpliteView::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    const auto rows = currentRows();
    // An empty list still counts as one row, which is where the empty-settlement cell is shown.
    return rows.empty() ? 1 : static_cast<int64_t>(rows.size());
}

double SettlementSpliteView::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) {
    return kRowHeight;
}

std::shared_ptr<plat::ui::TableViewCell> SettlementSpliteView::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& table, const plat::ui::IndexPath& indexPath) {
    const auto rows = currentRows();
    if (rows.empty()) {
        // A new one for every display: the flag may have changed.
        auto group = GroupBO::groupShardInstance();
        auto cell = std::make_shared<NoSettleMentCustomCell>(plat::ui::TableViewCellStyle::Default,
                                                             "tableCellIndifierw", windowWidth(),
                                                             static_cast<float>(kRowHeight),
                                                             group && group->isExpensesAdded);
        cell->userInteractionEnabled = false;
        cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<SettlementTableViewCell>(table.dequeueReusableCellWithIdentifier("tableCellIndifier"));
    if (!cell)
        cell = std::make_shared<SettlementTableViewCell>(plat::ui::TableViewCellStyle::Default, "tableCellIndifier",
                                                         windowWidth(), static_cast<float>(kRowHeight));
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    const auto row = rowAt(indexPath.row);
    // The list is read a second time here; an index it no longer covers leaves the cell without
    // this row's content.
    if (!row) return cell;

    // The owe sentence; a receiver who is the user reads as the object of the sentence, kept
    // in the row so that showing it again reads the same.
    if (row->strParticipantOweFirstName == L("YOU_TEXT")) row->strParticipantOweFirstName = L("SETTLEMENT_BORROWER_YOU_TEXT");
    // The verb has to agree with the payer: the user's own name text takes OWE_TEXT, another name
    // takes OWES_TEXT.
    const bool youPay = row->strParticipantBorrowerFirstName == L("YOU_TEXT");
    cell->lblOwe->setText(row->strParticipantBorrowerFirstName + " " + L(youPay ? "OWE_TEXT" : "OWES_TEXT") + " " +
                          row->strParticipantOweFirstName);
    cell->lblOwe->accessibilityIdentifier = "settlement" + std::to_string(indexPath.row);
    cell->lblPrice->setText(displayAmount(row->strAmount));
    // A recycled cell may have been left slid aside, so the front view goes back to x 0 and covers
    // the full table width.
    cell->viewFrontView->frame = plat::ui::Rect{0, 0, table.frame.size.width, kRowHeight};
    // Cleared before loading, or a recycled cell would show the previous row's faces. An id that
    // reads as 0 loads nothing here; addOrRemoveGesture puts a text placeholder on that disc
    // instead.
    cell->imgUserFrom->image = nullptr;
    cell->imgUserTo->image = nullptr;
    if (plat::loose::integerValue(row->strimgBorrowerUserID) != 0)
        cell->imgUserFrom->getImagefromCacheWithP2bUserorNot(row->strimgBorrowerUserID + "/Userimage", 1);
    if (plat::loose::integerValue(row->strimgOwsUserId) != 0)
        cell->imgUserTo->getImagefromCacheWithP2bUserorNot(row->strimgOwsUserId + "/Userimage", 1);
    // Comes after the pictures are set, because it clears the image of a disc that gets a
    // placeholder.
    cell->addOrRemoveGesture(*row);
    cell->lblSwipetosettle->setText(row->strSettlementStatus);
    cell->lblSwipetosettle->textColor = row->colorSettlementStatusColor;

    // The tag carries the row number to the button handlers: row 3 gets 10003 for send and 100003
    // for request, and each handler subtracts its own base.
    cell->btnSend->tag = indexPath.row + kSendTagBase;
    cell->btnRequest->tag = indexPath.row + kRequestTagBase;
    cell->btnSend->accessibilityIdentifier = "sendSettlement" + std::to_string(indexPath.row);
    cell->btnRequest->accessibilityIdentifier = "requestSettlement" + std::to_string(indexPath.row);
    // A recycled cell still has the actions of its last display; without removing them one press
    // would call the handler several times.
    cell->btnSend->removeTargetActionForControlEvents(this, plat::ui::ControlEvents::TouchUpInside);
    cell->btnRequest->removeTargetActionForControlEvents(this, plat::ui::ControlEvents::TouchUpInside);
    cell->btnSend->addTargetActionForControlEvents(
        this, [this](plat::ui::Control& sender) { btnSendtMoneyClick(sender.tag); },
        plat::ui::ControlEvents::TouchUpInside);
    cell->btnRequest->addTargetActionForControlEvents(
        this, [this](plat::ui::Control& sender) { btnRequestMoneyClick(sender.tag); },
        plat::ui::ControlEvents::TouchUpInside);
    // The cell has just been drawn closed, so the record follows. This is how a reload closes the
    // open row.
    openCell = false;
    return cell;
}

void SettlementSpliteView::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table, const plat::ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
}

// --- opening and closing rows

void SettlementSpliteView::gestureClick(const plat::Notification& notification) {
    // Only the cells of this pivot's own list count (a second group screen has its own).
    if (!tblSettlement) return;
    // Compares addresses, not content: the cell puts its own pointer in the notification, and one
    // that is not among this table's visible cells is ignored.
    bool own = false;
    for (const auto& cell : tblSettlement->visibleCells()) own = own || cell.get() == notification.object;
    if (!own) return;
    const auto found = notification.objects.find(SettlementTableViewCell::kGestureKey);
    if (found == notification.objects.end()) return;
    // The pointer form of any_cast gives null for another type instead of throwing, so one key can
    // carry either a recognizer or the close text tested at the end.
    if (const auto* recognizer = std::any_cast<std::shared_ptr<plat::ui::GestureRecognizer>>(&found->second)) {
        if (!*recognizer) return;
        // Holds the recognizer while the handler runs, because a reload from there can redraw the
        // cell and remove its recognizers.
        auto keep = *recognizer;
        if (dynamic_cast<plat::ui::TapGestureRecognizer*>(keep.get())) {
            tapGestureClick(*keep);
        } else if (auto* swipe = dynamic_cast<plat::ui::SwipeGestureRecognizer*>(keep.get())) {
            if (swipe->direction & plat::ui::SwipeDirection::Right) cellSwipeRight(*keep);
            else if (swipe->direction & plat::ui::SwipeDirection::Left) cellSwipeLeft(*keep);
        }
        return;
    }
    // The text is posted whenever a touch begins on a cell. Its wording is not read: being a
    // string is enough to close the open row.
    if (std::any_cast<std::string>(&found->second) && openCell) slideClosed(pathSelectRow, 0.3);
}

// The record is cleared first, so the row counts as closed even when its cell is no longer
// available and nothing can be moved. Both drawer buttons are hidden before the slide starts. A
// duration of 0 moves the front view at once, without animation.
void SettlementSpliteView::slideClosed(const plat::ui::IndexPath& path, double duration) {
    openCell = false;
    if (!tblSettlement) return;
    auto cell = std::dynamic_pointer_cast<SettlementTableViewCell>(tblSettlement->cellForRowAtIndexPath(path));
    if (!cell) return;
    cell->showDrawerButton(0);
    auto front = cell->viewFrontView;
    const auto closed = plat::ui::Rect{0, front->frame.origin.y, front->frame.size.width, front->frame.size.height};
    if (duration <= 0) {
        front->frame = closed;
        return;
    }
    plat::ui::View::animateWithDurationAnimations(duration, [front, closed] { front->frame = closed; });
}

void SettlementSpliteView::checkCellPrevioslyOpenOrNot() {
    // Closes without animation, so the old row is shut before another begins to open.
    if (openCell) slideClosed(pathSelectRow, 0);
}

// A positive x moves the front view right and uncovers send; a negative x moves it left and
// uncovers request. The earlier row must be closed first, because pathSelectRow is about to be
// overwritten and its old value is the only record of which row to close. That row closes even if
// the gesture then hits no row.
void SettlementSpliteView::slideOpen(plat::ui::GestureRecognizer& recognizer, double x) {
    checkCellPrevioslyOpenOrNot();
    if (!tblSettlement) return;
    const auto path = tblSettlement->indexPathForRowAtPoint(recognizer.locationInView(tblSettlement.get()));
    if (!path) return;
    auto cell = std::dynamic_pointer_cast<SettlementTableViewCell>(tblSettlement->cellForRowAtIndexPath(*path));
    if (!cell) return;  // the empty-state row
    pathSelectRow = *path;
    openCell = true;
    // The button is made visible before the front view moves, so the slide uncovers it and not an
    // empty back view.
    cell->showDrawerButton(x);
    auto front = cell->viewFrontView;
    const auto open = plat::ui::Rect{x, front->frame.origin.y, front->frame.size.width, front->frame.size.height};
    plat::ui::View::animateWithDurationAnimations(0.4, [front, open] { front->frame = open; });
}

void SettlementSpliteView::cellSwipeRight(plat::ui::GestureRecognizer& recognizer) {
    slideOpen(recognizer, SettlementTableViewCell::kButtonWidth);
}

void SettlementSpliteView::cellSwipeLeft(plat::ui::GestureRecognizer& recognizer) {
    slideOpen(recognizer, -SettlementTableViewCell::kButtonWidth);
}

void SettlementSpliteView::tapGestureClick(plat::ui::GestureRecognizer& recognizer) {
    if (!tblSettlement) return;
    const auto tapped = tblSettlement->indexPathForRowAtPoint(recognizer.locationInView(tblSettlement.get()));
    auto cell = tblSettlement->cellForRowAtIndexPath(pathSelectRow);
    // The empty-settlement row has no drawer, so a tap while it is displayed does nothing.
    if (dynamic_cast<NoSettleMentCustomCell*>(cell.get())) return;
    if (cell && openCell) {
        slideClosed(pathSelectRow, 0.3);
        // Only remembers the tapped row; openCell is already false, so the row does not count as
        // open.
        if (tapped) pathSelectRow = *tapped;
        return;
    }
    // With no open row on display, a tap redraws the list from the group's current rows.
    tblSettlement->reloadData();
}

// --- the buttons

void SettlementSpliteView::btnSendtMoneyClick(int64_t tag) {
    auto* delegate = callbackSettlement.get();
    if (!delegate) return;
    auto row = rowAt(tag - kSendTagBase);
    // Send acts only in the open drawer of a row the user pays.
    if (!row || !isOpenRow(tag - kSendTagBase) || row->settleMentStatus != 2) return;
    // The reload comes after the open-row check, since redrawing clears openCell and the check
    // would then fail. The row pointer taken above keeps the row alive for the delegate.
    updateSettlement();
    delegate->meakeSettlementFroUser(row);
}

void SettlementSpliteView::btnRequestMoneyClick(int64_t tag) {
    auto* delegate = callbackSettlement.get();
    if (!delegate) return;
    auto row = rowAt(tag - kRequestTagBase);
    // Request acts only in the open drawer of a row the user receives (or an admin settles).
    if (!row || !isOpenRow(tag - kRequestTagBase) || row->settleMentStatus != 1) return;
    // The request stops here when the borrower id passes validateNumber and the participant under
    // strParticipantOweID is found and marked unregistered. The alert replaces the delegate call,
    // and the drawer stays as it is because nothing is reloaded.
    if (ValidationClass::validateNumber(row->strParticipantBorrowID) && !isRegisteredParticipant(row->strParticipantOweID)) {
        auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            L("ERROR_TEXT"), L("MONEY_REQUEST_ON_BEHALF_OF_UNREGISTERED"), this, L("OK_BUTTON_TEXT"), {});
        AppDelegate::sharedDelegate().setSharedAlertView(alert);
        alert->show();
        return;
    }
    updateSettlement();
    delegate->meakeSettlementFroUser(row);
}

// Both parts are needed: pathSelectRow keeps its last value after a row closes, so the index alone
// would still match.
bool SettlementSpliteView::isOpenRow(int64_t row) const { return openCell && pathSelectRow.row == row; }

bool SettlementSpliteView::isRegisteredParticipant(const std::string& participantId) const {
    auto group = GroupBO::groupShardInstance();
    if (!group) return true;
    auto member =
        group->getparticiPantIdWithArrayofGroupMember(participantId, group->arrGroupParticipant.value_or(GroupBO::Participants{}));
    // A missing group or an unknown participant counts as registered, so only a member found with
    // the flag set blocks a request.
    return !member || !member->isUnregisterUser;
}

}  // namespace tovan
