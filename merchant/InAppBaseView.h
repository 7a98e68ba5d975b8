#pragma once
#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace tovan {

// Base of the merchant payment views: a view that makes labels.
class InAppBaseView : public plat::ui::View {
public:
    using plat::ui::View::View;

    // A label with the frame, text, font, alignment and colour on a clear background.
    static std::shared_ptr<plat::ui::Label> createLableWithTextWithFontWithTextAlignmentWithTextColor(
        plat::ui::Rect frame, const std::string& text, plat::ui::Font font, plat::ui::TextAlignment alignment,
        plat::ui::Color color);
};

}  // namespace tovan
