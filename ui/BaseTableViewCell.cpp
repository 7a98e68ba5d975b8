#include "ui/BaseTableViewCell.h"

namespace tovan {

std::shared_ptr<plat::ui::Label> makeClearLabel(plat::ui::Rect frame, const std::string& text,
                                                plat::ui::TextAlignment alignment, plat::ui::Color textColor,
                                                plat::ui::Font font) {
    auto label = std::make_shared<plat::ui::Label>(frame);
    label->setText(text);
    label->textAlignment = alignment;
    label->textColor = textColor;
    label->font = font;
    label->backgroundColor = plat::ui::Color::clearColor();
    return label;
}

std::shared_ptr<plat::ui::Label> BaseTableViewCell::CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
    plat::ui::Rect frame, const std::string& title, plat::ui::TextAlignment alignment, plat::ui::Color textColor,
    plat::ui::Font font) {
    return makeClearLabel(frame, title, alignment, textColor, font);
}

}  // namespace tovan
