#include "people/TransactionHistoryCell.h"

#include "p2p/P2pTransactionInfo.h"
#include "people/P2pUser.h"
#include "platform/base/Decimal.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Rect;

TransactionHistoryCell::TransactionHistoryCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    lblHeaderTitle = std::make_shared<plat::ui::Label>(Rect{20, 8, 220, 18});
    messageDescription = std::make_shared<plat::ui::Label>(Rect{20, 28, 220, 20});
    messageTime = std::make_shared<plat::ui::Label>(Rect{240, 8, 50, 18});
    arrowImage = std::make_shared<plat::ui::ImageView>(Rect{250, 30, 16, 16});
    ViewHelpers::showImageNamed(*arrowImage, "arrow");
    transactionDetailBtn = std::make_shared<plat::ui::Button>(Rect{20, 8, 270, 44});
    transactionStatusImage = std::make_shared<plat::ui::ImageView>(Rect{20, 54, 12, 12});
    transactionStatus = std::make_shared<plat::ui::Label>(Rect{36, 52, 250, 16});
    for (const auto& v : std::initializer_list<std::shared_ptr<plat::ui::View>>{
             lblHeaderTitle, messageDescription, messageTime, arrowImage, transactionDetailBtn, transactionStatusImage,
             transactionStatus})
        contentView->addSubview(v);
    awakeFromNib();
}

void TransactionHistoryCell::awakeFromNib() {
    messageDescription->numberOfLines = 0;
    messageDescription->sizeToFit();
    lblHeaderTitle->adjustsFontSizeToFitWidth = true;
    messageTime->adjustsFontSizeToFitWidth = true;
}

void TransactionHistoryCell::hideStatus() {
    transactionStatus->hidden = true;
    transactionStatusImage->hidden = true;
}

void TransactionHistoryCell::fillMessageAndTime(const P2pTransactionInfo& row) {
    messageDescription->setText(row.strMessage);
    messageTime->setText(row.dateMessage ? Utils::relativeDateStringForDateWithFormat(*row.dateMessage, "HH:mm")
                                         : std::string());
    transactionDetailBtn->hidden = true;
}

void TransactionHistoryCell::fillStatus(const P2pTransactionInfo& row, const P2pUser& person) {
    const auto status = row.strTransactionStatus.empty() ? std::nullopt : row.getTransactonStatusWithProfileId(person);
    if (!status) {
        hideStatus();
        return;
    }
    transactionStatus->setText(status->transactionStatusMessage);
    transactionStatus->textColor = status->textColor;
    ViewHelpers::showImageNamed(*transactionStatusImage, status->statusImage);
    transactionStatus->hidden = false;
    transactionStatusImage->hidden = false;
}

std::string TransactionHistoryCell::amountText(const P2pTransactionInfo& row) {
    return Utils::convertCurrencyToLocale(plat::Decimal::fromString(row.strTransactionAmount));
}

}  // namespace tovan
