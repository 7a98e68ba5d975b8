#include "platform/ui/TextField.h"

#include "platform/base/NotificationCenter.h"
#include "platform/security/SecretWipe.h"
#include "platform/ui/KeyboardFocus.h"

namespace plat::ui {

TextField::TextField() = default;
TextField::TextField(Rect frame) : Control(frame) {}
TextField::~TextField() = default;

void TextField::setText(std::string text) {
    text_ = std::move(text);
    attributedText_.reset();
    selectedRange = {utf16::length(text_), 0};
}

void TextField::wipeText() {
    plat::wipeSecret(text_);
    if (attributedText_) plat::wipeSecret(attributedText_->string);
    attributedText_.reset();
    selectedRange = {0, 0};
}

void TextField::setAttributedText(std::optional<AttributedString> text) {
    attributedText_ = std::move(text);
    text_ = attributedText_ ? attributedText_->string : std::string();
    selectedRange = {utf16::length(text_), 0};
}

bool TextField::offer(Range range, const std::string& replacement) {
    range = utf16::clamp(text_, range);
    auto self = weak_from_this().lock();
    if (auto* d = delegate.as<TextFieldShouldChangeCharacters>())
        if (!d->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, replacement)) return false;
    text_ = utf16::replace(text_, range, replacement);
    attributedText_.reset();
    selectedRange = utf16::caretAfterReplacing(text_, range, replacement);
    sendActionsForControlEvents(ControlEvents::EditingChanged);
    NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, this);
    return true;
}

bool TextField::insertText(const std::string& text) {
    if (!enabled) return false;
    return offer(selectedRange, text);
}

void TextField::deleteBackward() {
    if (!enabled) return;
    if (auto range = utf16::backwardDeletionRange(text_, selectedRange)) offer(*range, "");
}

bool TextField::paste(const std::string& text) {
    if (!canPerformActionWithSender("paste:", nullptr)) return false;
    return insertText(text);
}

bool TextField::tapClearButton() {
    if (text_.empty() || clearButtonMode == TextFieldViewMode::Never) return false;
    if (clearButtonMode == TextFieldViewMode::WhileEditing && !editing_) return false;
    if (clearButtonMode == TextFieldViewMode::UnlessEditing && editing_) return false;
    auto self = weak_from_this().lock();
    if (auto* d = delegate.as<TextFieldShouldClear>())
        if (!d->textFieldShouldClear(*this)) return false;
    setText("");
    sendActionsForControlEvents(ControlEvents::EditingChanged);
    NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, this);
    return true;
}

void TextField::tapReturnKey() {
    auto self = weak_from_this().lock();
    bool answer = true;
    if (auto* d = delegate.as<TextFieldShouldReturn>()) answer = d->textFieldShouldReturn(*this);
    if (answer && actionCountForControlEvents(ControlEvents::EditingDidEndOnExit) > 0) {
        sendActionsForControlEvents(ControlEvents::EditingDidEndOnExit);
        resignFirstResponder();
    }
}

bool TextField::canBecomeFirstResponder() const { return enabled; }

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = weak_from_this().lock();
    if (auto* d = delegate.as<TextFieldShouldBeginEditing>())
        if (!d->textFieldShouldBeginEditing(*this)) return false;
    KeyboardFocus::inputWillTakeFocus();
    if (!takeFirstResponder()) {
        KeyboardFocus::inputFailedToTakeFocus();
        return false;
    }
    editing_ = true;
    if (clearsOnBeginEditing) setText("");
    selectedRange = {utf16::length(text_), 0};
    if (auto* d = delegate.as<TextFieldDidBeginEditing>()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvents::EditingDidBegin);
    NotificationCenter::defaultCenter().post(TextFieldTextDidBeginEditingNotification, this);
    KeyboardFocus::inputDidTakeFocus();
    return true;
}

void TextField::endEditing(bool ask) {
    auto self = weak_from_this().lock();
    dropFirstResponder();
    editing_ = false;
    if (auto* d = delegate.as<TextFieldDidEndEditing>()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvents::EditingDidEnd);
    NotificationCenter::defaultCenter().post(TextFieldTextDidEndEditingNotification, this);
    KeyboardFocus::inputDidLoseFocus();
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto* d = delegate.as<TextFieldShouldEndEditing>())
        if (!d->textFieldShouldEndEditing(*this)) return false;
    endEditing(true);
    return true;
}

void TextField::forceResignFirstResponder() {
    if (!isFirstResponder()) return;
    endEditing(false);
}

bool TextField::canPerformActionWithSender(const std::string& action, const void* sender) const {
    return allowsEditMenuActions;
}

void TextField::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    Control::touchesEnded(touches, event);
    if (enabled && userInteractionEnabled) becomeFirstResponder();
}

Size TextField::sizeThatFits(Size size) const {
    return {size.width, font.lineHeight() + 8};
}

std::optional<VisibleElement> TextField::visibleElement() const {
    // A secure field is listed as a dot for each character it holds, as it is drawn, never
    // with the characters themselves.
    std::string shown;
    if (secureTextEntry) {
        const size_t held = heldSecureLength ? heldSecureLength() : utf16::codePoints(text_).size();
        for (size_t i = 0; i < held; ++i) shown += "\u2022";
    } else {
        shown = text_;
    }
    VisibleElement e{"field", shown, {}, enabled};
    if (shown.empty() && !placeholder.empty()) e.detail = "placeholder \"" + placeholder + "\"";
    if (isFirstResponder()) e.detail += e.detail.empty() ? "focused" : ", focused";
    return e;
}

}  // namespace plat::ui
