/*
 * Builds and fills the bubble for one conversation row that the user sent. The constructor adds
 * the bubble image and finishes the set-up; an update then fills message and time, picks the
 * headline by strType, fills the status and lays out the row last, when its texts are known.
 */
#include "people/MessageSendCell.h"

#include "p2p/P2pTransactionInfo.h"
#include "platform/base/Localization.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::Localization;

namespace {

// A localised text used as a format with one "%@".
std::string filled(const char* key, const std::string& value) {
    std::string out = Localization::localizedString(key);
    // A text without "%@" comes back unchanged; otherwise the first one is replaced, so "Sent %@"
    // with "50" gives "Sent 50".
    if (auto at = out.find("%@"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

}  // namespace

MessageSendCell::MessageSendCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TransactionHistoryCell(style, std::move(reuseIdentifier)) {
    sendBackgroundImage = std::make_shared<plat::ui::ImageView>(plat::ui::Rect{10, 2, 290, 70});
    // Index 0 puts the bubble behind the subviews already in the content view.
    contentView->insertSubviewAtIndex(sendBackgroundImage, 0);
    awakeFromNib();
}

void MessageSendCell::awakeFromNib() {
    ViewHelpers::showImageNamed(*sendBackgroundImage, "chat_combined_send");
    transactionStatus->adjustsFontSizeToFitWidth = true;
}

void MessageSendCell::updateTransctionHistoryCellWithProfileInfo(const P2pTransactionInfo& row, const P2pUser& person) {
    fillMessageAndTime(row);
    if (row.strType == "100") {
        arrowImage->hidden = true;
        lblHeaderTitle->setText(Localization::localizedString("YOU_WROTE_TEXT") + "...");
    } else if (row.strType == "200") {
        arrowImage->hidden = false;
        transactionDetailBtn->hidden = false;
        lblHeaderTitle->setText(filled("YOU_SENT_KR_%@", amountText(row)));
    } else if (row.strType == "300") {
        arrowImage->hidden = true;
        lblHeaderTitle->setText(filled("YOU_REQUEST_KR_%@", amountText(row)));
    }
    fillStatus(row, person);
    layoutRow(*sendBackgroundImage);
}

}  // namespace tovan
