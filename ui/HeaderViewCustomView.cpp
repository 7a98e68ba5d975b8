#include "ui/HeaderViewCustomView.h"

#include "platform/graphics/Image.h"
#include "ui/ReadableGrey.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

std::shared_ptr<HeaderViewCustomView> HeaderViewCustomView::initWithReuseIdentifierWithWidthWithHeight(
    const std::string& reuseIdentifier, double width, double height) {
    auto header = initWithReuseIdentifierForMyProfileWithWidthWithHeight(reuseIdentifier, width, height);
    auto label = std::make_shared<plat::ui::Label>();
    label->textAlignment = plat::ui::TextAlignment::Left;
    label->backgroundColor = Color::clearColor();
    if (reuseIdentifier == kProfileSectionIdentifier) {
        label->frame = Rect{15, height - 25, width - 30, 20};
        label->textColor = readableGrey();
        label->font = Font::fontWithNameSize("FedraSansStd-Medium", 12);
        header->imgLine = std::make_shared<plat::ui::ImageView>(Rect{0, height - 1, width, 1});
        header->imgLine->image = plat::Image::imageNamed("Separator");
        header->imgLine->imageName = "Separator";
    } else {
        label->frame = Rect{15, 5, width - 30, 25};
        label->textColor = readableGrey();
        label->font = Font::fontWithNameSize("FedraSansAltPro-Book", 12);
        label->numberOfLines = 0;
        label->lineBreakMode = plat::ui::LineBreakMode::WordWrapping;
    }
    header->lblHeaderView = label;
    header->addSubview(label);
    if (header->imgLine) header->addSubview(header->imgLine);
    return header;
}

std::shared_ptr<HeaderViewCustomView> HeaderViewCustomView::initWithReuseIdentifierForMyProfileWithWidthWithHeight(
    const std::string& reuseIdentifier, double width, double height) {
    auto header = std::make_shared<HeaderViewCustomView>();
    header->frame = Rect{0, 0, width, height};
    header->reuseIdentifier = reuseIdentifier;
    header->imgBackGround = std::make_shared<plat::ui::View>(Rect{0, 0, width, height});
    header->imgBackGround->backgroundColor = Color::rgb255(249, 249, 249);
    header->addSubview(header->imgBackGround);
    return header;
}

}  // namespace tovan
