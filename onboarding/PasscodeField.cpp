/*
 * Keeps the typed PIN digits and redraws their row of marks from the string's length, never from
 * the digits themselves.
 */
#include "onboarding/PasscodeField.h"

#include <cmath>

namespace tovan {

// This also empties the entry and does not redraw, so a caller that wants to keep typed digits
// must save them first and ask for a display afterwards.
void PasscodeField::initialize() {
    maximumLength = 4;
    dotSize = {18.0, 19.0};
    dotSpacing = 25.0;
    lineHeight = 3.0;
    dotColor = plat::ui::Color::rgb255(0, 114, 114);
    mutablePasscode.clear();
    mutablePasscode.reserve(4);
}

void PasscodeField::setFrame(plat::ui::Rect rect) {
    frame = rect;
    setNeedsDisplay();
}

void PasscodeField::showRoundBorder() {
    layer.backgroundColor = plat::ui::Color::whiteColor();
    layer.borderColor = plat::ui::Color::whiteColor();
    layer.borderWidth = 2;
}

void PasscodeField::hideRoundBorder() {
    layer.backgroundColor = plat::ui::Color::clearColor();
    layer.borderColor = plat::ui::Color::clearColor();
    layer.borderWidth = 2;
}

void PasscodeField::drawRect(plat::ui::Rect) {
    // Starting from an empty picture keeps marks of the previous pass from piling up.
    drawing_ = plat::Picture{};
    const double height = frame.size.height;
    double x = dotSpacing;
    for (uint64_t i = 0; i < maximumLength; ++i) {
        plat::DrawCommand command;
        command.color = dotColor;
        if (i < mutablePasscode.size()) {
            command.kind = plat::DrawCommand::Kind::Mark;
            command.text = "ellipse";
            command.rect = {x, (height - dotSize.height) / 2, dotSize.width, dotSize.height};
        } else {
            command.kind = plat::DrawCommand::Kind::FillRect;
            // With height 40 a bar starts at floor((40 - 3) / 2) = 18, an ellipse at (40 - 19) / 2
            // = 10.5.
            command.rect = {x, std::floor((height - lineHeight) / 2), dotSize.width, lineHeight};
        }
        drawing_.commands.push_back(std::move(command));
        x += dotSize.width + dotSpacing;
    }
}

}  // namespace tovan
