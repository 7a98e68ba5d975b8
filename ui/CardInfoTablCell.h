#pragma once
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/BaseTableViewCell.h"

namespace tovan {

class CardInfoBO;

// A row of the card picker: the small logo of the card's scheme, the alias with the last two
// characters of the masked number, and a check mark on the card the payment uses.
class CardInfoTablCell : public BaseTableViewCell {
public:
    using BaseTableViewCell::BaseTableViewCell;

    static std::shared_ptr<CardInfoTablCell> initWithStyleReuseIdentifierWithWidthWithHeight(
        plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height);

    // Fills the row with the card and lays it out in width x height; the check mark shows
    // exactly when both cards carry the same id.
    void updateCardInfoWithSeletedCardWithTableframeAndHeight(const CardInfoBO& card, const CardInfoBO* selected,
                                                              float width, float height);

    // The label text: the alias, then " x.xx" and the last two characters of the masked
    // number when there is one.
    static std::string cardText(const CardInfoBO& card);
    // A payment screen's card button names the card as the rows do: the small logo of its scheme
    // and cardText. Without a card the button shows neither.
    static void showCardOnButton(plat::ui::Button& button, const CardInfoBO* card);

    std::shared_ptr<plat::ui::View> topLine;
    std::shared_ptr<plat::ui::ImageView> imgCard;
    std::shared_ptr<plat::ui::Label> lblCardNumber;
    std::shared_ptr<plat::ui::ImageView> imgCheckMark;
};

}  // namespace tovan
