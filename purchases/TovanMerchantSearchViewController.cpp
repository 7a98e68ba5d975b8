/*
 * Builds a merchant search screen from one table whose sections are rebuilt on each change of
 * state. Loading fills the recent strip from a cache or database and asks for nearby merchants;
 * typing replaces both with a delayed text search. Every list request goes through ask, whose
 * answers pass through keepModelOf into the shared model and then through
 * resetTableCellTypeWithHeaderTextAndData into the table. A tapped search result goes straight to
 * performTaskOnMerchant, while a tapped recent merchant is first fetched again. Callbacks that may
 * answer late hold the screen weakly and do nothing once it is gone.
 */
#include "purchases/TovanMerchantSearchViewController.h"

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/ResponseInfo.h"
#include "core/store/HXDBDataBaseCache.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "people/TovanSearchTableViewCell.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/NoRecordFoundTableViewCell.h"

namespace tovan {

using plat::ui::IndexPath;

TovanMerchantSearchViewController::~TovanMerchantSearchViewController() {
    // Stops a pending delayed search. The timer's block holds the screen only weakly, so it does
    // not delay this destructor.
    if (timerForP2bSearch) timerForP2bSearch->invalidate();
}

// Both the service being enabled and the app being authorised are needed; one alone gives false.
bool TovanMerchantSearchViewController::locationPermitted() const {
    bool permitted = false;
    // The block writes a local variable by reference, so it has to run before this call returns.
    // If it is not run at all, the answer stays false.
    AppDelegateExtension::sharedManager().checkLocationServiceAuthorizationStaus(
        [&](bool enabled, bool authorised) { permitted = enabled && authorised; });
    return permitted;
}

void TovanMerchantSearchViewController::viewDidLoad() {
    BaseSearchViewController::viewDidLoad();
    storyboardIdentifier = "TovanMerchantSearchViewController";
    recentBusinessList.clear();
    merchantSearchGroupList.clear();
    if (auto table = searchTable.lock()) table->dataSource = this;
    if (auto search = searchView.lock())
        if (auto field = search->searchTextField.lock()) field->setReadablePlaceholder(L("SEARCH_MERCHANT_PLACE_HOLDER_TEXT"));
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("PAY_TO_TEXT"), true, true);
    tableCelltype = 1;
    // The fetch comes before setPreviousMerchant, which adds the recent section only if
    // recentBusinessList is already filled. That is the case for a cached list; a later database
    // answer adds the section itself. The nearby search comes last and puts its own section below.
    fetchPreviousSeletedMerchant();
    setPreviousMerchant();
    searchMerchantNearByLocation();
}

// Takes the recent merchants from the shared cache when it has some, which fills the strip at
// once, and otherwise from the database through a callback.
void TovanMerchantSearchViewController::fetchPreviousSeletedMerchant() {
    if (!p2bMerchantSearch) p2bMerchantSearch = std::make_shared<P2BMerchantSearchBMO>();
    const auto& cached = HXDBDataBaseCache::sharedDBCache().latestSearchedMerchantList;
    if (cached && !cached->empty()) {
        updateToMenuWithPopulatedDataArray({cached->begin(), cached->end()});
        return;
    }
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    p2bMerchantSearch->fetchRecentSelectedMerchantFromDatabase([weak](auto merchants) {
        auto self = std::dynamic_pointer_cast<TovanMerchantSearchViewController>(weak.lock());
        if (!self) return;
        // A missing answer counts as an empty list: the strip is emptied and no recent section is
        // added.
        self->updateToMenuWithPopulatedDataArray(merchants.value_or(P2BMerchantSearchBMO::MerchantList{}));
        // The database answers later: the recent section joins what is on screen.
        if (!self->isSearchStarted && !self->recentBusinessList.empty() &&
            (self->merchantSearchGroupList.empty() || !self->merchantSearchGroupList.front().recent)) {
            // The recent section has to be the first one, because the other methods look for it
            // only at the front. The test above keeps it from being added twice and keeps it out
            // of a typed search.
            self->merchantSearchGroupList.insert(self->merchantSearchGroupList.begin(),
                                                 Section{L("RECENT_TRANSACTION_TEXT"), true, {}});
            if (auto table = self->searchTable.lock()) table->reloadData();
        }
    });
}

// Copies the merchants into the strip's own data array as well. The strip draws from that array,
// not from a Section, so both change together here.
void TovanMerchantSearchViewController::updateToMenuWithPopulatedDataArray(
    const std::vector<std::shared_ptr<P2BMerchantInfo>>& merchants) {
    recentBusinessList = merchants;
    menuViewController->delegate = this;
    menuViewController->dataArray.assign(recentBusinessList.begin(), recentBusinessList.end());
    menuViewController->reloadData();
}

// Puts the recent section back at the front, unless there is nothing to show or it is already
// there. It does not reload the table; the callers do so through the reset that follows.
void TovanMerchantSearchViewController::setPreviousMerchant() {
    if (recentBusinessList.empty()) return;
    if (!merchantSearchGroupList.empty() && merchantSearchGroupList.front().recent) return;
    merchantSearchGroupList.insert(merchantSearchGroupList.begin(), Section{L("RECENT_TRANSACTION_TEXT"), true, {}});
}

// Drops every section, the results too, not just the recent one. searchList relies on this to
// start from an empty list, and each of its branches then builds a new one.
void TovanMerchantSearchViewController::removePreviousMerchant() { merchantSearchGroupList.clear(); }

void TovanMerchantSearchViewController::searchMerchantNearByLocation() {
    if (!locationPermitted()) {
        // Without location access no request is sent. State 2 with no rows shows the no-hits
        // placeholder, and a tap on that row leads to the location permission check.
        resetTableCellTypeWithHeaderTextAndData(2, L("RESULTANT_TEXT"), {});
        return;
    }
    // The loading row is set before the request, so that an answer, however quick, replaces it and
    // not the other way round.
    resetTableCellTypeWithHeaderTextAndData(1, L("NEAR_BY_TEXT"), {});
    ask(false, {}, true);
}

// Sends one request: next asks the loader for a further page, otherwise the list is refreshed from
// the start. The flags are captured by value because the answer can come after this method has
// returned.
void TovanMerchantSearchViewController::ask(bool next, const P2BMerchantSearchBMO::Params& params, bool nearBy) {
    if (!lazyLoaderMerchantSearch) lazyLoaderMerchantSearch = P2PCommonLazyLoader::initWithType(10);
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto done = [weak, nearBy, next](auto, std::shared_ptr<ResponseInfo> info,
                                     std::optional<P2PCommonLazyLoader::Extras> extras) {
        auto self = std::dynamic_pointer_cast<TovanMerchantSearchViewController>(weak.lock());
        // A call made while another runs sends nothing: the running one answers.
        if (!self || P2PCommonLazyLoader::isDroppedAnswer(extras)) return;
        // A typed search whose text has since been shortened or cleared is not shown; a next
        // page always is, also below the nearby list.
        if (!nearBy && !next && !self->searchRequired) {
            // The model is still kept although its rows are not shown, so that
            // callWebserviceNextRecord reads the paging flag of the latest answer.
            self->keepModelOf(extras);
            return;
        }
        self->processMerchantSearchResponseWithSerchListDataIsResultFromNearBySearch(info, extras, nearBy);
    };
    if (next) lazyLoaderMerchantSearch->updateTableWithParamAndCompletionHandler(params, done);
    else lazyLoaderMerchantSearch->refreshTableWithParamAndCompletionHandler(params, done);
}

// Runs on each change of the text and picks one of three cases by its length: empty goes back to
// the recent and nearby lists, one unit asks for more, two or more start the delayed search.
void TovanMerchantSearchViewController::searchList(const std::string& text) {
    removePreviousMerchant();
    if (p2bMerchantSearch) p2bMerchantSearch->setSearchText(text);
    // The length is counted in UTF-16 units, so a single character outside the basic plane, such
    // as U+1F600, counts as two and is searched for by itself.
    const size_t length = plat::ui::utf16::length(text);
    if (length == 1) {
        isSearchStarted = true;
        // With this flag off, a first-page answer to an earlier typed search is not shown over the
        // hint to type more.
        searchRequired = false;
        resetTableCellTypeWithHeaderTextAndData(3, L("RESULTANT_TEXT"), {});
        return;
    }
    if (length == 0) {
        // The sections were cleared above, so the recent one is put in again before the resets
        // below, which keep it only if it is at the front.
        setPreviousMerchant();
        searchRequired = false;
        // Cleared before the reset, because the table reads it for the header height and separator
        // when it reloads.
        isSearchStarted = false;
        resetTableCellTypeWithHeaderTextAndData(1, L("RESULTANT_TEXT"), {});
        searchMerchantNearByLocation();
        return;
    }
    isSearchStarted = true;
    resetTableCellTypeWithHeaderTextAndData(1, L("RESULTANT_TEXT"), {});
    // Each keystroke cancels the wait of the one before. With "ca" typed at 0.4 s and "caf" at 0.9
    // s, the first timer is dropped and one search for "caf" goes out at about 1.9 s.
    if (timerForP2bSearch) timerForP2bSearch->invalidate();
    searchRequired = true;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    timerForP2bSearch = plat::Timer::scheduled(kSearchDelay, false, [weak, text](plat::Timer&) {
        if (auto self = std::dynamic_pointer_cast<TovanMerchantSearchViewController>(weak.lock())) self->searchMechant(text);
    });
}

// Starts a typed search at its first page; being neither nearby nor a next page, its answer is
// shown only while searchRequired holds.
void TovanMerchantSearchViewController::searchMechant(const std::string& text) {
    ask(false, {{"P2BMerchanSearchtext", text}}, false);
}

void TovanMerchantSearchViewController::callWebserviceNextRecord() {
    // The latest model decides whether there is more to load; without a model or its flag nothing
    // is sent.
    if (!p2bMerchantSearch || !p2bMerchantSearch->isFetchNextRecordRequired) return;
    // The text is read from the field as it stands now. Below the nearby list the field is empty,
    // so the key is sent with an empty string.
    std::string text;
    if (auto search = searchView.lock())
        if (auto field = search->searchTextField.lock()) text = field->text();
    ask(true, {{"P2BMerchanSearchtext", text}}, false);
}

void TovanMerchantSearchViewController::processMerchantSearchResponseWithSerchListDataIsResultFromNearBySearch(
    const std::shared_ptr<ResponseInfo>& info, const std::optional<P2PCommonLazyLoader::Extras>& extras, bool nearBy) {
    // Has to come first, since the rows below are read from the model that this call may replace.
    keepModelOf(extras);
    if (info && info->isSuccess()) {
        const auto rows = p2bMerchantSearch && p2bMerchantSearch->merchantList ? *p2bMerchantSearch->merchantList
                                                                               : P2BMerchantSearchBMO::MerchantList{};
        // The result section is replaced by the model's whole list, not added to. An empty list
        // gives the no-hits row.
        resetTableCellTypeWithHeaderTextAndData(2, L(nearBy ? "NEAR_BY_TEXT" : "RESULTANT_TEXT"), rows);
        return;
    }
    // A failure also ends the loading state, so the activity row does not stay on screen behind
    // the error. A missing info is replaced by a fresh one, so the handler gets an object in
    // either case.
    resetTableCellTypeWithHeaderTextAndData(2, L("RESULTANT_TEXT"), {});
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(
        info ? info : std::make_shared<ResponseInfo>(), true, nullptr);
}

void TovanMerchantSearchViewController::keepModelOf(const std::optional<P2PCommonLazyLoader::Extras>& extras) {
    if (!extras) return;
    if (auto it = extras->find("MerchantSearchValue"); it != extras->end()) {
        // The pointer form of any_cast gives null for a value of another type instead of throwing,
        // and then the present model stays.
        if (const auto* model = std::any_cast<std::shared_ptr<P2BMerchantSearchBMO>>(&it->second)) p2bMerchantSearch = *model;
    }
}

// The one place that sets the result section. [recent, nearby] is cut to [recent] and becomes
// [recent, results]; a list without a recent section becomes [results]. The table so has at most
// two sections.
void TovanMerchantSearchViewController::resetTableCellTypeWithHeaderTextAndData(
    int64_t state, const std::string& header, const std::vector<std::shared_ptr<P2BMerchantInfo>>& rows) {
    tableCelltype = state;
    Section section{header, false, rows};
    if (!merchantSearchGroupList.empty() && merchantSearchGroupList.front().recent) {
        merchantSearchGroupList.resize(1);
        merchantSearchGroupList.push_back(std::move(section));
    } else {
        merchantSearchGroupList = {std::move(section)};
    }
    if (auto table = searchTable.lock()) table->reloadData();
}

// --- the table

int64_t TovanMerchantSearchViewController::numberOfSectionsInTableView(plat::ui::TableView&) {
    return static_cast<int64_t>(merchantSearchGroupList.size());
}

int64_t TovanMerchantSearchViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) {
    if (section < 0 || section >= static_cast<int64_t>(merchantSearchGroupList.size())) return 0;
    const auto& s = merchantSearchGroupList[section];
    // The recent section is one row that holds the whole strip, and an empty result section is one
    // placeholder row. Otherwise 12 merchants give 12 rows.
    return s.recent || s.merchants.empty() ? 1 : static_cast<int64_t>(s.merchants.size());
}

// The 117 for the recent row matches the height given to the strip when its cell is built; change
// both together.
double TovanMerchantSearchViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const IndexPath& indexPath) {
    return indexPath.section < static_cast<int64_t>(merchantSearchGroupList.size()) &&
                   merchantSearchGroupList[indexPath.section].recent
               ? 117
               : 50;
}

double TovanMerchantSearchViewController::tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t section) {
    const bool recent = section < static_cast<int64_t>(merchantSearchGroupList.size()) &&
                        merchantSearchGroupList[section].recent;
    // Result headers grow from 50 to 60 once a search has started, which is also when they show
    // the separator.
    return recent || !isSearchStarted ? 50 : 60;
}

std::shared_ptr<plat::ui::View> TovanMerchantSearchViewController::tableViewViewForHeaderInSection(plat::ui::TableView&,
                                                                                                  int64_t section) {
    if (section < 0 || section >= static_cast<int64_t>(merchantSearchGroupList.size())) return nullptr;
    auto header = std::make_shared<SearchHeaderTableCell>();
    header->headerDataLable->setText(merchantSearchGroupList[section].header);
    if (isSearchStarted) header->showSeparatorImage();
    else header->hideSeparatorImage();
    return header;
}

std::shared_ptr<plat::ui::TableViewCell> TovanMerchantSearchViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const IndexPath& indexPath) {
    const auto& s = merchantSearchGroupList.at(static_cast<size_t>(indexPath.section));
    // Tested before the merchants, because a recent section carries none and would otherwise get
    // the placeholder.
    if (s.recent) {
        auto cell = std::make_shared<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Default, "RecentTransaction");
        cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
        cell->backgroundColor = plat::ui::Color::rgb255(248, 248, 248);
        // The screen has a single strip view, so each newly made cell takes it over, with its
        // width set to the table's present one.
        auto strip = menuViewController->view();
        strip->frame = {0, 0, tableView.frame.size.width, 117};
        menuViewController->collectionView->frame = strip->bounds();
        if (strip->superview() != cell->contentView.get()) cell->contentView->addSubview(strip);
        return cell;
    }
    if (!s.merchants.empty()) {
        auto cell = std::dynamic_pointer_cast<TovanSearchTableViewCell>(
            tableView.dequeueReusableCellWithIdentifier(kSearchListCellIdentifier));
        if (!cell) cell = std::make_shared<TovanSearchTableViewCell>();
        const auto row = static_cast<size_t>(indexPath.row);
        // The second argument marks the last row: with 3 merchants it is true for row 2 only.
        cell->updateP2BMerchantCellAndLastCell(*s.merchants[row], row + 1 == s.merchants.size());
        cell->accessibilityIdentifier = "merchant-" + s.merchants[row]->saleUnitId.value_or("");
        return cell;
    }
    auto cell = std::make_shared<NoRecordFoundTableViewCell>();
    // The placeholder follows the table state: 1 shows the activity indicator, 3 the hint to type
    // two characters, anything else no hits.
    if (tableCelltype == 1) cell->showActivityLoader();
    else if (tableCelltype == 3) cell->searchMinimumTwoCharacter();
    else cell->updateNoHits();
    return cell;
}

void TovanMerchantSearchViewController::tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView,
                                                                        const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    hideKeyBoard();
    if (indexPath.section >= static_cast<int64_t>(merchantSearchGroupList.size())) return;
    const auto& s = merchantSearchGroupList[indexPath.section];
    // Taps on the strip's merchants arrive through the collection delegate method, so the row
    // around them does nothing.
    if (s.recent) return;
    if (!s.merchants.empty()) {
        if (indexPath.row < static_cast<int64_t>(s.merchants.size())) performTaskOnMerchant(s.merchants[indexPath.row]);
        return;
    }
    // Reached only on the placeholder row. The no-hits state covers refused location access, hence
    // the permission check; the loading and hint rows ignore the tap.
    if (tableCelltype == 2) checkLocationAuthorizationPermission();
}

// --- choosing a merchant

void TovanMerchantSearchViewController::customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(
    TVNCustomCollectionViewController&, const IndexPath&, const std::shared_ptr<TVNMenuProtocol>& item) {
    auto merchant = std::dynamic_pointer_cast<P2BMerchantInfo>(item);
    if (!merchant) return;
    // Shown only after the type test, since the matching hideLoader runs in
    // processValidateMerchantResponseWithSeletedmerchant, which an item of another type never
    // reaches.
    showLoader();
    if (!p2bMerchantSearch) p2bMerchantSearch = std::make_shared<P2BMerchantSearchBMO>();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // A recent merchant is looked up again by serial number and sales unit id, and the flow goes
    // on with the object in the answer, not with the stored one.
    p2bMerchantSearch->fetchMerchantDetailsForMerchantSerialNumberAndMerchantSalesUnitIdWithCompletionHandler(
        merchant->serialNumber.value_or(""), merchant->saleUnitId.value_or(""), [weak](std::shared_ptr<Response> response) {
            if (auto self = std::dynamic_pointer_cast<TovanMerchantSearchViewController>(weak.lock()))
                self->processValidateMerchantResponseWithSeletedmerchant(response);
        });
}

void TovanMerchantSearchViewController::processValidateMerchantResponseWithSeletedmerchant(
    const std::shared_ptr<Response>& response) {
    hideLoader();
    if (response && response->isSuccess()) {
        auto found = std::dynamic_pointer_cast<P2BMerchantInfo>(response->result);
        // A successful answer can still lack a usable merchant: a result of another type, or one
        // with an empty sales unit id, gets the not-available alert.
        if (!found || found->saleUnitId.value_or("").empty()) showMerchantIsNotAvailable();
        else performTaskOnMerchant(found);
        return;
    }
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(
        response && response->responseInfo ? response->responseInfo : std::make_shared<ResponseInfo>(), false, nullptr);
}

// Common end of both ways of choosing. The merchant is dereferenced at once, so it must not be
// null; the block shares ownership and keeps it alive until the database answers.
void TovanMerchantSearchViewController::performTaskOnMerchant(const std::shared_ptr<P2BMerchantInfo>& merchant) {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // Whatever the database answers, the user goes on with the merchant.
    merchant->insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(0, [weak, merchant](bool) {
        auto self = std::dynamic_pointer_cast<TovanMerchantSearchViewController>(weak.lock());
        if (!self) return;
        // Set before a screen opens, because loadMiniStore and loadProcessPaymentForMerchant read
        // it when they are called back.
        self->selectedMerChantInfo = merchant;
        if (merchant->merchantSubType == 1) self->presentMiniStoreViewControllerForMerchant(merchant);
        else self->navigateInitiateTransaction(merchant);
    });
}

void TovanMerchantSearchViewController::presentMiniStoreViewControllerForMerchant(
    const std::shared_ptr<P2BMerchantInfo>& merchant) {
    auto screen = instantiateShellScreen("Ministore", "miniStoreWebViewController");
    if (auto* store = dynamic_cast<MiniStoreWebViewController*>(screen.get())) {
        store->setMerchantInfo(merchant);
        store->setTransactionType(23);
        store->setMiniStoreDelegate(this);
    }
    // The store gets a navigation controller of its own and is presented over this screen; if no
    // screen could be made, nothing is presented.
    if (screen) presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(screen), true);
}

void TovanMerchantSearchViewController::navigateInitiateTransaction(const std::shared_ptr<P2BMerchantInfo>& merchant) {
    auto payment = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(2, merchant);
    payment->enumAplicationNavigation = 1;
    // The merchant is shared, so this also changes the object held in selectedMerChantInfo and in
    // the list it was chosen from.
    merchant->status = 100;
    auto screen = instantiateShellScreen("P2PPayment", "InitiatePaymentViewController");
    if (auto* amount = dynamic_cast<InitiatePaymentViewController*>(screen.get())) {
        amount->initiatePaymentDelegate = this;
        // Only the business transaction is filled in; the person-to-person one is explicitly set
        // to none.
        amount->setInitiateP2bTransaction(payment);
        amount->setInitiateP2PTransaction(nullptr);
        amount->isFromSearchAndSendPaymentFlow = true;
    }
    if (screen) {
        auto navigation = std::make_shared<plat::ui::NavigationController>(screen);
        removeNavigationBarDefaultLine(navigation.get());
        presentViewControllerAnimatedCompletion(navigation, true);
    }
    // Runs also when no screen could be made, so the loader does not stay up.
    hideLoader();
}

void TovanMerchantSearchViewController::showMerchantIsNotAvailable() {
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("ERROR_TEXT"), L("MERCHANT_IS_NOT_AVILABLE"), 1, L("OK_BUTTON_TEXT"), std::nullopt, {});
    alert->showWithDismissHandler([](int64_t, const std::string&) {});
}

void TovanMerchantSearchViewController::loadMiniStore() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The store is presented from the completion block, once the screen on top has been dismissed.
    // Without a chosen merchant only the dismissal happens.
    dismissViewControllerAnimatedCompletion(false, [weak] {
        auto self = std::dynamic_pointer_cast<TovanMerchantSearchViewController>(weak.lock());
        if (self && self->selectedMerChantInfo) self->presentMiniStoreViewControllerForMerchant(self->selectedMerChantInfo);
    });
}

void TovanMerchantSearchViewController::loadProcessPaymentForMerchant() {
    auto screen = instantiateShellScreen("MainStoryboard", "P2bProcessPaymentViewController");
    if (auto* process = dynamic_cast<P2bProcessPaymentViewController*>(screen.get()))
        process->setTransactionInProcess(P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(23, selectedMerChantInfo));
    // Pushed on this screen's own navigation stack, unlike the store and the amount screen, which
    // are presented. Without a navigation controller nothing is shown.
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

}  // namespace tovan
