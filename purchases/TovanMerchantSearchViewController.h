/*
 * Declares the merchant search screen as a single object that feeds its table, receives taps from
 * the recent strip and is called back by the mini store and amount screens. Its methods work
 * together through shared fields: the section list and table state decide what is drawn, the model
 * supplies rows and the paging flag, and two flags track the typed search. Code that changes the
 * sections or the state must reload the table afterwards, as the drawing methods read these fields
 * directly.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/net/P2PCommonLazyLoader.h"
#include "merchant/P2BMerchantInfo.h"
#include "p2p/InitiatePaymentViewController.h"
#include "platform/base/RunLoop.h"
#include "purchases/MiniStoreWebViewController.h"
#include "purchases/P2BMerchantSearchBMO.h"
#include "ui/BaseSearchViewController.h"

namespace tovan {

// Merchant search: the recently chosen merchants and the merchants near the phone; typing two
// characters or more searches by text 1.0 s after the last keystroke; the end of the list
// loads more. A chosen merchant is recorded as recently chosen and opens its mini store
// (subtype 1) or the amount screen. Main thread.
class TovanMerchantSearchViewController : public BaseSearchViewController,
                                          public MiniStoreDelegate,
                                          public InitiatePaymentDelegate,
                                          public TVNCumstomMenuDelegate,
                                          public plat::ui::TableViewDataSource,
                                          public plat::ui::NumberOfSectionsInTableView,
                                          public plat::ui::TableViewViewForHeaderInSection {
public:
    // In seconds, counted anew from each change that leaves two or more characters.
    static constexpr double kSearchDelay = 1.0;
    static constexpr const char* kNoData = "No Data";

    // One section: its header text and its rows (merchants, or the placeholder alone).
    struct Section {
        std::string header;
        // True for the strip's section, whose merchants stay empty because the strip keeps its own
        // data.
        bool recent = false;
        std::vector<std::shared_ptr<P2BMerchantInfo>> merchants;  // empty: the placeholder row
    };

    // Created on the first request and then used for nearby, typed and next-page requests alike.
    std::shared_ptr<P2PCommonLazyLoader> lazyLoaderMerchantSearch;
    // Replaced by the model that comes with an answer, so do not hold on to an old pointer across
    // a request.
    std::shared_ptr<P2BMerchantSearchBMO> p2bMerchantSearch;
    std::vector<std::shared_ptr<P2BMerchantInfo>> recentBusinessList;
    // The recent section, if present, is at index 0, and the result section follows it.
    std::vector<Section> merchantSearchGroupList;
    // Picks the placeholder's look, so it shows only while the result section has no merchants.
    int64_t tableCelltype = 1;  // 1 loading, 2 no hits, 3 two characters needed
    std::shared_ptr<plat::Timer> timerForP2bSearch;
    // False makes first-page answers to typed searches go undisplayed.
    bool searchRequired = false;
    // True from the first typed character until the text is empty again; it keeps a late recent
    // list out and changes the headers.
    bool isSearchStarted = false;
    // Null until a choice has been recorded; kept afterwards for the delegate callbacks.
    std::shared_ptr<P2BMerchantInfo> selectedMerChantInfo;

    ~TovanMerchantSearchViewController() override;
    void viewDidLoad() override;

    void fetchPreviousSeletedMerchant();
    void updateToMenuWithPopulatedDataArray(const std::vector<std::shared_ptr<P2BMerchantInfo>>& merchants);
    void setPreviousMerchant();
    void removePreviousMerchant();
    void searchMerchantNearByLocation();
    void searchList(const std::string& text) override;
    void searchMechant(const std::string& text);
    void callWebserviceNextRecord() override;
    void processMerchantSearchResponseWithSerchListDataIsResultFromNearBySearch(
        const std::shared_ptr<ResponseInfo>& info, const std::optional<P2PCommonLazyLoader::Extras>& extras,
        bool nearBy);
    // Replaces the result section, keeps a leading recent one and reloads the table.
    void resetTableCellTypeWithHeaderTextAndData(int64_t state, const std::string& header,
                                                 const std::vector<std::shared_ptr<P2BMerchantInfo>>& rows);
    void customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(
        TVNCustomCollectionViewController& controller, const plat::ui::IndexPath& indexPath,
        const std::shared_ptr<TVNMenuProtocol>& item) override;
    void processValidateMerchantResponseWithSeletedmerchant(const std::shared_ptr<Response>& response);
    void performTaskOnMerchant(const std::shared_ptr<P2BMerchantInfo>& merchant);
    void presentMiniStoreViewControllerForMerchant(const std::shared_ptr<P2BMerchantInfo>& merchant);
    void navigateInitiateTransaction(const std::shared_ptr<P2BMerchantInfo>& merchant);
    void showMerchantIsNotAvailable();
    void loadMiniStore() override;
    void loadProcessPaymentForMerchant() override;

    int64_t numberOfSectionsInTableView(plat::ui::TableView& tableView) override;
    int64_t tableViewNumberOfRowsInSection(plat::ui::TableView& tableView, int64_t section) override;
    std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(plat::ui::TableView& tableView,
                                                                            const plat::ui::IndexPath& indexPath) override;
    std::shared_ptr<plat::ui::View> tableViewViewForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    double tableViewHeightForRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;
    double tableViewHeightForHeaderInSection(plat::ui::TableView& tableView, int64_t section) override;
    void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) override;

private:
    // An answer marked as dropped by the loader changes nothing on screen.
    void ask(bool next, const P2BMerchantSearchBMO::Params& params, bool nearBy);
    // The loader's model (answer key "MerchantSearchValue") becomes the screen's.
    void keepModelOf(const std::optional<P2PCommonLazyLoader::Extras>& extras);
    bool locationPermitted() const;
};

}  // namespace tovan
