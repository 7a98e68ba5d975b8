#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "purchases/P2BInfoCardBMO.h"
#include "shell/BaseViewViewController.h"
#include "ui/P2BCustomPageControl.h"

namespace tovan {

// An information card after a login: its pages side by side, paged; each page's button goes
// to the next page and finishes on the last, the close button leaves at once. Leaving either
// way records the card as seen and runs the block given on presentation. Page pictures are
// fetched once, over https from the operator's host only, and only a cell still showing the
// same page takes its picture. Main thread.
class P2BInfoCardViewController : public BaseViewViewController,
                                  public plat::ui::CollectionViewDataSource,
                                  public plat::ui::CollectionViewDelegate {
public:
    P2BInfoCardViewController();

    std::shared_ptr<P2BInfoCardBMO> mainBusinessCumDataModel;
    std::shared_ptr<P2BCustomPageControl> infocardPageControl;
    std::shared_ptr<plat::ui::CollectionView> infocardCollectionView;
    std::shared_ptr<plat::ui::Button> closeButton;
    std::shared_ptr<plat::ui::ImageView> backgroundImageView;
    std::function<void()> localBlockHandler;
    int32_t newPage = 0;
    int32_t currentPage = 0;
    int32_t totalNumberOfPages = 0;

    void setMainBusinessCumDataModel(std::shared_ptr<P2BInfoCardBMO> model) {
        mainBusinessCumDataModel = std::move(model);
    }
    void showActiveInfoCardDetailsOnViewControllerWithCompletionHandler(plat::ui::ViewController& presenter,
                                                                        std::function<void()> completion);

    void viewDidLoad() override;
    void infocardCloseButtonTapped();
    void infocardNextOrFinishButtonTapped();
    void pageControlValueChanged();
    void navigateToMainPageFromInfoCards();

    int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView& collectionView, int64_t section) override;
    std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
        plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(plat::ui::ScrollView& scrollView) override;

private:
    void leave();
    void loadPicture(int64_t page);
};

// The pages of a card (information or action) side by side, one screen wide each and paged,
// above their page control with the cards' own dots, both added to the screen's view. The
// screen is the pages' data source and delegate; a tap on the control calls onPageTapped.
struct CardCarousel {
    std::shared_ptr<plat::ui::CollectionView> pages;
    std::shared_ptr<P2BCustomPageControl> control;
};
CardCarousel makeCardCarouselFor(plat::ui::ViewController& screen, plat::ui::CollectionViewDataSource* dataSource,
                                 plat::ui::CollectionViewDelegate* delegate, int64_t pageCount,
                                 std::function<void()> onPageTapped);
// The page on screen at the pages' offset: floor((x - width / 2) / width) + 1.
int32_t cardPageOnScreen(const plat::ui::ScrollView& pages);
// Shows the page in the control (clamped to its pages) and scrolls the pages to the control's
// page, animated.
void showCardPage(const CardCarousel& carousel, int32_t page);
void scrollCardPagesToControl(const CardCarousel& carousel);

// Pictures of card pages: an https address on the operator's host, fetched on the pinned
// connection; the block gets the picture, or none (another host, a failed fetch, bytes that are
// no picture or one above the picture budget), on the main thread.
void fetchCardPicture(const std::string& url, std::function<void(std::shared_ptr<plat::Image>)> completion);

}  // namespace tovan
