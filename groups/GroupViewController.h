#pragma once
#include <memory>

#include "groups/AllGroupListBO_Delegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "shell/BaseTabViewController.h"

namespace tovan {

class AllGroupListBO;
class GroupInfoBase;

// The groups tab: the user's groups ten at a time below the menu strip, each with its photo,
// progress ring and unread badge; a tap makes the group the current one and opens its screen.
class GroupViewController : public BaseTabViewController,
                            public AllGroupListBO_DelegateModifiedData,
                            public AllGroupListBO_DelegateError,
                            public plat::ui::TableViewDataSource,
                            public plat::ui::TableViewDelegate,
                            public plat::ui::TableViewHeightForRowAtIndexPath {
public:
    static constexpr const char* kStoryboard = "MainStoryboard";
    static constexpr const char* kIdentifier = "GroupViewController";
    // The menu strip's height inside the list's top inset.
    static constexpr double kMenuHeight = 133;
    static constexpr double kRowHeight = 71.96;  // times the screen-height factor
    // Pulling this far past the last row asks for the next page.
    static constexpr double kNextPageMargin = 30;

    std::shared_ptr<plat::ui::View> noGroupFound;
    std::shared_ptr<plat::ui::Label> noGroupFoundLable;
    std::shared_ptr<plat::ui::View> menuCollectionView;
    std::shared_ptr<plat::ui::TableView> groupListTable;
    std::shared_ptr<AllGroupListBO> objAllGroup;
    bool scrollDirectionUpword = false;
    plat::ui::Point tableViewPreviousOffset;
    bool isTableViewScrollDraggingEnd = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void dataRefreshInitiatedFromTabController() override;
    void reloadMenuCollectionView() override;
    void checkMemoryforGroupList();
    void callWebseriveForUpdateGroup();
    void callWebserviceGroupPagination();
    void getGroupListWithModifiedData(bool firstPage) override;
    void webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag, const std::string& message) override;
    void checkGroupListPresentorNot(bool firstPage);
    void showUnreadCount(bool selected);
    // Takes its own reference: the row may be trimmed from the list on the way.
    void navigateGroupDetailPage(std::shared_ptr<GroupInfoBase> group);
    void cancelAllConnection();
    void resetOperation() {}

    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(plat::ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(plat::ui::ScrollView& scrollView) override;
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(plat::ui::ScrollView& scrollView,
                                                                  plat::ui::Point velocity,
                                                                  plat::ui::Point* targetContentOffset) override;

private:
    void dropCurrentGroup();
    bool isSelectedTab();
};

}  // namespace tovan
