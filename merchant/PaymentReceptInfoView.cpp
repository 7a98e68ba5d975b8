/*
 * Builds a payment receipt as a card inside a scroll view, in two layouts: the full receipt and
 * the archived invoice. Each layout starts with the common frame, which fills in missing payment
 * parts, then adds the merchant header and stacks further pieces downwards. A running y carries
 * the position from piece to piece, and the card's height and the scrollable height are set last
 * from it. Taps on the finished receipt fold the transaction log in or out, fetch and open the
 * invoice document, or are passed on to the host through callBackPaymentFlow.
 */
#include "merchant/PaymentReceptInfoView.h"
#include "merchant/detail/ReceiptLook.h"

#include <algorithm>
#include <cstdlib>

#include "core/net/ErrorHandler.h"
#include "core/net/Response.h"
#include "merchant/P2BInvoiceSecureURLInfo.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/Decimal.h"
#include "platform/base/Localization.h"
#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextView.h"
#include "shell/AppDelegate.h"
#include "ui/LazypicView.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

namespace {

using namespace detail::receipt;
using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Label;
using plat::ui::Rect;
using plat::ui::TextAlignment;
using plat::ui::View;


std::string orEmpty(const std::optional<std::string>& text) { return text.value_or(""); }

// Exact, case-sensitive match on two source names. It is one of the two conditions for the
// mini-store receipt row in designLowerPart; the other is a receipt address that is not empty.
bool isMiniStoreSource(const std::string& source) { return source == "MINISTORE" || source == "P2B_MINISTORE"; }

// Gives the room a text needs within a limit. Callers pass a height of 10000 to let text wrap
// freely at a fixed width, or a width of 100000 to learn the natural width of a single line.
plat::ui::Size measured(const std::string& text, const Font& font, plat::ui::Size limit) {
    return Utils::getSizeOftheStringWithFontWithSize(text, font, limit);
}

// The view takes the picture's own size, or zero size when the picture is missing. Callers can
// therefore position by its frame in both cases: a row with a missing icon simply starts its title
// at 15 + 0 + 5 = 20.
std::shared_ptr<plat::ui::ImageView> imageViewNamed(const std::string& name) {
    auto view = std::make_shared<plat::ui::ImageView>();
    ViewHelpers::showImageNamed(*view, name);
    view->frame.size = view->image ? view->image->size : plat::ui::Size{};
    return view;
}

// Width of a picture without creating a view for it, 0 when it is missing. The log list uses it to
// work out where the status row's title begins.
double imageWidth(const std::string& name) {
    auto image = plat::Image::imageNamed(name);
    return image ? image->size.width : 0;
}

// An amount text read as a number; 0 when it does not read.
plat::Decimal amountValue(const std::string& text) {
    // NaN is turned into zero here so that comparisons such as the fee check have an ordinary
    // number to work with. An unreadable fee then counts as no fee.
    const plat::Decimal value = plat::Decimal::fromString(text);
    return value.isNaN() ? plat::Decimal() : value;
}

}  // namespace

// --- building blocks

void PaymentReceptInfoView::designCommonFrame(std::shared_ptr<P2BTransactionBMO> bmo, double cardTop,
                                              double cardHeight) {
    // Has to run before the other design steps: they dereference the payment object, its
    // transaction, its merchant and the card view without checking. Missing parts become empty
    // objects. The payment object is shared with the caller, so parts filled in here are visible
    // to the caller as well.
    transactionBMO = std::move(bmo);
    if (!transactionBMO) transactionBMO = std::make_shared<P2BTransactionBMO>();
    if (!transactionBMO->transaction) transactionBMO->transaction = std::make_shared<P2BTransactionInfo>();
    if (!transactionBMO->merchant) transactionBMO->merchant = std::make_shared<P2BMerchantInfo>();

    scrView = std::make_shared<plat::ui::ScrollView>(bounds());
    scrView->backgroundColor = Color::clearColor();
    scrView->layer.cornerRadius = 10;
    scrView->showsVerticalScrollIndicator = false;
    // Clipping makes the rounded corners apply to the content too; without it, the card could be
    // drawn over the corners while scrolling.
    scrView->setClipsToBounds(true);
    addSubview(scrView);

    imgViewbackGround = std::make_shared<plat::ui::ImageView>();
    ViewHelpers::showImageNamed(*imgViewbackGround, "imgbottomreceipt");
    // The card's picture is white; the colour stands in where the picture is missing.
    imgViewbackGround->backgroundColor = Color::whiteColor();
    // Tappable rows and the log, website and invoice controls sit inside this image view, so it
    // has to accept touches itself for them to be reached.
    imgViewbackGround->userInteractionEnabled = true;
    // Both layouts pass a height of 0, because the real height is known only after the last piece
    // is placed. Each of them sets it at its end.
    imgViewbackGround->frame = {0, cardTop, frame.size.width, cardHeight};
    scrView->addSubview(imgViewbackGround);
}

// Lays out an empty header and returns the y, in card coordinates, where the next piece may start.
// The logo belongs to the scroll view, while name and subtitle belong to the card, so the logo can
// straddle the card's top edge. The texts and the picture come later from fillMerchantHeader.
float PaymentReceptInfoView::designReceptBusinessInfo() {
    const double width = frame.size.width;
    auto ring = imageViewNamed("imageShadow");
    // Centred on the view: with a width of 320 the ring runs from x = 118 to 202. The time stamp
    // and the id in the full receipt are sized to end at exactly these edges.
    ring->frame = {(width - 84) / 2, 15, 84, 84};
    scrView->addSubview(ring);

    // A 77 point picture in an 84 point ring leaves 3.5 points on each side. The corner radius of
    // half the width makes it a circle.
    _imgUser = std::make_shared<LazypicView>(Rect{ring->frame.minX() + 3.5, ring->frame.minY() + 3.5, 77, 77});
    _imgUser->layer.cornerRadius = 77.0 / 2;
    _imgUser->setClipsToBounds(true);
    scrView->addSubview(_imgUser);

    const double cardWidth = imgViewbackGround->frame.size.width;
    auto name = createLableWithTextWithFontWithTextAlignmentWithTextColor({10, 52, cardWidth - 20, 20}, "",
                                                                          mediumFont(18), TextAlignment::Center,
                                                                          Color::blackColor());
    // The labels are not kept in members; fillMerchantHeader finds them again by their tags within
    // the card.
    name->tag = kNameLabelTag;
    imgViewbackGround->addSubview(name);
    auto subtitle = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {10, name->frame.maxY(), cardWidth - 20, 20}, "", lightFont(14), TextAlignment::Center, kGrey);
    subtitle->tag = kSubtitleLabelTag;
    imgViewbackGround->addSubview(subtitle);
    // The name starts at 52 and is 20 high, the subtitle follows for another 20, and 10 points of
    // space are added: 52 + 20 + 20 + 10 = 102.
    return float(subtitle->frame.maxY() + 10);
}

// Needs designReceptBusinessInfo to have run first, since it writes into the logo view without a
// check. The two labels are looked up by tag and skipped when not found. With
// subtitleOnlyWithSerial set, a merchant without a serial number gets an empty subtitle, so its
// company name is left out too.
void PaymentReceptInfoView::fillMerchantHeader(bool subtitleOnlyWithSerial) {
    const auto& merchant = *transactionBMO->merchant;
    _imgUser->backgroundColor = Color::whiteColor();
    // A logo id of 0 stands for no logo of its own, and the bundled business picture is shown
    // instead of asking for an address.
    if (merchant.merchantImage.logoId != 0)
        _imgUser->getImagefromCacheWithP2bUserorNot(merchant.merchantImage.logoUrl, 2);
    else
        ViewHelpers::showImageNamed(*_imgUser, "icnbusinessmain");
    if (auto name = std::dynamic_pointer_cast<Label>(imgViewbackGround->viewWithTag(kNameLabelTag)))
        name->setText(orEmpty(merchant.saleUnitName));
    if (auto subtitle = std::dynamic_pointer_cast<Label>(imgViewbackGround->viewWithTag(kSubtitleLabelTag))) {
        const std::string serial = orEmpty(merchant.serialNumber);
        if (subtitleOnlyWithSerial && serial.empty())
            subtitle->setText("");
        else
            subtitle->setText("#" + serial + " " + orEmpty(merchant.companyName));
    }
}

// Builds one row: optional icon and title on the left, value on the right, optional line at the
// bottom. The row is returned but not added; superView only supplies the width, and the caller
// must add the row and advance its own y by kRowHeight.
std::shared_ptr<View> PaymentReceptInfoView::
    designReceptTripWithTextColorWithFontWithImageLeftWithRightDescriptionWithRightDesColorWithRightDesFontWithRightImageWithMoreWithYaxisWithSuperViewIsNeedLine(
        const std::string& title, Color titleColor, Font titleFont, const std::optional<std::string>& leftImage,
        const std::optional<std::string>& value, std::optional<Color> valueColor, Font valueFont,
        const std::optional<std::string>& rightImage, bool more, float y, View& superView, bool needLine) {
    const double width = superView.frame.size.width;
    auto row = std::make_shared<View>(Rect{0, y, width, kRowHeight});
    row->backgroundColor = Color::clearColor();

    // The title moves right only when an icon is asked for: 15 points of margin, the icon's width,
    // then 5 points. An icon 24 wide puts the title at 44.
    double start = 15;
    if (leftImage) {
        auto icon = imageViewNamed(*leftImage);
        icon->frame.origin = {15, (kRowHeight - icon->frame.size.height) / 2};
        icon->tag = kRowLeftImageTag;
        row->addSubview(icon);
        start = icon->frame.maxX() + 5;
    }
    // The title takes half of what remains. In a row 320 wide without an icon it gets (320 - 15 -
    // 5) / 2 = 150 points, from 15 to 165, and a value label without a picture then starts at 175.
    const double titleWidth = (width - start - 5) / 2;
    auto titleLabel = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {start, (kRowHeight - 20) / 2, titleWidth, 20}, title, titleFont, TextAlignment::Left, titleColor);
    titleLabel->adjustsFontSizeToFitWidth = true;
    titleLabel->tag = kRowTitleTag;
    row->addSubview(titleLabel);

    if (!rightImage) {
        const double x = titleLabel->frame.maxX() + 10;
        // The wider margin leaves room for the fold arrow, which designTransactionLog places from
        // 30 to 5 points before the right edge. In a row 320 wide the value ends at 285 with the
        // arrow and at 305 without it.
        const double end = width - (more ? 35 : 15);
        auto valueLabel = createLableWithTextWithFontWithTextAlignmentWithTextColor(
            {x, (kRowHeight - 20) / 2, end - x, 20}, value.value_or(""), valueFont, TextAlignment::Right,
            valueColor.value_or(Color::blackColor()));
        valueLabel->adjustsFontSizeToFitWidth = true;
        valueLabel->tag = kRowValueTag;
        row->addSubview(valueLabel);
    } else {
        // With a picture on the right, the label is made as wide as its text so that the picture
        // can stand directly before it. This branch has a fixed font and colour; valueFont,
        // valueColor and more have no effect here.
        const std::string text = value.value_or("");
        const double textWidth = measured(text, bookFont(16), {width, 20}).width;
        auto valueLabel = createLableWithTextWithFontWithTextAlignmentWithTextColor(
            {width - 15 - textWidth, (kRowHeight - 20) / 2, textWidth, 20}, text, bookFont(16), TextAlignment::Right,
            kTeal);
        // Measured with the layout's metrics; the real glyphs may be wider, so it may shrink.
        valueLabel->adjustsFontSizeToFitWidth = true;
        valueLabel->tag = kRowValueTag;
        row->addSubview(valueLabel);
        auto icon = imageViewNamed(*rightImage);
        // Counted back from the text: in a row 320 wide, a text of 100 starts at 205, and a
        // picture 24 wide then starts at 205 - 5 - 24 = 176.
        icon->frame.origin = {valueLabel->frame.minX() - 5 - icon->frame.size.width,
                              (kRowHeight - icon->frame.size.height) / 2};
        row->addSubview(icon);
    }
    // One point above the row's end, so the line lies inside the row and the next row can follow
    // directly at kRowHeight.
    if (needLine) addSeparator(*row, kRowHeight - 1, 10);
    return row;
}

// A line one point high, shortened by inset on both sides. It does not move the caller's position;
// callers that place something below it add the 1 themselves.
void PaymentReceptInfoView::addSeparator(View& parent, double y, double inset) {
    auto line = std::make_shared<View>(Rect{inset, y, parent.frame.size.width - 2 * inset, 1});
    line->backgroundColor = kLightGrey;
    parent.addSubview(line);
}

// The recognizer belongs to the row, which may be kept alive by others after this view is gone.
// The life token is therefore checked before the raw pointer is used, and a late tap does nothing.
void PaymentReceptInfoView::addTapAction(View& row, void (PaymentReceptInfoView::*action)()) {
    auto* self = this;
    auto life = lifeToken();
    row.addGestureRecognizer(std::make_shared<plat::ui::TapGestureRecognizer>([self, life, action](auto&) {
        if (!life.expired()) (self->*action)();
    }));
}

// Returns the height used, 18 for the text and 10 of space, which the caller adds to its y. The
// caller decides whether a fee is shown and passes it already formatted with a decimal comma.
double PaymentReceptInfoView::designFeeLine(View& parent, double y, double inset, const std::string& feeText) {
    lblTransactionFee = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {inset, y, parent.frame.size.width - 2 * inset, 18},
        "(" + L("INITIAL_TRANSACTION_FEE_TEXT") + " kr " + feeText + ")", lightFont(15), TextAlignment::Center,
        Color::blackColor());
    parent.addSubview(lblTransactionFee);
    return 18 + 10;
}

// Returns the height used, or 0 for an empty message, so callers can add the result without a
// condition and no gap is left. The text view takes no touches, so it neither scrolls nor opens
// for editing.
double PaymentReceptInfoView::designMessage(View& parent, double y, double inset) {
    const std::string& message = transactionBMO->transaction->transactionText;
    if (message.empty()) return 0;
    auto textView = std::make_shared<plat::ui::TextView>();
    textView->font = lightFont(15);
    textView->editable = false;
    textView->userInteractionEnabled = false;
    textView->backgroundColor = Color::clearColor();
    textView->textAlignment = TextAlignment::Center;
    textView->setText(message);
    const double width = parent.frame.size.width - 2 * inset;
    // Measured with the font just given to the text view, so the font must be set before this
    // step. The wrapped height plus 10 points becomes the frame's height.
    const double height = measured(message, textView->font, {width, 10000}).height + 10;
    textView->frame = {inset, y, width, height};
    parent.addSubview(textView);
    return height;
}

// Like designMessage, returns 0 and adds nothing when there is no order id. Otherwise the line
// uses 20 points plus 10 of space, and a long id shrinks to stay on it.
double PaymentReceptInfoView::designOrderId(View& parent, double y, double inset) {
    const std::string& orderId = transactionBMO->transaction->orderId;
    if (orderId.empty()) return 0;
    auto label = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {inset, y, parent.frame.size.width - 2 * inset, 20}, L("ORDER_ID_TEXT") + ": " + orderId, lightFont(15),
        TextAlignment::Center, Color::blackColor());
    label->adjustsFontSizeToFitWidth = true;
    parent.addSubview(label);
    return 20 + 10;
}

// Draws the amount as three labels: a small currency sign, large kroner and small øre. Works on
// the text rather than on a number: "1234,50" becomes "1234" and ",50". The block is 50 points
// high, which the caller adds itself because nothing is returned.
void PaymentReceptInfoView::designSplitAmount(View& parent, double y, double inset, Color color) {
    std::string amount = transactionBMO->transaction->amount;
    std::replace(amount.begin(), amount.end(), ',', '.');
    const size_t point = amount.find('.');
    // Without a decimal sign, find gives npos and substr returns the whole text, so "100" is taken
    // as the kroner. The øre are then set to "00" below.
    const std::string kroner = amount.substr(0, point);
    std::string ore = point == std::string::npos ? "" : amount.substr(point + 1);
    if (const size_t next = ore.find('.'); next != std::string::npos) ore.resize(next);
    if (point == std::string::npos) ore = "00";

    auto block = std::make_shared<View>(Rect{inset, y, parent.frame.size.width - 2 * inset, 50});
    block->backgroundColor = Color::clearColor();
    parent.addSubview(block);
    const double blockWidth = block->frame.size.width;
    // The cap keeps 30 points free on both sides of the centred figures. In a block 300 wide they
    // get at most 240, starting at 30, so the currency label, 25 wide, still fits from 5 to 30.
    // Figures that reach the cap shrink.
    const double width = std::min(measured(kroner, bookFont(52), {100000, 50}).width, blockWidth - 60);
    auto whole = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {(blockWidth - width) / 2, 0, width, 50}, kroner, lightFont(50), TextAlignment::Center, color);
    whole->adjustsFontSizeToFitWidth = true;
    block->addSubview(whole);
    auto currency = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {whole->frame.minX() - 25, 20, 25, 20}, "Kr", lightFont(20), TextAlignment::Left, color);
    block->addSubview(currency);
    const std::string fraction = "," + ore;
    auto oreLabel = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {whole->frame.maxX(), 20, measured(fraction, lightFont(21), {100000, 20}).width, 20}, fraction, lightFont(18),
        TextAlignment::Left, color);
    block->addSubview(oreLabel);
}

// Unlike the general row builder, this adds the row to its parent itself, so callers must not add
// it again. They still have to advance their y by kRowHeight. A tap leads to loadInvoice.
std::shared_ptr<View> PaymentReceptInfoView::designInvoiceRow(View& parent, double y) {
    auto row =
        designReceptTripWithTextColorWithFontWithImageLeftWithRightDescriptionWithRightDesColorWithRightDesFontWithRightImageWithMoreWithYaxisWithSuperViewIsNeedLine(
            L("ORIGINAL_INVOICE_TEXT"), kDarkGrey, bookFont(16), "icnInvoice", L("TAP_TO_VIEW_TEXT"), kTeal,
            bookFont(16), std::nullopt, false, float(y), parent, !transactionBMO->transaction->dueIn.empty());
    addTapAction(*row, &PaymentReceptInfoView::loadInvoice);
    parent.addSubview(row);
    return row;
}

// --- the receipt layout

void PaymentReceptInfoView::designTransactionDetailIsCheckOut(std::shared_ptr<P2BTransactionBMO> bmo, bool) {
    // Lays out the full receipt from top to bottom; the unnamed flag has no influence on it. The
    // card starts with no height, and designLowerPart, called last, sets it together with the
    // scrollable height.
    designCommonFrame(std::move(bmo), AppDelegate::sharedDelegate().ratioHeight * 30.0 + 15, 0);
    const auto& transaction = *transactionBMO->transaction;
    const auto status = P2BTransactionInfo::getTransactionStatus(transaction.tovanTransactionStatus);
    View& card = *imgViewbackGround;
    const double cardWidth = card.frame.size.width;

    // The time stamp and the id in the card's top corners, beside the logo.
    const double cornerWidth = cardWidth / 2 - 52;
    // Each corner is half the card less 52 points. On a card 320 wide that is 108: the time stamp
    // runs from 10 to 118 and the id from 202 to 310, leaving the 84 points between them to the
    // logo's ring.
    auto time = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {10, 10, cornerWidth, 20}, transaction.transactionTimeStamp, lightFont(13), TextAlignment::Left, kGrey);
    time->adjustsFontSizeToFitWidth = true;
    card.addSubview(time);
    const std::string idText = "ID: " + transaction.tovanTransactionId;
    // Measured with wrapping at the corner's width. An id that needs 30 points or more gets a box
    // of 30, several lines and left alignment; a shorter one keeps its own height and stays
    // right-aligned.
    const double idHeight = measured(idText, lightFont(13), {cornerWidth, 10000}).height;
    auto id = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {cardWidth / 2 + 42, 10, cornerWidth, idHeight >= 30 ? 30 : idHeight}, idText, lightFont(13),
        idHeight >= 30 ? TextAlignment::Left : TextAlignment::Right, kGrey);
    if (idHeight >= 30) id->numberOfLines = 0;
    // An operator's id can be longer than its corner; it shrinks rather than being cut.
    id->adjustsFontSizeToFitWidth = true;
    card.addSubview(id);

    double y = designReceptBusinessInfo();
    fillMerchantHeader(false);

    // The amount: "Kr " small, the figures large, the øre small, all in the status colour.
    const std::string figures = Utils::convertCurrencyToLocale(amountValue(transaction.amount));
    // The runs below count positions in this text and rely on the three characters "Kr " in front
    // and two decimals at the end.
    plat::ui::AttributedString amount("Kr " + figures);
    const size_t length = amount.length();
    auto run = [&](size_t from, size_t count, double size) {
        plat::ui::AttributedString::Run part;
        part.range = {from, count};
        part.font = lightFont(size);
        part.foregroundColor = status.transactionColor;
        amount.addAttributes(part);
    };
    run(0, 3, 20);
    // The large part leaves out the 3 characters in front and the 2 decimals. For "Kr 1234,50",
    // length 10, it covers 5 characters from position 3, which is "1234,"; the last run takes
    // "50". The length checks stop the unsigned subtraction from wrapping round on a very short
    // text.
    run(3, length >= 5 ? length - 5 : 0, 50);
    run(length >= 2 ? length - 2 : 0, std::min<size_t>(2, length), 18);
    auto amountLabel = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {10, y, cardWidth - 20, 50}, "", lightFont(50), TextAlignment::Center, status.transactionColor);
    amountLabel->setAttributedText(amount);
    card.addSubview(amountLabel);
    y += 50 + 10;

    // The fee, except on refunded and cancelled payments.
    std::string fee = transactionBMO->surchrgeFee;
    // The point is needed to read the fee as a number, and the comma is put back for display:
    // "2,50" is compared as 2.50 and shown as "2,50". A fee of zero gives no line.
    std::replace(fee.begin(), fee.end(), ',', '.');
    static constexpr int32_t kNoFeeStatuses[] = {2, 17, 13, 7, 16, 14};
    const bool noFeeStatus = std::find(std::begin(kNoFeeStatuses), std::end(kNoFeeStatuses),
                                       transaction.tovanTransactionStatus) != std::end(kNoFeeStatuses);
    if (amountValue(fee) > plat::Decimal() && !noFeeStatus) {
        std::string shown = fee;
        std::replace(shown.begin(), shown.end(), '.', ',');
        y += designFeeLine(card, y, 10, shown);
    }
    // Both calls return 0 when their text is empty, so the separator moves up directly under the
    // piece before.
    y += designMessage(card, y, 10);
    y += designOrderId(card, y, 10);
    addSeparator(card, y, 10);
    y += 1;

    // A payment with log entries gets a narrower value, to make room for the arrow, and no line
    // under the row. The line then comes from the top of the lower part, so that it moves down
    // with it when the log opens.
    const bool hasLog = !transaction.transactionLogHistory.empty();
    auto statusRow =
        designReceptTripWithTextColorWithFontWithImageLeftWithRightDescriptionWithRightDesColorWithRightDesFontWithRightImageWithMoreWithYaxisWithSuperViewIsNeedLine(
            L("PAYMENT_STATUS_TEXT"), kDarkGrey, bookFont(16), "icnpaymentstatus", transaction.statusText,
            status.transactionSatusColor, bookFont(16), std::nullopt, hasLog, float(y), card, !hasLog);
    card.addSubview(statusRow);
    y += kRowHeight;
    if (hasLog) {
        // The row must already have its final frame, as the list's position is derived from it.
        // The lower part comes after this, because it is what the unfolding list pushes down.
        designTransactionLog(*statusRow);
        y = statusRow->frame.maxY() + 5;
    }
    designLowerPart(y);
}

// Adds the arrow and a transparent button to the status row, and a list of log lines to the card.
// The list is fully laid out here but has no height, so it starts folded; btnCaptureClick opens it
// to the height remembered in heightOfCell.
void PaymentReceptInfoView::designTransactionLog(View& statusRow) {
    const double rowWidth = statusRow.frame.size.width;
    btnCapture = std::make_shared<plat::ui::Button>(Rect{rowWidth - 30, 0, 25, kRowHeight});
    btnCapture->setImageForState(ViewHelpers::picture("arrow_Down_chat_cell"), plat::ui::ControlState::Normal);
    btnCapture->setImageNameForState("arrow_Down_chat_cell", plat::ui::ControlState::Normal);
    btnCapture->setImageForState(ViewHelpers::picture("arrow_Up_chat_cell"), plat::ui::ControlState::Selected);
    btnCapture->setImageNameForState("arrow_Up_chat_cell", plat::ui::ControlState::Selected);
    // btnCaptureClick finds the arrow by this tag among the views of the tapped button's parent.
    btnCapture->tag = kCaptureButtonTag;
    statusRow.addSubview(btnCapture);
    // Lies over the entire row and is added after the arrow, so a tap anywhere on the row folds or
    // unfolds the log, not just one on the arrow.
    auto cover = std::make_shared<plat::ui::Button>(Rect{0, 0, rowWidth, kRowHeight});
    cover->accessibilityIdentifier = "showTransactionLog";
    cover->accessibilityLabel = "showTransactionLog";
    auto life = lifeToken();
    cover->addTargetActionForControlEvents(this, [this, life](plat::ui::Control& control) {
        if (!life.expired()) btnCaptureClick(&control);
    }, plat::ui::ControlEvents::TouchUpInside);
    statusRow.addSubview(cover);

    const auto& entries = transactionBMO->transaction->transactionLogHistory;
    // Lines the entries up with the row's title: the icon starts at 15 and the title 5 points
    // after it, which gives the icon's width plus 20.
    const double x = imageWidth("icnpaymentstatus") + 20;
    viewExpandCaptureAmount = std::make_shared<View>(
        Rect{x, statusRow.frame.maxY() - 10, imgViewbackGround->frame.size.width - 13 - x, 0});
    // Necessary for folding: the labels keep their full size while the list's height is 0, and
    // without clipping they would show over the rows below.
    viewExpandCaptureAmount->setClipsToBounds(true);
    const double listWidth = viewExpandCaptureAmount->frame.size.width;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const double top = double(i) * kLogLineHeight;
        auto left = createLableWithTextWithFontWithTextAlignmentWithTextColor(
            {0, top, listWidth * 2 / 3, kLogLineHeight},
            entry.dateTime + " - " + L("ID_TEXT") + ": " + entry.tovanTransactionId, lightFont(13),
            TextAlignment::Left, kGrey);
        left->adjustsFontSizeToFitWidth = true;
        viewExpandCaptureAmount->addSubview(left);
        const auto entryStatus = P2BTransactionInfo::getTransactionStatus(entry.enumTransactionStatus);
        auto right = createLableWithTextWithFontWithTextAlignmentWithTextColor(
            {listWidth * 2 / 3, top, listWidth / 3, kLogLineHeight}, L("kr") + " " + entry.amount, lightFont(13),
            TextAlignment::Right, entryStatus.transactionSatusColor.value_or(Color::blackColor()));
        right->adjustsFontSizeToFitWidth = true;
        viewExpandCaptureAmount->addSubview(right);
    }
    // The open height, one line height per entry. It has to match the positions given to the
    // labels above, or the last entries would be cut off.
    heightOfCell = float(kLogLineHeight * double(entries.size()));
    imgViewbackGround->addSubview(viewExpandCaptureAmount);
}

// Places what comes after the status in one container, so that unfolding the log has to move a
// single view. Positions inside count from the container's own top, not from the card's. At the
// end the heights of container, card and scroll content are set, in that order.
void PaymentReceptInfoView::designLowerPart(double y) {
    const auto& transaction = *transactionBMO->transaction;
    const auto& merchant = *transactionBMO->merchant;
    View& card = *imgViewbackGround;
    viewOtherAmountInfo = std::make_shared<View>(Rect{0, y, card.frame.size.width, 0});
    viewOtherAmountInfo->backgroundColor = Color::clearColor();
    card.addSubview(viewOtherAmountInfo);
    View& lower = *viewOtherAmountInfo;
    const double width = lower.frame.size.width;

    double at = 0;
    // Adds a row at the current position and moves the position on. It holds at by reference, so
    // separators and rows placed without it must advance at themselves.
    auto addRow = [&](const std::string& title, Color titleColor, const std::optional<std::string>& left,
                      const std::optional<std::string>& value, std::optional<Color> valueColor,
                      const std::optional<std::string>& right, bool line) {
        auto row =
            designReceptTripWithTextColorWithFontWithImageLeftWithRightDescriptionWithRightDesColorWithRightDesFontWithRightImageWithMoreWithYaxisWithSuperViewIsNeedLine(
                title, titleColor, bookFont(16), left, value, valueColor, bookFont(16), right, false, float(at), lower,
                line);
        lower.addSubview(row);
        at += kRowHeight;
        return row;
    };

    // This line replaces the one left out under the status row when there is a log.
    if (!transaction.transactionLogHistory.empty()) {
        addSeparator(lower, 0, 10);
        at = 1;
    }

    // Where the money came from, or went back to.
    const int32_t status = transaction.tovanTransactionStatus;
    // Statuses 16 and 7 get no account or card row at all. 2, 17 and 13 show where the amount was
    // credited, and the others show the paying card if its number is there. Status 14 shows no fee
    // above, yet belongs to that last group here.
    if (status == 16 || status == 7) {
    } else if (status == 2 || status == 17 || status == 13) {
        const std::string& account = transaction.receiverAccountNumber;
        // The length check also keeps the substr calls within the text. "12345678901" is shown as
        // "1234.56.78901". A shorter account number is not shown; the card takes its place if a
        // card type is known, otherwise the row is left out.
        if (account.size() >= 11) {
            const std::string dotted = account.substr(0, 4) + "." + account.substr(4, 2) + "." + account.substr(6);
            addRow(L("AMOUNT_CREDITED_TO_TEXT"), kDarkGrey, "icncard", dotted, kTeal, std::nullopt, true);
        } else if (!transaction.cardType.empty()) {
            // The card type is passed as the name of the picture on the right, which also selects
            // the row form with the picture directly before the number.
            addRow(L("AMOUNT_CREDITED_TO_TEXT"), kDarkGrey, "icncard", transaction.senderCardNumber, std::nullopt,
                   transaction.getCardType(), true);
        }
    } else if (!transaction.senderCardNumber.empty()) {
        addRow(L("PAYMENT_CARD_TEXT"), kDarkGrey, "icncard", transaction.senderCardNumber, std::nullopt,
               transaction.getCardType(), true);
    }

    // Kept in the view as well as used here. The row needs both a status of 0 and a time, so a
    // status of 0 with an empty time shows nothing.
    checkOutStatus = transaction.checkOutStatus;
    if (checkOutStatus == 0 && !transaction.checkOutTime.empty())
        addRow(L("ORDER_CHECKED_OUT_TEXT"), kDarkGrey, "shoppingcartgrey", transaction.checkOutTime, kDarkGrey,
               std::nullopt, true);

    if (merchant.merchantType == 6) {
        // designInvoiceRow adds its own row and does not go through addRow, so the position is
        // advanced by hand.
        designInvoiceRow(lower, at);
        at += kRowHeight;
    }

    if (isMiniStoreSource(transaction.transactionSource) && !transaction.zudodedReceiptURL.empty()) {
        addSeparator(lower, at, 10);
        at += 1;
        auto row = addRow(L("MINISTORE_RECEIPT"), kGrey, "icnInvoice", std::nullopt, std::nullopt, std::nullopt,
                          !transaction.dueIn.empty());
        // The row has an empty value, so the title can take 30 more points and run over the value
        // label without covering any text.
        if (auto title = row->viewWithTag(kRowTitleTag)) title->frame.size.width += 30;
        auto arrow = imageViewNamed("arrow_send_card");
        arrow->frame.origin = {width - 10 - arrow->frame.size.width, (kRowHeight - arrow->frame.size.height) / 2};
        row->addSubview(arrow);
        addTapAction(*row, &PaymentReceptInfoView::loadMiniStoreReceipt);
    }

    // The footer: organisation number, address and the link to the merchant's web site.
    at += 10;
    // Remembered so that the button added last can span the footer from its first line to its
    // last.
    const double footerTop = at;
    const double footerWidth = width - 30;
    auto organisation = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {15, at, footerWidth, 15}, L("ORG_ID_TEXT") + ": " + orEmpty(merchant.merchantOrganisationNumber),
        lightFont(12), TextAlignment::Center, kGrey);
    lower.addSubview(organisation);
    at = organisation->frame.maxY() + 5;
    const std::string address = orEmpty(merchant.merchantAddress);
    // The address wraps at the footer's width, and its measured height decides where the following
    // pieces go.
    const double addressHeight = measured(address, lightFont(12), {footerWidth, 10000}).height;
    auto addressLabel = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {15, at, footerWidth, addressHeight}, address, lightFont(12), TextAlignment::Center, kGrey);
    addressLabel->numberOfLines = 0;
    lower.addSubview(addressLabel);
    at = addressLabel->frame.maxY();
    const bool hasWebsite = !orEmpty(merchant.merchantWebsite).empty();
    if (hasWebsite) {
        at += 2;
        const std::string text = L("HOME_URL_TEXT");
        const double linkWidth = measured(text, lightFont(12), {footerWidth, 20}).width + 4;
        auto link = createLableWithTextWithFontWithTextAlignmentWithTextColor(
            {(width - linkWidth) / 2, at, linkWidth, 20}, text, lightFont(12), TextAlignment::Center,
            Color::blackColor());
        lower.addSubview(link);
        auto underline = std::make_shared<View>(Rect{link->frame.minX(), link->frame.maxY() - 3, linkWidth, 0.5});
        underline->backgroundColor = Color::blackColor();
        lower.addSubview(underline);
        at = link->frame.maxY();
    }
    // Spans the organisation number, the address and the link, and is added after them so that it
    // lies on top. With a web site, a tap on any of these lines opens it; without one, no action
    // is attached.
    auto cover = std::make_shared<plat::ui::Button>(Rect{15, footerTop, footerWidth, at + 5 - footerTop});
    cover->accessibilityIdentifier = "merchantWebsite";
    cover->accessibilityLabel = "merchantWebsite";
    if (hasWebsite) {
        auto life = lifeToken();
        cover->addTargetActionForControlEvents(this, [this, life](plat::ui::Control&) {
            if (!life.expired()) btnGotoMerchantWebsite();
        }, plat::ui::ControlEvents::TouchUpInside);
    }
    lower.addSubview(cover);

    // The card's height is derived from the container's bottom edge, so this must come first. A
    // container left at height 0 would make both heights below too small.
    lower.frame.size.height = at + 5;
    card.frame.size.height = lower.frame.maxY() + 15;
    card.userInteractionEnabled = true;
    // The container's bottom is counted from the card's top, while the scroll content starts above
    // the card. With a ratioHeight of 1 the card starts at 45 and ends 60 points beyond that
    // value, so 65 leaves 5 points below it.
    scrView->contentSize = {scrView->frame.size.width, lower.frame.maxY() + 65};
}

// --- the archived invoice

void PaymentReceptInfoView::designArchivedInvoiceScreenForTransaction(std::shared_ptr<P2BTransactionBMO> bmo) {
    // A shorter layout than the full receipt: header, amount, message and, for merchant type 6,
    // the invoice rows. It creates neither a log list nor the lower container, and sets the card's
    // height and the scrollable height itself.
    designCommonFrame(std::move(bmo), AppDelegate::sharedDelegate().ratioHeight * 30.0 + 15, 0);
    const auto& transaction = *transactionBMO->transaction;
    const auto status = P2BTransactionInfo::getTransactionStatus(transaction.tovanTransactionStatus);
    View& card = *imgViewbackGround;

    double y = designReceptBusinessInfo();
    fillMerchantHeader(false);
    designSplitAmount(card, y, 10, status.transactionColor);
    // The height of the block made by designSplitAmount, which does not return it.
    y += 50;
    y += designMessage(card, y, 10);
    addSeparator(card, y, 10);
    y += 1;
    if (transactionBMO->merchant->merchantType == 6) {
        designInvoiceRow(card, y);
        y += kRowHeight;
        const std::string date = firstTen(transaction.dueDate);
        // Takes the current y when called and moves it on by one row, so the order of the calls is
        // the order on the card.
        auto addRow = [&](const std::string& title, const std::string& image) {
            card.addSubview(
                designReceptTripWithTextColorWithFontWithImageLeftWithRightDescriptionWithRightDesColorWithRightDesFontWithRightImageWithMoreWithYaxisWithSuperViewIsNeedLine(
                    title, kDarkGrey, bookFont(16), image, date, kTeal, bookFont(16), std::nullopt, false, float(y),
                    card, false));
            y += kRowHeight;
        };
        if (!transaction.dueDate.empty()) addRow(L("DUE_DATE_TEXT"), "icnDuedate");
        // The transaction carries no archiving date of its own.
        addRow(L("ARCHIVED_ON"), "icnArchiveReceipt");
    }
    card.frame.size.height = y + 10;
    card.userInteractionEnabled = true;
    scrView->contentSize = {scrView->frame.size.width, y + 60};
}

// --- folding the log

void PaymentReceptInfoView::btnCaptureClick(View* control) {
    // Opens or folds the log. The tapped control is the transparent button over the status row, so
    // the arrow is looked up through their common parent. Nothing happens if the control, arrow,
    // list or lower part is absent.
    if (!control) return;
    if (auto* parent = control->superview())
        if (auto arrow = std::dynamic_pointer_cast<plat::ui::Button>(parent->viewWithTag(kCaptureButtonTag)))
            btnCapture = arrow;
    if (!btnCapture || !viewExpandCaptureAmount || !viewOtherAmountInfo) return;
    btnCapture->exclusiveTouch = true;
    plat::ui::View::animateWithDurationAnimations(0.3, [this] {
        // The arrow's selected state is the only record of whether the log is open, and it also
        // switches the arrow's picture. It must change together with the list's height.
        if (btnCapture->selected) {
            btnCapture->selected = false;
            viewExpandCaptureAmount->frame.size.height = 0;
        } else {
            btnCapture->selected = true;
            viewExpandCaptureAmount->frame.size.height = heightOfCell;
        }
        // Read after the height has changed, since the lower part is placed from it. The 10 undoes
        // the list's start 10 points above the row's end: with the row ending at 200, the list
        // starts at 190, and a height of 60 puts the lower part at 190 + 10 + 60 = 260.
        const Rect list = viewExpandCaptureAmount->frame;
        viewOtherAmountInfo->frame.origin.y = list.minY() + 10 + list.size.height;
        // Follows the moved container, so the order matters: first its position, then the card's
        // height from its bottom edge, then the scrollable height from the card.
        imgViewbackGround->frame.size.height = viewOtherAmountInfo->frame.maxY() + 15;
        scrView->contentSize.height = imgViewbackGround->frame.size.height + 60;
    });
}

// --- the invoice document

void PaymentReceptInfoView::loadInvoice() {
    // Does nothing while an earlier request is still out, so repeated taps send one request.
    // Without an invoice address on the transaction there is nothing to fetch. The address opened
    // later is the one in the service's answer, not this one.
    if (invoiceSecureURLLoadingInAction || !transactionBMO || !transactionBMO->transaction ||
        transactionBMO->transaction->invoiceURL.empty())
        return;
    invoiceSecureURLLoadingInAction = true;
    // The answer can arrive after the receipt has been closed. A weak reference lets the view go
    // in the meantime, and the answer is then dropped. shared_from_this requires the view to be
    // owned by a shared pointer.
    auto weak = std::weak_ptr<View>(shared_from_this());
    transactionBMO->fetchInvoiceSecureURLWithCompletionHandler([weak](std::shared_ptr<Response> response) {
        if (auto self = std::static_pointer_cast<PaymentReceptInfoView>(weak.lock()))
            self->processLoadInvoiceURLResponse(response);
    });
}

// Handles the answer to loadInvoice. A missing answer is treated like a failed one and reaches the
// error handler without details.
void PaymentReceptInfoView::processLoadInvoiceURLResponse(const std::shared_ptr<Response>& response) {
    if (response && response->isSuccess()) {
        auto info = std::dynamic_pointer_cast<P2BInvoiceSecureURLInfo>(response->result);
        // A result of another type, or one without an address, gives an empty text. That has no
        // scheme or host, so nothing is opened and no error is shown.
        const std::string address = info ? orEmpty(info->invoiceSecureURL) : "";
        // The document leaves the app for the system browser: only web addresses go there,
        // never a scheme that would hand the server's text to another application.
        const auto parts = plat::net::parseUrl(address);
        const bool web = parts && (parts->scheme == "http" || parts->scheme == "https") && !parts->host.empty();
        auto& application = plat::ui::Application::sharedApplication();
        if (web && application.canOpenURL(address)) application.openURL(address);
    } else {
        ErrorHandler::instance().handleErrorForOnlyMandatoryErrorWithCompletion(
            response ? response->responseInfo : nullptr, false, [](bool) {});
    }
    // Reached after success and failure alike; without it, the invoice row would stop reacting
    // after its first request.
    invoiceSecureURLLoadingInAction = false;
}

// --- forwarding to the host

void PaymentReceptInfoView::loadMiniStoreReceipt() {
    // The host takes part through small separate interfaces. If it does not offer the one asked
    // for, the pointer is null and the tap has no effect; the forwarding methods below work the
    // same way.
    if (auto* host = callBackPaymentFlow.as<PaymentReceptInfoViewLoadMiniStoreReceipt>()) host->loadMiniStoreReceipt();
}
void PaymentReceptInfoView::btnGotoMerchantWebsite() {
    // Reached from the footer button, which gets its action only when the merchant has a web site.
    // Opening the site is left to the host.
    if (auto* host = callBackPaymentFlow.as<PaymentReceptInfoViewGotoMerchantWebsite>()) host->gotoMerchantWebsite();
}
void PaymentReceptInfoView::btnLocationClick() {
    if (auto* host = callBackPaymentFlow.as<PaymentReceptInfoViewClikOnLocationButton>()) host->clikOnLocationButton();
}
void PaymentReceptInfoView::btnLoyaltyClick() {
    if (auto* host = callBackPaymentFlow.as<PaymentReceptInfoViewClickOnLoyaltyProgram>()) host->clickOnLoyaltyProgram();
}
void PaymentReceptInfoView::btnCardInfoclickTouchUpInsight() {
    if (auto* host = callBackPaymentFlow.as<PaymentReceptInfoViewClickCardDetail>()) host->clickCardDetail();
}

}  // namespace tovan
