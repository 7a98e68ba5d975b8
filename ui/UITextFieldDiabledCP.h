#pragma once
#include <string>

#include "platform/ui/TextField.h"

namespace tovan {

// The text field of the forms: no copy, cut, paste or select menu, and a backspace in an
// empty field still reaches the delegate (as a change of range (0, 0) with the empty text),
// so code-entry screens can move to the previous field.
class UITextFieldDiabledCP : public plat::ui::TextField {
public:
    UITextFieldDiabledCP();
    explicit UITextFieldDiabledCP(plat::ui::Rect frame);

    // The caret colour of every such field.
    static plat::ui::Color caretColor() { return plat::ui::Color::rgb255(244, 123, 32); }

    // Shows the hint in a grey that reads at 3:1 on the forms' white and light grey; the
    // platform's own placeholder grey does not.
    void setReadablePlaceholder(const std::string& hint);

    bool canPerformActionWithSender(const std::string& action, const void* sender) const override;
    // The object that would perform an edit action: none for paste, the field otherwise.
    const void* targetForActionWithSender(const std::string& action, const void* sender) const;
    void deleteBackward() override;
    // The platform's clear button, 7 points further right.
    plat::ui::Rect clearButtonRectForBounds(plat::ui::Rect bounds) const;
};

}  // namespace tovan
