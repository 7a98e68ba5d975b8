#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Picture.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

// One registered card drawn as a card-shaped tile: the scheme logo, the masked number and the
// expiry, a teal border for the default card, a dashed pink outline for an expired one, and a
// check button in selection mode. Built in code only.
class AddedPaymentSourceTableViewCell : public plat::ui::TableViewCell {
public:
    struct Card {
        std::string expiryMonth;
        std::string expiryYear;
        std::string cardType;
        std::string cardNumber;
        bool editingMode = false;
        bool isCardExpired = false;
        bool isCardDeleted = false;  // accepted, no effect
        bool isDefaultCard = false;
    };

    AddedPaymentSourceTableViewCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<AddedPaymentSourceTableViewCell>
    initWithStyleReuseIdentifierWithFrameWithExpiryMonthWithExpiryYearWithCardTypeWithCardNumberWithEditingModeIsCardExpiredIsCardDeletedIsDefaultCard(
        plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, plat::ui::Rect frame, const Card& card);

    std::shared_ptr<plat::ui::ImageView> cardView;
    std::shared_ptr<plat::ui::ImageView> cardImage;
    std::shared_ptr<plat::ui::Label> accountNumberLabel;
    std::shared_ptr<plat::ui::Label> cardExpiryLabel;
    std::shared_ptr<plat::ui::Button> btnCheckCard;  // selection mode only
    // The dashed outline of an expired card, drawn on the tile: one Mark command
    // "dashed-rounded-rect" over the tile's bounds; empty for other cards.
    plat::Picture cardOutline;

    // The number as the tile shows it: digits among the first 14 characters become "X" (for a
    // number shorter than 14 characters, among all but the last two), then blanks go in at 4, 9
    // and 14 of the growing text where the text reaches past that place. "4571123412341234" reads
    // "XXXX XXXX XXXX XX34"; the empty number stays empty.
    static std::string maskedCardNumber(const std::string& number);
};

}  // namespace tovan
