/*
 * Builds the shared parts of a transaction history row: header, message, time, status line, arrow
 * and a button over the bubble. Fill the cell first with fillMessageAndTime and fillStatus or
 * hideStatus, then call layoutRow, which measures the message and reads the status visibility to
 * place everything. The height it returns is only right for the content set before the call.
 */
#include "people/TransactionHistoryCell.h"

#include "p2p/P2pTransactionInfo.h"
#include "people/P2pUser.h"
#include "platform/base/Decimal.h"
#include "platform/ui/Screen.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Rect;

namespace {

constexpr double kTextLeft = 20;       // header, message and status start here, inside the bubble
constexpr double kMessageTop = 30;     // under the header line
constexpr double kStatusGap = 6;       // between the message and the status line
constexpr double kStatusHeight = 16;
constexpr double kBubbleTop = 2;
constexpr double kBubblePadding = 8;   // under the last line, inside the bubble

double screenWidth() { return plat::ui::Screen::mainScreen().bounds.size.width; }

}  // namespace

TransactionHistoryCell::TransactionHistoryCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    lblHeaderTitle = std::make_shared<plat::ui::Label>(Rect{20, 8, 220, 18});
    // The height of 0 is a placeholder; layoutRow sets the real one once there is text.
    messageDescription = std::make_shared<plat::ui::Label>(Rect{kTextLeft, kMessageTop, messageWidth(screenWidth()), 0});
    messageDescription->font = messageFont();
    messageTime = std::make_shared<plat::ui::Label>(Rect{240, 8, 50, 18});
    arrowImage = std::make_shared<plat::ui::ImageView>(Rect{screenWidth() - 44, kMessageTop + 2, 16, 16});
    ViewHelpers::showImageNamed(*arrowImage, "arrow");
    transactionDetailBtn = std::make_shared<plat::ui::Button>(Rect{20, 8, 270, 44});
    transactionStatusImage = std::make_shared<plat::ui::ImageView>(Rect{20, 54, 12, 12});
    transactionStatus = std::make_shared<plat::ui::Label>(Rect{36, 52, 250, 16});
    transactionStatus->font = plat::ui::Font::fontWithNameSize("FedraSansStd-Light", 13);
    for (const auto& v : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             lblHeaderTitle, messageDescription, messageTime, arrowImage, transactionDetailBtn, transactionStatusImage,
             transactionStatus})
        contentView->addSubview(v);
    // Called by hand because the views are created in code; it has to come after them, since it
    // configures the labels.
    awakeFromNib();
}

plat::ui::Font TransactionHistoryCell::messageFont() { return plat::ui::Font::fontWithNameSize("FedraSansStd-Light", 14); }

// On a 320-point screen this gives 250, so the text runs from 20 to 270 and ends before the arrow
// at 276.
double TransactionHistoryCell::messageWidth(double screenWidth) { return screenWidth - 70; }

void TransactionHistoryCell::awakeFromNib() {
    // The message takes as many lines as it needs; its height follows its text at each filling.
    messageDescription->numberOfLines = 0;
    lblHeaderTitle->adjustsFontSizeToFitWidth = true;
    messageTime->adjustsFontSizeToFitWidth = true;
}

// Also saves space: layoutRow leaves out the status line when the label is hidden.
void TransactionHistoryCell::hideStatus() {
    transactionStatus->hidden = true;
    transactionStatusImage->hidden = true;
}

// A row without a date gets an empty time. The detail button is hidden at each filling, so a cell
// that needs it must show it again afterwards.
void TransactionHistoryCell::fillMessageAndTime(const P2pTransactionInfo& row) {
    messageDescription->setText(row.strMessage);
    messageTime->setText(row.dateMessage ? Utils::relativeDateStringForDateWithFormat(*row.dateMessage, "HH:mm")
                                         : std::string());
    transactionDetailBtn->hidden = true;
}

void TransactionHistoryCell::fillStatus(const P2pTransactionInfo& row, const P2pUser& person) {
    // An empty status text skips the look-up; that and a look-up without result both hide the
    // line.
    const auto status = row.strTransactionStatus.empty() ? std::nullopt : row.getTransactonStatusWithProfileId(person);
    if (!status) {
        hideStatus();
        return;
    }
    transactionStatus->setText(status->transactionStatusMessage);
    transactionStatus->textColor = status->textColor;
    ViewHelpers::showImageNamed(*transactionStatusImage, status->statusImage);
    // A reused cell may still be hidden from its former row, so showing it again has to be
    // explicit.
    transactionStatus->hidden = false;
    transactionStatusImage->hidden = false;
}

// Stacks message, optional status and bubble from the top and returns the bubble's lower edge.
// With a 40-point text the message ends at 70; the status takes 76 to 92, and the bubble runs from
// 2 to 100, so 100 is returned. Without the status it is 78.
double TransactionHistoryCell::layoutRow(plat::ui::View& bubble) {
    const double width = messageWidth(screenWidth());
    // An empty message counts as 0 high without being measured, so it can't reserve a blank line.
    const double textHeight = messageDescription->text().empty() ? 0 : messageDescription->sizeThatFits({width, 0}).height;
    messageDescription->frame = Rect{kTextLeft, kMessageTop, width, textHeight};
    double bottom = messageDescription->frame.maxY();
    if (!transactionStatus->hidden) {
        const double top = bottom + kStatusGap;
        transactionStatus->frame.origin.y = top;
        transactionStatus->frame.size.height = kStatusHeight;
        // Centres the picture on the status line: a 12-point image in 16 points sits 2 points
        // below its top.
        transactionStatusImage->frame.origin.y = top + (kStatusHeight - transactionStatusImage->frame.size.height) / 2;
        bottom = top + kStatusHeight;
    }
    bubble.frame = Rect{kTextLeft - 10, kBubbleTop, screenWidth() - 30, bottom + kBubblePadding - kBubbleTop};
    // The button covers the whole bubble, so its touch area follows the message height.
    transactionDetailBtn->frame = bubble.frame;
    return bubble.frame.maxY();
}

std::string TransactionHistoryCell::amountText(const P2pTransactionInfo& row) {
    return Utils::convertCurrencyToLocale(plat::Decimal::fromString(row.strTransactionAmount));
}

}  // namespace tovan
