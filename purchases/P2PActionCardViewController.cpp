/*
 * Shows the two-page action card and sends the user's invoice choice to the service. newPage holds
 * the page on screen and decides what the shared button handler does: scroll on from the first
 * page, submit from the second. The choice lives in optedInOutStatus, which the choice cell
 * reports through its delegate and gets back whenever it is set up. Submitting starts the request
 * and closes the card without waiting, so the presenter's block runs before the outcome is known.
 * The profile is read again only after a successful answer.
 */
#include "purchases/P2PActionCardViewController.h"

#include <algorithm>
#include <cmath>

#include "core/net/ErrorHandler.h"
#include "onboarding/CustomerProfile.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "purchases/P2BInfoCardViewController.h"
#include "purchases/P2PActionCardCollectionViewCell.h"
#include "shell/AppDelegate.h"
#include "shell/ApplicationBMO.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

using plat::ui::Color;

P2PActionCardViewController::P2PActionCardViewController() { storyboardIdentifier = "ActionCardViewController"; }

// The suffix depends on an exact height: English at 480 gives "infocard_Invoice_EN_4s", at 568
// plain "infocard_Invoice_EN".
std::string P2PActionCardViewController::invoicePictureName(bool english, double screenHeight) {
    std::string name = english ? "infocard_Invoice_EN" : "infocard_Invoice_NO";
    if (screenHeight == 480) name += "_4s";
    return name;
}

void P2PActionCardViewController::showActiveActionCardDetailsOnViewControllerWithCompletionHandler(
    plat::ui::ViewController& presenter, std::function<void()> completion) {
    // Kept until the card has been dismissed, when navigateToMainPageFromInfoCards runs it.
    localBlockHandler = std::move(completion);
    modalPresentationStyle = plat::ui::ModalPresentationStyle::FullScreen;
    presenter.presentViewControllerAnimatedCompletion(shared_from_this(), true);
}

void P2PActionCardViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    view()->backgroundColor = Color::rgb255(73, 177, 222);
    newPage = 0;
    currentPage = 0;
    // Set before the carousel is made, which takes the page count as an argument.
    totalNumberOfPages = 2;
    // Receive is the preset answer: submitting without touching a choice sends true.
    optedInOutStatus = 1;

    // The page control's handler holds the screen weakly, since the screen owns the control and a
    // strong pointer would keep both alive.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    const auto carousel = makeCardCarouselFor(*this, this, this, totalNumberOfPages, [weak] {
        if (auto self = std::dynamic_pointer_cast<P2PActionCardViewController>(weak.lock()))
            self->pageControlValueChanged();
    });
    actionCardCollectionView = carousel.pages;
    // Both classes must be registered under these identifiers before a cell is asked for; the
    // unchecked casts in collectionViewCellForItemAtIndexPath rely on the pairing.
    actionCardCollectionView->registerClassForCellWithReuseIdentifier<P2PActionCardCollectionViewCell>(
        P2PActionCardCollectionViewCell::kReuseIdentifier);
    actionCardCollectionView->registerClassForCellWithReuseIdentifier<P2PActionCardCollectionViewCellAction>(
        P2PActionCardCollectionViewCellAction::kReuseIdentifier);
    actionCardPageControl = carousel.control;
}

int64_t P2PActionCardViewController::collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t) {
    return totalNumberOfPages;
}

std::shared_ptr<plat::ui::CollectionViewCell> P2PActionCardViewController::collectionViewCellForItemAtIndexPath(
    plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) {
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // One handler serves both pages; infocardNextOrFinishButtonTapped looks at newPage to tell
    // them apart.
    auto next = [weak](plat::ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<P2PActionCardViewController>(weak.lock()))
            self->infocardNextOrFinishButtonTapped();
    };
    if (indexPath.item() == 0) {
        auto cell = std::static_pointer_cast<P2PActionCardCollectionViewCell>(
            collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(
                P2PActionCardCollectionViewCell::kReuseIdentifier, indexPath));
        cell->actionCardNextOrSubmitButton->layer.cornerRadius = 5;
        // A reused cell still carries its earlier handler. Were it run twice for one tap, the
        // first run would set newPage to 1 and the second would submit an answer the user has not
        // seen.
        cell->actionCardNextOrSubmitButton->removeTargetActionForControlEvents(this, plat::ui::ControlEvents::TouchUpInside);
        cell->actionCardNextOrSubmitButton->addTargetActionForControlEvents(this, next,
                                                                            plat::ui::ControlEvents::TouchUpInside);
        cell->tag = 0;
        return cell;
    }
    auto cell = std::static_pointer_cast<P2PActionCardCollectionViewCellAction>(
        collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(
            P2PActionCardCollectionViewCellAction::kReuseIdentifier, indexPath));
    const std::string language = Utils::getCurrentLanguageCode();
    // Three codes count as Norwegian; every other language gets the English picture.
    const bool english = language != "nb" && language != "no" && language != "nn";
    const std::string picture = invoicePictureName(english, plat::ui::Screen::mainScreen().bounds.height());
    cell->actionCardImageView->image = plat::Image::imageNamed(picture);
    cell->actionCardImageView->accessibilityLabel = picture;
    cell->delegateForSelectiveInvoice = this;
    cell->actionCardNextOrSubmitButton->enabled = true;
    cell->actionCardNextOrSubmitButton->alpha = 1.0;
    cell->actionCardNextOrSubmitButton->layer.cornerRadius = 5;
    cell->actionCardNextOrSubmitButton->removeTargetActionForControlEvents(this, plat::ui::ControlEvents::TouchUpInside);
    cell->actionCardNextOrSubmitButton->addTargetActionForControlEvents(this, next, plat::ui::ControlEvents::TouchUpInside);
    // Restores the stored answer, as a new or reused cell does not know what was chosen before.
    cell->showChoice(optedInOutStatus);
    cell->tag = 1;
    return cell;
}

void P2PActionCardViewController::scrollViewDidScroll(plat::ui::ScrollView& scrollView) {
    // Follows the scroll position, so swiping to a page changes what the button does just as
    // tapping next would.
    newPage = cardPageOnScreen(scrollView);
    showCardPage({actionCardCollectionView, actionCardPageControl}, newPage);
}

void P2PActionCardViewController::pageControlValueChanged() {
    scrollCardPagesToControl({actionCardCollectionView, actionCardPageControl});
}

void P2PActionCardViewController::userOptedForReceivingInvoiceInTovan(bool receive) {
    optedInOutStatus = receive ? 1 : 2;
    // Only cells on screen need the update, because a cell set up later has its button enabled in
    // collectionViewCellForItemAtIndexPath.
    for (const auto& visible : actionCardCollectionView->visibleCells()) {
        if (auto* cell = dynamic_cast<P2PActionCardCollectionViewCellAction*>(visible.get())) {
            cell->actionCardNextOrSubmitButton->enabled = true;
            cell->actionCardNextOrSubmitButton->alpha = 1.0;
        }
    }
}

void P2PActionCardViewController::infocardNextOrFinishButtonTapped() {
    if (newPage >= 1) {
        updateUserDecisionOnOptInvoiceToServer();
        return;
    }
    // Moved on ahead of the animation; scrollViewDidScroll replaces it with the page on screen
    // whenever it runs. The target offset is one page width, so x 320 on a view 320 wide.
    newPage = 1;
    actionCardCollectionView->setContentOffsetAnimated({actionCardCollectionView->bounds().width(), 0}, true);
}

void P2PActionCardViewController::updateUserDecisionOnOptInvoiceToServer() {
    showLoader();
    auto& app = AppDelegate::sharedDelegate();
    // The object is shared through the app delegate and created here only when nobody has done so
    // yet.
    if (!app.applicationBMO) app.applicationBMO = std::make_shared<ApplicationBMO>();
    // The answer is handled after the card has gone: it holds the screen itself.
    auto self = std::static_pointer_cast<P2PActionCardViewController>(shared_from_this());
    app.applicationBMO->updateReceiveInvoiceStatusWithCompletionHandler(
        optedInOutStatus == 1, [self](std::shared_ptr<ResponseInfo> info) {
            self->hideLoader();
            // A missing info counts as a failure and goes to the error handler too.
            if (info && info->isSuccess()) {
                self->callUserDetail();
                return;
            }
            ErrorHandler::instance().handleErrorWithCompletion(info, nullptr);
        });
    // Does not wait for the request above, so the presenter's block also runs when saving the
    // choice fails later.
    dismissViewControllerAnimatedCompletion(false, [self] { self->navigateToMainPageFromInfoCards(); });
}

void P2PActionCardViewController::navigateToMainPageFromInfoCards() {
    if (localBlockHandler) localBlockHandler();
}

// Called once the service has accepted the choice. The lambda holds the screen, which may already
// be dismissed, until the details arrive and have been checked.
void P2PActionCardViewController::callUserDetail() {
    auto self = std::static_pointer_cast<P2PActionCardViewController>(shared_from_this());
    CustomerProfile::customerProfileShareInstance()->getUserdetailfromWebservice(
        [self](const std::any& result, int64_t code, int64_t tag) {
            self->checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
            self->hideLoader();
        });
}

}  // namespace tovan
