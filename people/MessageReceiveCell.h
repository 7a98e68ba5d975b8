#pragma once
#include <memory>

#include "people/TransactionHistoryCell.h"

namespace tovan {

// A conversation row the person sent, in a bubble on the person's side; a pending request
// carries the accept and reject buttons.
class MessageReceiveCell : public TransactionHistoryCell {
public:
    static constexpr const char* kReuseIdentifier = "MessageReceiveCell";

    explicit MessageReceiveCell(plat::ui::TableViewCellStyle style = plat::ui::TableViewCellStyle::Default,
                                std::string reuseIdentifier = kReuseIdentifier);

    std::shared_ptr<plat::ui::ImageView> receiveBackgroundImage;
    std::shared_ptr<plat::ui::View> viewAcceptandReject;
    std::shared_ptr<plat::ui::Button> rejectRequest;
    std::shared_ptr<plat::ui::Button> acceptRequest;

    void awakeFromNib();
    void updateTransctionHistoryCellWithProfileInfo(const P2pTransactionInfo& row, const P2pUser& person);
};

}  // namespace tovan
