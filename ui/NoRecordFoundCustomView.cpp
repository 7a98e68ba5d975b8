#include "ui/NoRecordFoundCustomView.h"

#include "platform/graphics/Image.h"
#include "ui/BaseTableViewCell.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Rect;
using ViewHelpers::applicationWindowWidth;

void NoRecordFoundCustomView::designViewWithMessage(const std::string& imageName, const std::string& message) {
    const double width = applicationWindowWidth();
    panel = std::make_shared<plat::ui::View>(Rect{0, (frame.size.height - 160) / 2 - 10, width, 160});
    panel->backgroundColor = Color::clearColor();
    smileyIconImageView = std::make_shared<plat::ui::ImageView>(Rect{(width - 110) / 2, 0, 110, 110});
    smileyIconImageView->image = plat::Image::imageNamed(imageName);
    smileyIconImageView->imageName = imageName;
    lblNorecord = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        Rect{0, 110 + 10, width, 40}, message, plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 16),
        plat::ui::TextAlignment::Center, Color::rgb255(197, 197, 197));
    lblNorecord->numberOfLines = 0;
    panel->addSubview(smileyIconImageView);
    panel->addSubview(lblNorecord);
    addSubview(panel);
}

std::shared_ptr<plat::ui::Label> NoRecordFoundCustomView::createLableWithTextWithFontWithTextAlignmentWithTextColor(
    Rect frame, const std::string& text, plat::ui::Font font, plat::ui::TextAlignment alignment, Color textColor) {
    return makeClearLabel(frame, text, alignment, textColor, font);
}

}  // namespace tovan
