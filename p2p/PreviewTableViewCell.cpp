/*
 * Builds a chat-style row once and refills it for each payment. The constructor creates the image
 * view and labels, adding the image first so that the texts lie over it. Each fill then picks the
 * header wording from the transaction type, formats the amount and places the bubble, header and
 * message from the cell's current frame. The frame must therefore have its final size before the
 * fill.
 */
#include "p2p/PreviewTableViewCell.h"

#include "p2p/MerchantTransactionCategory.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/base/Decimal.h"
#include "platform/base/Localization.h"
#include "platform/graphics/Image.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

using plat::ui::Font;
using plat::ui::Rect;

// Replaces the first "%@" only, so a translation may put the amount anywhere; a text without the
// mark comes back unchanged. "Send %@ kr" with "250,00" gives "Send 250,00 kr".
std::string withAmount(const char* key, const std::string& amount) {
    std::string text = plat::Localization::localizedString(key);
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, amount);
    return text;
}

}  // namespace

PreviewTableViewCell::PreviewTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    transactionBackgroundImage = std::make_shared<plat::ui::ImageView>(Rect{});
    contentView->addSubview(transactionBackgroundImage);
    transactionHeaderlable = std::make_shared<plat::ui::Label>(Rect{});
    transactionHeaderlable->font = Font::fontWithNameSize("FedraSansStd-Medium", 15);
    contentView->addSubview(transactionHeaderlable);
    transactionMessageLable = std::make_shared<plat::ui::Label>(Rect{});
    transactionMessageLable->font = Font::fontWithNameSize("FedraSansStd-Light", 14);
    // Zero lifts the line limit, so a long message wraps instead of staying on one line.
    transactionMessageLable->numberOfLines = 0;
    contentView->addSubview(transactionMessageLable);
    transactionDateTimeLable = std::make_shared<plat::ui::Label>(Rect{});
    contentView->addSubview(transactionDateTimeLable);
}

void PreviewTableViewCell::setTransactionInfo(const P2PPaymentInfo& payment) {
    // The bubble stretches below its 34-point top cap.
    transactionBackgroundImage->image = plat::Image::imageNamed("background_chat_cell_right");
    transactionBackgroundImage->imageName = "background_chat_cell_right";
    const auto& t = payment.transaction;
    transactionMessageLable->setText(t ? t->strMessage : std::string());
    const std::string amount =
        Utils::convertCurrencyToLocale(plat::Decimal::fromString(t ? t->strTransactionAmount : std::string()));
    const int64_t type = payment.transactionType;
    if (MerchantTransactionCategory::isP2PSendMoneyTrasnactionType(type) ||
        MerchantTransactionCategory::isP2PAcceptTrasnactionRequest(type)) {
        transactionHeaderlable->setText(withAmount("READY_TO_SEND %@ kr", amount));
    } else if (MerchantTransactionCategory::isP2PRequestTrasnactionType(type)) {
        transactionHeaderlable->setText(withAmount("READY_TO_REQUEST %@ kr", amount));
    } else {
        // Clears the header, which in a reused cell would otherwise keep the previous payment's
        // text.
        transactionHeaderlable->setText("");
    }
    transactionDateTimeLable->font = Font::systemFontOfSize(12);
    // At a width of 320 the bubble spans x 10 to 310 and the texts 24 to 286. The message has a
    // positive height only in a row taller than 48 points.
    const double width = frame.size.width;
    transactionBackgroundImage->frame = Rect{10, 5, width - 20, frame.size.height - 10};
    transactionHeaderlable->frame = Rect{24, 12, width - 58, 24};
    transactionMessageLable->frame = Rect{24, 36, width - 58, frame.size.height - 48};
}

}  // namespace tovan
