/*
 * Declares a screen that is its own data source, layout delegate and payment delegate, so the grid
 * and the purchase screens it opens all call back into one object. A caller hands over the history
 * object before the view loads, because the title, the buy button and the merchant's line are
 * built from it once. After that the rows change only as loader answers arrive, and the grid's
 * callbacks read whatever the last accepted answer left.
 */
#pragma once
#include <memory>
#include <vector>

#include "core/net/P2PCommonLazyLoader.h"
#include "merchant/P2BTransactionBMO.h"
#include "p2p/InitiatePaymentViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "purchases/MiniStoreWebViewController.h"
#include "shell/BaseViewViewController.h"
#include "ui/LazypicView.h"

namespace tovan {

// Everything the user paid to one sale unit: the merchant's logo, name and number over a grid
// of receipt cards in month sections, newest month first, 50 more rows when pulled 30 points
// past the end. A card opens its receipt; a shop (type 1) offers buying again; back returns
// along the road the user came by. Main thread.
class P2bPurchaseHistoryViewController : public BaseViewViewController,
                                         public MiniStoreDelegate,
                                         public InitiatePaymentDelegate,
                                         public plat::ui::CollectionViewDataSource,
                                         public plat::ui::CollectionViewDelegate,
                                         public plat::ui::NumberOfSectionsInCollectionView,
                                         public plat::ui::CollectionViewViewForSupplementaryElementOfKindAtIndexPath,
                                         public plat::ui::CollectionViewLayoutSizeForItemAtIndexPath,
                                         public plat::ui::CollectionViewLayoutReferenceSizeForHeaderInSection {
public:
    // Also stored as the storyboard identifier by the constructor.
    static constexpr const char* kIdentifier = "P2bPurchaseHistoryViewController";

    P2bPurchaseHistoryViewController();

    // Carries the merchant and the transaction type that decides the way back. Shared with whoever
    // set it; viewDidLoad writes to it and creates one if it is null.
    std::shared_ptr<P2BTransactionBMO> objMerchantTransactionHistory;
    std::shared_ptr<plat::ui::CollectionView> collectionViewTransactionView;
    std::shared_ptr<LazypicView> businessImageView;
    std::shared_ptr<plat::ui::Label> merchantBusinessNameLable;
    std::shared_ptr<plat::ui::Label> merchantBusinessDetailLable;
    std::shared_ptr<plat::ui::Button> buyButton;
    // Null until the first request. Refreshing and loading more must use the same instance, as it
    // keeps track of the paging.
    std::shared_ptr<P2PCommonLazyLoader> lazyloaderForPurchaseHistory;
    // One-entry groups {month heading: [rows]}.
    std::vector<plat::Json> transactionHistoryArray;
    // Read by viewWillAppear to decide on a reload. Set on load and when a card is opened; cleared
    // when a reload starts and when a card is handed to the grid.
    bool isRefeshTransactionHistory = false;

    // Only stores the pointer and updates no views, so it has to be called before viewDidLoad to
    // show in the title and the merchant's line. Null must not be set after that, since later
    // calls use the object unchecked.
    void setObjMerchantTransactionHistory(std::shared_ptr<P2BTransactionBMO> history) {
        objMerchantTransactionHistory = std::move(history);
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Expects the logo and label views to exist; viewDidLoad calls it once they do.
    void designScreen();
    void refreshTransactionHistory();
    void loadTransactionHistory();
    // Common end of both kinds of request. Groups count only when info reports success; a null
    // info is handled as a failure.
    void processDataForTransactionHistoryAndResponsInfo(const std::optional<P2PCommonLazyLoader::Rows>& groups,
                                                        const std::shared_ptr<ResponseInfo>& info);
    void buyButtonClickTouchUpInsight();
    void backButtonClickForHome() override;
    void presentMiniStoreViewControllerFor(const std::shared_ptr<P2BMerchantInfo>& merchant);
    // Replaces the store on show with a new one for the same merchant.
    void loadMiniStore() override;
    void loadProcessPaymentForMerchant() override;

    int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView& collectionView) override;
    int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& collectionView, int64_t section) override;
    std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
        plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
    std::shared_ptr<plat::ui::CollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        plat::ui::CollectionView& collectionView, const std::string& kind, const plat::ui::IndexPath& indexPath) override;
    plat::ui::Size collectionViewLayoutSizeForItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                                              plat::ui::CollectionViewLayout& layout,
                                                              const plat::ui::IndexPath& indexPath) override;
    plat::ui::Size collectionViewLayoutReferenceSizeForHeaderInSection(plat::ui::CollectionView& collectionView,
                                                                       plat::ui::CollectionViewLayout& layout,
                                                                       int64_t section) override;
    void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                                const plat::ui::IndexPath& indexPath) override;
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(plat::ui::ScrollView& scrollView, plat::ui::Point velocity,
                                                                  plat::ui::Point* targetContentOffset) override;

private:
    // Null when the section has no usable row list, so callers must test it before reading. The
    // result must not be kept across a new answer.
    const plat::Json* rowsOf(int64_t section) const;
};

}  // namespace tovan
