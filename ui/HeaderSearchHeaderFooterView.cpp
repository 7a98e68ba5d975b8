#include "ui/HeaderSearchHeaderFooterView.h"

#include <limits>

#include "ui/BaseTableViewCell.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

std::shared_ptr<HeaderSearchHeaderFooterView> HeaderSearchHeaderFooterView::initWithReuseIdentifierWithWidthWithHeight(
    const std::string& reuseIdentifier, float width, float height) {
    auto header = std::make_shared<HeaderSearchHeaderFooterView>();
    header->reuseIdentifier = reuseIdentifier;
    header->frame = Rect{0, 0, width, height};
    header->lblHeaderName = CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
        Rect{7, 0, width - 90.0, double(height)}, "", plat::ui::TextAlignment::Left, Color::rgb255(71, 72, 73),
        Font::fontWithNameSize("FedraSansStd-Medium", 16));
    header->addSubview(header->lblHeaderName);
    auto button = plat::ui::Button::buttonWithType(plat::ui::ButtonType::Custom);
    button->exclusiveTouch = true;
    button->frame = Rect{width - 80.0, 0, 70, double(height)};
    button->hidden = false;
    button->setTitleColorForState(Color::rgb255(0, 114, 114), plat::ui::ControlState::Normal);
    button->titleLabel->font = Font::fontWithNameSize("FedraSansStd-Light", 12);
    header->btnMoreLess = button;
    header->addSubview(button);
    return header;
}

void HeaderSearchHeaderFooterView::headerViewLessAndMore(const std::string& title) {
    const double height = btnMoreLess->frame.size.height;
    const double measured = Utils::getSizeOftheStringWithFontWithSize(
                                title, Font::fontWithNameSize("FedraSansStd-Medium", 12),
                                {std::numeric_limits<float>::max(), height})
                                .width;
    btnMoreLess->frame = Rect{frame.size.width - (measured + 7), 0, measured, height};
}

std::shared_ptr<plat::ui::Label>
HeaderSearchHeaderFooterView::CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
    Rect frame, const std::string& title, plat::ui::TextAlignment alignment, Color textColor, Font font) {
    return makeClearLabel(frame, title, alignment, textColor, font);
}

}  // namespace tovan
