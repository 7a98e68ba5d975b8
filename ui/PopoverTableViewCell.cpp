#include "ui/PopoverTableViewCell.h"

#include "ui/BaseTableViewCell.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

std::shared_ptr<PopoverTableViewCell> PopoverTableViewCell::initWithStyleReuseIdentifierWithWidthWithHeightFromScreen(
    plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, float width, float height, int) {
    auto cell = std::make_shared<PopoverTableViewCell>(style, reuseIdentifier);
    cell->separatorInset = {};
    cell->layoutMargins = {};
    cell->imgPopList = std::make_shared<plat::ui::ImageView>(Rect{width - 41.0, (height - 30.0) / 2, 30, 30});
    cell->contentView->addSubview(cell->imgPopList);
    cell->lblPopOverList = CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
        Rect{10, 0, width - 68.0, double(height)}, "", plat::ui::TextAlignment::Right, Color::rgb255(0, 114, 114),
        Font::fontWithNameSize("FedraSansStd-Light", 20));
    cell->contentView->addSubview(cell->lblPopOverList);
    return cell;
}

std::shared_ptr<plat::ui::Label> PopoverTableViewCell::CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
    Rect frame, const std::string& title, plat::ui::TextAlignment alignment, Color textColor, Font font) {
    return makeClearLabel(frame, title, alignment, textColor, font);
}

}  // namespace tovan
