/*
 * Declares a table cell whose parts are public shared pointers, so the code that fills a row can
 * write straight into the labels and the switch. The two width figures are plain members that the
 * layout pass reads.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"

namespace tovan {

// A row of the settings list: a title, a detail text at the right and a switch that shows
// only on the fingerprint row.
class SettingCustomTableCell : public plat::ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "settingCustomCell";
    // Marks the separator line, which exists only in cells built with isLastRow.
    static constexpr int64_t kSeparatorTag = 1000;

    SettingCustomTableCell(plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double width,
                           double height, bool isLastRow);
    static std::shared_ptr<SettingCustomTableCell> initWithStyleReuseIdentifierWithTableViewFrameWidthWithCellHeightIsLastRow(
        plat::ui::TableViewCellStyle style, const std::string& reuseIdentifier, double width, double height,
        bool isLastRow);

    std::shared_ptr<plat::ui::Label> lblInfo;
    std::shared_ptr<plat::ui::Label> lblInfoDetail;
    std::shared_ptr<plat::ui::Switch> switchStaus;
    std::shared_ptr<plat::ui::Button> touchDisableButton;
    // Subtracted from the cell's width along with the next field and a fixed 15, which keeps 74
    // points at the right free of detail text. A changed value takes effect at the next layout
    // pass.
    double switchWidthConstraint = 49;
    double cellDetailsLabelTrainlingConstraint = 10;

    static std::shared_ptr<plat::ui::Label> createLableWithTextWithFontWithTextAlignmentWithTextColor(
        plat::ui::Rect frame, const std::string& text, plat::ui::Font font, plat::ui::TextAlignment alignment,
        plat::ui::Color color);
    void layoutSubviews() override;
};

}  // namespace tovan
