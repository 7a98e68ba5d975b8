/*
 * Runs the groups tab: a table of groups below a menu strip, with the unread total as the tab's
 * badge. Each appearance posts a notification that comes back as
 * dataRefreshInitiatedFromTabController and starts loading; the list object then reports through
 * getGroupListWithModifiedData, which updates badge and table. Choosing a row stops the list's
 * work, makes that group the shared current group and pushes the chat screen. The scroll callbacks
 * move the strip in and out of view and ask for the next page at the end of the list.
 */
#include "groups/GroupViewController.h"

#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "groups/AllGroupListBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "groups/GroupTableViewCell.h"
#include "groups/SplitBillMessageViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "shell/AppDelegate.h"
#include "shell/ApplicationBMO.h"
#include "ui/UITabBarItemBadgeBackground.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::IndexPath;
using plat::ui::Point;
using plat::ui::Rect;

namespace {
constexpr size_t kRowsKeptOnReturn = 10;
}  // namespace

void GroupViewController::viewDidLoad() {
    BaseTabViewController::viewDidLoad();
    const double width = view()->frame.size.width;
    const double top = menuStripTop();
    groupListTable = std::make_shared<plat::ui::TableView>(Rect{0, top, width, tabBottom() - top});
    groupListTable->accessibilityIdentifier = "groupList";
    groupListTable->backgroundColor = Color::clearColor();
    groupListTable->dataSource = this;
    groupListTable->delegate = this;
    groupListTable->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) { return std::make_shared<GroupTableViewCell>(id); }, GroupTableViewCell::kReuseIdentifier);
    view()->addSubview(groupListTable);

    noGroupFound = std::make_shared<plat::ui::View>(Rect{0, top + kMenuHeight, width, 120});
    noGroupFoundLable = std::make_shared<plat::ui::Label>(Rect{20, 40, width - 40, 40});
    noGroupFoundLable->textAlignment = plat::ui::TextAlignment::Center;
    noGroupFoundLable->numberOfLines = 2;
    noGroupFound->addSubview(noGroupFoundLable);
    view()->addSubview(noGroupFound);

    installMenuStrip(kMenuHeight);
    // The appearance and scroll callbacks use menuCollectionView without a check, so it has to be
    // set here.
    menuCollectionView = customCollectionViewController->view();

    noGroupFoundLable->setText(L("NO_GROUP_YET_TEXT"));
    noGroupFoundLable->textColor = readableGrey();
    noGroupFoundLable->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    groupListTable->setTableFooterView(std::make_shared<plat::ui::View>(Rect{}));
    // Table and empty notice both stay hidden until the first result, when
    // checkGroupListPresentorNot shows one of them. Otherwise the notice would flash up while the
    // list is still loading.
    groupListTable->hidden = true;
    noGroupFound->hidden = true;
    view()->bringSubviewToFront(groupListTable);
    setGradientColorMenuView();
}

// The groups tab sits at index 1. Without a tab bar controller the answer is false, which gives
// the badge its unselected look.
bool GroupViewController::isSelectedTab() {
    auto* tabs = tabBarController();
    return tabs && tabs->selectedIndex() == 1;
}

// Does nothing without a current group. It runs when the tab appears and again before a row is
// opened, so no messages or settlement of an earlier group carry over.
void GroupViewController::dropCurrentGroup() {
    if (auto group = GroupBO::groupShardInstance()) {
        group->removeMessageandSettlement();
        group->removeShareInstanceBO();
    }
}

void GroupViewController::viewWillAppear(bool animated) {
    BaseTabViewController::viewWillAppear(animated);
    dropCurrentGroup();
    // The list knows its total only after an answer. Until then, and while that total is 0, the
    // badge shows the app-wide groupUnreadCount, or no text when there is no applicationBMO.
    if (!objAllGroup || objAllGroup->intTotalUnreadCount == 0) {
        const auto& bmo = AppDelegate::sharedDelegate().applicationBMO;
        UITabBarItemBadgeBackground::showCustomBadgeCountWithSeletedIndex(
            *tabBarItem(), bmo ? std::optional<std::string>(bmo->groupUnreadCount) : std::nullopt, true);
    } else {
        showUnreadCount(true);
    }
}

void GroupViewController::viewDidAppear(bool animated) {
    BaseTabViewController::viewDidAppear(animated);
    // The home tab bar answers with dataRefreshInitiatedFromTabController: every appearance
    // refreshes the first page.
    plat::NotificationCenter::defaultCenter().post("LoadLoginInfo");
    addNigationBarItemForPeopleAndGroupWithLeftBarButtonVisibleRightBarButtonVisible(true, false);
    // The inset reserves room for the strip above the first row, so the resting offset is minus
    // the strip's height. The scroll callbacks compare with -kMenuHeight and rely on both heights
    // being equal.
    groupListTable->contentInset.top = menuCollectionView->frame.size.height;
    groupListTable->scrollRectToVisibleAnimated({0, 0, 1, 1}, true);
}

void GroupViewController::viewWillDisappear(bool animated) {
    BaseTabViewController::viewWillDisappear(animated);
    showUnreadCount(false);
}

void GroupViewController::viewDidDisappear(bool animated) {
    BaseTabViewController::viewDidDisappear(animated);
    // Resets the list to its top while it is out of sight, so the tab does not reopen halfway
    // down.
    groupListTable->contentInset.top = menuCollectionView->frame.size.height;
    groupListTable->scrollRectToVisibleAnimated({0, 0, 1, 1}, true);
}

void GroupViewController::reloadMenuCollectionView() {
    BaseTabViewController::reloadMenuCollectionView();
    if (customCollectionViewController && customCollectionViewController->collectionView)
        customCollectionViewController->collectionView->setContentOffsetAnimated({0, 0}, true);
}

// --- the list

void GroupViewController::dataRefreshInitiatedFromTabController() { callWebseriveForUpdateGroup(); }

// Sets the callback each time, not just on creation, because cancelAllConnection clears it.
// Without that, answers would no longer reach this screen after the first group was opened.
void GroupViewController::checkMemoryforGroupList() {
    if (!objAllGroup) objAllGroup = std::make_shared<AllGroupListBO>();
    objAllGroup->setCallBackgroup(this);
}

void GroupViewController::callWebseriveForUpdateGroup() {
    checkMemoryforGroupList();
    objAllGroup->retriveAllGroupList();
}

void GroupViewController::callWebserviceGroupPagination() {
    checkMemoryforGroupList();
    objAllGroup->retriveGroupListByPagination();
}

void GroupViewController::getGroupListWithModifiedData(bool firstPage) {
    // The answer may arrive after the user has moved to another tab, so the badge style is taken
    // from the tab selected now.
    showUnreadCount(isSelectedTab());
    checkGroupListPresentorNot(firstPage);
}

void GroupViewController::webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag,
                                                                           const std::string& message) {
    BaseViewViewController::webServiceErrorWithWebserviceTagWithErrorMessage(code, tag, message);
}

void GroupViewController::showUnreadCount(bool selected) {
    const int64_t count = objAllGroup ? objAllGroup->intTotalUnreadCount : 0;
    UITabBarItemBadgeBackground::showCustomBadgeCountWithSeletedIndex(*tabBarItem(), std::to_string(count), selected);
}

void GroupViewController::checkGroupListPresentorNot(bool firstPage) {
    if (objAllGroup && !objAllGroup->arrListOfGroup.empty()) {
        noGroupFound->hidden = true;
        groupListTable->hidden = false;
        groupListTable->reloadData();
        // Only a first page jumps back to the resting position; a further page leaves the user
        // where they were reading.
        if (firstPage) groupListTable->setContentOffset({0, -kMenuHeight});
    } else {
        noGroupFound->hidden = false;
        groupListTable->hidden = true;
    }
}

// Prepares for leaving the list. The callback is cleared before the cancel, so that a late answer
// finds no screen to call; the next load sets it again.
void GroupViewController::cancelAllConnection() {
    dropCurrentGroup();
    if (!objAllGroup) return;
    // Later pages are dropped and can be fetched again: 35 loaded rows shrink to 10, while 8 stay
    // 8. The reload must follow the resize, since the table takes its row count from this vector.
    if (objAllGroup->arrListOfGroup.size() > kRowsKeptOnReturn) {
        objAllGroup->arrListOfGroup.resize(kRowsKeptOnReturn);
        groupListTable->reloadData();
    }
    objAllGroup->setCallBackgroup(nullptr);
    objAllGroup->cancelAllOperation();
}

// Takes the pointer by value on purpose worth keeping: cancelAllConnection may trim the chosen row
// out of the list, and this copy then keeps the group alive.
void GroupViewController::navigateGroupDetailPage(std::shared_ptr<GroupInfoBase> group) {
    if (!group) return;
    // Must precede createGroupshareInstance, because it drops the current group and would
    // otherwise discard the one just made.
    cancelAllConnection();
    GroupBO::createGroupshareInstance(*group);
    // Cleared after the shared group was built from this entry, so that step still sees the old
    // count. The row shows its arrow instead of the badge when it is next filled.
    group->totalUnreadMessage = 0;
    auto screen = Utils::getViewControllerObjectFromStoryBoard("SplitBillMessageViewController");
    if (auto* chat = dynamic_cast<SplitBillMessageViewController*>(screen.get())) chat->setGroupDetailScreenNavigation(1);
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

int64_t GroupViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return objAllGroup ? static_cast<int64_t>(objAllGroup->arrListOfGroup.size()) : 0;
}

double GroupViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const IndexPath&) {
    return AppDelegate::sharedDelegate().ratioHeight * kRowHeight;
}

std::shared_ptr<plat::ui::TableViewCell> GroupViewController::tableViewCellForRowAtIndexPath(plat::ui::TableView& table,
                                                                                           const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<GroupTableViewCell>(
        table.dequeueReusableCellWithIdentifier(GroupTableViewCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<GroupTableViewCell>();
    // The list can shrink or be replaced between a reload and this call, so the row is checked; a
    // row out of range gets a cell that is not filled.
    if (objAllGroup && indexPath.row >= 0 && indexPath.row < static_cast<int64_t>(objAllGroup->arrListOfGroup.size()))
        cell->updateGroupInfo(*objAllGroup->arrListOfGroup[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void GroupViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table, const IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
    if (!objAllGroup || indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(objAllGroup->arrListOfGroup.size()))
        return;
    navigateGroupDetailPage(objAllGroup->arrListOfGroup[static_cast<size_t>(indexPath.row)]);
}

void GroupViewController::scrollViewWillBeginDragging(plat::ui::ScrollView& scrollView) {
    // Direction is measured from where the drag began, not from the previous scroll event:
    // starting at 100, an offset of 130 counts as upward and 80 does not.
    tableViewPreviousOffset = scrollView.contentOffset();
    isTableViewScrollDraggingEnd = false;
}

void GroupViewController::scrollViewDidScroll(plat::ui::ScrollView& scrollView) {
    if (&scrollView != groupListTable.get()) return;
    scrollDirectionUpword = scrollView.contentOffset().y > tableViewPreviousOffset.y;
    // A short list cannot push the menu strip away.
    if (scrollDirectionUpword && !isTableViewScrollDraggingEnd &&
        scrollView.contentSize.height < scrollView.frame.size.height - kMenuHeight) {
        scrollView.setContentOffset({0, -kMenuHeight});
    }
    // At the resting position the strip lies in front and can be tapped; once the list has moved
    // further, the rows slide over it.
    if (scrollView.contentOffset().y <= -kMenuHeight) {
        view()->bringSubviewToFront(menuCollectionView);
    } else {
        view()->bringSubviewToFront(groupListTable);
    }
}

void GroupViewController::scrollViewWillEndDraggingWithVelocityTargetContentOffset(plat::ui::ScrollView& scrollView,
                                                                                  Point, Point* target) {
    if (&scrollView != groupListTable.get()) return;
    // The strip is either shown or scrolled away, never half.
    if (target && target->y >= -kMenuHeight && target->y <= 0) {
        target->x = 0;
        target->y = scrollDirectionUpword ? 0 : -kMenuHeight;
    }
    // From here on the short-list check in scrollViewDidScroll no longer applies, so the list can
    // glide to the target chosen above.
    isTableViewScrollDraggingEnd = true;
    // The lower visible edge has to reach the content's end plus kNextPageMargin: with content
    // 1000 high and a frame of 500, that is an offset of 500 plus the margin. Testing when a drag
    // ends, not on each scroll event, asks for at most one page per drag.
    if (scrollView.contentOffset().y + scrollView.frame.size.height >= scrollView.contentSize.height + kNextPageMargin)
        callWebserviceGroupPagination();
}

}  // namespace tovan
