#pragma once
#include <cstdint>
#include <string>

#include "platform/graphics/Picture.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace tovan {

// The PIN dots: a filled ellipse for each typed digit and a short bar for each position still
// empty, left to right. Drawing happens at once (headless) and is kept as a drawing record, so
// its geometry can be read back.
class PasscodeField : public plat::ui::View {
public:
    PasscodeField() = default;
    explicit PasscodeField(plat::ui::Rect frame) : View(frame) {}

    uint64_t maximumLength = 0;
    plat::ui::Size dotSize;
    double dotSpacing = 0;
    double lineHeight = 0;
    plat::ui::Color dotColor;
    // The entry: the digits typed so far.
    std::string mutablePasscode;

    // The defaults: 4 positions, dots 18 by 19, spacing 25, bars 3 high, colour (0, 114, 114).
    // Creating the view with a frame sets none of them.
    void initialize();
    void setFrame(plat::ui::Rect rect);
    void showRoundBorder();
    void hideRoundBorder();

    // The display pass runs at once in this headless platform.
    void setNeedsDisplay() override { drawRect(bounds()); }
    void drawRect(plat::ui::Rect rect);
    // What the last display pass drew, in the view's coordinates: Mark "ellipse" commands for
    // digits and FillRect commands for empty positions, each in dotColor.
    const plat::Picture& drawing() const { return drawing_; }
    const plat::Picture* ownDrawing() const override { return &drawing_; }

private:
    plat::Picture drawing_;
};

}  // namespace tovan
