/*
 * Lays out and fills two views of a purchase history: a receipt card for one payment and a heading
 * for one month. Each constructor builds its subviews once and leaves the texts, and the frames
 * that depend on them, to the update call, so a view has no content before its first update. The
 * card's update takes its colours, its icon and the choice between card logo and badge from the
 * style looked up for the payment's status. An update may follow another on the same view, so it
 * sets the visibility of both logo and badge each time.
 */
#include "purchases/TransactionHistoryCollectionViewCell.h"

#include <algorithm>

#include "core/Localized.h"
#include "merchant/P2BTransactionInfo.h"
#include "platform/graphics/Image.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

const Color kOrange = Color::rgb255(232, 106, 10);

}  // namespace

// Positions are worked out here from the given frame; updateTransactionDetail later moves only the
// three labels inside viewTransactionAmount.
TransactionHistoryCollectionViewCell::TransactionHistoryCollectionViewCell(Rect frame)
    : plat::ui::CollectionViewCell(frame) {
    const double w = frame.size.width, h = frame.size.height;
    backgroundColor = Color::rgb255(248, 248, 248);
    // The receipt starts 21 points down because the status circle, 32 high from y 5, has its
    // centre at 5 + 16 = 21, right on the receipt's top edge.
    imgBackgroundInfo = std::make_shared<plat::ui::ImageView>(Rect{15, 21, w - 30, h - 21});
    ViewHelpers::showImageNamed(*imgBackgroundInfo, "imgbottomreceiptsmall");
    lblTransactionDate = std::make_shared<plat::ui::Label>(Rect{15, 45, w - 30, 16});
    lblTransactionDate->font = Font::fontWithNameSize("Helvetica", 12);
    lblTransactionDate->textColor = Color::rgb255(88, 89, 91);
    viewTransactionAmount = std::make_shared<plat::ui::View>(Rect{15, 65, w - 30, 40});
    // The width stays 0 until an update has measured the text; the same goes for the decimals.
    lblTransactionAmount = std::make_shared<plat::ui::Label>(Rect{0, 0, 0, 40});
    lblTransactionAmount->font = Font::fontWithNameSize("FedraSansStd-Light", 30);
    lblTransactionAmount->adjustsFontSizeToFitWidth = true;
    lblkr = std::make_shared<plat::ui::Label>(Rect{0, 13, 25, 20});
    lblkr->font = Font::fontWithNameSize("FedraSansStd-Light", 16);
    lblSpiltAmount = std::make_shared<plat::ui::Label>(Rect{0, 13, 0, 20});
    lblSpiltAmount->font = Font::fontWithNameSize("FedraSansStd-Light", 16);
    for (const auto& label : {lblTransactionAmount, lblkr, lblSpiltAmount}) viewTransactionAmount->addSubview(label);
    // On the default 160 by 170 frame the logo covers y 126 to 148 and the badge 108 to 133. They
    // overlap, so an update shows one and hides the other.
    imgCard = std::make_shared<plat::ui::ImageView>(Rect{(w - 35) / 2, h - 44, 35, 22});
    imgPendingRequest = std::make_shared<plat::ui::View>(Rect{30, 108, w - 60, 25});
    imgPendingRequest->backgroundColor = kOrange;
    // Half the height of 25, which rounds the ends into a pill.
    imgPendingRequest->layer.cornerRadius = 12.5;
    imgPendingRequest->hidden = true;
    lblPendingRequest = std::make_shared<plat::ui::Label>(imgPendingRequest->bounds());
    lblPendingRequest->font = Font::fontWithNameSize("FedraSansStd-Light", 12);
    lblPendingRequest->textColor = Color::whiteColor();
    lblPendingRequest->adjustsFontSizeToFitWidth = true;
    imgPendingRequest->addSubview(lblPendingRequest);
    // No member holds the circle, since updates reach only the icon inside it. It is added to
    // contentView after the receipt image it overlaps.
    auto circle = std::make_shared<plat::ui::View>(Rect{(w - 32) / 2, 5, 32, 32});
    circle->backgroundColor = Color::whiteColor();
    circle->layer.cornerRadius = 16;
    circle->layer.borderWidth = 0.5;
    circle->layer.borderColor = Color::rgb255(213, 213, 213);
    imgTransactionResultStatus = std::make_shared<plat::ui::ImageView>(circle->bounds());
    circle->addSubview(imgTransactionResultStatus);
    for (const auto& view : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             imgBackgroundInfo, lblTransactionDate, viewTransactionAmount, imgCard, imgPendingRequest, circle})
        contentView->addSubview(view);
}

// Commas become points first, so one search finds either mark: "149,50" and "149.50" both give
// "149" and "50". Without a mark, substr takes the whole text and "149" gives "149" and "00".
TransactionHistoryCollectionViewCell::AmountParts TransactionHistoryCollectionViewCell::splitAmount(
    const std::string& amount) {
    std::string text = amount;
    std::replace(text.begin(), text.end(), ',', '.');
    const size_t point = text.find('.');
    AmountParts parts;
    parts.integer = text.substr(0, point);
    if (point != std::string::npos) {
        const size_t next = text.find('.', point + 1);
        // The decimals end at a second mark if there is one: in "12.50.3" point is 2 and next is
        // 5, so 5 - 2 - 1 = 2 characters are taken, "50".
        parts.decimals = text.substr(point + 1, next == std::string::npos ? std::string::npos : next - point - 1);
    }
    if (point == std::string::npos) parts.decimals = "00";
    return parts;
}

void TransactionHistoryCollectionViewCell::updateTransactionDetail(const P2BTransactionInfo& transaction) {
    const auto style = P2BTransactionInfo::getTransactionStatus(transaction.tovanTransactionStatus);
    const AmountParts parts = splitAmount(transaction.amount);
    const double area = viewTransactionAmount->frame.size.width;
    // The cap of area - 55 leaves at least 27.5 points on each side, enough for the 25 of "Kr". In
    // a 160 wide cell area is 130: a number 60 wide gets x = 35, "Kr" starts at 10 and the
    // decimals at 95. A number wider than 75 is held to 75 and the label shrinks its font.
    const double width = std::min(
        Utils::getSizeOftheStringWithFontWithSize(parts.integer, Font::fontWithNameSize("FedraSansStd-Light", 30),
                                                  {area, 40})
            .width,
        area - 55);
    const double x = (area - width) / 2;
    lblTransactionAmount->frame = {x, 0, width, 40};
    lblTransactionAmount->setText(parts.integer);
    lblkr->frame = {x - 25, 13, 25, 20};
    lblkr->setText("Kr");
    const std::string decimals = "," + parts.decimals;
    lblSpiltAmount->frame = {x + width, 13,
                             Utils::getSizeOftheStringWithFontWithSize(
                                 decimals, Font::fontWithNameSize("FedraSansStd-Light", 17), {area, 20})
                                 .width,
                             20};
    lblSpiltAmount->setText(decimals);
    ViewHelpers::showImageNamed(*imgTransactionResultStatus, style.transactionImage);
    for (const auto& label : {lblkr, lblTransactionAmount, lblSpiltAmount}) label->textColor = style.transactionColor;

    // A status without a colour of its own falls back to black; the plain status text below uses
    // it.
    const Color statusColour = style.transactionSatusColor.value_or(Color::blackColor());
    // Sets both hidden flags, as the card branch does, so a cell that last showed a logo does not
    // keep it behind the badge.
    auto badge = [&](const std::string& text, Color background, Color colour) {
        imgCard->hidden = true;
        imgPendingRequest->hidden = false;
        imgPendingRequest->backgroundColor = background;
        lblPendingRequest->setText(text);
        lblPendingRequest->textColor = colour;
    };
    // A logo needs both the style's "1" and a card type; without a card type the payment falls
    // through to its status text.
    if (style.ShowCard == "1" && !transaction.cardType.empty()) {
        imgPendingRequest->hidden = true;
        imgCard->hidden = false;
        const std::string logo = transaction.getCardType();
        // Clears the logo left from the payment the cell showed before.
        if (logo.empty()) imgCard->image = nullptr;
        else ViewHelpers::showImageNamed(*imgCard, logo);
    } else if (style.ShowCard == "0" && transaction.tovanTransactionStatus == 5) {
        // Status 5 gets a fixed text on orange; the last branch uses the same pill with a clear
        // background, so only its text shows.
        badge(L("PENDING_REQUEST_TEXT"), kOrange, Color::whiteColor());
    } else {
        badge(transaction.statusText, Color::clearColor(), statusColour);
    }
    lblTransactionDate->setText(transaction.transactionTimeStamp);
}

TransactionHistoryCollectionReusableView::TransactionHistoryCollectionReusableView(Rect frame)
    : plat::ui::CollectionReusableView(frame) {
    backgroundColor = Color::rgb255(248, 248, 248);
    imgLine = std::make_shared<plat::ui::View>(Rect{0, frame.size.height / 2, frame.size.width, 1});
    imgLine->backgroundColor = Color::rgb255(225, 225, 225);
    imgHeaderInfo = std::make_shared<plat::ui::View>(Rect{0, 0, 0, 30});
    lblheaderInfo = std::make_shared<plat::ui::Label>(Rect{0, 0, 0, 30});
    lblheaderInfo->font = Font::fontWithNameSize("FedraSansStd-Light", 13);
    lblheaderInfo->textColor = readableGrey();
    lblheaderInfo->textAlignment = plat::ui::TextAlignment::Center;
    lblheaderInfo->adjustsFontSizeToFitWidth = true;
    // The order matters: the line lies lowest, imgHeaderInfo hides its middle, and the label comes
    // on top of both.
    addSubview(imgLine);
    addSubview(imgHeaderInfo);
    addSubview(lblheaderInfo);
}

void TransactionHistoryCollectionReusableView::updateHeaderView(const std::string& text) {
    // Measured in the label's own font, with room on both sides of the month.
    const double width = std::min(
        frame.size.width,
        Utils::getSizeOftheStringWithFontWithSize(text, lblheaderInfo->font, {frame.size.width, 30}).width + 30);
    // A text 90 wide in a 320 wide header gives width 120 and x 100, so the line shows from 0 to
    // 100 and from 220 to 320. A text too long for the header gets the full width.
    const double x = (frame.size.width - width) / 2;
    lblheaderInfo->frame = {x, 0, width, 30};
    imgHeaderInfo->frame = {x, 0, width, 30};
    lblheaderInfo->setText(text);
    // Taking the header's own background makes the line seem to break around the text, and doing
    // so on each update follows a later change of that colour.
    imgHeaderInfo->backgroundColor = backgroundColor;
}

}  // namespace tovan
