#pragma once
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

class LazypicView;

// A favourite person of the watch: a round picture, the name and, in grey, the number.
class FavoriteContactTableViewCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "tableCellIndifier";

    FavoriteContactTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double width,
                                 double height);
    static std::shared_ptr<FavoriteContactTableViewCell> initWithStyleReuseIdentifierWithWidthWithHeight(
        plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double width, double height);

    std::shared_ptr<LazypicView> imgUser;
    std::shared_ptr<plat::ui::Label> lblName;
    std::shared_ptr<plat::ui::Label> lblContactNumber;
    std::shared_ptr<plat::ui::Button> btnfavorite;  // never made
    // Held while the row waits for its person's picture; a reused cell drops it.
    std::shared_ptr<void> pictureListener;

    static std::shared_ptr<plat::ui::Label> createLableWithTextWithFontWithTextAlignmentWithTextColor(
        plat::ui::Rect frame, const std::string& text, plat::ui::Font font, plat::ui::TextAlignment alignment,
        plat::ui::Color color);
};

}  // namespace tovan
