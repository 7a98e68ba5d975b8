#pragma once
#include <memory>

#include "platform/ui/Font.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

class P2pTransactionInfo;
class P2pUser;

// One row of a conversation: header line, message, time and status line, and the arrow and
// receipt button of a money row. The send and receive cells fill it by the row's kind.
class TransactionHistoryCell : public plat::ui::TableViewCell {
public:
    explicit TransactionHistoryCell(plat::ui::TableViewCellStyle style = plat::ui::TableViewCellStyle::Default,
                                    std::string reuseIdentifier = {});

    std::shared_ptr<plat::ui::ImageView> transactionStatusImage;
    std::shared_ptr<plat::ui::Label> transactionStatus;
    std::shared_ptr<plat::ui::ImageView> arrowImage;
    std::shared_ptr<plat::ui::Label> messageDescription;
    std::shared_ptr<plat::ui::Label> messageTime;
    std::shared_ptr<plat::ui::Label> lblHeaderTitle;
    std::shared_ptr<plat::ui::Button> transactionDetailBtn;

    void awakeFromNib();
    void hideStatus();

    // The font of the message and the width it wraps within: the conversation measures its
    // rows' heights with both, so a row always has room for its message.
    static plat::ui::Font messageFont();
    static double messageWidth(double screenWidth);

protected:
    // The message, the time ("HH:mm", 24-hour) and the receipt button hidden: what both
    // directions fill alike.
    void fillMessageAndTime(const P2pTransactionInfo& row);
    // The status line of the row with that person, or none.
    void fillStatus(const P2pTransactionInfo& row, const P2pUser& person);
    // The amount in Norwegian form ("1 500,50").
    static std::string amountText(const P2pTransactionInfo& row);
    // Lays the row out around what it shows: the message as high as its lines, the status
    // line under it, the bubble around both and the receipt button over the bubble. Returns
    // the bubble's bottom.
    double layoutRow(plat::ui::View& bubble);
};

}  // namespace tovan
