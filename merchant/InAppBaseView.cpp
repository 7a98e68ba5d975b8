/*
 * Makes the labels of the merchant payment views by passing the arguments, reordered, to the
 * shared clear-label helper.
 */
#include "merchant/InAppBaseView.h"

#include "ui/BaseTableViewCell.h"

namespace tovan {

std::shared_ptr<plat::ui::Label> InAppBaseView::createLableWithTextWithFontWithTextAlignmentWithTextColor(
    plat::ui::Rect frame, const std::string& text, plat::ui::Font font, plat::ui::TextAlignment alignment,
    plat::ui::Color color) {
    return makeClearLabel(frame, text, alignment, color, font);
}

}  // namespace tovan
