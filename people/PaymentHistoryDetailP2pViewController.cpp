/*
 * Shows the receipt of one payment: the person at the top, the transaction below, all in one
 * scroll view that can also be captured as a picture and shared. Loading the screen sets up the
 * navigation bar and then runs designScreen, which creates the views if there are none yet and
 * fills them from transctionDetail. The category "Sent" picks the title and decides whether the
 * last rows show the paying card or the credited account. The frames given at creation are a
 * starting point: once the message text is set, the rows under it are moved and the background and
 * scroll height follow.
 */
#include "people/PaymentHistoryDetailP2pViewController.h"

#include "p2p/P2PPaymentInfo.h"
#include "p2p/P2pTransactionInfo.h"
#include "people/P2pUser.h"
#include "people/detail/PersonPicture.h"
#include "platform/base/Decimal.h"
#include "platform/base/Formatters.h"
#include "platform/base/Localization.h"
#include "platform/base/ProcessState.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextMetrics.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

namespace {

using plat::Localization;
using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

std::shared_ptr<plat::ui::Label> label(Rect frame, const Font& font) {
    auto l = std::make_shared<plat::ui::Label>(frame);
    l->font = font;
    return l;
}

}  // namespace

std::shared_ptr<plat::Image>& PaymentHistoryDetailP2pViewController::capturedScreen() {
    static std::shared_ptr<plat::Image> picture;
    static bool registered = false;
    // The picture is shared by all instances of the screen, and this flag limits the reset hook to
    // one registration however often the function is called. Returning a reference lets
    // shareReceipt assign to it.
    if (!registered) {
        registered = true;
        plat::ProcessState::registerReset([] { picture.reset(); });
    }
    return picture;
}

void PaymentHistoryDetailP2pViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // With no detail or no transaction this is false, and the screen takes the "from" title.
    const bool sent = transctionDetail && transctionDetail->transaction &&
                      transctionDetail->transaction->strCategory == "Sent";
    showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(
        Localization::localizedString(sent ? "PAYMENT_TO_TEXT" : "PAYMENT_FROM_TEXT"), false, false);
    customBackButton(Localization::localizedString("BACK_BUTTON_TITLE"));
    shareButton = std::make_shared<plat::ui::Button>(Rect{0, 0, 40, 40});
    shareButton->exclusiveTouch = true;
    shareButton->accessibilityIdentifier = "shareReceipt";
    shareButton->setImageNameForState("icnShare", plat::ui::ControlState::Normal);
    shareButton->imageEdgeInsets = {5, 15, 5, -5};
    // The screen owns the button and the button owns this action, so a strong pointer would keep
    // both alive for good. If the screen is gone the lock fails and a tap does nothing.
    std::weak_ptr<ViewController> weak = weak_from_this();
    shareButton->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<PaymentHistoryDetailP2pViewController>(weak.lock())) self->shareReceipt();
        },
        plat::ui::ControlEvents::TouchUpInside);
    navigationItem.setRightBarButtonItem(plat::ui::BarButtonItem::initWithCustomView(shareButton));
    designScreen();
}

void PaymentHistoryDetailP2pViewController::buildViews() {
    const double width = view()->bounds().size.width;
    // The receipt starts below the navigation bar, which the view lies under.
    scrTransactionDetail = std::make_shared<plat::ui::ScrollView>(boundsBelowBars());
    view()->addSubview(scrTransactionDetail);
    // The ten points left free on each side return in the height: top 10, height 520 and 10 below
    // add up to the content height of 540 set at the end.
    bgImage = std::make_shared<plat::ui::ImageView>(Rect{10, 10, width - 20, 520});
    // Half the picture's 70 points is taken off the middle: at a width of 320 it runs from 125 to
    // 195.
    userImage = std::make_shared<LazypicView>(Rect{width / 2 - 35, 30, 70, 70});
    receiverName = label({20, 110, width - 40, 24}, Font::fontWithNameSize("FedraSansStd-Medium", 18));
    mobileNumber = label({20, 136, width - 40, 18}, Font::fontWithNameSize("FedraSansStd-Light", 12));
    transactionId = label({20, 160, width - 40, 16}, Font::fontWithNameSize("Helvetica", 12));
    transactionDate = label({20, 180, width - 40, 16}, Font::fontWithNameSize("Helvetica", 12));
    amount = label({20, 210, width - 40, 60}, Font::fontWithNameSize("FedraSansStd-Light", 50));
    transactionFee = label({20, 272, width - 40, 16}, Font::fontWithNameSize("Helvetica", 12));
    TransactionMessage = label({20, kMessageTop, width - 40, 20}, Font::fontWithNameSize("FedraSansStd-Light", 14));
    // Zero lifts the line limit, so that a long message can wrap within the height that
    // layOutBelowMessage gives it.
    TransactionMessage->numberOfLines = 0;
    transactionTitle = label({20, 330, width - 40, 20}, Font::fontWithNameSize("FedraSansAltPro-Book", 15));
    trasnactionStatus = label({20, 352, width - 40, 20}, Font::fontWithNameSize("FedraSansAltPro-Book", 15));
    creditedAmountTitle = label({20, 386, width - 40, 20}, Font::fontWithNameSize("FedraSansAltPro-Book", 15));
    // Starts 8 points after the card logo, which ends at 20 + 32 = 52, and ends at the same right
    // margin as the other rows.
    paymentInfo = label({60, 408, width - 80, 20}, Font::fontWithNameSize("FedraSansAltPro-Book", 15));
    cardInfo = std::make_shared<plat::ui::ImageView>(Rect{20, 408, 32, 20});
    // Kept as members because designTrasnactionInfo later sets them to the size of the actual
    // logo, or to 0 when there is none.
    cardImageWidth = std::make_shared<plat::ui::LayoutConstraint>("cardImageWidth", 32);
    cardImageHeight = std::make_shared<plat::ui::LayoutConstraint>("cardImageHeight", 20);
    cardInfo->addConstraint(cardImageWidth);
    cardInfo->addConstraint(cardImageHeight);
    // The background is added first so that it lies behind the texts and pictures.
    for (const auto& v : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             bgImage, userImage, receiverName, mobileNumber, transactionId, transactionDate, amount, transactionFee,
             TransactionMessage, transactionTitle, trasnactionStatus, creditedAmountTitle, paymentInfo, cardInfo})
        scrTransactionDetail->addSubview(v);
    scrTransactionDetail->contentSize = {width, 540};
}

void PaymentHistoryDetailP2pViewController::designScreen() {
    // Filling the screen again reuses the existing views, so a second call does not stack another
    // set on top.
    if (!scrTransactionDetail) buildViews();
    ViewHelpers::showImageNamed(*bgImage, "imgbottomreceipt");
    designUserInfo();
    designTrasnactionInfo();
}

void PaymentHistoryDetailP2pViewController::designUserInfo() {
    // Half the width, 35 of 70, makes the square a circle, and clipping is what cuts the picture
    // to that shape.
    userImage->layer.cornerRadius = userImage->frame.size.width / 2;
    userImage->setClipsToBounds(true);
    const auto person = transctionDetail ? transctionDetail->p2pUser : nullptr;
    // The listener is removed once it is released, so the result has to be stored for as long as
    // the screen should hear of the picture.
    imageListener_ = detail::showPersonPictureWhenLoaded(userImage, person);
    mobileNumber->adjustsFontSizeToFitWidth = true;
    const std::string name = person ? person->strUserName.value_or("") : std::string();
    const std::string number = "+47 " + (person ? person->strMobileNumber.value_or("") : std::string());
    // A person without a name gets the number on the first line and an empty second one, so the
    // number does not appear twice.
    receiverName->setText(name.empty() ? number : name);
    mobileNumber->setText(name.empty() ? std::string() : number);
}

void PaymentHistoryDetailP2pViewController::designTrasnactionInfo() {
    const auto t = transctionDetail ? transctionDetail->transaction : nullptr;
    // Without a transaction the labels below the person stay as they were built and the layout is
    // not adjusted.
    if (!t) return;
    const std::string day = Utils::relativeDateStringForDateWithdateForatterToconvert(t->strDate, "dd.MM.yyyy", "dd.MM.yyyy");
    // The time of day comes from dateMessage, a separate and optional field; strDate supplies only
    // the day.
    const std::string time = t->dateMessage ? Utils::relativeDateStringForDateWithFormat(*t->dateMessage, "HH:mm") : "";
    transactionDate->setText(day + "-" + time);
    transactionDate->setClipsToBounds(true);
    transactionDate->adjustsFontSizeToFitWidth = true;
    transactionId->setText("ID: " + t->strTransactionId);

    // "Kr " at 20 points, the amount at 50, its last two digits (the øre) at 18.
    const std::string text = "Kr " + Utils::convertCurrencyToLocale(plat::Decimal::fromString(t->strTransactionAmount));
    plat::ui::AttributedString attributed(text);
    const size_t length = attributed.length();
    const auto sized = [&attributed](size_t location, size_t count, double size) {
        plat::ui::AttributedString::Run run;
        run.range = {location, count};
        run.font = Font::fontWithNameSize("FedraSansStd-Light", size);
        attributed.addAttributes(run);
    };
    // The runs overlap on purpose and the last one has to come last. In a text such as "Kr
    // 125,50", nine characters long, 0 to 2 get 20 points, 3 to 8 get 50, and then 7 and 8 are
    // reduced to 18.
    sized(0, std::min<size_t>(3, length), 20);
    if (length > 3) sized(3, length - 3, 50);
    // With more than five characters the small run starts after the "Kr " prefix and leaves at
    // least one character of the amount large. The check before it likewise leaves out an empty
    // run.
    if (length > 5) sized(length - 2, 2, 18);
    amount->setAttributedText(attributed);

    // An empty fee is passed as no value, leaving it to the conversion to choose the text. The
    // replacement below turns a decimal point into a comma, as in "2.50" to "2,50".
    std::string fee = Utils::convertStringToTwoDigit(t->strTransactionFee.empty() ? std::nullopt
                                                                                   : std::optional(t->strTransactionFee));
    std::replace(fee.begin(), fee.end(), '.', ',');
    transactionFee->setText("(" + Localization::localizedString("INITIAL_TRANSACTION_FEE_TEXT") + " kr " + fee + ")");

    // The text has to be set before the layout call, which measures the label's own text and font.
    TransactionMessage->setText(t->strMessage);
    layOutBelowMessage();

    transactionTitle->setText(Localization::localizedString("PAYMENT_STATUS_TEXT"));
    transactionTitle->adjustsFontSizeToFitWidth = true;
    // The status text and its colour depend on who the counterpart is, so without a person, or
    // without a status for that person, the label is left alone.
    if (transctionDetail->p2pUser) {
        if (auto status = t->getTransactonStatusWithProfileId(*transctionDetail->p2pUser)) {
            trasnactionStatus->setText(status->transactionStatusMessage);
            trasnactionStatus->textColor = status->textColor;
        }
    }

    creditedAmountTitle->adjustsFontSizeToFitWidth = true;
    if (t->strCategory == "Sent") {
        paymentInfo->font = Font::fontWithNameSize("FedraSansAltPro-Book", 16);
        creditedAmountTitle->setText(Localization::localizedString("PAYMENT_CARD_TEXT"));
        paymentInfo->setText(t->strCardNumber);
        paymentInfo->textColor = Color::rgb255(0, 114, 115);
        // The logo of the card's own scheme, or none: never the logo of a card shown before.
        const std::string logo = getCardType(t->strCardType);
        if (logo.empty()) {
            cardInfo->image = nullptr;
            cardInfo->imageName.clear();
        } else {
            ViewHelpers::showImageNamed(*cardInfo, logo);
        }
        // Read back from the view after the logo was set, so a logo name that yields no picture
        // also shrinks the constraints to 0.
        const auto picture = logo.empty() ? nullptr : cardInfo->image;
        cardImageWidth->constant = picture ? picture->size.width : 0;
        cardImageHeight->constant = picture ? picture->size.height : 0;
    } else {
        paymentInfo->font = Font::fontWithNameSize("FedraSansAltPro-Book", 15);
        creditedAmountTitle->setText(Localization::localizedString("AMOUNT_CREDITED_TO_TEXT"));
        paymentInfo->setText(accountNumberText(t->strAccountNumber));
        paymentInfo->textColor = Color::blackColor();
    }
}

void PaymentHistoryDetailP2pViewController::layOutBelowMessage() {
    // The message takes the lines it needs across the receipt's width; the layout's metrics are
    // narrower than the drawn glyphs, so its lines are counted on a part of the width, and it is
    // never wider than the receipt. What follows it moves down with it.
    const double width = TransactionMessage->frame.size.width;
    // An empty message still counts as one line, which keeps its place on the receipt.
    const double lines = TransactionMessage->text().empty()
                             ? 1
                             : plat::ui::TextMetrics::lineCount(TransactionMessage->text(), TransactionMessage->font,
                                                                width * kMeasuredWidthShare);
    // At least 20 points high: with a line height of 17, one line still gets 20, while three lines
    // get 51.
    TransactionMessage->frame = {20, kMessageTop, width, std::max(20.0, lines * TransactionMessage->font.lineHeight())};
    // Each row starts from the bottom of the one before. For a message ending at 316 this gives
    // exactly the frames of buildViews: 330, 352, 386 and 408, then a bottom of 530, a background
    // height of 520 and a content height of 540. Every point the message grows moves all of these
    // by one.
    double y = TransactionMessage->frame.maxY() + 14;
    for (const auto& row : {transactionTitle, trasnactionStatus}) {
        row->frame.origin.y = y;
        y = row->frame.maxY() + 2;
    }
    creditedAmountTitle->frame.origin.y = y + 12;
    paymentInfo->frame.origin.y = creditedAmountTitle->frame.maxY() + 2;
    cardInfo->frame.origin.y = paymentInfo->frame.origin.y;
    const double bottom = paymentInfo->frame.maxY() + 102;
    bgImage->frame.size.height = bottom - bgImage->frame.origin.y;
    scrTransactionDetail->contentSize = {scrTransactionDetail->contentSize.width, bottom + 10};
}

std::string PaymentHistoryDetailP2pViewController::accountNumberText(const std::string& account) {
    // "12345678901" becomes "1234.56.78901". Shorter texts are returned unchanged, which also
    // keeps the cuts at 4 and 6 inside the text.
    if (account.size() < 10) return account;
    return account.substr(0, 4) + "." + account.substr(4, 2) + "." + account.substr(6);
}

std::string PaymentHistoryDetailP2pViewController::getCardType(const std::string& scheme) {
    // Case is ignored; for any other scheme the result is empty, which the caller takes as a card
    // without a logo.
    const std::string upper = plat::uppercased(scheme);
    if (upper == "MASTERCARD") return "logo_mastercard_small";
    if (upper == "VISA") return "logo_visa_small";
    return "";
}

void PaymentHistoryDetailP2pViewController::shareReceipt() {
    showLoader();
    // Assigned even when there is nothing to capture, so a picture from an earlier receipt cannot
    // be shared in place of this one.
    capturedScreen() = scrTransactionDetail ? Utils::captureScreen(*scrTransactionDetail) : nullptr;
    if (capturedScreen()) shareCapturedScreenshot(capturedScreen());
    else hideLoader();  // nothing to share: the overlay must not stay
}

void PaymentHistoryDetailP2pViewController::backButtonClickForHome() {
    // The pointer is null while the screen is not inside a navigation controller, and the button
    // then does nothing.
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void registerPeopleScreens() {
    // Has to run before a storyboard is asked for this screen. The factory creates it through
    // make_shared, which the weak pointer taken in viewDidLoad depends on.
    plat::ui::Storyboard::registerFactory(PaymentHistoryDetailP2pViewController::kStoryboard,
                                          PaymentHistoryDetailP2pViewController::kIdentifier,
                                          [] { return std::make_shared<PaymentHistoryDetailP2pViewController>(); });
}

}  // namespace tovan
