#pragma once
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "ui/UITextFieldDiabledCP.h"

namespace tovan {

// A form row: the title as the field's left view, the input field without the edit menu,
// and a small image at the right end that stays empty unless the owner sets one. The owner
// sets texts, tags, placeholders, the delegate and any other keyboard (the field starts
// with the e-mail keyboard). Built in code only.
class TextFieldCustomCell : public plat::ui::TableViewCell {
public:
    TextFieldCustomCell(plat::ui::TableViewCellStyle style, std::string reuseIdentifier);
    ~TextFieldCustomCell() override;

    static std::shared_ptr<TextFieldCustomCell> initWithStyleReuseIdentifierWithWidthWithHeight(
        plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height);

    std::shared_ptr<UITextFieldDiabledCP> txtInputFields;
    std::shared_ptr<plat::ui::Label> lblterm;
    std::shared_ptr<plat::ui::ImageView> imgViewCard;
};

}  // namespace tovan
