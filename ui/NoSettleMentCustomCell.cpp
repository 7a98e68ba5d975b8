#include "ui/NoSettleMentCustomCell.h"

#include "core/Localized.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Font.h"
#include "shell/AppDelegate.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Rect;

NoSettleMentCustomCell::NoSettleMentCustomCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier,
                                               float width, float height, bool isExpensesAdded)
    : BaseTableViewCell(style, reuseIdentifier) {
    const auto& app = AppDelegate::sharedDelegate();
    const double r = app.ratioHeight;
    const double w = width, h = height, side = 50 * r;
    auto picture = [&](Rect frame) {
        auto view = std::make_shared<plat::ui::ImageView>(frame);
        view->layer.cornerRadius = side / 2;
        view->layer.masksToBounds = true;
        view->backgroundColor = Color::rgb255(219, 219, 219);
        view->image = plat::Image::imageNamed("user");
        view->imageName = "user";
        addSubview(view);
        return view;
    };
    imgUserRequest = picture({15, (h - side) / 2, side, side});
    imgUserSender = picture({w - (50 * app.ratioWidth + 30), (h - side) / 2, side, side});
    auto line = [&](double y, const char* key) {
        auto label = CreatAlableWithFrameWithTilteWithTextAlignMentWithTextColorWithFont(
            {side + 15, y, w - 2 * side - 30, 15}, L(key), plat::ui::TextAlignment::Center, Color::rgb255(88, 89, 91),
            plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 14));
        label->numberOfLines = 0;
        label->adjustsFontSizeToFitWidth = true;
        addSubview(label);
        return label;
    };
    if (isExpensesAdded) {
        lblNotheingTosettle = line(h / 2 - 7, "LUCKY_YOU_TEXT");
    } else {
        lblNotheingTosettle = line(h / 2 - 7, "NOTHING_TO_SETTLE_YET_TEXT");
        lblAddExpences = line(h / 2 + 11, "LUCKY_YOU_TEXT_START_ADDING");
    }
    backgroundColor = Color::whiteColor();
}

}  // namespace tovan
