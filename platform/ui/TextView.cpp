#include "platform/ui/TextView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/TextMetrics.h"

namespace plat::ui {

TextView::TextView() = default;
TextView::TextView(Rect frame) : View(frame) {}

void TextView::setText(std::string text) {
    text_ = std::move(text);
    attributedText_.reset();
    selectedRange = {utf16::length(text_), 0};
}

void TextView::setAttributedText(std::optional<AttributedString> text) {
    attributedText_ = std::move(text);
    text_ = attributedText_ ? attributedText_->string : std::string();
    selectedRange = {utf16::length(text_), 0};
}

Size TextView::contentSize() const {
    const double width = frame.size.width - textContainerInset.left - textContainerInset.right - 2 * lineFragmentPadding;
    double height;
    if (attributedText_) {
        height = TextMetrics::boundingRectWithSize(*attributedText_, {width, 0},
                                                   StringDrawingOptions::UsesLineFragmentOrigin, font)
                     .size.height;
    } else {
        height = TextMetrics::sizeOfText(text_, font, width).height;
        if (!text_.empty() && text_.back() == '\n') height += font.lineHeight();  // the caret's empty line
    }
    if (height == 0) height = font.lineHeight();
    return {frame.size.width, height + textContainerInset.top + textContainerInset.bottom};
}

bool TextView::offer(Range range, const std::string& replacement) {
    range = utf16::clamp(text_, range);
    auto self = weak_from_this().lock();
    if (auto* d = delegate.as<TextViewShouldChangeText>())
        if (!d->textViewShouldChangeTextInRangeReplacementText(*this, range, replacement)) return false;
    text_ = utf16::replace(text_, range, replacement);
    attributedText_.reset();
    selectedRange = utf16::caretAfterReplacing(text_, range, replacement);
    if (auto* d = delegate.as<TextViewDidChange>()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, this);
    return true;
}

bool TextView::insertText(const std::string& text) {
    if (!editable) return false;
    return offer(selectedRange, text);
}

void TextView::deleteBackward() {
    if (!editable) return;
    if (auto range = utf16::backwardDeletionRange(text_, selectedRange)) offer(*range, "");
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto self = weak_from_this().lock();
    if (auto* d = delegate.as<TextViewShouldBeginEditing>())
        if (!d->textViewShouldBeginEditing(*this)) return false;
    KeyboardFocus::inputWillTakeFocus();
    if (!takeFirstResponder()) {
        KeyboardFocus::inputFailedToTakeFocus();
        return false;
    }
    editing_ = true;
    selectedRange = {utf16::length(text_), 0};
    if (auto* d = delegate.as<TextViewDidBeginEditing>()) d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidBeginEditingNotification, this);
    KeyboardFocus::inputDidTakeFocus();
    return true;
}

void TextView::finishEditing() {
    auto self = weak_from_this().lock();
    dropFirstResponder();
    editing_ = false;
    if (auto* d = delegate.as<TextViewDidEndEditing>()) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(TextViewTextDidEndEditingNotification, this);
    KeyboardFocus::inputDidLoseFocus();
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto* d = delegate.as<TextViewShouldEndEditing>())
        if (!d->textViewShouldEndEditing(*this)) return false;
    finishEditing();
    return true;
}

void TextView::forceResignFirstResponder() {
    if (isFirstResponder()) finishEditing();
}

void TextView::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    if (editable && userInteractionEnabled) becomeFirstResponder();
}

std::optional<VisibleElement> TextView::visibleElement() const {
    VisibleElement e{editable ? "textview" : "text", text_, {}, true};
    if (isFirstResponder()) e.detail = "focused";
    if (!editable && text_.empty()) return std::nullopt;
    return e;
}

}  // namespace plat::ui
