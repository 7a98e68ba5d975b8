/*
 * Builds the confirmation page for one payment and carries it from the pay button to the
 * conversation or to closing. processTransaction is the shared state: the preview row, the card
 * button, the pay action and the exit read it, so it must be set before the view loads.
 * makePayment hands it to the service; the answer either opens the 3-D Secure page, whose delegate
 * call leads to autheticateStatus, or goes straight to navigateToTransactionHistory. The card
 * picker works beside this path and changes selectedCard through selectCardDetail.
 */
#include "p2p/P2PProcessViewController.h"

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "onboarding/CardInfoBO.h"
#include "ui/CardInfoTablCell.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "p2p/MerchantTransactionCategory.h"
#include "p2p/PreviewTableViewCell.h"
#include "p2p/detail/CounterpartHeader.h"
#include "people/MessageViewController.h"
#include "people/P2pUser.h"
#include "platform/base/Decimal.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

// previewRowHeight measures the message in this font, so it has to match the font the preview cell
// draws with; otherwise long messages are cut off or leave a gap.
const Font kMessageFont = Font::fontWithNameSize("FedraSansStd-Light", 14);
// On a screen 375 points wide the message is wrapped at 375 - 58 = 317 points.
constexpr double kRowSideSpace = 58;
constexpr double kRowExtraHeight = 73;  // header 48 + 25 of margins

// Turns the weak reference held by a block back into this screen, or null once it is gone, so
// callers test the result. The button blocks must not hold the screen strongly: the screen owns
// the buttons, and the two would keep each other alive.
std::shared_ptr<P2PProcessViewController> self(const std::weak_ptr<plat::ui::ViewController>& weak) {
    return std::dynamic_pointer_cast<P2PProcessViewController>(weak.lock());
}

double windowHeight(const plat::ui::View& fallback) {
    auto* window = plat::ui::Application::sharedApplication().keyWindow();
    return window ? window->frame.size.height : fallback.frame.size.height;
}

}  // namespace

// Send and accept types need a card, requests do not. The card row, the card checks before paying
// and the 3-D Secure branch all rest on this one test, so they cannot disagree about a type.
bool P2PProcessViewController::paysWithCard() const {
    return processTransaction && (MerchantTransactionCategory::isP2PSendMoneyTrasnactionType(processTransaction->transactionType) ||
                                  MerchantTransactionCategory::isP2PAcceptTrasnactionRequest(processTransaction->transactionType));
}

void P2PProcessViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // Has to come before showSelectedCard below, which puts the selected card on the button. It
    // also replaces a card left over from an earlier opening of the same payment.
    processTransaction->setDefaultCard();
    view()->backgroundColor = Color::rgb255(0, 114, 114);
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("PREVIEW_SCREEN_TITLE"), true, false);
    customBackButton(L("EDIT_BUTTON_TEXT"));

    const double width = view()->bounds().size.width;
    // The page starts under the status and navigation bars, which the view lies under.
    const double top = boundsBelowBars().origin.y;
    // Centred by taking half the picture off the middle: at a width of 375, x is 187.5 - 35 =
    // 152.5. The round shape follows in viewDidLayoutSubviews.
    imgUser = std::make_shared<plat::ui::ImageView>(Rect{width / 2 - 35, top + 10, 70, 70});
    imgUser->layer.borderWidth = 1.5;
    imgUser->layer.borderColor = Color::whiteColor();
    view()->addSubview(imgUser);
    lblUserName = std::make_shared<plat::ui::Label>(Rect{10, top + 85, width - 20, 24});
    lblUserName->textAlignment = plat::ui::TextAlignment::Center;
    lblUserName->textColor = Color::whiteColor();
    view()->addSubview(lblUserName);
    lblMobileNumber = std::make_shared<plat::ui::Label>(Rect{10, top + 109, width - 20, 20});
    lblMobileNumber->textAlignment = plat::ui::TextAlignment::Center;
    lblMobileNumber->textColor = Color::whiteColor();
    view()->addSubview(lblMobileNumber);
    // Fills the picture and both labels, so it can run only after all three have been made.
    updateUserInfo();

    previewTable = std::make_shared<plat::ui::TableView>(Rect{0, top + 140, width, 200});
    previewTable->setTableFooterView(std::make_shared<plat::ui::View>(Rect{}));
    previewTable->backgroundColor.reset();
    previewTable->estimatedRowHeight = 100;
    previewTable->allowsSelection = false;
    // The data source dequeues by this same identifier and casts to this cell type, so both must
    // match, and the registration must come before rows are loaded.
    previewTable->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) {
            return std::make_shared<PreviewTableViewCell>(plat::ui::TableViewCellStyle::Default, id);
        },
        PreviewTableViewCell::kIdentifier);
    previewTable->dataSource = this;
    previewTable->delegate = this;
    view()->addSubview(previewTable);

    // Two lines: the note of a request is longer than the fee line of a payment.
    lblFee = std::make_shared<plat::ui::Label>(Rect{10, top + 350, width - 20, 0});
    lblFee->numberOfLines = 2;
    // The height needs the label's own font, so it is set after construction. The actions below
    // hang from it: with a line height of 20 the label is 40 high and the card row starts at top +
    // 350 + 40 + 10 = top + 400.
    lblFee->frame.size.height = 2 * lblFee->font.lineHeight();
    lblFee->textAlignment = plat::ui::TextAlignment::Center;
    lblFee->textColor = Color::whiteColor();
    view()->addSubview(lblFee);

    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    const double actionsTop = lblFee->frame.maxY() + 10;
    // The card on a row of its own, named as on the merchant screens ("Lønnskonto x.xx34"), the
    // pay button under it.
    cardView = std::make_shared<plat::ui::View>(Rect{15, actionsTop, width - 30, 44});
    cardView->layer.cornerRadius = 5;
    cardView->backgroundColor = Color::whiteColor();
    view()->addSubview(cardView);
    // The row is width - 30 wide and the button stops at width - 60. That leaves room for the
    // arrow, which runs from width - 52 to width - 40, so a tap on the button does not depend on
    // the arrow.
    btnCard = std::make_shared<plat::ui::Button>(Rect{0, 0, width - 60, 44});
    btnCard->accessibilityIdentifier = "paymentCard";
    btnCard->setTitleColorForState(Color::darkGrayColor(), plat::ui::ControlState::Normal);
    btnCard->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = self(weak)) s->showPaymentCard();
        },
        plat::ui::ControlEvents::TouchUpInside);
    cardView->addSubview(btnCard);
    imgUpArrow = std::make_shared<plat::ui::ImageView>(Rect{width - 52, 16, 12, 12});
    imgUpArrow->imageName = "up_arrow";
    imgUpArrow->hidden = true;
    cardView->addSubview(imgUpArrow);

    btnPay = std::make_shared<plat::ui::Button>(Rect{15, cardView->frame.maxY() + 10, width - 30, 44});
    btnPay->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto s = self(weak)) s->makePayment();
        },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(btnPay);

    const int64_t type = processTransaction->transactionType;
    if (paysWithCard()) {
        showSelectedCard();
        btnPay->setTitleForState(L("TOVAN_IT_BUTTON_TEXT"), plat::ui::ControlState::Normal);
        // This screen does not ask for the fee: it shows what an earlier surchargeFee answer
        // stored on the transaction.
        const std::string fee = processTransaction->transaction ? processTransaction->transaction->strTransactionFee : "";
        lblFee->setText(L("INITIAL_TRANSACTION_FEE_TEXT") + " kr " +
                        Utils::convertCurrencyToLocale(plat::Decimal::fromString(fee)));
        imgUpArrow->hidden = false;
    } else if (MerchantTransactionCategory::isP2PRequestTrasnactionType(type)) {
        cardView->hidden = true;
        // With the card row hidden, the button takes its place instead of leaving a gap. If the
        // row starts at top + 400, the button moves up from top + 454 to top + 400.
        btnPay->frame.origin.y = cardView->frame.origin.y;
        btnPay->setTitleForState(L("REQUEST_BUTTON_TEXT"), plat::ui::ControlState::Normal);
        lblFee->setText(L("MONEY_SENT_INFORMATION"));
        // Type 14 goes without the note; it also closes the flow at the end instead of opening the
        // conversation.
        lblFee->hidden = type == 14;
    }
    previewTable->reloadData();
}

// Covers a screen destroyed while its picker is still up. The picker lies in the navigation
// controller's view and would outlive the screen, with callBackSelectCard pointing at a destroyed
// object.
P2PProcessViewController::~P2PProcessViewController() { removePaymentSourcePopoverView(); }

// The card picker lies on the navigation controller's view, over whatever shows there next:
// it goes with this screen, however the screen leaves (back, the 3-D Secure page, the end of
// the flow).
void P2PProcessViewController::viewWillDisappear(bool animated) {
    BaseViewViewController::viewWillDisappear(animated);
    removePaymentSourcePopoverView();
}

void P2PProcessViewController::viewDidLayoutSubviews() {
    BaseViewViewController::viewDidLayoutSubviews();
    // Half the width turns the square picture into a circle, 35 for 70 points. The test covers a
    // layout pass that comes before viewDidLoad has made the picture.
    if (imgUser) imgUser->layer.cornerRadius = imgUser->frame.size.width / 2;
}

void P2PProcessViewController::updateUserInfo() {
    // The returned listener is kept in imageListener_ as long as the screen lives, or until the
    // next call replaces it. Without a counterpart the labels stay empty.
    if (auto user = processTransaction->p2pUser)
        imageListener_ = detail::showCounterpart(*user, *lblUserName, *lblMobileNumber, imgUser, "tovan_myprofile");
}

void P2PProcessViewController::showSelectedCard() {
    // With no card selected the helper gets a null pointer.
    CardInfoTablCell::showCardOnButton(*btnCard, processTransaction->selectedCard.get());
}

// --- preview

double P2PProcessViewController::previewRowHeight() {
    const std::string message = processTransaction->transaction ? processTransaction->transaction->strMessage : "";
    const double width = view()->bounds().size.width - kRowSideSpace;
    // The height limit of 1e9 is in effect none, so only the width makes the text wrap. A message
    // measured 34 points high gives a row of 34 + 73 = 107.
    return Utils::getSizeOftheStringWithFontWithSize(message, kMessageFont, {width, 1e9}).height + kRowExtraHeight;
}

int64_t P2PProcessViewController::tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) { return 1; }

std::shared_ptr<plat::ui::TableViewCell> P2PProcessViewController::tableViewCellForRowAtIndexPath(
    plat::ui::TableView& tableView, const plat::ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<PreviewTableViewCell>(
        tableView.dequeueReusableCellWithIdentifierForIndexPath(PreviewTableViewCell::kIdentifier, indexPath));
    // Uses the same calculation as tableViewHeightForRowAtIndexPath, so the cell's frame and the
    // row's height agree.
    cell->frame.size = {tableView.frame.size.width, previewRowHeight()};
    cell->setTransactionInfo(*processTransaction);
    cell->selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    cell->backgroundColor.reset();
    return cell;
}

double P2PProcessViewController::tableViewHeightForRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) {
    return previewRowHeight();
}

// --- card picker

void P2PProcessViewController::showPaymentCard() {
    // With no cards in the profile there is nothing to pick, and the tap is ignored.
    if (CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray.empty()) return;
    auto* navigation = navigationController();
    // paymentSourcePopover stays set until the picker is removed, fade-out included, so a quick
    // second tap cannot stack another one on top.
    if (!navigation || paymentSourcePopover) return;
    paymentSourcePopover =
        std::make_shared<PaymentSourceCardPopOver>(Rect{0, 0, view()->frame.size.width, windowHeight(*view())});
    paymentSourcePopover->designTableView(processTransaction->selectedCard);
    paymentSourcePopover->callBackSelectCard = this;
    navigation->view()->addSubview(paymentSourcePopover);
    paymentSourcePopover->alpha = 0;
    // The animation block holds this very picker, so it does not depend on the member, which may
    // be reset before the fade ends.
    auto picker = paymentSourcePopover;
    plat::ui::View::animateWithDurationAnimations(kPickerFade, [picker] { picker->alpha = 1; });
}

// The picker closes whatever was chosen. An expired card raises the alert and leaves the earlier
// selection in place, so the button and the payment still name the same card.
void P2PProcessViewController::selectCardDetail(const std::shared_ptr<CardInfoBO>& card) {
    disMissCardInfoView();
    if (!card) return;
    if (card->isCardExpired) {
        showExpireCardmessage();
        return;
    }
    processTransaction->selectedCard = card;
    showSelectedCard();
}

// Fades the picker out and removes it when the fade ends. The completion compares pointers because
// viewWillDisappear may already have removed this picker and a new one may be open by then; the
// old completion must leave that one alone.
void P2PProcessViewController::disMissCardInfoView() {
    auto picker = paymentSourcePopover;
    if (!picker) return;
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    plat::ui::View::animateWithDurationAnimationsCompletion(
        kPickerFade, [picker] { picker->alpha = 0; },
        [weak, picker](bool) {
            auto s = self(weak);
            if (s && s->paymentSourcePopover == picker) s->removePaymentSourcePopoverView();
        });
}

// Removes the picker at once, without a fade; a second call does nothing. The callback is cleared
// first because it is a plain pointer to this screen, while a running animation block can keep the
// picker alive for longer.
void P2PProcessViewController::removePaymentSourcePopoverView() {
    if (!paymentSourcePopover) return;
    paymentSourcePopover->callBackSelectCard = nullptr;
    paymentSourcePopover->removeFromSuperview();
    paymentSourcePopover.reset();
}

void P2PProcessViewController::showExpireCardmessage() {
    showRegisteredAlert(L("CARD_EXPIRED_TITLE"), L("CARD_EXPIRED_TEXT"), L("KEYPAD_OK_BUTTON_TEXT"), {}, nullptr,
                        kExpiredCardAlertTag);
}

// --- paying

void P2PProcessViewController::makePayment() {
    if (paysWithCard()) {
        const auto& card = processTransaction->selectedCard;
        // The approval names the card that pays: without one nothing may be sent.
        if (!card) return;
        // selectCardDetail refuses expired cards, but the default card set on load has not passed
        // through it, so the check is needed here too.
        if (card->isCardExpired) {
            showExpireCardmessage();
            return;
        }
    }
    // The loader goes up before the request, and the answer takes it down. If the screen is gone
    // by then, the weak lookup fails and nothing is shown or opened; leaving the screen does not
    // cancel the request here.
    showLoader();
    std::weak_ptr<plat::ui::ViewController> weak = weak_from_this();
    processTransaction->processPaymentWithCompleteHandler([weak](std::shared_ptr<Response> response) {
        if (auto s = self(weak)) {
            s->hideLoader();
            s->processTransactonResponse(response);
        }
    });
}

// Success leads to the 3-D Secure page if the approval asked for it, otherwise to the exit. A
// failed or missing response is reported first and then leaves the page as well, so another
// attempt starts from a new opening.
void P2PProcessViewController::processTransactonResponse(const std::shared_ptr<Response>& response) {
    if (response && response->isSuccess()) {
        const auto& t = processTransaction->transaction;
        // The approvePayment answer fills both the flag and the page address on the transaction.
        // Requests are kept out by paysWithCard, even if the flag is still set.
        if (paysWithCard() && t && t->isAutheticateRequired) {
            navigateTo3durlPage(t->autheticateUrl);
            return;
        }
        navigateToTransactionHistory();
        return;
    }
    ErrorHandler::instance().handleErrorWithCompletion(response ? response->responseInfo : nullptr, [](bool) {});
    navigateToTransactionHistory();
}

void P2PProcessViewController::navigateTo3durlPage(const std::string& url) {
    hideLoader();
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("send_summary page", "Send_payment", 11);
    auto page = std::dynamic_pointer_cast<D3SecureVerifyViewController>(
        instantiateRegisteredScreen("MainStoryboard", "D3SecureVerifyViewController"));
    // The cast gives null when no screen is registered or the registered one is of another class;
    // the page is then made directly. Address and delegate are set before the push, so the page
    // has them when it loads.
    if (!page) page = std::make_shared<D3SecureVerifyViewController>();
    page->setD3SecureUrl(url);
    page->setDelegate(this);
    if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
}

// Success goes on to complete the payment on the service. Failure pops the 3-D Secure page and
// returns to this screen; viewDidLoad does not run again, so the chosen card is kept and the user
// can press pay once more.
void P2PProcessViewController::d3SecureValidationSucceedWithTransactionID(bool succeeded, const std::string&) {
    if (succeeded) {
        autheticateStatus(true);
        return;
    }
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Unlike makePayment, the block here owns the screen, so the loader is taken down and the exit
// runs even if navigation has released the screen meanwhile.
void P2PProcessViewController::autheticateStatus(bool outcome) {
    showLoader();
    // The completion holds the screen until the answer.
    auto strong = std::dynamic_pointer_cast<P2PProcessViewController>(shared_from_this());
    processTransaction->autheticatePaymentStatusCompleteHandler(
        outcome, [strong](std::shared_ptr<ResponseInfo> info) { strong->processAuthenticateReponseResponseInfo(info); });
}

// Leaves first and reports the error afterwards, the reverse of processTransactonResponse. A null
// info counts as a failure.
void P2PProcessViewController::processAuthenticateReponseResponseInfo(const std::shared_ptr<ResponseInfo>& info) {
    hideLoader();
    navigateToTransactionHistory();
    if (!info || !info->isSuccess()) ErrorHandler::instance().handleErrorWithCompletion(info, [](bool) {});
}

// Chooses the exit. Types 7, 8, 9 and 14, and a counterpart whose profileStatus is "300", close
// the flow; the rest open the conversation. An unset profileStatus reads as an empty text and so
// does not close it.
void P2PProcessViewController::navigateToTransactionHistory() {
    const int64_t type = processTransaction->transactionType;
    const auto& user = processTransaction->p2pUser;
    const bool deleted = user && user->profileStatus.value_or("") == "300";
    if (type == 7 || type == 8 || type == 9 || deleted || type == 14) {
        dismissViewController();
        return;
    }
    navigateTransactionHistoryPage();
}

// The payment object can outlive this screen, so the card is taken off it before the flow closes.
void P2PProcessViewController::dismissViewController() {
    processTransaction->removeSeletcdCard();
    dismissViewControllerAnimatedCompletion(true);
}

// Drops the card before the payment is handed on, and hands it over before the push. If another
// screen class is registered under this name, it is pushed without the payment.
void P2PProcessViewController::navigateTransactionHistoryPage() {
    processTransaction->removeSeletcdCard();
    auto conversation = instantiateShellScreen("P2PPayment", "MessageViewController");
    if (auto* messages = dynamic_cast<MessageViewController*>(conversation.get()))
        messages->setTransctionDetail(processTransaction);
    if (conversation && navigationController()) navigationController()->pushViewControllerAnimated(conversation, true);
}

// Cancelling leaves the selected card on the payment; setDefaultCard replaces it when the page is
// next loaded.
void P2PProcessViewController::backButtonClickForHome() {
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("send_summary page", "Send_summary cancel", 11);
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

}  // namespace tovan
