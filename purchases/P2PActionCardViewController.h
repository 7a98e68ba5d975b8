#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "purchases/P2PActionCardCollectionViewCellAction.h"
#include "shell/BaseViewViewController.h"
#include "ui/P2BCustomPageControl.h"

namespace tovan {

// Asks a user who has not decided whether invoices should come to the app: a page that
// explains, then the choice (receive, chosen at start, or not) and submit. Submitting sends
// the choice ("profile/invoice/true|false"), closes the card at once and runs the block; an
// accepted choice reloads the profile, a refused one shows its error. The card has no other
// way out. Main thread.
class P2PActionCardViewController : public BaseViewViewController,
                                    public plat::ui::CollectionViewDataSource,
                                    public plat::ui::CollectionViewDelegate,
                                    public UserSelectiveOptedInvoiceProtocol {
public:
    P2PActionCardViewController();

    std::shared_ptr<P2BCustomPageControl> actionCardPageControl;
    std::shared_ptr<plat::ui::CollectionView> actionCardCollectionView;
    std::shared_ptr<plat::ui::ImageView> backgroundImageView;
    std::function<void()> localBlockHandler;
    int32_t newPage = 0;
    int32_t currentPage = 0;
    int32_t totalNumberOfPages = 2;
    int32_t optedInOutStatus = 1;  // 1 receive invoices, 2 do not

    void showActiveActionCardDetailsOnViewControllerWithCompletionHandler(plat::ui::ViewController& presenter,
                                                                          std::function<void()> completion);
    void viewDidLoad() override;
    void infocardNextOrFinishButtonTapped();
    void pageControlValueChanged();
    void userOptedForReceivingInvoiceInTovan(bool receive) override;
    void updateUserDecisionOnOptInvoiceToServer();
    void navigateToMainPageFromInfoCards();
    void callUserDetail();
    // The second page's picture by the app's language and the screen's height.
    static std::string invoicePictureName(bool english, double screenHeight);

    int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& collectionView, int64_t section) override;
    std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
        plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(plat::ui::ScrollView& scrollView) override;
};

}  // namespace tovan
