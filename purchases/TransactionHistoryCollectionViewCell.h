#pragma once
#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace tovan {

class P2BTransactionInfo;

// One receipt card of a merchant's purchase history: the date, the amount ("Kr", the whole
// kroner large, a comma and the decimals small), the card's logo or a status badge, and the
// status icon in a circle over the card's top edge.
class TransactionHistoryCollectionViewCell : public plat::ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "staticCell";

    explicit TransactionHistoryCollectionViewCell(plat::ui::Rect frame = {0, 0, 160, 170});

    std::shared_ptr<plat::ui::ImageView> imgBackgroundInfo;
    std::shared_ptr<plat::ui::Label> lblTransactionDate;
    std::shared_ptr<plat::ui::View> viewTransactionAmount;
    std::shared_ptr<plat::ui::Label> lblTransactionAmount;
    std::shared_ptr<plat::ui::Label> lblkr;
    std::shared_ptr<plat::ui::Label> lblSpiltAmount;
    std::shared_ptr<plat::ui::ImageView> imgCard;
    std::shared_ptr<plat::ui::View> imgPendingRequest;
    std::shared_ptr<plat::ui::Label> lblPendingRequest;
    std::shared_ptr<plat::ui::ImageView> imgTransactionResultStatus;

    void updateTransactionDetail(const P2BTransactionInfo& transaction);

    // The amount text split for the card: whole part, and the decimals ("00" when none); a
    // comma reads as the decimal point.
    struct AmountParts {
        std::string integer;
        std::string decimals;
    };
    static AmountParts splitAmount(const std::string& amount);
};

// The heading of one month in the history: the text centred on a hairline.
class TransactionHistoryCollectionReusableView : public plat::ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "staticHeader";

    explicit TransactionHistoryCollectionReusableView(plat::ui::Rect frame = {0, 0, 320, 30});

    std::shared_ptr<plat::ui::View> imgLine;
    std::shared_ptr<plat::ui::View> imgHeaderInfo;
    std::shared_ptr<plat::ui::Label> lblheaderInfo;

    void updateHeaderView(const std::string& text);
};

}  // namespace tovan
