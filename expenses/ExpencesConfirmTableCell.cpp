#include "expenses/ExpencesConfirmTableCell.h"

#include "core/Localized.h"
#include "platform/ui/Font.h"

namespace tovan {

using plat::ui::Rect;

ExpencesConfirmTableCell::ExpencesConfirmTableCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                                   float width, float height)
    : BaseTableViewCell(style, reuseIdentifier) {
    selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    switchDone = std::make_shared<plat::ui::Switch>();
    switchDone->onTintColor = plat::ui::Color::rgb255(0, 114, 114);
    // Beside the text in the row itself: the cell's accessory slot is not laid out here.
    switchDone->frame.origin = {width - switchDone->frame.size.width - 10, (height - switchDone->frame.size.height) / 2};
    // The text takes the row up to the switch and a second line where a language needs it.
    lblExpencesName = std::make_shared<plat::ui::Label>(Rect{15, 0, switchDone->frame.origin.x - 8 - 15, height});
    lblExpencesName->setText(L("I_M_DONE_ADDING_MY_EXPENSES_TEXT"));
    lblExpencesName->font = plat::ui::Font::fontWithNameSize("FedraSansStd-Medium", 15);
    lblExpencesName->numberOfLines = 2;
    contentView->addSubview(lblExpencesName);
    addSubview(switchDone);
}

}  // namespace tovan
