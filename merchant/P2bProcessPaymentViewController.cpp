#include "merchant/P2bProcessPaymentViewController.h"

#include <cstdio>
#include <cstdlib>

#include "core/Localized.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "core/net/ErrorHandler.h"
#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"
#include "instore/InStoreWrapper.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2BInvoiceSecureURLInfo.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/CardInfoBO.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/Decimal.h"
#include "platform/base/Formatters.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "purchases/P2bPurchaseHistoryViewController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/AlertView.h"
#include "ui/CardInfoTablCell.h"
#include "ui/HUDProgress.h"
#include "ui/LazypicView.h"
#include "ui/PaymentProgressView.h"
#include "ui/PaymentSourceCardPopOver.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

using Category = MerchantTransactionCategory;
using plat::ui::Color;
namespace ControlState = plat::ui::ControlState;
using plat::ui::Rect;

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }
AppDelegateExtension& coordinator() { return AppDelegateExtension::sharedManager(); }

constexpr const char* kTimeOutNotification = "timeOut";

// Why a payment failed, as the person reads it: the service's own message when it refused, or
// the text of its code, or why no answer came at all. A failure view never stands without one.
std::string failureReasonOf(const std::shared_ptr<ResponseInfo>& info) {
    std::string reason = ErrorHandler::instance().getErrorMessage(info);
    return reason.empty() ? L("ERROR_CODE_1024") : reason;
}

std::string firstTen(const std::string& text) { return text.substr(0, std::min<size_t>(10, text.size())); }

// White text on a rounded coloured badge: the overdue and expired looks of an invoice.
void showDueBadge(plat::ui::Label& badge, const std::string& text, Color colour) {
    badge.setText(text);
    badge.textColor = Color::whiteColor();
    badge.backgroundColor = colour;
    badge.textAlignment = plat::ui::TextAlignment::Center;
    badge.layer.cornerRadius = badge.frame.size.height / 2;
    badge.layer.masksToBounds = true;
}

std::shared_ptr<plat::ui::Label> label(Rect frame, const std::string& id) {
    auto l = std::make_shared<plat::ui::Label>(frame);
    l->accessibilityIdentifier = id;
    return l;
}

}  // namespace

// A callable that runs the member on this screen while it still exists.
template <class F>
auto P2bProcessPaymentViewController::weakly(F f) {
    std::weak_ptr<plat::ui::ViewController> weak = shared_from_this();
    return [weak, f](auto&&... args) {
        if (auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(weak.lock()))
            f(*self, std::forward<decltype(args)>(args)...);
    };
}

P2bProcessPaymentViewController::P2bProcessPaymentViewController() {
    storyboardIdentifier = "P2bProcessPaymentViewController";
}

P2bProcessPaymentViewController::~P2bProcessPaymentViewController() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    removeFailureTaps();
    if (timeOutInstore) timeOutInstore->invalidate();
    removePaymentSourcePopoverView();
}

// --- loading

void P2bProcessPaymentViewController::viewDidLoad() {
    isInstoreTransactionTimeOut = false;
    plat::NotificationCenter::defaultCenter().post("showFlashImage");
    BaseViewViewController::viewDidLoad();
    view()->backgroundColor = Color::rgb255(0, 114, 114);
    auto& app = delegate();
    app.isUserLogin = true;
    app.isActivitTimeOut = true;
    plat::NotificationCenter::defaultCenter().post("Inactivity Logout");
    if (!transactionInProcess) transactionInProcess = std::make_shared<P2BTransactionBMO>();
    if (!transactionInProcess->transaction) transactionInProcess->transaction = std::make_shared<P2BTransactionInfo>();
    if (!transactionInProcess->merchant) transactionInProcess->merchant = std::make_shared<P2BMerchantInfo>();
    transactionInProcess->isPaymentProcess = true;

    // The views the layout holds; the failure view, the switch and the expired-invoice text
    // are hidden until needed.
    const double w = view()->bounds().size.width;
    merchantImagebackground = std::make_shared<plat::ui::ImageView>(Rect{w / 2 - 40, 74, 80, 80});
    merchantImage = std::make_shared<LazypicView>(Rect{w / 2 - 36, 78, 72, 72});
    merchantName = label({10, 160, w - 20, 24}, "merchantName");
    merchantSerialNumber = label({10, 186, w - 20, 18}, "merchantSerialNumber");
    transacationAmount = label({10, 214, w - 20, 60}, "amount");
    transctionFee = label({10, 276, w - 20, 18}, "fee");
    transactionMessage = label({10, 296, w - 20, 18}, "message");
    orderIdLable = label({10, 316, w - 20, 18}, "orderId");
    invoiceView = std::make_shared<plat::ui::View>(Rect{0, 340, w, 90});
    dueDateText = label({10, 0, w - 80, 20}, "dueDateText");
    dueDateValue = label({10, 22, w - 80, 20}, "dueDateValue");
    expireInvoiceText = label({10, 44, w - 20, 20}, "expireInvoiceText");
    expireInvoiceText->hidden = true;
    scheduleDueDateSwitch = std::make_shared<plat::ui::Switch>();
    scheduleDueDateSwitch->frame = Rect{w - 60, 0, 49, 31};
    scheduleDueDateSwitch->accessibilityIdentifier = "scheduleDueDate";
    scheduleDueDateSwitch->hidden = true;
    scheduleDueDateSwitch->addTargetActionForControlEvents(
        this, [this](plat::ui::Control& c) { schedulePaymentSwitchValueChanged(static_cast<plat::ui::Switch&>(c)); },
        plat::ui::ControlEvents::ValueChanged);
    originalInvoiceView = std::make_shared<plat::ui::View>(Rect{10, 66, w - 20, 22});
    originalInvoiceText = label({0, 0, w - 20, 22}, "originalInvoice");
    originalInvoiceView->addSubview(originalInvoiceText);
    for (const auto& v : std::vector<std::shared_ptr<plat::ui::View>>{dueDateText, dueDateValue, expireInvoiceText,
                                                                     scheduleDueDateSwitch, originalInvoiceView})
        invoiceView->addSubview(v);
    viewPaymentSource = std::make_shared<plat::ui::View>(Rect{10, 440, w - 20, 44});
    // Wide enough for the card's name and number beside its logo, clear of the arrow at the right.
    btnSelectPaymentSource = std::make_shared<plat::ui::Button>(Rect{0, 0, w - 60, 44});
    btnSelectPaymentSource->accessibilityIdentifier = "paymentCard";
    btnSelectPaymentSource->setTitleColorForState(Color::darkGrayColor(), ControlState::Normal);
    viewPaymentSource->addSubview(btnSelectPaymentSource);
    btnPay = std::make_shared<plat::ui::Button>(Rect{10, 490, w - 20, 44});
    btnPay->accessibilityIdentifier = "pay";
    imageBackground = std::make_shared<plat::ui::ImageView>(Rect{0, 64, w, 480});
    imgUpArrow = std::make_shared<plat::ui::ImageView>(Rect{w - 30, 455, 14, 14});
    paymentFailureView = std::make_shared<plat::ui::View>(Rect{0, 340, w, 200});
    paymentFailureView->hidden = true;
    failureImage = std::make_shared<plat::ui::ImageView>(Rect{w / 2 - 20, 0, 40, 40});
    failureImage->hidden = true;
    // A refusal's reason is read whole: it wraps onto as many lines as it needs, up to three.
    paymentFailureReason = label({10, 44, w - 20, 56}, "failureReason");
    paymentFailureReason->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 14);
    paymentFailureReason->numberOfLines = 3;
    paymentFailureReason->lineBreakMode = plat::ui::LineBreakMode::WordWrapping;
    failureButton = std::make_shared<plat::ui::Button>(Rect{10, 104, w - 20, 44});
    failureButton->accessibilityIdentifier = "failure";
    failureButton->hidden = true;
    for (const auto& v : std::vector<std::shared_ptr<plat::ui::View>>{failureImage, paymentFailureReason, failureButton})
        paymentFailureView->addSubview(v);
    dotAminationView = std::make_shared<PaymentProgressView>();
    for (const auto& v : std::vector<std::shared_ptr<plat::ui::View>>{
             imageBackground, merchantImagebackground, merchantImage, merchantName, merchantSerialNumber,
             transacationAmount, transctionFee, transactionMessage, orderIdLable, invoiceView, viewPaymentSource,
             imgUpArrow, btnPay, paymentFailureView, dotAminationView})
        view()->addSubview(v);

    showNavigationBarEntity();
    transactionInProcess->setDefaultcard();
    updateDesignScreen();
    loadMerchantInfo();
    if (transactionInProcess->merchantTransactionType == 22) {
        observesTimeOut_ = true;
        plat::NotificationCenter::defaultCenter().addObserver(this, kTimeOutNotification, [this](const plat::Notification&) {
            if (observesTimeOut_) timeOutFunctionCall();
        });
    }
    if (app.isLoginFromNewDevice) {
        app.showAlertForNewDeviceLoginWithCallerViewController(shared_from_this());
    } else {
        showBankIdAutheticationForPendingTransaction();
    }
    loadPaymentInfo();

    const int64_t type = transactionInProcess->merchantTransactionType;
    if (Category::isInstoreTransactiontype(type)) {
        instoreTransactionUpdate();
        return;
    }
    auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
    plat::dispatchMainAfter(0.3, [self, type] {
        if (Category::isTrancationProcessCall(type)) {
            // Accepted without a tap, but never a payment the service has already settled.
            if (self->refusedAsAlreadyServed()) return;
            self->startPaymentProcess();
        } else if (Category::isTrancationRejectCall(type)) {
            HUDProgress::showWithStatus(L("PAYMENT_CANCEL_TEXT"));
            self->rejectTransactionRequest();
        }
    });
}

void P2bProcessPaymentViewController::addBarButton(bool left, const std::string& title,
                                                   void (P2bProcessPaymentViewController::*action)()) {
    auto item = std::make_shared<plat::ui::BarButtonItem>();
    item->title = title;
    item->accessibilityIdentifier = left ? "left" : "right";
    item->action = weakly([action](P2bProcessPaymentViewController& s, plat::ui::BarButtonItem&) { (s.*action)(); });
    if (left) navigationItem.setLeftBarButtonItem(item);
    else navigationItem.setRightBarButtonItem(item);
}

void P2bProcessPaymentViewController::showNavigationBarEntity() {
    navigationItem.titleView.reset();
    navigationItem.setLeftBarButtonItem(nullptr);
    navigationItem.setRightBarButtonItem(nullptr);
    navigationItem.hidesBackButton = true;
    const auto& t = *transactionInProcess;
    const int64_t type = t.merchantTransactionType;
    if (Category::isTrancationP2bSend(type)) {
        customBackButton(L("EDIT_BUTTON_TEXT"));
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("PAYMENT_DETAIL_TEXT"), true, false);
    } else if (type == 22) {
        addBarButton(true, L("CANCEL_BUTTON_TEXT"), &P2bProcessPaymentViewController::cancelInAppPayment);
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("CONFIRM_PAYMENT"), true, true);
    } else if (Category::isTrancationP2bAndEcommRequest(type)) {
        addBarButton(false, L("CANCEL_BUTTON_TEXT"), &P2bProcessPaymentViewController::rejectTransaction);
        showBackButton();
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("CONFIRM_PAYMENT"), true, true);
        enableNextButton();  // Cancel works at once, so it is not shown dimmed
    } else if (Category::isInstoreTransactiontype(type)) {
        addBarButton(false, L("CANCEL_BUTTON_TEXT"), &P2bProcessPaymentViewController::cancelInstoreTransaction);
        enableNextButton();
        const bool amountKnown = type == 27 || type == 28 || type == 33;
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L(amountKnown ? "CONFIRM_PAYMENT" : "READY_TO_PAY_TEXT"),
                                                                     false, false);
    } else if (Category::isTrancationTypeInvoice(type)) {
        addBarButton(false, L("REMOVE_TEXT"), &P2bProcessPaymentViewController::removeInvoiceTransaction);
        showBackButton();
        const bool expired = t.transaction && t.transaction->tovanTransactionStatus == 21;
        showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L(expired ? "EXPIRED_INVOICE" : "CONFIRM_INVOICE"),
                                                                     true, true);
    } else if (Category::isTransactionTypeMiniStore(type)) {
        customBackButton(L("BACK_BUTTON_TITLE"));
        addBarButton(false, L("CANCEL_BUTTON_TEXT"), &P2bProcessPaymentViewController::cancelMiniStoreTransaction);
        navigationItem.rightBarButtonItem()->setTitleTextAttributesForState(
            plat::ui::TextAttributes{plat::ui::Font::fontWithNameSize("FedraSansStd-Medium", 15), Color::whiteColor()},
            ControlState::Normal);
        navigationItem.title = L("CONFIRM_ORDER");
    }
}

void P2bProcessPaymentViewController::showBackButton() {
    customBackButton(L(transactionInProcess->enumAplicationNavigation == 5 ? "HOME_SCREEN_TITLE" : "BACK_BUTTON_TITLE"));
    enableNextButton();
}

void P2bProcessPaymentViewController::loadMerchantInfo() {
    const auto& m = *transactionInProcess->merchant;
    merchantImage->hidden = false;
    merchantImagebackground->hidden = false;
    if (m.merchantImage.logoId != 0) {
        merchantImage->getImagefromCacheWithP2bUserorNot(m.merchantImage.logoUrl, 2);
    } else {
        merchantImage->image = plat::Image::imageNamed("icnbusinessmain");
        merchantImage->imageName = "icnbusinessmain";
    }
    merchantName->setText(m.saleUnitName.value_or(""));
    merchantSerialNumber->setText("#" + m.serialNumber.value_or("") + " " + m.companyName.value_or(""));
}

void P2bProcessPaymentViewController::loadPaymentInfo() {
    const auto& p = *transactionInProcess;
    const auto& t = *p.transaction;
    const plat::Decimal value = plat::Decimal::fromString(t.amount);
    if (value.isNaN()) {
        // No amount yet (a terminal whose cashier has not keyed it): nothing to show.
        transacationAmount->setText("");
    } else {
        // "Kr " small, the whole kroner large, the two decimals small again.
        plat::ui::AttributedString text("Kr " + Utils::convertCurrencyToLocale(value));
        const size_t length = text.length();
        auto sized = [&text](size_t from, size_t count, double points) {
            plat::ui::AttributedString::Run run;
            run.range = {from, count};
            run.font = plat::ui::Font::fontWithNameSize("FedraSansStd-Light", points);
            text.addAttributes(run);
        };
        sized(0, std::min<size_t>(3, length), 20);
        if (length > 3) sized(3, length - 3, 50);
        if (length >= 2) sized(length - 2, 2, 18);
        transacationAmount->setAttributedText(text);
    }
    const plat::Decimal fee = plat::Decimal::fromString(p.surchrgeFee);
    if (!p.surchrgeFee.empty() && !fee.isNaN() && fee > plat::Decimal(0)) {
        transctionFee->font = plat::ui::Font::fontWithNameSize("Helvetica", 12);
        transctionFee->setText("(" + L("INITIAL_TRANSACTION_FEE_TEXT") + " kr " + Utils::convertCurrencyToLocale(fee) + ")");
    }
    transactionMessage->setText(t.transactionText);
    if (!t.orderId.empty()) orderIdLable->setText(L("ORDER_ID_TEXT") + ": " + t.orderId);
    if (Category::isTrancationTypeInvoice(p.merchantTransactionType)) {
        loadInvoiceDetailsUI();
    } else {
        invoiceView->hidden = true;
        invoiceInfoHeight = 40;
    }
}

void P2bProcessPaymentViewController::updateDesignScreen() {
    btnPay->exclusiveTouch = true;
    btnPay->layer.cornerRadius = 5;
    btnPay->layer.masksToBounds = true;
    // Its white title needs a ground of its own; the screen under it is near-white.
    btnPay->backgroundColor = Color::rgb255(0, 114, 115);
    btnPay->addTargetActionForControlEvents(
        this, weakly([](P2bProcessPaymentViewController& s, plat::ui::Control&) { s.btnPayClickTouchUpInsight(); }),
        plat::ui::ControlEvents::TouchUpInside);
    btnPay->setTitleForState(L("PAY_NOW_BUTTON_TEXT"), ControlState::Normal);
    btnSelectPaymentSource->exclusiveTouch = true;
    btnSelectPaymentSource->addTargetActionForControlEvents(
        this, weakly([](P2bProcessPaymentViewController& s, plat::ui::Control&) { s.showPaymentCard(); }),
        plat::ui::ControlEvents::TouchUpInside);
    if (const auto& card = transactionInProcess->selectedCard) showSelectedCard(*card);
    failureButton->setTitleForState(L("TAP_TO_PROCEED_TEXT"), ControlState::Normal);
    // The screen under it is near-white: the app's teal, not the button's white.
    failureButton->setTitleColorForState(Color::rgb255(0, 114, 115), ControlState::Normal);
    failureButton->exclusiveTouch = true;
    imageBackground->image = plat::Image::imageNamed("imgbottomreceipt");
    imageBackground->imageName = "imgbottomreceipt";
    merchantImage->layer.cornerRadius = merchantImage->frame.size.width / 2;
    merchantImage->layer.masksToBounds = true;
    dueDateText->setText(L("DUE_DATE_TEXT"));
    expireInvoiceText->setText(L("EXPIRED_INVOICE_MESSAGE"));
    originalInvoiceText->setText(L("ORIGINAL_INVOICE_TEXT"));
    for (const auto& l : {dueDateText, expireInvoiceText, originalInvoiceText}) l->adjustsFontSizeToFitWidth = true;
    originalInvoiceView->addGestureRecognizer(std::make_shared<plat::ui::TapGestureRecognizer>(
        weakly([](P2bProcessPaymentViewController& s, plat::ui::GestureRecognizer&) { s.loadInvoiceDetail(); })));
    imgUpArrow->hidden = false;
    leftSpacingBtn = 10;
}

void P2bProcessPaymentViewController::showAndHidePayButton(bool hide) {
    btnPay->hidden = hide;
    viewPaymentSource->hidden = hide;
}

// --- paying

bool P2bProcessPaymentViewController::isAlreadyServed() const {
    switch (transactionInProcess->transaction->tovanTransactionStatus) {
        case 2: case 3: case 4: case 6: case 7: case 10: case 13: case 14: case 16: case 17: case 20: case 21: case 22:
            return true;
        default:
            return false;
    }
}

bool P2bProcessPaymentViewController::refusedAsAlreadyServed() {
    if (!isAlreadyServed()) return false;
    delegate().customAlertMessageButton(L("ERROR_TEXT"), L("REQUEST_ALREADY_SERVED"), L("OK_BUTTON_TEXT"));
    return true;
}

void P2bProcessPaymentViewController::btnPayClickTouchUpInsight() {
    // The terminal ended the payment (or its time ran out) while this screen still offered it:
    // say why instead of asking the service to approve what the terminal no longer waits for.
    if (instoreTransactonfail()) return;
    btnPay->userInteractionEnabled = false;
    bankIdRequiredValidateInApp = false;
    if (!isPossibleToMakeCurrentTransactionFromSelectedCard(transactionInProcess->selectedCard)) {
        btnPay->userInteractionEnabled = true;
        return;
    }
    // A payment the service has already settled is never sent again.
    if (refusedAsAlreadyServed()) {
        btnPay->userInteractionEnabled = true;
        return;
    }
    if (isBankIdRequired) {
        showAlertForBankIdAuthetication();
        btnPay->userInteractionEnabled = true;
        return;
    }
    if (isPaymentScheduled) {
        showLoader();
        initiateSchedulePayment();
    } else {
        startPaymentProcess();
    }
}

void P2bProcessPaymentViewController::startPaymentProcess() {
    removeInstoreTimeOut();
    approving_ = true;
    makePaymentStartAnimation(L("IN_APP_PAYMENT_PROCESSING_TEXT"));
    auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
    plat::dispatchMainAfter(0.3, [self] {
        self->transactionInProcess->approveTransaction(
            [self](std::shared_ptr<Response> response) { self->processApprovePaymentResponce(response); });
        delegate().isRefreshRequiredForPurchaseList = true;
    });
}

void P2bProcessPaymentViewController::makePaymentStartAnimation(const std::string& status) {
    navigationItem.setLeftBarButtonItem(nullptr);
    navigationItem.setRightBarButtonItem(nullptr);
    HUDProgress::showWithStatus(status);
}

void P2bProcessPaymentViewController::processApprovePaymentResponce(const std::shared_ptr<Response>& response) {
    approving_ = false;
    btnPay->userInteractionEnabled = true;
    if (response && response->isSuccess()) {
        // An in-app order the operator had paid already: nothing was charged now. The person
        // hears so, and the shop's app gets the earlier payment's result.
        if (transactionInProcess->merchantTransactionType == 22 && transactionInProcess->transaction->isPaid()) {
            HUDProgress::dismiss();
            refusedAsAlreadyServed();
            processSucessInappTrasnaction();
            return;
        }
        if (transactionInProcess->transaction->is3DAuthenticationRequired) navigate3dSecurePage();
        else processSuccessPayment();
        return;
    }
    saveTransactionMerchantTodatabase();
    errorWhileProcessingTransaction(response);
}

void P2bProcessPaymentViewController::navigate3dSecurePage() {
    HUDProgress::dismiss();
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("send_summary page", "Send_payment", 11);
    auto page = instantiateRegisteredScreen("MainStoryboard", "D3SecureVerifyViewController");
    if (!page || !navigationController()) {
        // Without the issuer's page the check cannot be passed: the service decides on a NO.
        autheticateTransactionProcessPayment(false);
        return;
    }
    if (auto secure = std::dynamic_pointer_cast<D3SecureVerifyViewController>(page)) {
        secure->setD3SecureUrl(transactionInProcess->transaction->secure3dUrl);
        secure->setDelegate(this);
        secure->setIsFromMerchnatPaymnet(true);
    }
    navigationController()->pushViewControllerAnimated(page, true);
}

void P2bProcessPaymentViewController::d3SecureValidationSucceedWithTransactionID(bool succeeded, const std::string&) {
    hideLoader();
    autheticateTransactionProcessPayment(succeeded);
    if (auto* navigation = navigationController(); navigation && navigation->topViewController().get() != this)
        navigation->popViewControllerAnimated(false);
}

void P2bProcessPaymentViewController::autheticateTransactionProcessPayment(bool succeeded) {
    if (instoreTransactonfail()) {
        HUDProgress::dismiss();
        return;
    }
    HUDProgress::showWithStatus(L("IN_APP_PAYMENT_PROCESSING_TEXT"));
    transactionInProcess->autheticateTrasnactionWithAutheticationStatusWithCompleteHandler(
        succeeded, weakly([](P2bProcessPaymentViewController& s, std::shared_ptr<Response> r) { s.processAutheticateResponce(r); }));
}

void P2bProcessPaymentViewController::processAutheticateResponce(const std::shared_ptr<Response>& response) {
    if (response && response->isSuccess()) {
        processSuccessPayment();
        return;
    }
    saveTransactionMerchantTodatabase();
    errorWhileProcessingTransaction(response);
}

void P2bProcessPaymentViewController::processSuccessPayment() {
    // The list may have reloaded while the payment was still open (the issuer's check, a
    // profile refresh under this screen): it loads again once the payment is paid.
    delegate().isRefreshRequiredForPurchaseList = true;
    saveTransactionMerchantTodatabase();
    screenFlowAfterSucessPayment();
}

void P2bProcessPaymentViewController::saveTransactionMerchantTodatabase() {
    if (!Category::isMerchantTransactionIsNeedToSaveDataBase(transactionInProcess->merchantTransactionType)) return;
    transactionInProcess->merchant->insertSelectedMerchantToDatabaseForMerchantOperationTypeWithCompletionHandler(1, [](bool) {});
}

void P2bProcessPaymentViewController::screenFlowAfterSucessPayment() {
    HUDProgress::showSuccessWithStatus(L("IN_APP_PAYMENT_SUCCESS_MESSAGE_TEXT"));
    plat::dispatchMainAfter(0.3, weakly([](P2bProcessPaymentViewController& s) {
        const int64_t type = s.transactionInProcess->merchantTransactionType;
        if (type == 22) {
            s.processSucessInappTrasnaction();
        } else if (Category::isTransactionTypeMiniStore(type)) {
            s.transactionInProcess->loadTransactionHistoryDetailsWithCompletionHandler(
                s.weakly([](P2bProcessPaymentViewController& me, std::shared_ptr<Response> r) {
                    if (r && r->isSuccess() && !me.transactionInProcess->transaction->zudodedReceiptURL.empty())
                        me.navigateToMiniStoreReceipt();
                    else
                        me.navigateTransactionDetail();
                }));
        } else {
            s.navigateTransactionDetail();
        }
    }));
}

void P2bProcessPaymentViewController::processSucessInappTrasnaction() {
    InterAppCommunicationManager::sharedManager().answerPaidWithTransactionId(
        transactionInProcess->transaction->tovanTransactionId);
    screenFlowForInappTransaction();
}

void P2bProcessPaymentViewController::screenFlowForInappTransaction() {
    observesTimeOut_ = false;
    plat::NotificationCenter::defaultCenter().removeObserver(this, kTimeOutNotification);
    if (transactionInProcess->enumAplicationNavigation == 5) {
        auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
        dismissViewControllerAnimatedCompletion(false, [self] { self->navigateToHomeScreen(); });
    } else {
        navigateToTransactionHistory();
    }
}

void P2bProcessPaymentViewController::errorWhileProcessingTransaction(const std::shared_ptr<Response>& response) {
    HUDProgress::dismiss();
    auto info = response && response->responseInfo ? response->responseInfo : std::make_shared<ResponseInfo>();
    if (info->responseCode == "9136") {
        showAndHidePayButton(false);
        showNavigationBarEntity();
        isBankIdRequired = true;
        showAlertForBankIdAuthetication();
        return;
    }
    paymentProcessStatus = info->isClientError() ? 5 : 2;
    processFailurePaymentWithReasonOfError(L("PAYMENT_FAILED_TEXT"), failureReasonOf(info));
}

// --- the failure view

void P2bProcessPaymentViewController::processFailurePaymentWithReasonOfError(const std::string& status,
                                                                             const std::string& reason) {
    removeInstoreTimeOut();
    closeWhatCoversThePayment();
    if (auto* navigation = navigationController()) navigation->setTitle("");
    navigationItem.setLeftBarButtonItem(nullptr);
    navigationItem.setRightBarButtonItem(nullptr);
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(status, false, false);
    showAndHidePayButton(true);
    failureButton->hidden = false;
    paymentFailureView->hidden = false;
    failureImage->hidden = false;
    dotAminationView->hidden = true;
    paymentFailureReason->textColor = Color::rgb255(224, 20, 128);
    paymentFailureReason->setText(reason);
    if (transactionInProcess->merchantTransactionType == 22) {
        failureButton->setBackgroundImageForState(plat::Image::imageNamed("buttonBackground"), ControlState::Normal);
        failureButton->layer.cornerRadius = 5;
        failureButton->layer.masksToBounds = true;
        failureButton->setTitleForState(L("FAILED_INAPP_TRANSACTION_BUTTON_PREFIX") + " " +
                                            transactionInProcess->merchant->saleUnitName.value_or(""),
                                        ControlState::Normal);
        failureButton->setImageForState(plat::Image::imageNamed("icnCancel"), ControlState::Normal);
        failureButton->setTitleColorForState(Color::rgb255(0, 114, 114), ControlState::Normal);
    }
    // Each failure view adds a recogniser of its own; a tap removes the one that fired, and
    // leaving the screen removes them all.
    addFailureTap();
}

// An ended payment is shown by its failure view and nothing may still offer to go on with it:
// the card picker goes at once (a card tapped there would reach the failure view's tap), and
// so does the card issuer's page this screen opened, which would still ask to confirm.
void P2bProcessPaymentViewController::closeWhatCoversThePayment() {
    removePaymentSourcePopoverView();
    auto* navigation = navigationController();
    if (!navigation) return;
    auto page = std::dynamic_pointer_cast<D3SecureVerifyViewController>(navigation->topViewController());
    if (!page || page->delegate.get() != static_cast<d3SecurevalidationDelegate*>(this)) return;
    hideLoader();
    navigation->popToViewControllerAnimated(this, false);
}

void P2bProcessPaymentViewController::addFailureTap() {
    auto tap = std::make_shared<plat::ui::TapGestureRecognizer>(
        weakly([](P2bProcessPaymentViewController& s, plat::ui::GestureRecognizer& r) { s.tapOnPaymentFailed(r); }));
    auto* navigation = navigationController();
    (navigation ? navigation->view() : view())->addGestureRecognizer(tap);
    failureTaps_.push_back(tap);
}

void P2bProcessPaymentViewController::removeFailureTaps() {
    for (const auto& tap : failureTaps_)
        if (auto* host = tap->view()) host->removeGestureRecognizer(tap);
    failureTaps_.clear();
}

// The card picker lies on the navigation controller's view, over whatever shows there next:
// it goes with this screen, however the screen leaves (back, a tab switch, a dismissal).
void P2bProcessPaymentViewController::viewWillDisappear(bool animated) {
    BaseViewViewController::viewWillDisappear(animated);
    removePaymentSourcePopoverView();
}

// The recognisers sit on the navigation controller's view, which the screens above this one
// share: a tap there must not lead on from a failure view nobody sees.
void P2bProcessPaymentViewController::viewDidDisappear(bool animated) {
    BaseViewViewController::viewDidDisappear(animated);
    failureTapAwaited_ = !failureTaps_.empty();
    removeFailureTaps();
}

// Back on screen, a failure view that was still waiting for its tap takes one again.
void P2bProcessPaymentViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    if (!failureTapAwaited_) return;
    failureTapAwaited_ = false;
    if (paymentFailureView && !paymentFailureView->hidden) addFailureTap();
}

void P2bProcessPaymentViewController::tapOnPaymentFailed(plat::ui::GestureRecognizer& recognizer) {
    std::shared_ptr<plat::ui::GestureRecognizer> fired = recognizer.shared_from_this();
    const int64_t type = transactionInProcess->merchantTransactionType;
    const bool inStore = Category::isInstoreTransactiontype(type);
    // She read why the payment ended, phone in hand: the terminal answers her next hold.
    if (inStore && paymentProcessStatus != 0) InStoreWrapper::instance().paymentEndLeft();
    switch (paymentProcessStatus) {
        case 2:
            if (type == 22) processInappPaymentFailTransaction();
            else if (Category::isTrancationP2bSend(type)) processFailTransactionForP2BSendMoney();
            else if (Category::isTransactionTypeMiniStore(type)) processFailedTransactionForMinistore();
            else navigateToTransactionHistory();
            break;
        case 3:
            navigateTransactionDetail();
            break;
        case 4:
            if (inStore && !transactionInProcess->transaction->tovanTransactionId.empty()) navigateToTransactionHistory();
            else backButtonClickForHome();
            break;
        case 5:
            if (Category::isTrancationP2bSend(type)) {
                processFailTransactionForP2BSendMoney();
            } else if (Category::isTransactionTypeMiniStore(type)) {
                auto presenter = presentingViewController() ? presentingViewController()->shared_from_this() : nullptr;
                dismissViewControllerAnimatedCompletion(false, [presenter] {
                    if (presenter) presenter->dismissViewControllerAnimatedCompletion(true);
                });
            } else {
                backButtonClickForHome();
            }
            break;
        default:
            break;
    }
    if (auto* host = fired->view()) host->removeGestureRecognizer(fired);
    std::erase(failureTaps_, fired);
}

void P2bProcessPaymentViewController::processFailTransactionForP2BSendMoney() {
    if (transactionInProcess->merchantTransactionType == 3) dismissViewControllerAnimatedCompletion(true);
    else navigateToTransactionHistory();
}

void P2bProcessPaymentViewController::processFailedTransactionForMinistore() {
    if (transactionInProcess->merchantTransactionType != 24) {
        navigateToTransactionHistory();
        return;
    }
    auto presenter = presentingViewController() ? presentingViewController()->shared_from_this() : nullptr;
    dismissViewControllerAnimatedCompletion(false, [presenter] {
        if (presenter && presenter->isBeingPresented()) presenter->dismissViewControllerAnimatedCompletion(true);
    });
}

void P2bProcessPaymentViewController::processInappPaymentFailTransaction() {
    InterAppCommunicationManager::sharedManager().paymentCompletedWithSuccessAndMessageWithErrorCode(false, "", "403");
    screenFlowForInappTransaction();
}

void P2bProcessPaymentViewController::timeOutFunctionCall() {
    if (transactionInProcess->merchantTransactionType == 22) processInappPaymentFailTransaction();
}

// --- BankID step-up

void P2bProcessPaymentViewController::showBankIdAutheticationForPendingTransaction() {
    auto& inApp = InterAppCommunicationManager::sharedManager();
    if (inApp.intErrorTag != 9136) return;
    inApp.intErrorTag = 0;
    isBankIdRequired = true;
    bankIdRequiredValidateInApp = true;
    showAlertForBankIdAuthetication();
}

void P2bProcessPaymentViewController::showAlertForBankIdAuthetication() {
    delegate().showBankIdAutheticationForPendingTransactionOnViewControllerWithAlertMessage(
        shared_from_this(), L("ALERT_REACHED_TRANSACTION_LIMIT_TEXT"), BankIdStep::StepUp);
}

void P2bProcessPaymentViewController::bankIDValidationCompletedWithSuccessClickOnCancelButton(bool success, bool) {
    btnPay->userInteractionEnabled = true;
    if (success) {
        CustomerProfile::customerProfileShareInstance()->getUserLimitsdetailfromWebservice(
            weakly([](P2bProcessPaymentViewController& s, const std::any& result, int64_t code, int64_t tag) {
                s.checkWebservicewithResponceWitherrortagWithServicetag(result, code, tag);
            }));
        isBankIdRequired = false;
        if (!instoreTransactonfail() && !bankIdRequiredValidateInApp) btnPayClickTouchUpInsight();
        return;
    }
    isBankIdRequired = true;
    if (!instoreTransactonfail()) {
        showAndHidePayButton(false);
        showNavigationBarEntity();
    }
    // A page that sent no code said which cap it met; gone, it leaves her the refusal in words,
    // or the pay button would seem to have done nothing.
    if (BankIDValidationViewController::tellsRefusal())
        delegate().customAlertMessageButton("", L(BankIDValidationViewController::endTextKey(false)),
                                            L("OK_BUTTON_TEXT"));
}

// --- navigation

void P2bProcessPaymentViewController::navigateTransactionDetail() {
    removeInstoreTimeOut();
    auto screen = instantiateShellScreen("MainStoryboard", "P2bPaymentDetailViewController");
    if (auto* detail = dynamic_cast<P2bPaymentDetailViewController*>(screen.get()))
        detail->setTransactionBMO(transactionInProcess);
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

void P2bProcessPaymentViewController::navigateToTransactionHistory() {
    removeInstoreTimeOut();
    registerPlaceholderScreen("MainStoryboard", "P2bPurchaseHistoryViewController");
    auto screen = instantiateShellScreen("MainStoryboard", "P2bPurchaseHistoryViewController");
    // The history shows this payment's merchant and goes back along this payment's road.
    if (auto* history = dynamic_cast<P2bPurchaseHistoryViewController*>(screen.get()))
        history->setObjMerchantTransactionHistory(transactionInProcess);
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

void P2bProcessPaymentViewController::navigateToMiniStoreReceipt() {
    // The receipt page of this order, opened from the payment's result.
    auto screen = P2bPaymentDetailViewController::miniStoreReceiptViewControllerForTransaction(transactionInProcess, 1);
    if (auto* navigation = navigationController(); navigation && screen) navigation->pushViewControllerAnimated(screen, true);
}

void P2bProcessPaymentViewController::navigateToHomeScreen() {
    removeInstoreTimeOut();
    plat::NotificationCenter::defaultCenter().post("gotoHome");
    coordinator().makeExternalPaymentNil();
}

void P2bProcessPaymentViewController::backButtonClickForHome() {
    removeInstoreTimeOut();
    const int64_t type = transactionInProcess->merchantTransactionType;
    auto* navigation = navigationController();
    if (Category::initiatePaymentP2BRequestFromHomeScreen(type)) {
        // A screen that is its navigation's root (a request opened from a purchase history)
        // is closed instead: popping would leave it up.
        if (navigation && navigation->viewControllers().size() > 1) navigation->popViewControllerAnimated(true);
        else dismissViewControllerAnimatedCompletion(true);
    } else if (Category::initiatePaymentP2BRequestFromNotificatonScreen(type) || Category::isInstoreTransactiontype(type)) {
        const bool home = transactionInProcess->enumAplicationNavigation == 5;
        dismissViewControllerAnimatedCompletion(true, [home] {
            if (home) plat::NotificationCenter::defaultCenter().post("gotoHome");
            coordinator().makeExternalPaymentNil();
        });
    } else if (Category::isTrancationP2bSend(type) || Category::isTransactionTypeMiniStore(type)) {
        if (navigation) navigation->popViewControllerAnimated(true);
    }
}

void P2bProcessPaymentViewController::removeInstoreTimeOut() {
    if (!timeOutInstore) return;
    timeOutInstore->invalidate();
    timeOutInstore.reset();
    isInstoreTransactionTimeOut = false;
}

bool P2bProcessPaymentViewController::instoreTransactonfail() {
    const int64_t type = transactionInProcess->merchantTransactionType;
    if (!Category::isInstoreTransactiontype(type)) return false;
    if (type != 31 && !isInstoreTransactionTimeOut) return false;
    // A terminal end during 3-D Secure or BankID shows why the terminal ended it, not a user
    // cancel.
    terminalError(type == 31 ? static_cast<unsigned>(transactionInProcess->instoreTransactionCancelReason) : 2);
    return true;
}

void P2bProcessPaymentViewController::instoreTransactionUpdate() {
    if (!transactionInProcess) return;
    switch (transactionInProcess->merchantTransactionType) {
        case 27:
        case 33: return transactionAvailableForInstore();
        case 26:
        case 32: return navigateTransactionDetail();
        case 28: return btnPayClickTouchUpInsight();
        case 29: return connetTerminal();
        case 30:
        case 31:
        case 34: return terminalError(static_cast<unsigned>(transactionInProcess->instoreTransactionCancelReason));
        case 35: {
            auto weak = std::weak_ptr<ViewController>(shared_from_this());
            InStoreWrapper::instance().updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(0, true, [weak] {
                if (auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(weak.lock()))
                    self->navigateTransactionDetail();
            });
            return;
        }
        default: return;
    }
}

void P2bProcessPaymentViewController::connetTerminal() {
    showAndHidePayButton(true);
    if (failureImage) failureImage->hidden = true;
    if (paymentFailureView) paymentFailureView->hidden = false;
    if (dotAminationView) {
        dotAminationView->hidden = false;
        dotAminationView->initialize();
        dotAminationView->startAnimation();
    }
    if (paymentFailureReason) {
        // Grey: the label may still hold the pink of an earlier failure.
        paymentFailureReason->textColor = Color::rgb255(89, 90, 91);
        paymentFailureReason->setText(plat::Localization::localizedString("WAIT_FOR_AMOUNT_TEXT") + "..");
    }
    if (merchantImage) merchantImage->hidden = true;
    if (merchantImagebackground) merchantImagebackground->hidden = true;
    if (merchantName) merchantName->setText(plat::Localization::localizedString("CONNECTED_TO_TERMINAL_TEXT"));
    if (merchantSerialNumber) merchantSerialNumber->setText("");
}

void P2bProcessPaymentViewController::transactionAvailableForInstore() {
    if (dotAminationView) dotAminationView->stopAnimation();
    navigationItem.title = plat::Localization::localizedString("CONFIRM_PAYMENT");
    if (paymentFailureView) paymentFailureView->hidden = true;
    startInstoreTimeOut();
    showAndHidePayButton(false);
    if (merchantImage) merchantImage->hidden = false;
    if (merchantImagebackground) merchantImagebackground->hidden = false;
    loadMerchantInfo();
    loadPaymentInfo();
}

void P2bProcessPaymentViewController::startInstoreTimeOut() {
    if (timeOutInstore) timeOutInstore->invalidate();
    const int64_t configured = AppDelegateExtension::sharedManager().instoreTimeOutValue;
    const double seconds = configured > 0 ? static_cast<double>(configured) : 120.0;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    timeOutInstore = plat::Timer::scheduled(seconds, false, [weak](plat::Timer&) {
        if (auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(weak.lock())) self->timeOutInstoreTransaction();
    });
}

void P2bProcessPaymentViewController::timeOutInstoreTransaction() {
    isInstoreTransactionTimeOut = true;
    transactionInProcess->merchantTransactionType = 30;
    terminalError(2);
}

void P2bProcessPaymentViewController::terminalError(unsigned reason) {
    if (timeOutInstore) timeOutInstore->invalidate();
    timeOutInstore.reset();
    navigationItem.setLeftBarButtonItem(nullptr);
    navigationItem.setRightBarButtonItem(nullptr);
    if (dotAminationView) dotAminationView->stopAnimation();
    processFailurePaymentWithReasonOfError(plat::Localization::localizedString("PAYMENT_FAILED_TEXT"),
                                           Utils::getTransactionStatus(reason));
    paymentProcessStatus = 5;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto done = [weak](const std::shared_ptr<Response>& reply) {
        if (auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(weak.lock())) {
            self->paymentProcessStatus = 2;
            self->instoreEndAnswered(reply);
        }
    };
    if (reason == 2) {
        InStoreWrapper::instance().updateTransactionForBackendUpdateTransactionRequiredWithReply(2, true, done);
        return;
    }
    if (transactionInProcess->transaction && !transactionInProcess->transaction->tovanTransactionId.empty())
        transactionInProcess->updateInstoreTransactionWithComplehandler(reason, done);
}

void P2bProcessPaymentViewController::instoreEndAnswered(const std::shared_ptr<Response>& reply) {
    constexpr int32_t kPaid = 3;
    const auto& t = transactionInProcess->transaction;
    if (!reply || !reply->isSuccess() || !t || t->tovanTransactionStatus != kPaid) return;
    const int64_t type = transactionInProcess->merchantTransactionType;
    if (type == 32 || type == 36) return;  // the approve's answer has shown the receipt
    transactionInProcess->merchantTransactionType = 32;
    // An approve still out brings the receipt with its answer.
    if (!approving_) processSuccessPayment();
}

void P2bProcessPaymentViewController::instoreWebserviceError(const std::shared_ptr<ResponseInfo>& info) {
    paymentProcessStatus = 2;
    transactionInProcess->merchantTransactionType = 30;
    processFailurePaymentWithReasonOfError(plat::Localization::localizedString("PAYMENT_FAILED_TEXT"),
                                           failureReasonOf(info));
}

// --- invoices

void P2bProcessPaymentViewController::loadInvoiceDetailsUI() {
    const auto& t = *transactionInProcess->transaction;
    const int32_t status = t.tovanTransactionStatus;
    if (!t.dueIn.empty()) {
        const int64_t days = plat::loose::integerValue(t.dueIn);
        if (days == 0) {
            dueDateValue->setText(L("TODAY"));
            if (status == 22) updateConfirmationForScheduledPayment();
        } else if (days < 0) {
            if (status == 21) loadExpiredInvoicePaymentUI();
            else loadOverDueInvoicePaymentUI();
        } else {
            if (status == 22) updateConfirmationForScheduledPayment();
            else loadScheduledPaymentUI();
        }
    }
    if (status == 21) {
        expireInvoiceText->hidden = false;
        showAndHidePayButton(true);
    } else {
        btnPay->setTitleForState(L("PAY_NOW_BUTTON_TEXT"), ControlState::Normal);
        expireInvoiceText->hidden = true;
    }
}

void P2bProcessPaymentViewController::loadOverDueInvoicePaymentUI() {
    const int64_t n = std::llabs(plat::loose::integerValue(transactionInProcess->transaction->dueIn));
    showDueBadge(*dueDateValue, " " + std::to_string(n) + " " + L(n <= 1 ? "day" : "days") + " " + L("OVER_DUE") + "    ",
                 Color::rgb255(224, 0, 118));
}

void P2bProcessPaymentViewController::loadExpiredInvoicePaymentUI() {
    showDueBadge(*dueDateValue, " " + L("EXPIRED") + " " + firstTen(transactionInProcess->transaction->dueDate) + "     ",
                 Color::rgb255(88, 89, 91));
}

void P2bProcessPaymentViewController::loadScheduledPaymentUI() {
    dueDateText->setText(L("SCHEDULE_DUE_DATE_TEXT") + " " + firstTen(transactionInProcess->transaction->dueDate));
    scheduleDueDateSwitch->hidden = false;
    switchWidthConstant = 49;
    dueDateValue->hidden = true;
}

void P2bProcessPaymentViewController::updateConfirmationForScheduledPayment() {
    dueDateValue->textColor = Color::rgb255(89, 90, 91);
    dueDateText->textColor = Color::rgb255(89, 90, 91);
    dueDateValue->font = plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 15);
    dueDateValue->setText(firstTen(transactionInProcess->transaction->dueDate));
    showAndHidePayButton(true);
    navigationItem.setRightBarButtonItem(nullptr);
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(L("PAYMENT_APPROVED_HEADER"), true, false);
}

void P2bProcessPaymentViewController::schedulePaymentSwitchValueChanged(plat::ui::Switch& control) {
    if (control.isOn()) {
        isPaymentScheduled = true;
        if (isPossibleToMakeCurrentTransactionFromSelectedCard(transactionInProcess->selectedCard)) {
            btnPay->setTitleForState(L("PAY_BUTTON_TEXT"), ControlState::Normal);
        } else {
            btnPay->setTitleForState(L("PAY_NOW_BUTTON_TEXT"), ControlState::Normal);
            control.setOnAnimated(false, true);
            isPaymentScheduled = false;
        }
    } else {
        btnPay->setTitleForState(L("PAY_NOW_BUTTON_TEXT"), ControlState::Normal);
        isPaymentScheduled = false;
    }
}

void P2bProcessPaymentViewController::initiateSchedulePayment() {
    transactionInProcess->scheduleInvoicePaymentWithCompletionHandler(
        weakly([](P2bProcessPaymentViewController& s, std::shared_ptr<Response> r) { s.processSchedulePaymentResponse(r); }));
}

void P2bProcessPaymentViewController::processSchedulePaymentResponse(const std::shared_ptr<Response>& response) {
    hideLoader();
    if (!response || !response->isSuccess()) {
        auto info = response && response->responseInfo ? response->responseInfo : std::make_shared<ResponseInfo>();
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, false, [](bool) {});
    }
    navigateToHome();
    btnPay->userInteractionEnabled = true;
}

void P2bProcessPaymentViewController::navigateToHome() {
    const int64_t type = transactionInProcess->merchantTransactionType;
    if (Category::initiatePaymentP2BRequestFromNotificatonScreen(type)) {
        if (transactionInProcess->enumAplicationNavigation == 5) {
            auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
            dismissViewControllerAnimatedCompletion(false, [self] { self->navigateToHomeScreen(); });
        } else {
            dismissViewControllerAnimatedCompletion(true);
        }
    } else if (auto* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

bool P2bProcessPaymentViewController::isWebAddress(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return false;
    // An absolute address with a host, nothing the system would read as something else.
    if (url.compare(colon, 3, "://") != 0 || url.size() <= colon + 3 || url[colon + 3] == '/') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

void P2bProcessPaymentViewController::loadInvoiceDetail() {
    if (invoiceSecureURLLoadingInAction || transactionInProcess->transaction->invoiceURL.empty()) return;
    invoiceSecureURLLoadingInAction = true;
    auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
    transactionInProcess->fetchInvoiceSecureURLWithCompletionHandler(
        [self](std::shared_ptr<Response> r) { self->processLoadInvoiceURLResponse(r); });
}

void P2bProcessPaymentViewController::processLoadInvoiceURLResponse(const std::shared_ptr<Response>& response) {
    invoiceSecureURLLoadingInAction = false;
    if (!response || !response->isSuccess()) {
        auto info = response && response->responseInfo ? response->responseInfo : std::make_shared<ResponseInfo>();
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(info, false, [](bool) {});
        return;
    }
    auto info = std::dynamic_pointer_cast<P2BInvoiceSecureURLInfo>(response->result);
    const std::string url = info ? info->invoiceSecureURL.value_or("") : "";
    if (url.empty() || !isWebAddress(url)) return;
    auto& application = plat::ui::Application::sharedApplication();
    if (application.canOpenURL(url)) application.openURL(url);
}

// --- card choice

void P2bProcessPaymentViewController::selectCardDetail(const std::shared_ptr<CardInfoBO>& card) {
    isPossibleToMakeCurrentTransactionFromSelectedCard(card);
    disMissCardInfoView();
}

void P2bProcessPaymentViewController::showPaymentCard() {
    // One picker at a time: a second tap while one is up (or fading) opens nothing.
    if (popOverPaymentSource || CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray.empty()) return;
    auto* host = navigationController() ? navigationController()->view().get() : view().get();
    const double height = delegate().window ? delegate().window->frame.size.height : view()->bounds().size.height;
    popOverPaymentSource = std::make_shared<PaymentSourceCardPopOver>(Rect{0, 0, view()->bounds().size.width, height});
    popOverPaymentSource->designTableView(transactionInProcess->selectedCard);
    popOverPaymentSource->callBackSelectCard = this;
    popOverPaymentSource->alpha = 0;
    host->addSubview(popOverPaymentSource);
    auto picker = popOverPaymentSource;
    plat::ui::View::animateWithDurationAnimations(0.3, [picker] { picker->alpha = 1; });
}

void P2bProcessPaymentViewController::disMissCardInfoView() {
    auto picker = popOverPaymentSource;
    if (!picker) return;
    plat::ui::View::animateWithDurationAnimationsCompletion(
        0.3, [picker] { picker->alpha = 0; },
        weakly([picker](P2bProcessPaymentViewController& s, bool) {
            if (s.popOverPaymentSource == picker) s.removePaymentSourcePopoverView();
        }));
}

void P2bProcessPaymentViewController::removePaymentSourcePopoverView() {
    if (!popOverPaymentSource) return;
    popOverPaymentSource->callBackSelectCard = nullptr;
    popOverPaymentSource->removeFromSuperview();
    popOverPaymentSource.reset();
}

bool P2bProcessPaymentViewController::isPossibleToMakeCurrentTransactionFromSelectedCard(
    const std::shared_ptr<CardInfoBO>& card) {
    if (!card) return true;  // no card to judge: the service answers for the payment
    if (card->isCardExpired) {
        showAlertWithAlertMessageWithCancelbuttonWithFirstButtonWithSecondButtonWithTag(
            L("CARD_EXPIRED_TITLE"), L("CARD_EXPIRED_TEXT"), L("KEYPAD_OK_BUTTON_TEXT"), "", "", kCardAlertTag);
        return false;
    }
    if (isPaymentScheduled && isCardExpiryReached(*card)) {
        showAlertWithAlertMessageWithCancelbuttonWithFirstButtonWithSecondButtonWithTag(
            L("ALERT_TITLE_TEXT"), getFormattedTextForScheduledPaymentFailureScenarioForCard(*card),
            L("KEYPAD_OK_BUTTON_TEXT"), "", "", kCardAlertTag);
        btnPay->setTitleForState(L("PAY_NOW_BUTTON_TEXT"), ControlState::Normal);
        return false;
    }
    transactionInProcess->selectedCard = card;
    showSelectedCard(*card);
    btnPay->setTitleForState(L(isPaymentScheduled ? "PAY_BUTTON_TEXT" : "PAY_NOW_BUTTON_TEXT"), ControlState::Normal);
    return true;
}

// The card button names the card as the card list does, beside its logo when there is one.
void P2bProcessPaymentViewController::showSelectedCard(const CardInfoBO& card) {
    CardInfoTablCell::showCardOnButton(*btnSelectPaymentSource, &card);
}

bool P2bProcessPaymentViewController::isCardExpiryReached(const CardInfoBO& card) const {
    const std::string& due = transactionInProcess->transaction->dueDate;
    // A due date that cannot be read counts as none: the card cannot be judged against it.
    const auto date = due.empty() ? std::nullopt : Utils::dateFromStringWithDatFormat(due, "dd.MM.yyyy - HH:mm");
    if (!date) return true;
    const auto parts = plat::Calendar().components(*date);
    const int64_t d = parts.year % 100, m = parts.month;
    const int64_t y = plat::loose::integerValue(card.strExpYear), x = plat::loose::integerValue(card.strExpMonth);
    if (y != d) return y < d;
    return x < m;
}

std::string P2bProcessPaymentViewController::getFormattedTextForScheduledPaymentFailureScenarioForCard(
    const CardInfoBO& card) const {
    const int month = static_cast<int>(plat::loose::integerValue(card.strExpMonth));
    char year[16];
    std::snprintf(year, sizeof year, "20%d", static_cast<int>(plat::loose::integerValue(card.strExpYear)));
    return L("SELECTED_CARD_EXPIRED_TEXT") + " " + Utils::getLocalisedMonthNameForMonthNumber(month) + " " + year;
}

// --- declining

namespace {

// A confirmation whose handler acts only on the confirm button (index 1).
void confirm(const std::string& title, const std::string& message, const std::string& cancel,
             const std::string& ok, std::function<void()> then) {
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L(title), L(message), 1, L(cancel), std::nullopt, {L(ok)});
    alert->showWithDismissHandler([then = std::move(then)](int64_t index, const std::string&) {
        if (index == 1) then();
    });
}

}  // namespace

void P2bProcessPaymentViewController::rejectTransaction() {
    auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
    confirm("ALERT_TITLE_TEXT", "REJECT_PAYMENT_REQUEST_SUBTITLE", "CLOSE_BUTTON_TEXT", "REJECT_TEXT", [self] {
        self->makePaymentStartAnimation(L("PAYMENT_CANCEL_TEXT"));
        self->rejectTransactionRequest();
    });
}

void P2bProcessPaymentViewController::removeInvoiceTransaction() {
    auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
    confirm("REMOVE_INVOICE_TEXT", "REMOVE_ALERT_MESSAGE", "CANCEL_BUTTON_TEXT", "REMOVE_CONFIRM", [self] {
        delegate().isRefreshRequiredForPurchaseList = true;
        self->makePaymentStartAnimation(L("PAYMENT_CANCEL_TEXT"));
        self->rejectTransactionRequest();
    });
}

void P2bProcessPaymentViewController::cancelInAppPayment() {
    auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
    confirm("ALERT_TITLE_TEXT", "IN_APP_PAYMENT_CANCEL_MESSAGE_TEXT", "NO_TEXT", "YES_TEXT", [self] {
        if (self->transactionInProcess->merchantTransactionType != 22) return;
        InterAppCommunicationManager::sharedManager().paymentCompletedWithSuccessAndMessageWithErrorCode(false, "", "202");
        coordinator().makeExternalPaymentNil();
        self->processInappPaymentFailTransaction();
    });
}

void P2bProcessPaymentViewController::cancelInstoreTransaction() {
    auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
    confirm("ALERT_TITLE_TEXT", "INSTORE_CANCEL_PAYMENT_TEXT", "NO_TEXT", "YES_TEXT", [self] {
        self->makePaymentStartAnimation(L("PAYMENT_CANCEL_TEXT"));
        self->transactionInProcess->merchantTransactionType = 34;
        InStoreWrapper::instance().updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(0, true, [self] {
            HUDProgress::dismiss();
            self->paymentProcessStatus = 4;
            self->processFailurePaymentWithReasonOfError(L("PAYMENT_FAILED_TEXT"), L("PAYMENT_CANCELBYUSER_TEXT"));
        });
    });
}

void P2bProcessPaymentViewController::cancelMiniStoreTransaction() {
    auto presenter = presentingViewController() ? presentingViewController()->shared_from_this() : nullptr;
    dismissViewControllerAnimatedCompletion(false, [presenter] {
        if (presenter) presenter->dismissViewControllerAnimatedCompletion(true);
    });
}

void P2bProcessPaymentViewController::rejectTransactionRequest() {
    auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
    plat::dispatchMainAfter(0.3, [self] {
        delegate().isRefreshRequiredForPurchaseList = true;
        self->transactionInProcess->rejectTrasnactionRequest(self->weakly(
            [](P2bProcessPaymentViewController& s, std::shared_ptr<Response> r) { s.processRejectTrasnactionRequestResponce(r); }));
    });
}

void P2bProcessPaymentViewController::processRejectTrasnactionRequestResponce(const std::shared_ptr<Response>& response) {
    HUDProgress::dismiss();
    if (response && response->isSuccess()) {
        paymentProcessStatus = 3;
        navigateAfterRejectTransaction();
        return;
    }
    auto info = response && response->responseInfo ? response->responseInfo : std::make_shared<ResponseInfo>();
    paymentProcessStatus = info->isClientError() ? 5 : 4;
    processFailurePaymentWithReasonOfError(L("PAYMENT_REQUEST_REJECTED_TEXT"), info->responseMessage);
}

void P2bProcessPaymentViewController::navigateAfterRejectTransaction() {
    const int64_t type = transactionInProcess->merchantTransactionType;
    if (Category::isTrancationTypeP2b(type) || Category::isTrancationTypeEcomm(type)) {
        processFailurePaymentWithReasonOfError(L("PAYMENT_REQUEST_REJECTED_TEXT"), L("PAYMENT_REQUEST_REJECTED_TEXT"));
    } else if (Category::isTrancationTypeInvoice(type)) {
        processInvoiceRemoveTransactionError();
    }
}

void P2bProcessPaymentViewController::processInvoiceRemoveTransactionError() {
    const int64_t type = transactionInProcess->merchantTransactionType;
    if (type == 19) {
        if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
    } else if (type == 17) {
        if (transactionInProcess->enumAplicationNavigation == 5) {
            auto self = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shared_from_this());
            dismissViewControllerAnimatedCompletion(false, [self] { self->navigateToHomeScreen(); });
        } else {
            dismissViewControllerAnimatedCompletion(true);
        }
    }
}

}  // namespace tovan
