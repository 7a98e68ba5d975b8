#pragma once
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan {

// One input line of a card form: the card number (tag 1) or the security code (tag 2), with
// the field name, an input field without the edit menu and a hint image. Built in code only.
class CardDetailsTableViewCell : public plat::ui::TableViewCell {
public:
    CardDetailsTableViewCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier);
    // The card type is accepted and has no effect.
    static std::shared_ptr<CardDetailsTableViewCell> initWithStyleReuseIdentifierWithFrameWithFieldNameWithCardType(
        plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, plat::ui::Rect frame,
        const std::string& fieldName, const std::string& cardType);

    std::shared_ptr<UITextFieldDiabledCP> txtFieldNumber;
    // The hint image. The row's own text label shows the field name.
    std::shared_ptr<plat::ui::ImageView> hintImageView;
};

}  // namespace tovan
