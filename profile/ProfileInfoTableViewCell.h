#pragma once
#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

// A row of the profile list, laid out by its reuse identifier: "tableCellIndifier" a title on
// the left and a detail on the right, "tableCellIndifierWithSwitch" a title and a switch at
// the right edge; any other identifier nothing. The last row of a section gets a separator
// along its bottom edge.
class ProfileInfoTableViewCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kInfoIdentifier = "tableCellIndifier";
    static constexpr const char* kSwitchIdentifier = "tableCellIndifierWithSwitch";

    ProfileInfoTableViewCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double width,
                             double height, bool isLastRow);
    static std::shared_ptr<ProfileInfoTableViewCell> initWithStyleReuseIdentifierWithTableViewFrameWidthWithCellHeightIsLastRow(
        plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double width, double height,
        bool isLastRow);

    std::shared_ptr<plat::ui::Label> lbluserInfo;
    std::shared_ptr<plat::ui::Label> lbluserInfoDetail;
    // Serves both switch rows, whichever setting the row controls.
    std::shared_ptr<plat::ui::Switch> invoiceStatusSwitch;

    static std::shared_ptr<plat::ui::Label> createLableWithTextWithFontWithTextAlignmentWithTextColor(
        plat::ui::Rect frame, const std::string& text, plat::ui::Font font, plat::ui::TextAlignment alignment,
        plat::ui::Color color);
};

}  // namespace tovan
