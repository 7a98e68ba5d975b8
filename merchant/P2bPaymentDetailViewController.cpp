/*
 * Shows the receipt of one merchant payment and lets the user check out, share it or leave. On
 * loading it sets up the navigation bar and fetches the details into a detached copy; only an
 * answer that belongs to this payment is taken over, after which the receipt view is built anew. A
 * confirmed check-out sends its own request and then fetches the details again. The merchant
 * transaction type decides which button leads out and what leaving does. Replies and taps reach
 * the screen through weak pointers, so they do nothing once it is gone.
 */
#include "merchant/P2bPaymentDetailViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/Response.h"
#include "core/net/ServiceValueConverter.h"
#include "instore/InStoreWrapper.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "purchases/MiniStoreReceiptViewController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/HomeTabBarController.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;

// The window the screen is laid out in: the key window, else the main screen.
plat::ui::Size windowSize() {
    // The key window can be absent, hence the fallback to the whole screen.
    if (auto* window = plat::ui::Application::sharedApplication().keyWindow()) return window->frame.size;
    return plat::ui::Screen::mainScreen().bounds.size;
}

}  // namespace

P2bPaymentDetailViewController::P2bPaymentDetailViewController() { setTitle("P2bPaymentDetailViewController"); }

// The receipt view is shared and can outlive the screen, while its callback does not own the
// screen. It has to be cleared here or it would dangle.
P2bPaymentDetailViewController::~P2bPaymentDetailViewController() {
    if (viewInappDetail) viewInappDetail->callBackPaymentFlow = nullptr;
}

// The comparison is exact, case included. Without a transaction the answer is no, so callers need
// no null check of their own.
bool P2bPaymentDetailViewController::isMiniStorePurchase() const {
    if (!transactionBMO || !transactionBMO->transaction) return false;
    const std::string& source = transactionBMO->transaction->transactionSource;
    return source == "MINISTORE" || source == "P2B_MINISTORE";
}

// Status 1 means not checked out yet. Mini store purchases are left out whatever their status. The
// layout asks this too, to leave room for the button.
bool P2bPaymentDetailViewController::needsCheckOut() const {
    return transactionBMO && transactionBMO->transaction && transactionBMO->transaction->checkOutStatus == 1 &&
           !isMiniStorePurchase();
}

// Status 20 counts only together with an invoice type; the same number on another kind of payment
// gets the normal receipt.
bool P2bPaymentDetailViewController::isArchivedInvoice() const {
    return transactionBMO && transactionBMO->transaction &&
           MerchantTransactionCategory::isTrancationTypeInvoice(transactionBMO->merchantTransactionType) &&
           transactionBMO->transaction->tovanTransactionStatus == 20;
}

// --- loading

void P2bPaymentDetailViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    plat::NotificationCenter::defaultCenter().post("showFlashImage");
    if (transactionBMO && MerchantTransactionCategory::isInstoreTransactiontype(transactionBMO->merchantTransactionType)) {
        transactionBMO->isPaymentProcess = true;
        // Has to be tested before the type is overwritten below: afterwards a payment that came in
        // as 26 can no longer be told from the other in-store ones.
        if (transactionBMO->enumAplicationNavigation == 5 && transactionBMO->merchantTransactionType == 26)
            InStoreWrapper::instance().startActiveScan();
        // Set before the fetch, because the detached copy takes the type along and a matching
        // answer writes it back.
        transactionBMO->merchantTransactionType = 36;
    }
    isCheckOutAvailable = false;
    // The screen owns its navigation item and so the button's handler; a strong pointer in there
    // would be a cycle that keeps the screen alive. The pointer has the base type, so each handler
    // casts back after locking it.
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    // Type 37 was opened from a shop's history and simply goes back. For the others, and when
    // there is no payment, the back button is hidden, so that the user leaves through Done, which
    // picks the way out by type.
    if (!transactionBMO || transactionBMO->merchantTransactionType != 37) {
        navigationItem.hidesBackButton = true;
        auto done = plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
            L("PAYMENT_DONE_BUTTON_TEXT"), plat::ui::BarButtonItemStyle::Plain, [weak](plat::ui::BarButtonItem&) {
                if (auto self = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(weak.lock()))
                    self->doneButtonClick();
            });
        done->accessibilityIdentifier = "paymentDone";
        done->tintColor = Color::whiteColor();  // on the teal bar, as the title
        navigationItem.setLeftBarButtonItem(done);
    } else {
        customBackButton(L("BACK_BUTTON_TITLE"));
    }
    // The title is chosen from what the opener passed in, before the details arrive.
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(
        L(isArchivedInvoice() ? "REMOVE_INVOICE_TEXT" : "RECEPT_TEXT"), true, false);
    showLoader();
    callWebserviceForTransactionDetail();
}

// On the first appearance the flag is still unset and the fetch begun in viewDidLoad is enough.
// Opening the mini store receipt sets it, and it stays set, so each later appearance of such a
// purchase fetches again.
void P2bPaymentDetailViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    // Back from the mini store's receipt page, whose order may have moved on.
    if (isMinistoreReceiptLoadedForSingleTime && isMiniStorePurchase()) callWebserviceForTransactionDetail();
}

void P2bPaymentDetailViewController::callWebserviceForTransactionDetail() {
    showLoader();
    // Without a payment an empty one stands in, so that there is something to copy. It has no ids
    // to compare, so whichever payment the answer names is accepted.
    if (!transactionBMO) transactionBMO = std::make_shared<P2BTransactionBMO>();
    // The details are read into a copy: the opener's merchant (the shop a history pays again
    // with Buy) and the shown transaction stay as they are until the answer is known to be
    // this payment's.
    auto details = transactionBMO->detachedCopy();
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    details->loadTransactionHistoryDetailsWithCompletionHandler([weak](std::shared_ptr<Response> response) {
        if (auto self = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(weak.lock()))
            self->processTransactionHistoryDetailsForResponse(response);
    });
}

// Guards against showing somebody another purchase: the transaction id and the sale unit must both
// agree. Shown "A1" against answered "A2" is refused, while an empty id on either side passes.
bool P2bPaymentDetailViewController::isDetailsOfThisPayment(const P2BTransactionBMO& details) const {
    if (!transactionBMO) return true;
    // A text the answer or the shown payment leaves empty names nothing to differ in.
    auto same = [](const std::string& shown, const std::string& answered) {
        return shown.empty() || answered.empty() || shown == answered;
    };
    const auto& shown = *transactionBMO;
    return same(shown.transaction ? shown.transaction->tovanTransactionId : "",
                details.transaction ? details.transaction->tovanTransactionId : "") &&
           same(shown.merchant ? shown.merchant->saleUnitId.value_or("") : "",
                details.merchant ? details.merchant->saleUnitId.value_or("") : "");
}

// There are three outcomes: an answer for this payment is taken over and drawn, an answer for
// another one is refused with an alert, and a failed request goes to the error handler. In the
// last two cases a history purchase is still drawn from what it already holds.
void P2bPaymentDetailViewController::processTransactionHistoryDetailsForResponse(
    const std::shared_ptr<Response>& response) {
    hideLoader();
    const bool answered = response && response->isSuccess();
    // A success whose result is of another class gives null here. It is accepted all the same, and
    // the payment already held is drawn again.
    const auto details = answered ? std::dynamic_pointer_cast<P2BTransactionBMO>(response->result) : nullptr;
    if (answered && (!details || isDetailsOfThisPayment(*details))) {
        // The payment shown (also its opener's) takes the answer, with a merchant and a
        // transaction of their own: what it shared with others (a history's shop) stays as it was.
        if (details && transactionBMO)
            *transactionBMO = *details;
        else if (details)
            transactionBMO = details;
        // The button comes first because making it sets isCheckOutAvailable, which the receipt
        // view is then given.
        if (needsCheckOut()) designCheckoutButton();
        designScreen();
        return;
    }
    // A purchase opened from its shop's history already holds its own receipt (shop, amount,
    // date, status): it is shown rather than nothing, and never another payment's.
    if (!viewInappDetail && transactionBMO && transactionBMO->merchantTransactionType == 37) designScreen();
    // Only an answer about another payment gets here with success. The request itself did not
    // fail, so the error handler is not asked and the alert is raised directly.
    if (answered) {
        AlertView::initWithTypeMessageTitleFromResource(0, "RECEIPT_DETAILS_OF_ANOTHER_PAYMENT_TEXT", "ERROR_TEXT", true)
            ->showWithDismissHandler(nullptr);
        return;
    }
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(response ? response->responseInfo : nullptr,
                                                                            false, [](bool) {});
}

// --- layout

void P2bPaymentDetailViewController::designScreen() {
    designScreenIfRecept(true);
    designShareButton();
}

// The receipt is not updated in place: each redraw throws the old view away first, so two receipts
// never lie on top of each other.
void P2bPaymentDetailViewController::dropReceiptView() {
    if (!viewInappDetail) return;
    // Works on a copy of the list, since removing a subview changes the list being walked.
    for (const auto& subview : std::vector(viewInappDetail->subviews())) subview->removeFromSuperview();
    // Cleared before the pointer is released, because another holder may keep the old view alive
    // and it must not call back.
    viewInappDetail->callBackPaymentFlow = nullptr;
    viewInappDetail->removeFromSuperview();
    viewInappDetail.reset();
}

void P2bPaymentDetailViewController::designScreenIfRecept(bool) {
    dropReceiptView();
    const plat::ui::Size window = windowSize();
    // 64 is the top offset of the frame below, and 60 more are kept free when check-out is
    // offered. A window 667 high gives 603, or 543 with the button.
    const double height = window.height - 64 - (needsCheckOut() ? 60 : 0);
    viewInappDetail = std::make_shared<PaymentReceptInfoView>(plat::ui::Rect{15, 64, window.width - 30, height});
    viewInappDetail->backgroundColor = Color::clearColor();
    viewInappDetail->callBackPaymentFlow = this;
    if (isArchivedInvoice())
        viewInappDetail->designArchivedInvoiceScreenForTransaction(transactionBMO);
    else
        viewInappDetail->designTransactionDetailIsCheckOut(transactionBMO, isCheckOutAvailable);
    view()->addSubview(viewInappDetail);
}

void P2bPaymentDetailViewController::designCheckoutButton() {
    isCheckOutAvailable = true;
    // Details can be loaded several times while check-out is still open; without this, each round
    // would leave another button in the view.
    if (btnCheckOut) btnCheckOut->removeFromSuperview();
    btnCheckOut = std::make_shared<plat::ui::Button>(
        plat::ui::Rect{15, windowSize().height - 120, view()->frame.size.width - 30, 45});
    btnCheckOut->exclusiveTouch = true;
    btnCheckOut->layer.cornerRadius = 3;
    btnCheckOut->backgroundColor = Color::rgb255(30, 130, 185);  // deep enough for its near-white title
    btnCheckOut->setImageForState(ViewHelpers::picture("shoppingcartwhite"), plat::ui::ControlState::Normal);
    btnCheckOut->setImageNameForState("shoppingcartwhite", plat::ui::ControlState::Normal);
    btnCheckOut->setTitleForState(L("CHECKOUT_TEXT"), plat::ui::ControlState::Normal);
    btnCheckOut->titleLabel->font = Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    btnCheckOut->setTitleColorForState(Color::rgb255(249, 249, 249), plat::ui::ControlState::Normal);
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    btnCheckOut->addTargetActionForControlEvents(this, [weak](plat::ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(weak.lock())) self->checkOutInstore();
    }, plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(btnCheckOut);
}

void P2bPaymentDetailViewController::designShareButton() {
    auto share = std::make_shared<plat::ui::Button>(plat::ui::Rect{0, 0, 40, 40});
    share->setImageForState(ViewHelpers::picture("icnShare"), plat::ui::ControlState::Normal);
    share->setImageNameForState("icnShare", plat::ui::ControlState::Normal);
    // Centres a 30-point picture in the 40-point touch area: 5 + 30 + 5.
    share->imageView->frame = {5, 5, 30, 30};
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    share->addTargetActionForControlEvents(this, [weak](plat::ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(weak.lock())) self->shareReceipt();
    }, plat::ui::ControlEvents::TouchUpInside);
    navigationItem.setRightBarButtonItem(plat::ui::BarButtonItem::initWithCustomView(share));
}

// --- check-out

void P2bPaymentDetailViewController::checkOutInstore() {
    // Alerts still open are removed first, so that the question does not stack on them. The answer
    // comes back through alertViewClickedButtonAtIndex, recognised by the tag.
    AppDelegate::sharedDelegate().removeAllAlert();
    showRegisteredAlert(L("CONFIRM_CHECK_OUT_TEXT"), L("CHECK_OUT_REVERSIBLE_TEXT"), L("CANCEL_BUTTON_TEXT"), {L("OK")},
                        this, kCheckOutAlertTag);
}

void P2bPaymentDetailViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView,
                                                                  int64_t buttonIndex) {
    // Index 0 is Cancel and 1 is OK. Both end here for this tag; alerts with other tags belong to
    // the base class.
    if (alertView.tag == kCheckOutAlertTag) {
        if (buttonIndex == 1) callWebserviceForChekoutDate();
        return;
    }
    BaseViewViewController::alertViewClickedButtonAtIndex(alertView, buttonIndex);
}

void P2bPaymentDetailViewController::callWebserviceForChekoutDate() {
    showLoader();
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    // Needs a payment to be set. That holds because the button leading here is made only after
    // needsCheckOut has found one. Unlike the detail fetch, this request runs on the shown payment
    // itself, not on a copy.
    transactionBMO->initiateCheckOutWithCompletionHandler([weak](std::shared_ptr<Response> response) {
        if (auto self = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(weak.lock()))
            self->processCheckOutResponse(response);
    });
}

// The status is set locally before the new fetch, so check-out is no longer offered even if that
// fetch fails. The animation holds its own pointer to the button and does not depend on the member
// staying the same.
void P2bPaymentDetailViewController::checkedOut() {
    if (transactionBMO && transactionBMO->transaction) transactionBMO->transaction->checkOutStatus = 0;
    if (btnCheckOut) {
        auto button = btnCheckOut;
        plat::ui::View::animateWithDurationAnimations(0.3, [button] { button->hidden = true; });
    }
    callWebserviceForTransactionDetail();
}

void P2bPaymentDetailViewController::processCheckOutResponse(const std::shared_ptr<Response>& response) {
    hideLoader();
    if (response && response->isSuccess()) {
        checkedOut();
        return;
    }
    const auto info = response ? response->responseInfo : nullptr;
    // Copied out now, as the handler may run its completion later. Without response information
    // the code is empty.
    const std::string code = info ? info->responseCode : "";
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    // A refusal with one of the listed codes means the goal is already reached, so once the error
    // has been handled the screen goes on as after a success. Other codes leave the button in
    // place for another try.
    ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, false, [weak, code](bool) {
        auto self = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(weak.lock());
        if (!self) return;
        if (std::find(std::begin(kAlreadyCheckedOutCodes), std::end(kAlreadyCheckedOutCodes), code) !=
            std::end(kAlreadyCheckedOutCodes))
            self->checkedOut();
    });
}

// --- share

void P2bPaymentDetailViewController::shareReceipt() {
    // The view is brought into its selected state before the picture is taken, since the capture
    // shows it as it stands. When already selected it is left alone, as another click could switch
    // it back.
    if (viewInappDetail && viewInappDetail->btnCapture && !viewInappDetail->btnCapture->selected)
        viewInappDetail->btnCaptureClick(viewInappDetail->btnCapture.get());
    showLoader();
    capturedScreen = viewInappDetail && viewInappDetail->scrView ? Utils::captureScreen(*viewInappDetail->scrView)
                                                                 : nullptr;
    if (capturedScreen)
        shareCapturedScreenshot(capturedScreen);
    else
        hideLoader();  // nothing to share: no sheet opens, and the overlay must not stay
}

// --- requests of the receipt view

void P2bPaymentDetailViewController::loadMiniStoreReceipt() {
    auto receipt = fetchMiniStoreReceiptViewController();
    if (!receipt) return;
    auto navigation = plat::ui::NavigationController::initWithRootViewController(receipt);
    presentViewControllerAnimatedCompletion(navigation, true, nullptr);
    // Makes viewWillAppear fetch the details again when the user returns from the receipt page.
    isMinistoreReceiptLoadedForSingleTime = true;
}

std::shared_ptr<plat::ui::ViewController> P2bPaymentDetailViewController::fetchMiniStoreReceiptViewController() {
    return miniStoreReceiptViewControllerForTransaction(transactionBMO, 0);
}

std::shared_ptr<plat::ui::ViewController> P2bPaymentDetailViewController::miniStoreReceiptViewControllerForTransaction(
    const std::shared_ptr<P2BTransactionBMO>& transaction, int64_t presentationStyle) {
    auto made = instantiateShellScreen("Ministore", "miniStoreReceiptViewController");
    auto receipt = std::dynamic_pointer_cast<MiniStoreReceiptViewController>(made);
    // A screen of another class cannot take the purchase data. It is handed back as it is, so the
    // caller still has something to present.
    if (!receipt) return made;
    receipt->setURLToLoad(transaction && transaction->transaction ? transaction->transaction->zudodedReceiptURL : "");
    receipt->setMiniStoreTransaction(transaction);
    receipt->setMiniStorePresentationStyle(presentationStyle);
    return receipt;
}

void P2bPaymentDetailViewController::gotoMerchantWebsite() {
    if (!transactionBMO || !transactionBMO->merchant) return;
    const std::string site = transactionBMO->merchant->merchantWebsite.value_or("");
    // A missing address, or one that fails the check, opens nothing and shows no message.
    if (site.empty() || !validateUrl(site)) return;
    plat::ui::Application::sharedApplication().openURL(site);
}

// --- leaving

void P2bPaymentDetailViewController::doneButtonClick() {
    // The way out mirrors the way in: payments begun from the home screen pop back to the tab bar,
    // while those from a notification or a shop, and types 1 to 3, were presented and are
    // dismissed. A type outside these groups does nothing.
    if (!transactionBMO) return;
    const int64_t type = transactionBMO->merchantTransactionType;
    if (MerchantTransactionCategory::initiatePaymentP2BRequestFromHomeScreen(type)) {
        auto* navigation = navigationController();
        if (!navigation) return;
        for (const auto& screen : navigation->viewControllers())
            if (std::dynamic_pointer_cast<HomeTabBarController>(screen) ||
                screen->storyboardIdentifier == "HomeTabBarController") {
                navigation->popToViewControllerAnimated(screen.get(), true);
                return;
            }
    } else if (MerchantTransactionCategory::initiatePaymentP2BRequestFromNotificatonScreen(type) ||
               MerchantTransactionCategory::isInstoreTransactiontype(type)) {
        if (MerchantTransactionCategory::isInstoreTransactiontype(type)) InStoreWrapper::instance().paymentEndLeft();
        // Read now and captured by value: the completion runs after the dismissal, when this
        // screen may no longer exist.
        const bool home = transactionBMO->enumAplicationNavigation == 5;
        dismissViewControllerAnimatedCompletion(true, [home] {
            if (home) plat::NotificationCenter::defaultCenter().post("gotoHome");
            AppDelegateExtension::sharedManager().makeExternalPaymentNil();
        });
    } else if (type == 1 || type == 3) {
        dismissViewControllerAnimatedCompletion(true);
    } else if (type == 2) {
        // Two layers have to go. The presenter is fetched and held before the first dismissal,
        // because afterwards this screen no longer leads to it. The first step is not animated, so
        // the user sees a single movement.
        auto presenter = presentingViewController() ? presentingViewController()->shared_from_this() : nullptr;
        dismissViewControllerAnimatedCompletion(false, [presenter] {
            if (presenter) presenter->dismissViewControllerAnimatedCompletion(true);
        });
    }
}

// The transaction may be shared with the opener, so the log is emptied there as well; the next
// full reply that carries a log fills it again.
void P2bPaymentDetailViewController::backButtonClickForHome() {
    if (transactionBMO && transactionBMO->transaction) transactionBMO->transaction->transactionLogHistory.clear();
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void P2bPaymentDetailViewController::simpleBackButton(const std::string& title) {
    navigationItem.hidesBackButton = true;
    const double width =
        Utils::getSizeOftheStringWithFontWithSize(title, Font::fontWithNameSize("FedraSansStd-Light", 15), {200, 40})
            .width +
        30;
    auto button = std::make_shared<plat::ui::Button>(plat::ui::Rect{0, 0, width, 40});
    button->setTitleForState(title, plat::ui::ControlState::Normal);
    button->titleLabel->font = Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    button->setTitleColorForState(Color::whiteColor(), plat::ui::ControlState::Normal);
    // The negative left inset moves the title towards the screen edge, where a back button's text
    // is expected.
    button->titleEdgeInsets = {0, -25, 0, 0};
    auto weak = std::weak_ptr<plat::ui::ViewController>(shared_from_this());
    button->addTargetActionForControlEvents(this, [weak](plat::ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(weak.lock()))
            self->backButtonClickForHome();
    }, plat::ui::ControlEvents::TouchUpInside);
    navigationItem.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithCustomView(button));
}

// The requests made here answer through their own completions, so whatever arrives this way only
// takes the loading overlay down.
void P2bPaymentDetailViewController::webserviceResponceWithServiceTag(const std::any&, int64_t) { hideLoader(); }

}  // namespace tovan
