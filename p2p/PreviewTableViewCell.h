#pragma once
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

class P2PPaymentInfo;

// The chat-style preview row of the confirmation screen: "ready to send/request <amount> kr"
// over the message, on the right-hand chat bubble.
class PreviewTableViewCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "CellIdentifier";

    PreviewTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    std::shared_ptr<plat::ui::Label> transactionHeaderlable;
    std::shared_ptr<plat::ui::Label> transactionMessageLable;
    std::shared_ptr<plat::ui::Label> transactionDateTimeLable;
    std::shared_ptr<plat::ui::ImageView> transactionBackgroundImage;

    void setTransactionInfo(const P2PPaymentInfo& payment);
};

}  // namespace tovan
