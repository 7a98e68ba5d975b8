#include "expenses/ExpencesConfirmTableCell.h"

#include "core/Localized.h"
#include "platform/ui/Font.h"

namespace tovan {

using plat::ui::Rect;

ExpencesConfirmTableCell::ExpencesConfirmTableCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                                   float width, float height)
    : BaseTableViewCell(style, reuseIdentifier) {
    selectionStyle = plat::ui::TableViewCellSelectionStyle::None;
    lblExpencesName = std::make_shared<plat::ui::Label>(Rect{15, 0, width - 90, height});
    lblExpencesName->setText(L("I_M_DONE_ADDING_MY_EXPENSES_TEXT"));
    lblExpencesName->font = plat::ui::Font::fontWithNameSize("FedraSansStd-Medium", 15);
    contentView->addSubview(lblExpencesName);
    switchDone = std::make_shared<plat::ui::Switch>();
    switchDone->onTintColor = plat::ui::Color::rgb255(0, 114, 114);
    // Beside the text in the row itself: the cell's accessory slot is not laid out here.
    switchDone->frame.origin = {width - switchDone->frame.size.width - 10, (height - switchDone->frame.size.height) / 2};
    addSubview(switchDone);
}

}  // namespace tovan
