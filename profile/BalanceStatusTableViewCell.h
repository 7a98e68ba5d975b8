#pragma once
#include <memory>
#include <string>

#include "platform/base/Decimal.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

// One bar of balance and limits: the amount of the year against its limit.
class BalanceStatusTableViewCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "BalanceStatusTableViewCellIdentifier";

    BalanceStatusTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, plat::ui::Rect frame,
                               const std::string& image, const std::string& transaction,
                               const std::optional<plat::Decimal>& currentAmount, const plat::Decimal& initialAmount,
                               const std::optional<plat::Decimal>& totalAmount, plat::ui::Color barColor,
                               const std::string& title, plat::ui::Color unfilledColor, plat::ui::Color trackColor);

    std::shared_ptr<plat::ui::ImageView> transactionTypeImage;
    std::shared_ptr<plat::ui::Label> transactionLabel;
    std::shared_ptr<plat::ui::Label> currentAmountLabel;
    std::shared_ptr<plat::ui::Label> initialAmountLabel;
    std::shared_ptr<plat::ui::Label> totalAmountLabel;
    std::shared_ptr<plat::ui::View> progressBarView;
    std::shared_ptr<plat::ui::ProgressView> progressBar;

    // The amount over the limit, from 0 to 1: full at or above the limit and for a positive
    // amount over a zero limit; 0 without either, for a negative amount and for 0 over 0.
    static double fillFor(const std::optional<plat::Decimal>& amount, const std::optional<plat::Decimal>& limit);
};

}  // namespace tovan
