#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInputTraits.h"

namespace plat::ui {

class TextField;

// Delegate operations, each optional: an operation the delegate does not adopt is not asked
// (a should-question then counts as YES).
class TextFieldDelegate : public virtual Object {};
class TextFieldShouldBeginEditing : public virtual TextFieldDelegate {
public:
    virtual bool textFieldShouldBeginEditing(TextField& textField) = 0;
};
class TextFieldDidBeginEditing : public virtual TextFieldDelegate {
public:
    virtual void textFieldDidBeginEditing(TextField& textField) = 0;
};
class TextFieldShouldEndEditing : public virtual TextFieldDelegate {
public:
    virtual bool textFieldShouldEndEditing(TextField& textField) = 0;
};
class TextFieldDidEndEditing : public virtual TextFieldDelegate {
public:
    virtual void textFieldDidEndEditing(TextField& textField) = 0;
};
class TextFieldShouldChangeCharacters : public virtual TextFieldDelegate {
public:
    // range in UTF-16 units of the current text; asked before the text changes.
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(TextField& textField, Range range,
                                                                         const std::string& string) = 0;
};
class TextFieldShouldClear : public virtual TextFieldDelegate {
public:
    virtual bool textFieldShouldClear(TextField& textField) = 0;
};
class TextFieldShouldReturn : public virtual TextFieldDelegate {
public:
    virtual bool textFieldShouldReturn(TextField& textField) = 0;
};

// A one-line text field. Keys arrive through insertText and deleteBackward (the keyboard);
// each change is first offered to the delegate with its UTF-16 range and replacement. A
// refused change leaves the text alone; the delegate may set the text itself meanwhile.
// setText (code) asks nobody and sends no event, as on the platform.
class TextField : public Control {
public:
    TextField();
    explicit TextField(Rect frame);
    ~TextField() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // Empties the field by overwriting the text it holds, for a field that took a secret;
    // asks nobody and sends no event, as setText.
    void wipeText();
    const std::optional<AttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<AttributedString> text);

    std::string placeholder;
    std::optional<AttributedString> attributedPlaceholder;
    Font font = Font::systemFontOfSize(17);
    Color textColor = Color::blackColor();
    TextAlignment textAlignment = TextAlignment::Natural;
    TextBorderStyle borderStyle = TextBorderStyle::None;
    bool secureTextEntry = false;
    // A secure field whose owner keeps what is typed elsewhere (it refuses every change and
    // holds the characters itself, as a PIN's dots view does) tells here how many it holds, so
    // that the field is listed as holding them; unset, the field's own text is counted.
    std::function<size_t()> heldSecureLength;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    TextAutocorrectionType autocorrectionType = TextAutocorrectionType::Default;
    TextAutocapitalizationType autocapitalizationType = TextAutocapitalizationType::Sentences;
    TextSpellCheckingType spellCheckingType = TextSpellCheckingType::Default;
    KeyboardAppearance keyboardAppearance = KeyboardAppearance::Default;
    bool enablesReturnKeyAutomatically = false;
    bool clearsOnBeginEditing = false;
    bool adjustsFontSizeToFitWidth = false;
    double minimumFontSize = 0;
    TextFieldViewMode clearButtonMode = TextFieldViewMode::Never;
    std::shared_ptr<View> leftView;
    TextFieldViewMode leftViewMode = TextFieldViewMode::Never;
    std::shared_ptr<View> rightView;
    TextFieldViewMode rightViewMode = TextFieldViewMode::Never;
    std::shared_ptr<View> inputView;
    std::shared_ptr<View> inputAccessoryView;
    std::shared_ptr<plat::Image> background;
    // False: no copy, cut, paste or select menu (every edit action is refused).
    bool allowsEditMenuActions = true;
    Weak<TextFieldDelegate> delegate;

    bool isEditing() const { return editing_; }
    // The selection (the caret when empty), in UTF-16 units; at the end after every change.
    Range selectedRange;

    // --- the keyboard
    // Offers the text at the selection; true when the text changed.
    bool insertText(const std::string& text);
    // Deletes the selection or the character before the caret. Nothing is asked in an empty field.
    virtual void deleteBackward();
    bool hasText() const { return !text_.empty(); }
    // Pastes through the same path as typing (refused when edit actions are not allowed).
    bool paste(const std::string& text);
    // The clear button: asks should-clear, then empties the field.
    bool tapClearButton();
    // The return key: asks should-return and, when answered YES, ends editing for the
    // did-end-on-exit targets.
    void tapReturnKey();

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void forceResignFirstResponder() override;
    bool canPerformActionWithSender(const std::string& action, const void* sender) const override;

    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;
    Size sizeThatFits(Size size) const override;
    std::optional<VisibleElement> visibleElement() const override;

private:
    bool offer(Range range, const std::string& replacement);
    void endEditing(bool ask);
    std::string text_;
    std::optional<AttributedString> attributedText_;
    bool editing_ = false;
};

}  // namespace plat::ui
