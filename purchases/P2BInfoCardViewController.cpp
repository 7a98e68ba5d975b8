/*
 * Shows a card's pages in a horizontal carousel and reports back once the user leaves. The free
 * functions build the carousel, convert between scroll offset and page number, and fetch pictures,
 * without depending on this screen's class. Scrolling sets newPage and the page control, a change
 * in the control scrolls the pages, and the button on a page uses newPage to move on or finish.
 * Both ways out end in leave(), which dismisses the screen, then saves the card's id, then runs
 * the opener's block. The data model has to be set before the view loads, since the page count is
 * fixed there.
 */
#include "purchases/P2BInfoCardViewController.h"

#include <algorithm>
#include <cmath>

#include "core/Localized.h"
#include "core/net/UtilsRequest.h"
#include "core/net/detail/PinningHook.h"
#include "platform/base/RunLoop.h"
#include "platform/net/DeviceLanguages.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "purchases/P2BInfocardCollectionViewCell.h"

namespace tovan {

using plat::ui::Color;

void fetchCardPicture(const std::string& url, std::function<void(std::shared_ptr<plat::Image>)> completion) {
    const auto page = plat::net::parseUrl(url);
    const auto operatorHost = plat::net::parseUrl(Utils::getP2PBaseURL());
    // Host and effective port must both equal those of the base URL, so another port on the same
    // host is refused too. The card's JSON supplies this address, and the check runs before any
    // request is made.
    if (!page || !operatorHost || page->scheme != "https" || page->host != operatorHost->host ||
        page->effectivePort() != operatorHost->effectivePort()) {
        // Answered later, as a fetch would be: the cell asking is on screen by then.
        plat::dispatchMainAsync([completion = std::move(completion)] {
            if (completion) completion(nullptr);
        });
        return;
    }
    plat::net::HttpRequest request;
    request.url = url;
    plat::net::setDeviceLanguages(request.headers);
    plat::net::HttpClient::sendAsync(detail::pinned(std::move(request)), detail::pinningTrustHook(),
                                     [completion = std::move(completion)](const plat::net::HttpResult& result) {
                                         std::shared_ptr<plat::Image> picture;
                                         // Any status other than 200 counts as no picture, so the
                                         // body of an error page is never decoded.
                                         if (result.ok() && result.response.statusCode == 200)
                                             picture = plat::Image::imageWithData(result.response.body);
                                         if (completion) completion(std::move(picture));
                                     });
}

CardCarousel makeCardCarouselFor(plat::ui::ViewController& screen, plat::ui::CollectionViewDataSource* dataSource,
                                 plat::ui::CollectionViewDelegate* delegate, int64_t pageCount,
                                 std::function<void()> onPageTapped) {
    const auto bounds = screen.view()->bounds();
    auto layout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
    layout->scrollDirection = plat::ui::CollectionViewScrollDirection::Horizontal;
    // Item and collection view have the same size and the spacings are 0, so page n starts exactly
    // at n times the width: at 375 points, page 2 starts at 750. Spacing or a different item width
    // would put the paging and the page arithmetic below out of step.
    layout->itemSize = {bounds.width(), bounds.height() - 60};
    layout->minimumLineSpacing = 0;
    layout->minimumInteritemSpacing = 0;
    CardCarousel carousel;
    carousel.pages = plat::ui::CollectionView::initWithFrameCollectionViewLayout(
        {0, 0, bounds.width(), bounds.height() - 60}, layout);
    carousel.pages->pagingEnabled = true;
    carousel.pages->dataSource = dataSource;
    carousel.pages->delegate = delegate;
    screen.view()->addSubview(carousel.pages);
    carousel.control = P2BCustomPageControl::initWithFrame({0, bounds.height() - 60, bounds.width(), 20});
    carousel.control->numberOfPages = pageCount;
    // Clear tints keep the standard dots from showing along with the control's own.
    carousel.control->pageIndicatorTintColor = Color::clearColor();
    carousel.control->currentPageIndicatorTintColor = Color::clearColor();
    carousel.control->addTargetActionForControlEvents(
        &screen,
        [onPageTapped = std::move(onPageTapped)](plat::ui::Control&) {
            if (onPageTapped) onPageTapped();
        },
        plat::ui::ControlEvents::ValueChanged);
    screen.view()->addSubview(carousel.control);
    return carousel;
}

int32_t cardPageOnScreen(const plat::ui::ScrollView& pages) {
    const double width = pages.bounds().width();
    // Before layout the width can be 0, which must not reach the division.
    if (width <= 0) return 0;
    // The page changes once half of the next one is visible. At width 375, x = 187 gives
    // floor(-0.001) + 1 = 0 and x = 188 gives floor(0.001) + 1 = 1. Overscroll can go outside the
    // pages: x = -200 gives -1.
    return static_cast<int32_t>(std::floor((pages.contentOffset().x - width / 2) / width) + 1);
}

void showCardPage(const CardCarousel& carousel, int32_t page) {
    // The inner max keeps the upper bound at 0 when there are no pages, since std::clamp needs a
    // lower bound that does not exceed the upper one.
    carousel.control->setCurrentPage(
        std::clamp<int64_t>(page, 0, std::max<int64_t>(0, carousel.control->numberOfPages - 1)));
}

void scrollCardPagesToControl(const CardCarousel& carousel) {
    carousel.pages->setContentOffsetAnimated(
        {carousel.pages->bounds().width() * static_cast<double>(carousel.control->currentPage), 0}, true);
}

P2BInfoCardViewController::P2BInfoCardViewController() { storyboardIdentifier = "InfoCardViewController"; }

// The block is stored before presenting and runs when the user has left the card, not when the
// presentation finishes. The controller must already be owned by a shared_ptr.
void P2BInfoCardViewController::showActiveInfoCardDetailsOnViewControllerWithCompletionHandler(
    plat::ui::ViewController& presenter, std::function<void()> completion) {
    localBlockHandler = std::move(completion);
    modalPresentationStyle = plat::ui::ModalPresentationStyle::FullScreen;
    presenter.presentViewControllerAnimatedCompletion(shared_from_this(), true);
}

void P2BInfoCardViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    const auto bounds = view()->bounds();
    view()->backgroundColor = Color::rgb255(73, 177, 222);
    newPage = 0;
    currentPage = 0;
    const bool hasPages = mainBusinessCumDataModel && mainBusinessCumDataModel->infoCardPages &&
                          !mainBusinessCumDataModel->infoCardPages->empty();
    // Must be set before the carousel is made, which copies the count into the page control; the
    // data source returns the same number.
    totalNumberOfPages = hasPages ? static_cast<int32_t>(mainBusinessCumDataModel->infoCardPages->size()) : 3;

    // The screen owns the controls and they own these blocks, so a strong reference here would
    // form a cycle and keep the screen alive.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    const auto carousel = makeCardCarouselFor(*this, this, this, totalNumberOfPages, [weak] {
        if (auto self = std::dynamic_pointer_cast<P2BInfoCardViewController>(weak.lock())) self->pageControlValueChanged();
    });
    infocardCollectionView = carousel.pages;
    infocardCollectionView->registerClassForCellWithReuseIdentifier<P2BInfocardCollectionViewCell>(
        P2BInfocardCollectionViewCell::kReuseIdentifier);
    infocardPageControl = carousel.control;

    closeButton = std::make_shared<plat::ui::Button>(plat::ui::Rect{bounds.width() - 80, 20, 70, 30});
    closeButton->setTitleForState(L("CLOSE_BUTTON_TEXT"), plat::ui::ControlState::Normal);
    closeButton->accessibilityIdentifier = "infocardClose";
    showPlainButtonOnCard(*closeButton);
    closeButton->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<P2BInfoCardViewController>(weak.lock())) self->infocardCloseButtonTapped();
        },
        plat::ui::ControlEvents::TouchUpInside);
    // Added after the carousel, so that it lies above the pages, which also start at the top of
    // the view.
    view()->addSubview(closeButton);
}

int64_t P2BInfoCardViewController::collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t) {
    return totalNumberOfPages;
}

std::shared_ptr<plat::ui::CollectionViewCell> P2BInfoCardViewController::collectionViewCellForItemAtIndexPath(
    plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) {
    auto cell = std::static_pointer_cast<P2BInfocardCollectionViewCell>(
        collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(P2BInfocardCollectionViewCell::kReuseIdentifier,
                                                                          indexPath));
    const int64_t page = indexPath.item();
    // The tag ties the cell to its page; loadPicture uses it to find the cell when a picture
    // arrives.
    cell->tag = page;
    // The model stays null for the placeholder pages of a card without any, and the texts below
    // are then emptied, which also clears what a reused cell showed before.
    std::shared_ptr<P2BInfoCardPageModel> model;
    if (mainBusinessCumDataModel && mainBusinessCumDataModel->infoCardPages &&
        page < static_cast<int64_t>(mainBusinessCumDataModel->infoCardPages->size()))
        model = (*mainBusinessCumDataModel->infoCardPages)[page];
    cell->infocardTitleLabel->setText(model ? model->infoCardTitle : "");
    cell->infocardDescriptionLabel->setText(model ? model->infoCardDescription : "");
    cell->infocardCloseOrAcceptButton->setTitleForState(model ? model->infoCardButtontext : "",
                                                        plat::ui::ControlState::Normal);
    // A reused cell still carries the action from its earlier page. Without the removal, one tap
    // would run the handler several times and skip pages or leave early.
    cell->infocardCloseOrAcceptButton->removeTargetActionForControlEvents(this, plat::ui::ControlEvents::TouchUpInside);
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    cell->infocardCloseOrAcceptButton->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<P2BInfoCardViewController>(weak.lock()))
                self->infocardNextOrFinishButtonTapped();
        },
        plat::ui::ControlEvents::TouchUpInside);
    cell->infocardImageView->image = model ? model->infoCardImage : nullptr;
    if (model && model->infoCardImage) {
        cell->infoImageLoaderIndicator->stopAnimating();
    } else {
        cell->infoImageLoaderIndicator->startAnimating();
        // A failed fetch leaves the model without a picture, so the next time this page needs a
        // cell the fetch is tried again.
        if (model && !model->infoCardImageURL.empty()) loadPicture(page);
    }
    return cell;
}

// The page must be a valid index into the model's pages; the cell method calls this only after
// finding the page's model.
void P2BInfoCardViewController::loadPicture(int64_t page) {
    auto model = (*mainBusinessCumDataModel->infoCardPages)[page];
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    fetchCardPicture(model->infoCardImageURL, [weak, model, page](std::shared_ptr<plat::Image> picture) {
        auto self = std::dynamic_pointer_cast<P2BInfoCardViewController>(weak.lock());
        if (!self) return;
        // Stored in the model before the cells are searched, so a page that has been scrolled away
        // gets its picture when it comes back.
        if (picture) model->infoCardImage = picture;
        // A cell reused for another page meanwhile keeps that page's picture.
        for (const auto& visible : self->infocardCollectionView->visibleCells()) {
            auto cell = std::dynamic_pointer_cast<P2BInfocardCollectionViewCell>(visible);
            if (!cell || cell->tag != page) continue;
            if (picture) cell->infocardImageView->image = picture;
            // The indicator stops on failure as well, leaving the page without a picture.
            cell->infoImageLoaderIndicator->stopAnimating();
            cell->setNeedsLayout();
        }
    });
}

void P2BInfoCardViewController::scrollViewDidScroll(plat::ui::ScrollView& scrollView) {
    // newPage keeps the unclamped value, while the control gets the clamped one.
    newPage = cardPageOnScreen(scrollView);
    showCardPage({infocardCollectionView, infocardPageControl}, newPage);
}

void P2BInfoCardViewController::pageControlValueChanged() {
    // The target comes from the control's current page, not from newPage, which follows as the
    // pages scroll.
    scrollCardPagesToControl({infocardCollectionView, infocardPageControl});
}

void P2BInfoCardViewController::infocardNextOrFinishButtonTapped() {
    // With three pages, taps at 0 and 1 scroll to 1 and 2, and a tap at 2 leaves. The comparison
    // is >= because overscroll past the last page can give 3: x = 940 at width 375.
    if (newPage >= totalNumberOfPages - 1) {
        leave();
        return;
    }
    newPage += 1;
    infocardCollectionView->setContentOffsetAnimated({infocardCollectionView->bounds().width() * newPage, 0}, true);
}

void P2BInfoCardViewController::infocardCloseButtonTapped() { leave(); }

void P2BInfoCardViewController::leave() {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The rest waits for the dismissal to complete, so the opener's block runs when this screen is
    // gone and may present another.
    dismissViewControllerAnimatedCompletion(false, [weak] {
        if (auto self = std::dynamic_pointer_cast<P2BInfoCardViewController>(weak.lock()))
            self->navigateToMainPageFromInfoCards();
    });
}

void P2BInfoCardViewController::navigateToMainPageFromInfoCards() {
    // Saved before the block runs, so a new check started from the block already finds this card
    // among the seen ones.
    P2BInfoCardBMO::saveCardIDInLocalDBForCardID(mainBusinessCumDataModel ? mainBusinessCumDataModel->infoCardIdString
                                                                          : std::string());
    if (localBlockHandler) localBlockHandler();
}

}  // namespace tovan
