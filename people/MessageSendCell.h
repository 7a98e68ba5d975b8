#pragma once
#include <memory>

#include "people/TransactionHistoryCell.h"

namespace tovan {

// A conversation row the user sent, in a bubble on the user's side.
class MessageSendCell : public TransactionHistoryCell {
public:
    static constexpr const char* kReuseIdentifier = "MessageSendCell";

    explicit MessageSendCell(plat::ui::TableViewCellStyle style = plat::ui::TableViewCellStyle::Default,
                             std::string reuseIdentifier = kReuseIdentifier);

    std::shared_ptr<plat::ui::ImageView> sendBackgroundImage;

    void awakeFromNib();
    // Chat: "You wrote..."; money: the amount sent, with the arrow and the receipt button;
    // request: the amount asked for. Other kinds change only message, time and status.
    void updateTransctionHistoryCellWithProfileInfo(const P2pTransactionInfo& row, const P2pUser& person);
};

}  // namespace tovan
