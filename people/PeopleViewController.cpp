/*
 * Shows the people the user has dealt with, newest state from the paging loader of type 7, under a
 * menu strip that scrolls away. Rows come from the loader's model into listofTransaction, and the
 * table draws from that list; a search fills the same list with hits. isSearchStart and the
 * constraint values decide the geometry, which applyLayout turns into frames. One row at a time
 * may be swiped open, tracked by isCellOpen, pathSelectRow and openRowOffset, and its buttons
 * start a payment, a request or a rejection.
 */
#include "people/PeopleViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "onboarding/RegistrationForm.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/MerchantTransactionCategory.h"
#include "p2p/P2PPaymentInfo.h"
#include "people/MessageViewController.h"
#include "people/P2PPaymentManager.h"
#include "people/P2pUser.h"
#include "people/TransactionListCustomCell.h"
#include "platform/base/Formatters.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Types.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "shell/AppDelegate.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/UISearchBarDisabledCP.h"
#include "ui/UITabBarItemBadgeBackground.h"
#include "ui/ValidationClass.h"
#include "ui/ViewHelpers.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::IndexPath;
using plat::ui::Point;
using plat::ui::Rect;

namespace {

// The panel's own content adds up to this: 20 points above the field and 44 for the field itself.
// Its negative is also the resting position that keeps the panel just above the view.
constexpr double kSearchPanelHeight = 64;
const Color kTeal = Color::rgb255(0, 114, 114);

// All three values must match, and a row without a transaction never does. The result decides
// whether a left swipe offers accept and reject or the plain request button.
bool isWaitingRequest(const P2PPaymentInfo& row) {
    const auto& t = row.transaction;
    return t && t->strType == "300" && t->strTransactionStatus == "5" && t->strCategory == "Received";
}

// Either status is enough to block. No person, or a person whose statuses are unset, counts as not
// blocked.
bool blocked(const P2pUser* person) {
    return person && (person->accountStatus.value_or("") == "200" || person->profileStatus.value_or("") == "200");
}

// Missing extras, a missing key and a value that is not exactly a std::string all give an empty
// text, so callers need no check of their own.
std::string extraText(const std::optional<P2PCommonLazyLoader::Extras>& extras, const std::string& key) {
    if (!extras) return {};
    auto it = extras->find(key);
    if (it == extras->end()) return {};
    if (const auto* text = std::any_cast<std::string>(&it->second)) return *text;
    return {};
}

void setNetworkIndicator(bool on) { plat::ui::Application::sharedApplication().networkActivityIndicatorVisible = on; }

// The back face shows only the buttons the front face's offset uncovers; a closed row shows
// none, as its front face covers them all.
void showUncovered(TransactionListCustomCell& cell, bool waitingRequest, double offset) {
    cell.viewBack->hidden = offset == 0;
    // A positive offset moves the front face right and leaves send to be seen; a negative one
    // moves it left and shows either request, or accept and reject together, depending on
    // waitingRequest.
    cell.sendMoneybtn->hidden = offset <= 0;
    cell.requestMoneybtn->hidden = offset >= 0 || waitingRequest;
    cell.acceptMoneyRequest->hidden = offset >= 0 || !waitingRequest;
    cell.rejectMoneyRequest->hidden = offset >= 0 || !waitingRequest;
}

}  // namespace

// The observer is registered under this object's address, so it has to go before the object does.
// The call does nothing if it was removed earlier.
PeopleViewController::~PeopleViewController() { removeKeyBoardNotification(); }

void PeopleViewController::viewDidLoad() {
    BaseTabViewController::viewDidLoad();
    buildLayout();
    // The strip, its gradient and the four fixed actions; taps in it are answered by the base.
    installMenuStrip(kMenuHeight);
    menuCollectionView = customCollectionViewController->view();
    view()->bringSubviewToFront(tblTransaction);

    totalPendingTrasnaction = 0;
    auto& app = AppDelegate::sharedDelegate();
    app.isActivitTimeOut = true;
    app.isUserLogin = true;
    plat::NotificationCenter::defaultCenter().post("Inactivity Logout");

    removeNavigationBarItem();
    addNigationBarItemForPeopleAndGroupWithLeftBarButtonVisibleRightBarButtonVisible(true, true);
    designScreen();
    designSelfView();
    tblTransaction->setTableFooterView(std::make_shared<plat::ui::View>(Rect{}));

    userSearchBar->searchField->tintColor = kTeal;
    userSearchBar->placeholder = L("SEARCH_NAME_MOBILE_NUMBER_TEXT");
    userSearchBar->searchField->placeholder = userSearchBar->placeholder;

    isCellOpen = false;
    // Neither the list nor its explanation is shown until there is an answer to show;
    // showHideTableView then unhides the table in both cases.
    viewNorecordFound->hidden = true;
    viewSearchPeople->hidden = true;
    tblTransaction->hidden = true;
}

void PeopleViewController::buildLayout() {
    const double width = view()->frame.size.width;
    const double top = menuStripTop();
    // These constraints act as named numbers here: changing a constant moves nothing until
    // applyLayout reads it and sets the frames.
    tableViewTop = std::make_shared<plat::ui::LayoutConstraint>("tableViewTop", 0);
    tableViewBottom = std::make_shared<plat::ui::LayoutConstraint>("tableViewBottom", 0);
    viewSeachPeopleTopConstraint = std::make_shared<plat::ui::LayoutConstraint>("viewSeachPeopleTopConstraint",
                                                                                -kSearchPanelHeight);
    noDataTopHeight = std::make_shared<plat::ui::LayoutConstraint>("noDataTopHeight", kMenuHeight);
    noValueHeight = std::make_shared<plat::ui::LayoutConstraint>("noValueHeight", 0);

    tblTransaction = std::make_shared<plat::ui::TableView>(Rect{0, top, width, tabBottom() - top});
    tblTransaction->accessibilityIdentifier = "peopleList";
    tblTransaction->backgroundColor = Color::clearColor();
    tblTransaction->separatorStyle = plat::ui::TableViewCellSeparatorStyle::SingleLine;
    tblTransaction->dataSource = this;
    tblTransaction->delegate = this;
    // The row prototype of this list: send under the left edge, the request button under the
    // right edge, and for a received request (whose request button is hidden) accept and
    // reject under it, so that each swipe offset uncovers exactly the actions it offers.
    std::weak_ptr<ViewController> weak = shared_from_this();
    tblTransaction->registerNibForCellReuseIdentifier(
        [weak](const std::string& identifier) {
            // Cells are built by this factory when the table has none to reuse, so whatever
            // depends on the row's content is left to tableViewCellForRowAtIndexPath.
            auto cell = std::make_shared<TransactionListCustomCell>(plat::ui::TableViewCellStyle::Default, identifier);
            auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock());
            // The table's width is the one that counts, since the buttons are placed from the
            // right edge; the cell's own width serves if the screen is already gone.
            const double rowWidth = self ? self->tblTransaction->frame.size.width : cell->frame.size.width;
            for (const auto& face : {cell->viewBack, cell->viewFront}) face->frame.size.width = rowWidth;
            cell->sendMoneybtn->frame.origin.x = 0;
            // In a row 320 wide, accept starts at 180 and reject at 250, side by side under the
            // right edge. Request starts at 250 as well.
            cell->acceptMoneyRequest->frame.origin.x = rowWidth - 140;
            cell->rejectMoneyRequest->frame.origin.x = rowWidth - 70;
            cell->requestMoneybtn->frame.origin.x = rowWidth - 70;
            // Request and reject share a place, so their stacking matters; showUncovered hides
            // whichever of the two does not apply to the row.
            cell->viewBack->bringSubviewToFront(cell->requestMoneybtn);
            cell->sendMoneybtn->accessibilityIdentifier = "sendMoney";
            cell->requestMoneybtn->accessibilityIdentifier = "requestMoney";
            cell->acceptMoneyRequest->accessibilityIdentifier = "acceptRequest";
            cell->rejectMoneyRequest->accessibilityIdentifier = "rejectRequest";
            using Action = void (PeopleViewController::*)(plat::ui::Control&);
            const std::pair<std::shared_ptr<plat::ui::Button>, Action> wiring[] = {
                {cell->sendMoneybtn, &PeopleViewController::sendMoneyTouser},
                {cell->requestMoneybtn, &PeopleViewController::requestMoney},
                {cell->acceptMoneyRequest, &PeopleViewController::acceptMoneyRequest},
                {cell->rejectMoneyRequest, &PeopleViewController::rejectMoneyRequest}};
            for (const auto& [button, action] : wiring) {
                // The action holds the screen weakly, because the screen owns the table, the table
                // its cells and the cells these buttons; a strong hold would close the circle and
                // none would be freed. The pointer is copied by name since action is a structured
                // binding.
                button->addTargetActionForControlEvents(
                    button.get(),
                    [weak, action = action](plat::ui::Control& control) {
                        if (auto screen = std::dynamic_pointer_cast<PeopleViewController>(weak.lock()))
                            (screen.get()->*action)(control);
                    },
                    plat::ui::ControlEvents::TouchUpInside);
            }
            return std::static_pointer_cast<plat::ui::TableViewCell>(cell);
        },
        TransactionListCustomCell::kReuseIdentifier);
    view()->addSubview(tblTransaction);

    refreshControl = std::make_shared<plat::ui::RefreshControl>();
    refreshControl->addTargetActionForControlEvents(
        refreshControl.get(),
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock()))
                self->callWebserviceForLatestTransaction();
        },
        plat::ui::ControlEvents::ValueChanged);
    tblTransaction->addSubview(refreshControl);

    // Builds both recognizers the same way: a weak hold on the screen, the screen as delegate and
    // the table as the view that receives the swipe. They differ in direction and handler alone.
    auto swipe = [&](unsigned direction, void (PeopleViewController::*handler)(plat::ui::GestureRecognizer&)) {
        auto recognizer = std::make_shared<plat::ui::SwipeGestureRecognizer>([weak, handler](plat::ui::GestureRecognizer& g) {
            if (auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock())) (self.get()->*handler)(g);
        });
        recognizer->direction = direction;
        recognizer->delegate = this;
        tblTransaction->addGestureRecognizer(recognizer);
        return recognizer;
    };
    swipeLeftRecognizer = swipe(plat::ui::SwipeDirection::Left, &PeopleViewController::swipeLeft);
    swipeRightRecognizer = swipe(plat::ui::SwipeDirection::Right, &PeopleViewController::swipeRight);

    // The empty list's explanation lies in the list, so that a pull on it refreshes as a pull
    // on rows does: a newcomer waits there for the first person to pay or ask.
    viewNorecordFound = std::make_shared<plat::ui::View>(Rect{0, kMenuHeight, width, 160});
    // Centred: with a width of 320 the icon starts at 140 and ends at 180.
    noSearchIcon = std::make_shared<plat::ui::ImageView>(Rect{(width - 40) / 2, 20, 40, 40});
    ViewHelpers::showImageNamed(*noSearchIcon, "searchPeople");
    // Room for the empty list's explanation in either language: up to four lines.
    noSearchRecordFoundLable = std::make_shared<plat::ui::Label>(Rect{20, 70, width - 40, 80});
    noSearchRecordFoundLable->accessibilityIdentifier = "noPeople";
    viewNorecordFound->addSubview(noSearchIcon);
    viewNorecordFound->addSubview(noSearchRecordFoundLable);
    tblTransaction->backgroundView = std::make_shared<plat::ui::View>(Rect{0, 0, width, tblTransaction->frame.size.height});
    tblTransaction->backgroundView->addSubview(viewNorecordFound);

    topBlankView = std::make_shared<plat::ui::View>(Rect{0, 0, width, 20});
    topBlankView->backgroundColor = kTeal;
    topBlankView->hidden = true;
    view()->addSubview(topBlankView);

    // Starts exactly its own height above the view's top, so opening the search can slide it in by
    // moving the constraint from -64 to 0.
    viewSearchPeople = std::make_shared<plat::ui::View>(Rect{0, -kSearchPanelHeight, width, kSearchPanelHeight});
    viewSearchPeople->backgroundColor = kTeal;
    // The last 80 points of the panel's width are left for the cancel button.
    userSearchBar = std::make_shared<UISearchBarDisabledCP>(Rect{0, 20, width - 80, 44});
    userSearchBar->accessibilityIdentifier = "peopleSearch";
    userSearchBar->delegate = this;
    btnCancel = std::make_shared<plat::ui::Button>(Rect{width - 80, 20, 80, 44});
    btnCancel->accessibilityIdentifier = "cancelSearch";
    btnCancel->addTargetActionForControlEvents(
        btnCancel.get(),
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock())) self->cancelSearchClick();
        },
        plat::ui::ControlEvents::TouchUpInside);
    viewSearchPeople->addSubview(userSearchBar);
    viewSearchPeople->addSubview(btnCancel);
    view()->addSubview(viewSearchPeople);
}

void PeopleViewController::applyLayout() {
    // A layout pass may come before viewDidLoad has built the table; there is nothing to place
    // then.
    if (!tblTransaction) return;
    const double width = view()->frame.size.width;
    // Search mode takes the top from tableViewTop, otherwise the list starts where the strip does.
    // While a search is being cancelled the panel is already hidden but isSearchStart still holds,
    // so the switch back happens in one step when the animation is over.
    const double top = isSearchStart || !viewSearchPeople->hidden ? tableViewTop->constant : menuStripTop();
    // The lower limit keeps the height from turning negative when the keyboard takes more than the
    // room left.
    tblTransaction->frame = {0, top, width, std::max(0.0, tabBottom() - top - tableViewBottom->constant)};
    viewSearchPeople->frame.origin.y = viewSeachPeopleTopConstraint->constant;
    // The two values are used as a pair: kMenuHeight plus 0 beside the strip, 0 plus 20 in search
    // mode, where there is no strip to clear.
    viewNorecordFound->frame.origin.y = noDataTopHeight->constant + noValueHeight->constant;
}

void PeopleViewController::viewDidLayoutSubviews() {
    BaseTabViewController::viewDidLayoutSubviews();
    applyLayout();
}

void PeopleViewController::designSelfView() {
    noSearchRecordFoundLable->setText(L("NO_PEOPLE_TEXT"));
    noSearchRecordFoundLable->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    noSearchRecordFoundLable->textColor = readableGrey();
    noSearchRecordFoundLable->numberOfLines = 4;
    noSearchRecordFoundLable->textAlignment = plat::ui::TextAlignment::Center;
    btnCancel->setTitleForState(L("CANCEL_BUTTON_TEXT"), plat::ui::ControlState::Normal);
    btnCancel->setTitleColorForState(Color::whiteColor(), plat::ui::ControlState::Normal);
    btnCancel->titleLabel->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 15);
}

// Draws the last known count again in the style for a selected or unselected tab; the count itself
// changes with a successful refresh.
void PeopleViewController::showBadge(bool selected) {
    UITabBarItemBadgeBackground::showCustomBadgeCountWithSeletedIndex(*tabBarItem(),
                                                                      std::to_string(totalPendingTrasnaction), selected);
}

void PeopleViewController::viewWillAppear(bool animated) {
    BaseTabViewController::viewWillAppear(animated);
    showBadge(true);
    // An appearance starts outside search mode, so the layout below takes its top from the strip
    // again.
    isSearchStart = false;
    if (gradientView) gradientView->hidden = false;
}

void PeopleViewController::viewDidAppear(bool animated) {
    BaseTabViewController::viewDidAppear(animated);
    auto& app = AppDelegate::sharedDelegate();
    app.isActivitTimeOut = true;
    app.isUserLogin = true;
    auto& center = plat::NotificationCenter::defaultCenter();
    center.post("Inactivity Logout");
    // The home tab bar answers with dataRefreshInitiatedFromTabController: every appearance
    // reloads the list.
    center.post("LoadLoginInfo");
    // Leaving for a payment or a conversation removes the observer, so it is put back at this
    // point. A second call while it is registered does nothing.
    addKeyBoardNotifcation();
    tableViewBottom->constant = 0;
    // Measured at each appearance and kept, because viewDidDisappear and searchCancelClick restore
    // the list's inset from it.
    collectionViewHeight = menuCollectionView->frame.size.height;
    // The list lies under the strip from the same top edge, and the inset keeps its first row
    // clear of it. With a strip 100 high the inset is 100 and the resting offset is -100.
    tblTransaction->contentInset.top = collectionViewHeight;
    applyLayout();
    tblTransaction->setContentOffset({0, -collectionViewHeight});
    reloadMenuCollectionView();
}

void PeopleViewController::viewWillDisappear(bool animated) {
    BaseTabViewController::viewWillDisappear(animated);
    // Search mode hides the navigation bar and the strip, which the next screen or tab must not
    // inherit. Outside a search this does nothing.
    checkTransactionSearchisProcessOrNot();
    checkCellOpen();
    showBadge(false);
    tableViewBottom->constant = 0;
    if (auto* tabs = tabBarController(); tabs && tabs->navigationController())
        tabs->navigationController()->setNavigationBarHidden(false);
}

// The scroll position goes back to the top once the screen is out of sight, so the jump is not
// seen.
void PeopleViewController::viewDidDisappear(bool animated) {
    BaseTabViewController::viewDidDisappear(animated);
    tblTransaction->contentInset.top = collectionViewHeight;
    tblTransaction->setContentOffset({0, -collectionViewHeight});
}

void PeopleViewController::reloadMenuCollectionView() {
    BaseTabViewController::reloadMenuCollectionView();
    if (customCollectionViewController && customCollectionViewController->collectionView)
        customCollectionViewController->collectionView->setContentOffsetAnimated({0, 0}, true);
}

// --- loading

void PeopleViewController::dataRefreshInitiatedFromTabController() {
    std::weak_ptr<ViewController> weak = shared_from_this();
    // Runs on a later turn of the main loop, by which time the screen may have gone; hence the
    // weak hold.
    plat::dispatchMainAsync([weak] {
        if (auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock()))
            self->callWebserviceForLatestTransaction();
    });
}

void PeopleViewController::callWebserviceForLatestTransaction() {
    // Made once and kept, as the loader's model holds the rows and the place in the paging that
    // fetchNextListofTransacton goes on from.
    if (!lazyLoaderForLatestTransaction) lazyLoaderForLatestTransaction = P2PCommonLazyLoader::initWithType(7);
    setNetworkIndicator(true);
    // The screen is held strongly until the answer arrives, unlike in fetchNextListofTransacton,
    // where an answer for a closed screen is let go.
    auto self = std::static_pointer_cast<PeopleViewController>(shared_from_this());
    lazyLoaderForLatestTransaction->refreshTableWithParamAndCompletionHandler(
        {}, [self](std::optional<P2PCommonLazyLoader::Rows> rows, std::shared_ptr<ResponseInfo> info,
                   std::optional<P2PCommonLazyLoader::Extras> extras) {
            // A refresh asked while a page was loading is dropped: only the spinner ends.
            if (!P2PCommonLazyLoader::isDroppedAnswer(extras)) {
                self->processDataForTransactionHistoryAndResponsInfoWithRefeshdataWithOptionalParamer(rows, info, true,
                                                                                                   extras);
            }
            setNetworkIndicator(false);
            self->refreshControl->endRefreshing();
        });
}

void PeopleViewController::fetchNextListofTransacton() {
    if (!lazyLoaderForLatestTransaction) lazyLoaderForLatestTransaction = P2PCommonLazyLoader::initWithType(7);
    setNetworkIndicator(true);
    std::weak_ptr<ViewController> weak = shared_from_this();
    lazyLoaderForLatestTransaction->updateTableWithParamAndCompletionHandler(
        {}, [weak](std::optional<P2PCommonLazyLoader::Rows> rows, std::shared_ptr<ResponseInfo> info,
                   std::optional<P2PCommonLazyLoader::Extras> extras) {
            // Switched off before the checks below, so the indicator ends even when the screen has
            // gone or the answer is dropped.
            setNetworkIndicator(false);
            auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock());
            if (!self || P2PCommonLazyLoader::isDroppedAnswer(extras)) return;
            // A further page brings no totals. The false flag keeps the count and the badge from
            // the last refresh from being overwritten with nothing.
            self->processDataForTransactionHistoryAndResponsInfoWithRefeshdataWithOptionalParamer(rows, info, false,
                                                                                               std::nullopt);
        });
}

void PeopleViewController::processDataForTransactionHistoryAndResponsInfoWithRefeshdataWithOptionalParamer(
    const std::optional<P2PCommonLazyLoader::Rows>& rows, const std::shared_ptr<ResponseInfo>& info, bool refresh,
    const std::optional<P2PCommonLazyLoader::Extras>& totals) {
    // On a failure the rows already on screen stay, and the user gets the error alone. A missing
    // info is replaced by an empty one so that the handler has an object to work on.
    if (!info || !info->isSuccess() || !rows) {
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(
            info ? info : std::make_shared<ResponseInfo>(), true, [](bool) {});
        return;
    }
    // The loader's rows are the JSON image of the model's; the screen works on the model's own.
    const auto model = lazyLoaderForLatestTransaction->p2pPeopleLatestTransaction();
    // This takes the model's full array, earlier pages included, so the list is replaced and not
    // appended to. Without a model it becomes empty.
    listofTransaction = model ? model->latestTransactionArray : std::vector<std::shared_ptr<P2PPaymentInfo>>{};
    showHideTableView();
    if (refresh) {
        // scrollViewWillEndDraggingWithVelocityTargetContentOffset compares this total with the
        // rows held to decide whether another page exists.
        totalNumberTransaction = plat::loose::integerValue(extraText(totals, "total"));
        const std::string unread = extraText(totals, "totalUnreadCount");
        totalPendingTrasnaction = plat::loose::integerValue(unread);
        const auto* tabs = tabBarController();
        // The selected style is used while the first tab is in front, since the answer may come
        // when the user has already moved to another.
        UITabBarItemBadgeBackground::showCustomBadgeCountWithSeletedIndex(*tabBarItem(), unread,
                                                                          tabs && tabs->selectedIndex() == 0);
    }
    // From here on transcationSearch has a model to search; before this first assignment it
    // returns at once.
    peoplePaymentInfo = model;
}

void PeopleViewController::showHideTableView() {
    if (!listofTransaction.empty()) {
        tblTransaction->hidden = false;
        viewNorecordFound->hidden = true;
        tblTransaction->reloadData();
        // Hits start at the top: a list scrolled far down before the search would otherwise
        // show the few hits nowhere.
        if (isSearchStart) tblTransaction->setContentOffset({0, -tblTransaction->contentInset.top});
        return;
    }
    // The list stays, empty, under its explanation: pulling it still refreshes.
    tblTransaction->hidden = false;
    viewNorecordFound->hidden = false;
    tblTransaction->reloadData();
    // An empty list means two things: no hit for the search text, or nobody dealt with yet. The
    // icon belongs to the second.
    if (isSearchStart) {
        noSearchRecordFoundLable->setText(L("NO_RECORD_FOUND_TEXT"));
        noSearchIcon->hidden = true;
    } else {
        noSearchIcon->hidden = false;
        noSearchRecordFoundLable->setText(L("NO_PEOPLE_TEXT"));
    }
}

// --- search mode

void PeopleViewController::onTapRightNavigationBarButton() {
    isSearchStart = true;
    // The bar button is remembered because cancelSearchClick disables it until the panel has gone.
    if (auto* tabs = tabBarController(); tabs && !tabs->navigationItem.rightBarButtonItems.empty())
        searchButton = tabs->navigationItem.rightBarButtonItems.front();
    seachBtnClick();
}

void PeopleViewController::seachBtnClick() {
    if (gradientView) gradientView->hidden = true;
    // Saved so that cancelling can slide the panel back to where it came from, which is -64 on the
    // first opening.
    viewSeachPeopleTopConstraintInitialValue = viewSeachPeopleTopConstraint->constant;
    // Takes effect at the applyLayout call inside the animation, so the list moves together with
    // the panel.
    tableViewTop->constant = viewSearchPeople->frame.size.height;
    if (auto* tabs = tabBarController(); tabs && tabs->navigationController())
        tabs->navigationController()->setNavigationBarHidden(true);
    topBlankView->hidden = false;
    menuCollectionView->hidden = true;
    viewSearchPeople->hidden = false;
    view()->bringSubviewToFront(viewSearchPeople);
    // Cancel stays off until the opening animation is over. Otherwise its changes could be
    // overtaken by the completion below, which sets the same constants for search mode.
    btnCancel->enabled = false;
    std::weak_ptr<ViewController> weak = shared_from_this();
    plat::ui::View::animateWithDurationAnimationsCompletion(
        kSearchAnimation,
        [this] {
            viewSeachPeopleTopConstraint->constant = 0;
            // The inset made room for the strip, which is hidden now; the rows start directly
            // below the panel.
            tblTransaction->contentInset.top = 0;
            isSearchStart = true;
            applyLayout();
            userSearchBar->becomeFirstResponder();
        },
        [weak](bool) {
            auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock());
            if (!self) return;
            self->tblTransaction->backgroundColor = Color::rgb255(249, 249, 249);
            // Moves the explanation to 20 points below the list's top: 0 plus 20 in applyLayout.
            self->noDataTopHeight->constant = 0;
            self->noValueHeight->constant = 20;
            self->applyLayout();
            // The order counts: the list rises above the strip first, then the panel above the
            // list.
            self->view()->bringSubviewToFront(self->tblTransaction);
            self->view()->bringSubviewToFront(self->viewSearchPeople);
            self->btnCancel->enabled = true;
        });
}

void PeopleViewController::cancelSearchClick() {
    if (gradientView) gradientView->hidden = false;
    // Keeps a new search from starting while this one is still closing; the completion in
    // searchCancelClick enables the button again.
    if (searchButton) searchButton->enabled = false;
    searchCancelClick();
}

void PeopleViewController::searchCancelClick() {
    // The model is told through its own marker that the search is over, on the same path as a
    // search text, so its answer refills the list.
    transcationSearch(P2PPaymentManager::kCancelSearch);
    menuCollectionView->hidden = false;
    tblTransaction->backgroundColor = Color::clearColor();
    topBlankView->hidden = true;
    if (auto* tabs = tabBarController(); tabs && tabs->navigationController())
        tabs->navigationController()->setNavigationBarHidden(false);
    tableViewBottom->constant = 0;
    tableViewTop->constant = 0;
    std::weak_ptr<ViewController> weak = shared_from_this();
    plat::ui::View::animateWithDurationAnimationsCompletion(
        kSearchAnimation,
        [this] {
            viewSeachPeopleTopConstraint->constant = viewSeachPeopleTopConstraintInitialValue;
            // Brings back the room for the strip; the offsets below count from it.
            tblTransaction->contentInset.top = collectionViewHeight;
            viewSearchPeople->hidden = true;
            applyLayout();
            // A list clearly longer than its frame glides back to the strip's edge, a shorter one
            // is set there directly. For a frame 400 high the content must exceed 464 to be
            // animated.
            if (tblTransaction->contentSize.height > tblTransaction->frame.size.height + 64) {
                tblTransaction->setContentOffsetAnimated({0, -kMenuHeight}, true);
            } else {
                tblTransaction->setContentOffset({0, -tblTransaction->contentInset.top});
            }
            view()->bringSubviewToFront(tblTransaction);
            userSearchBar->resignFirstResponder();
            userSearchBar->setText("");
        },
        [weak](bool) {
            auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock());
            if (!self) return;
            // Cleared only now, and before applyLayout, which chooses the list's top by this flag.
            // Until then scrolling is still treated as part of the search.
            self->isSearchStart = false;
            self->view()->bringSubviewToFront(self->menuCollectionView);
            if (self->searchButton) self->searchButton->enabled = true;
            self->noDataTopHeight->constant = kMenuHeight;
            self->noValueHeight->constant = 0;
            self->applyLayout();
        });
}

void PeopleViewController::checkTransactionSearchisProcessOrNot() {
    if (isSearchStart) searchCancelClick();
}

// Answers whether an edit may happen. Text that reads as a name is held to kNameLimit and a number
// to kNumberLimit; text that is neither passes at any length.
bool PeopleViewController::searchBarShouldChangeTextInRangeReplacementText(plat::ui::SearchBar& searchBar,
                                                                           plat::ui::Range, const std::string& text) {
    // The proposal is the field's text with the replacement appended, as the field has always
    // judged it, wherever the caret stands.
    const std::string proposed = searchBar.text() + text;
    // A search may not begin with a blank; once other text stands in the field, a blank is judged
    // like the rest.
    if (proposed == " ") return false;
    // Counted in UTF-16 units, so a character outside the basic plane, such as most emoji, counts
    // as two.
    const size_t length = plat::utf16Length(proposed);
    if (ValidationClass::validateName(plat::lowercased(proposed))) return length <= kNameLimit;
    if (ValidationClass::validateNumber(proposed)) return length <= kNumberLimit;
    return true;
}

void PeopleViewController::searchBarTextDidChange(plat::ui::SearchBar&, const std::string& searchText) {
    // Trimmed first, so that blanks typed at either end do not change what is searched for.
    transcationSearch(RegistrationForm::trimmedBlanksAndLines(searchText));
}

void PeopleViewController::transcationSearch(const std::string& text) {
    // Before the first successful load there is nothing to search.
    if (!peoplePaymentInfo) return;
    // The model keeps the server block in its timer: the block must not keep the screen, which
    // keeps the model.
    std::weak_ptr<ViewController> weak = shared_from_this();
    // Two answers may fill the list: the local hits through the first block and the service's
    // through the second, which also carries a response that can fail.
    peoplePaymentInfo->searchTransactionCompletionHandlerLocalWithtTransactionSearchServer(
        text,
        [weak](P2PPaymentManager::Rows rows) {
            if (auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock())) {
                self->listofTransaction = std::move(rows);
                self->showHideTableView();
            }
        },
        [weak](P2PPaymentManager::Rows rows, std::shared_ptr<Response> response) {
            if (auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock()))
                self->processSearchProfileResponseWithResponse(rows, response);
        });
}

void PeopleViewController::processSearchProfileResponseWithResponse(
    const std::vector<std::shared_ptr<P2PPaymentInfo>>& rows, const std::shared_ptr<Response>& response) {
    // A successful answer replaces the hits shown. On a failure the local hits stay and the error
    // goes to the handler.
    if (response && response->isSuccess()) {
        listofTransaction = rows;
        showHideTableView();
        return;
    }
    // The response and the info in it can each be missing; an empty info stands in for both cases.
    auto info = response && response->responseInfo ? response->responseInfo : std::make_shared<ResponseInfo>();
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, false, [](bool) {});
}

// --- the list

int64_t PeopleViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) {
    return static_cast<int64_t>(listofTransaction.size());
}

double PeopleViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const IndexPath&) {
    // scrollViewDidScroll works out the height of all rows from the same product, so the two must
    // change together.
    return AppDelegate::sharedDelegate().ratioHeight * kRowHeight;
}

std::shared_ptr<plat::ui::TableViewCell> PeopleViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifierForIndexPath(TransactionListCustomCell::kReuseIdentifier,
                                                                        indexPath);
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    // A row outside the list gets a blank cell: the index is checked against the list as it is
    // now, which may have been replaced since the table counted it.
    if (listofTransaction.empty() || indexPath.row < 0 ||
        indexPath.row >= static_cast<int64_t>(listofTransaction.size()))
        return cell;
    if (auto* row = dynamic_cast<TransactionListCustomCell*>(cell.get())) {
        const auto& shown = listofTransaction[indexPath.row];
        row->updateTableCellvalueWithIndexpath(std::any(shown), indexPath);
        // A reused cell comes back closed; the open row keeps its face where the swipe put it,
        // also when the list is drawn again (the service's search hits come after the local
        // ones) and another cell shows it.
        const double offset = isCellOpen && pathSelectRow == indexPath ? openRowOffset : 0;
        showUncovered(*row, isWaitingRequest(*shown), offset);
        // The layout is forced only when the face has to move, which spares it for the common case
        // of a closed row in a closed cell.
        if (row->centerView->constant != offset) {
            row->centerView->constant = offset;
            row->setNeedsLayout();
            row->layoutIfNeeded();
        }
    }
    return cell;
}

void PeopleViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView&, const IndexPath& indexPath) {
    // The list may have been replaced by an answer between drawing and tapping, so the index is
    // checked again.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(listofTransaction.size())) return;
    navigateTransactionHistory(listofTransaction[indexPath.row]);
}

void PeopleViewController::scrollViewWillBeginDragging(plat::ui::ScrollView& scrollView) {
    // The starting point for the direction test in scrollViewDidScroll; without it the first
    // movement would be compared with the end of an earlier scroll.
    tableViewPreviousOffset = scrollView.contentOffset();
    isTableViewScrollDraggingEnd = false;
}

void PeopleViewController::scrollViewDidScroll(plat::ui::ScrollView& scrollView) {
    if (&scrollView != tblTransaction.get()) return;
    // The list can always be dragged, however short.
    if (scrollView.contentSize.height < scrollView.frame.size.height) scrollView.contentSize = scrollView.frame.size;
    // Any scrolling closes the open row, so its uncovered buttons do not travel with the list.
    if (isCellOpen) checkCellOpen();
    // A growing offset means the content moves up: from -80 to -60 is upward, from -60 to -80
    // downward.
    scrollDirectionUpword = scrollView.contentOffset().y > tableViewPreviousOffset.y;
    const double rowsHeight = static_cast<double>(listofTransaction.size()) * AppDelegate::sharedDelegate().ratioHeight *
                              kRowHeight;
    // A short list keeps the strip shown.
    if (scrollDirectionUpword && !isTableViewScrollDraggingEnd &&
        rowsHeight < scrollView.frame.size.height - kMenuHeight && !isSearchStart) {
        scrollView.setContentOffset({0, -kMenuHeight});
    }
    // Read again, because the correction for a short list may just have changed it.
    const double y = scrollView.contentOffset().y;
    // At rest or pulled down, the strip lies on top and can take taps. As soon as the rows pass
    // over it the list goes in front, and in search mode the panel goes above both.
    if (y <= -kMenuHeight && !isSearchStart) {
        view()->bringSubviewToFront(menuCollectionView);
    } else {
        view()->bringSubviewToFront(tblTransaction);
        if (isSearchStart) view()->bringSubviewToFront(viewSearchPeople);
    }
    // From offset 0 on, the rows cover the strip's whole area, so it is hidden.
    menuCollectionView->hidden = y >= 0;
    // Updated on every event, so the direction is that of the latest movement and not of the whole
    // drag.
    tableViewPreviousOffset = scrollView.contentOffset();
}

void PeopleViewController::scrollViewWillEndDraggingWithVelocityTargetContentOffset(plat::ui::ScrollView& scrollView,
                                                                                   Point, Point* target) {
    // target is both read and written: changing it changes where the list comes to rest.
    if (&scrollView != tblTransaction.get() || !target) return;
    // The strip is either shown or scrolled away, never half.
    if (target->y >= -kMenuHeight && target->y <= 0) {
        // With a strip of 100, say, a stop planned at -40 becomes 0 when moving up and -100 when
        // moving down. Targets outside the strip's range are left alone.
        target->y = scrollDirectionUpword ? 0 : -kMenuHeight;
        target->x = 0;
    }
    // Paging is for the plain list. In search mode the list holds hits, and their number says
    // nothing about pages.
    if (!isSearchStart && !isCellOpen) {
        // Judged by where the list will stop, so loading begins before it gets there. With a
        // margin of 100, a target of 1200, a frame of 450 and content of 1700, 1650 exceeds 1600
        // and the end is near.
        const bool nearEnd = target->y + scrollView.frame.size.height > scrollView.contentSize.height - kNextPageMargin;
        if (nearEnd && static_cast<int64_t>(listofTransaction.size()) < totalNumberTransaction) fetchNextListofTransacton();
    }
    isTableViewScrollDraggingEnd = true;
}

// --- swipe rows

std::optional<IndexPath> PeopleViewController::getIndexpathFromGesture(plat::ui::GestureRecognizer& recognizer) {
    return tblTransaction->indexPathForRowAtPoint(recognizer.locationInView(tblTransaction.get()));
}

void PeopleViewController::swipeLeft(plat::ui::GestureRecognizer& recognizer) { openSwipedRow(recognizer, true); }

void PeopleViewController::swipeRight(plat::ui::GestureRecognizer& recognizer) { openSwipedRow(recognizer, false); }

// A swipe closes the open row; otherwise it opens the swiped one: to the left further for a
// request that waits for the user (accept and reject), to the right always by one button.
void PeopleViewController::openSwipedRow(plat::ui::GestureRecognizer& recognizer, bool leftward) {
    if (isCellOpen) {
        checkCellOpen();
        return;
    }
    const auto path = getIndexpathFromGesture(recognizer);
    // The swipe may have landed below the last row, or on a row the list no longer has.
    if (!path || path->row >= static_cast<int64_t>(listofTransaction.size())) return;
    // The cell is looked up from the table and may be absent or of another kind; the open state is
    // set only after this has succeeded.
    auto* cell = dynamic_cast<TransactionListCustomCell*>(tblTransaction->cellForRowAtIndexPath(*path).get());
    if (!cell) return;
    pathSelectRow = path;
    const bool waiting = isWaitingRequest(*listofTransaction[path->row]);
    const double offset = !leftward ? kSwipeRightOffset : waiting ? kSwipeRequestOffset : kSwipeLeftOffset;
    // The buttons are set before the face slides, so that it uncovers the right ones from the
    // first moment.
    showUncovered(*cell, waiting, offset);
    cell->swipeCell(offset);
    // Kept so that tableViewCellForRowAtIndexPath can put the face back here if the open row is
    // drawn again.
    openRowOffset = offset;
    isCellOpen = true;
}

void PeopleViewController::checkCellOpen() {
    // Callers need not ask first: with no row open the call does nothing.
    if (!pathSelectRow || !isCellOpen) return;
    // The row's cell may not be available, for instance when it is out of sight. The state below
    // is cleared all the same, and the cell is drawn closed when it returns.
    if (auto* cell = dynamic_cast<TransactionListCustomCell*>(tblTransaction->cellForRowAtIndexPath(*pathSelectRow).get())) {
        cell->swipeCell(0);
        cell->viewBack->hidden = true;
    }
    isCellOpen = false;
    pathSelectRow.reset();
}

// --- row actions

std::shared_ptr<P2PPaymentInfo> PeopleViewController::rowForButton(const plat::ui::Control& button,
                                                                   int64_t offset) const {
    // A button's tag is its row number plus an offset for its kind. With an offset of 1000, tag
    // 1003 means row 3; a result outside the list gives no row.
    const int64_t index = button.tag - offset;
    if (index < 0 || index >= static_cast<int64_t>(listofTransaction.size())) return nullptr;
    return listofTransaction[index];
}

void PeopleViewController::sendMoneyTouser(plat::ui::Control& button) {
    auto row = rowForButton(button, TransactionListCustomCell::kSendTagOffset);
    if (!row) return;
    intiateProcessPayment(P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(3, row->p2pUser));
}

void PeopleViewController::requestMoney(plat::ui::Control& button) {
    auto row = rowForButton(button, TransactionListCustomCell::kRequestTagOffset);
    if (!row) return;
    // The person's own message says why money may not be asked of them.
    if (row->p2pUser && row->p2pUser->checkUserStatus()) {
        intiateProcessPayment(P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(4, row->p2pUser));
    } else {
        // No payment follows here, so the row is closed by hand; on the other path
        // intiateProcessPayment does it.
        checkCellOpen();
    }
}

void PeopleViewController::acceptMoneyRequest(plat::ui::Control& button) {
    auto row = rowForButton(button, TransactionListCustomCell::kAcceptTagOffset);
    if (!row) return;
    auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(5, row->p2pUser);
    // The request being answered travels with the new payment, which otherwise knows the person
    // alone.
    payment->transaction = row->transaction;
    intiateProcessPayment(payment);
}

void PeopleViewController::rejectMoneyRequest(plat::ui::Control& button) {
    // The row number is kept beside the row itself, since the answer arrives later and needs to
    // know which cell to redraw.
    const int64_t index = button.tag - TransactionListCustomCell::kRejectTagOffset;
    auto row = rowForButton(button, TransactionListCustomCell::kRejectTagOffset);
    // Closed after the row is found and before the question is asked, so the row is shut whichever
    // answer the user gives.
    checkCellOpen();
    if (!row || !row->transaction) return;
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("REJECT_PAYMENT_REQUEST_TITLE"), L("REJECT_PAYMENT_REQUEST_SUBTITLE"), 1, L("YES_TEXT"), std::nullopt,
        {L("NO_TEXT")});
    auto self = std::static_pointer_cast<PeopleViewController>(shared_from_this());
    const IndexPath path{0, index};
    // The screen and the row are held until the user answers, and the screen on until the service
    // does, so the loader shown here gets hidden again.
    alert->showWithDismissHandler([self, row, path](int64_t tapped, const std::string&) {
        // Button 0 is the one titled yes, passed above in the place of the cancel button; every
        // other choice leaves the request as it is.
        if (tapped != 0) return;
        self->showLoader();
        auto transaction = row->transaction;
        transaction->rejectTransactionCompleteHandler(
            transaction->strTransactionId, [self, path](std::shared_ptr<ResponseInfo> info) {
                self->rejectTransactionResponceAndSeletedIndexpath(info, path);
            });
    });
}

void PeopleViewController::rejectTransactionResponceAndSeletedIndexpath(const std::shared_ptr<ResponseInfo>& info,
                                                                        const IndexPath& indexPath) {
    // Comes first, so the loader is gone before either the redraw or an error message.
    hideLoader();
    if (info && info->isSuccess()) {
        reloadTableCell(indexPath);
        return;
    }
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info ? info : std::make_shared<ResponseInfo>(),
                                                                            true, [](bool) {});
}

void PeopleViewController::reloadTableCell(const IndexPath& indexPath) {
    // Checked against the table's own count, because the list may have become shorter while the
    // service was answering.
    if (indexPath.row < 0 || indexPath.row >= tblTransaction->numberOfRowsInSection(0)) return;
    tblTransaction->reloadRowsAtIndexPathsWithRowAnimation({indexPath}, plat::ui::TableViewRowAnimation::None);
}

void PeopleViewController::intiateProcessPayment(const std::shared_ptr<P2PPaymentInfo>& payment) {
    // Send, request and accept all end here, so closing the row and letting go of the keyboard is
    // done once for the three.
    checkCellOpen();
    removeKeyBoardNotification();
    if (!payment) return;
    // A blocked person ends the flow with a message before any payment screen is made.
    if (blocked(payment->p2pUser.get())) {
        AppDelegate::sharedDelegate().customAlertMessageButton("", L("FRAUD_MESSAGE"), L("OK_BUTTON_TEXT"));
        return;
    }
    // Send and request are reported as started; a payment of another type goes on without the
    // event.
    if (MerchantTransactionCategory::isP2PSendMoneyTrasnactionType(payment->transactionType) ||
        MerchantTransactionCategory::isP2PRequestMoneyPeopleTrasnactionType(payment->transactionType)) {
        trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Homescreen", "Start payment", 11);
    }
    auto screen = instantiateShellScreen("P2PPayment", "InitiatePaymentViewController");
    if (auto* amount = dynamic_cast<InitiatePaymentViewController*>(screen.get()))
        amount->setInitiateP2PTransaction(payment);
    payment->enumAplicationNavigation = 3;
    if (!screen) return;
    // The payment gets a navigation stack of its own, presented over the tabs, so its steps do not
    // mix with the pages behind it.
    auto navigation = std::make_shared<plat::ui::NavigationController>(screen);
    removeNavigationBarDefaultLine(navigation.get());
    std::weak_ptr<ViewController> weak = shared_from_this();
    // Runs once the payment screen is up. The bar may still be hidden from a search, so it is
    // shown again for the return.
    presentViewControllerAnimatedCompletion(navigation, true, [weak] {
        auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock());
        if (!self) return;
        if (auto* tabs = self->tabBarController(); tabs && tabs->navigationController())
            tabs->navigationController()->setNavigationBarHidden(false);
        self->resetOperation();
    });
}

void PeopleViewController::navigateTransactionHistory(const std::shared_ptr<P2PPaymentInfo>& row) {
    checkCellOpen();
    if (!row) return;
    // The conversation gets a new object of type 15 made from the person alone; the row's own
    // transaction is not handed over.
    auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(15, row->p2pUser);
    payment->enumAplicationNavigation = 2;
    auto screen = instantiateShellScreen("P2PPayment", "MessageViewController");
    // Opening the conversation reads it; the badge follows with the next refresh.
    row->unreadCount = 0;
    // The details are set before the push, so that the screen has its person by the time it
    // appears.
    if (auto* messages = dynamic_cast<MessageViewController*>(screen.get())) messages->setTransctionDetail(payment);
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
    resetOperation();
    removeKeyBoardNotification();
}

void PeopleViewController::resetOperation() {
    hideLoader();
    if (userImageBtn) userImageBtn->hidden = false;
    removeKeyBoardNotification();
}

// --- keyboard

void PeopleViewController::addKeyBoardNotifcation() {
    // The token doubles as the flag for being registered, so repeated calls do not stack up
    // observers.
    if (keyboardObserver_) return;
    std::weak_ptr<ViewController> weak = shared_from_this();
    keyboardObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        this, plat::ui::KeyboardWillChangeFrameNotification, [weak](const plat::Notification& note) {
            if (auto self = std::dynamic_pointer_cast<PeopleViewController>(weak.lock()))
                self->keyboardDidChangeFrameNotification(note.userInfo);
        });
}

void PeopleViewController::removeKeyBoardNotification() {
    if (!keyboardObserver_) return;
    plat::NotificationCenter::defaultCenter().removeObserver(*keyboardObserver_);
    // Cleared so that the next appearance can register again.
    keyboardObserver_.reset();
}

void PeopleViewController::keyboardDidChangeFrameNotification(const plat::Json& userInfo) {
    const Rect end = plat::ui::keyboardFrameFromUserInfo(userInfo, plat::ui::KeyboardFrameEndUserInfoKey);
    auto* w = view()->window();
    // Compared with the window's height where there is one, falling back on the view's own height
    // when it is not in a window.
    const double bottom = w ? w->frame.size.height : view()->frame.size.height;
    // With a keyboard 253 high and a tab bar of 49, say, the list ends 204 above its usual end, as
    // it already stops at the tab bar. A keyboard whose top lies at or below the bottom edge is on
    // its way out and gives 0.
    plat::ui::View::animateWithDurationAnimations(kKeyboardAnimation, [this, end, bottom] {
        // The list ends above the tab bar; with the keyboard up it ends where the keyboard starts.
        tableViewBottom->constant = end.origin.y >= bottom ? 0 : std::max(0.0, end.size.height - kTabBarHeight);
        applyLayout();
    });
}

}  // namespace tovan
