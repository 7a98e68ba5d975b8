#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/P2PCommonLazyLoader.h"
#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "shell/BaseTabViewController.h"

namespace tovan {

class P2PPaymentInfo;
class P2PPaymentManager;
class UISearchBarDisabledCP;

// The people tab: one row per person the user has exchanged money or messages with, page by
// page, behind the menu strip of the tab screens; a search over the rows (at once, then on the
// server), swipe rows with send, request, accept and reject, the conversation with a person
// and the amount screen of a payment; the unread messages as the tab's badge.
class PeopleViewController : public BaseTabViewController,
                             public plat::ui::TableViewDataSource,
                             public plat::ui::TableViewDelegate,
                             public plat::ui::TableViewHeightForRowAtIndexPath,
                             public plat::ui::SearchBarShouldChangeText,
                             public plat::ui::SearchBarTextDidChange,
                             public plat::ui::GestureRecognizerShouldRecognizeSimultaneously {
public:
    static constexpr const char* kStoryboard = "MainStoryboard";
    static constexpr const char* kIdentifier = "PeopleViewController";
    // Offset y at which the menu strip is fully shown: the strip's share of the list's scroll range.
    static constexpr double kMenuHeight = 133;
    static constexpr double kRowHeight = 71.96;  // times the screen-height factor
    // A drag that ends this close to the end of the content asks for the next page.
    static constexpr double kNextPageMargin = 30;
    static constexpr double kSwipeRequestOffset = -140;  // a received request waiting for an answer
    static constexpr double kSwipeLeftOffset = -70;
    static constexpr double kSwipeRightOffset = 70;
    static constexpr double kSearchAnimation = 0.3;
    static constexpr double kKeyboardAnimation = 0.4;
    static constexpr size_t kNameLimit = 30;   // a search by name
    static constexpr size_t kNumberLimit = 8;  // a search holding a digit

    // --- state
    std::vector<std::shared_ptr<P2PPaymentInfo>> listofTransaction;  // the rows shown
    std::shared_ptr<P2PCommonLazyLoader> lazyLoaderForLatestTransaction;
    std::shared_ptr<P2PPaymentManager> peoplePaymentInfo;  // the loader's model, after a successful load
    int64_t totalNumberTransaction = 0;
    int64_t totalPendingTrasnaction = 0;
    bool isSearchStart = false;
    bool isCellOpen = false;
    std::optional<plat::ui::IndexPath> pathSelectRow;
    double openRowOffset = 0;  // where the swipe put the open row: a list drawn again keeps it
    bool scrollDirectionUpword = false;
    plat::ui::Point tableViewPreviousOffset;
    bool isTableViewScrollDraggingEnd = false;
    double collectionViewHeight = kMenuHeight;
    double viewSeachPeopleTopConstraintInitialValue = 0;
    std::shared_ptr<plat::ui::BarButtonItem> searchButton;

    // --- views (the screen's layout)
    std::shared_ptr<plat::ui::TableView> tblTransaction;
    std::shared_ptr<plat::ui::View> menuCollectionView;
    std::shared_ptr<UISearchBarDisabledCP> userSearchBar;
    std::shared_ptr<plat::ui::View> viewSearchPeople;
    std::shared_ptr<plat::ui::Button> btnCancel;
    std::shared_ptr<plat::ui::View> topBlankView;
    std::shared_ptr<plat::ui::View> viewNorecordFound;
    std::shared_ptr<plat::ui::Label> noSearchRecordFoundLable;
    std::shared_ptr<plat::ui::ImageView> noSearchIcon;
    std::shared_ptr<plat::ui::RefreshControl> refreshControl;
    std::shared_ptr<plat::ui::LayoutConstraint> tableViewTop;
    std::shared_ptr<plat::ui::LayoutConstraint> tableViewBottom;
    std::shared_ptr<plat::ui::LayoutConstraint> viewSeachPeopleTopConstraint;
    std::shared_ptr<plat::ui::LayoutConstraint> noDataTopHeight;
    std::shared_ptr<plat::ui::LayoutConstraint> noValueHeight;
    std::shared_ptr<plat::ui::SwipeGestureRecognizer> swipeLeftRecognizer;
    std::shared_ptr<plat::ui::SwipeGestureRecognizer> swipeRightRecognizer;

    ~PeopleViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // --- loading
    void dataRefreshInitiatedFromTabController() override;
    void callWebserviceForLatestTransaction();
    void fetchNextListofTransacton();
    void processDataForTransactionHistoryAndResponsInfoWithRefeshdataWithOptionalParamer(
        const std::optional<P2PCommonLazyLoader::Rows>& rows, const std::shared_ptr<ResponseInfo>& info, bool refresh,
        const std::optional<P2PCommonLazyLoader::Extras>& totals);
    void showHideTableView();
    void peopleSearchReload() { showHideTableView(); }
    void reloadMenuCollectionView() override;

    // --- search mode
    void onTapRightNavigationBarButton() override;
    void seachBtnClick();
    void cancelSearchClick();
    void searchCancelClick();
    void checkTransactionSearchisProcessOrNot();
    bool searchBarShouldChangeTextInRangeReplacementText(plat::ui::SearchBar& searchBar, plat::ui::Range range,
                                                         const std::string& text) override;
    void searchBarTextDidChange(plat::ui::SearchBar& searchBar, const std::string& searchText) override;
    void transcationSearch(const std::string& text);
    void processSearchProfileResponseWithResponse(const std::vector<std::shared_ptr<P2PPaymentInfo>>& rows,
                                                  const std::shared_ptr<Response>& response);

    // --- the list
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

    // --- swipe rows
    void swipeLeft(plat::ui::GestureRecognizer& recognizer);
    void swipeRight(plat::ui::GestureRecognizer& recognizer);
    void openSwipedRow(plat::ui::GestureRecognizer& recognizer, bool leftward);
    std::optional<plat::ui::IndexPath> getIndexpathFromGesture(plat::ui::GestureRecognizer& recognizer);
    void checkCellOpen();
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(plat::ui::GestureRecognizer& recognizer,
                                                                             plat::ui::GestureRecognizer& other) override {
        return true;
    }

    // --- row actions (the row buttons carry the row index plus their offset in their tag)
    void sendMoneyTouser(plat::ui::Control& button);
    void requestMoney(plat::ui::Control& button);
    void acceptMoneyRequest(plat::ui::Control& button);
    void rejectMoneyRequest(plat::ui::Control& button);
    void rejectTransactionResponceAndSeletedIndexpath(const std::shared_ptr<ResponseInfo>& info,
                                                      const plat::ui::IndexPath& indexPath);
    void reloadTableCell(const plat::ui::IndexPath& indexPath);
    void intiateProcessPayment(const std::shared_ptr<P2PPaymentInfo>& payment);
    void navigateTransactionHistory(const std::shared_ptr<P2PPaymentInfo>& row);
    void resetOperation();

    // --- keyboard
    void addKeyBoardNotifcation();
    void removeKeyBoardNotification();
    void keyboardDidChangeFrameNotification(const plat::Json& userInfo);

private:
    void designSelfView();
    void buildLayout();
    // Frames from the constraints' constants.
    void applyLayout();
    void showBadge(bool selected);
    // The row a button's tag points at, after the offset of its action.
    std::shared_ptr<P2PPaymentInfo> rowForButton(const plat::ui::Control& button, int64_t offset) const;
    std::optional<uint64_t> keyboardObserver_;
};

}  // namespace tovan
