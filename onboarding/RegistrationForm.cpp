/*
 * Builds the rows, labels and alerts of the forms and edits their field texts, as free functions
 * that keep no state of their own. The layout functions work in a fixed order: makeRow sets a
 * field's frame, and addCountryCode then narrows that frame. The error line starts hidden at the
 * top and gets its real place from the keyboard height held by the application delegate. Failures
 * go through the delegate's alert, and the boolean result tells the caller whether to stop.
 */
#include "onboarding/RegistrationForm.h"

#include <algorithm>


#include "core/Localized.h"
#include "core/net/UtilsErrorText.h"
#include "platform/base/JsonReader.h"
#include "platform/security/SecretWipe.h"
#include "platform/ui/Font.h"
#include "shell/AppDelegate.h"
#include "ui/ReadableGrey.h"
#include "platform/base/Formatters.h"

namespace tovan::RegistrationForm {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

std::string uppercased(const std::string& text) { return plat::uppercasedForLanguage(text); }

// A transport error says why there was no answer; an answer with another status than 200 is
// the service's own trouble.
void showFailure(const std::optional<plat::net::HttpError>& error) {
    const std::string message =
        error ? Utils::transportErrorMessage("a registration request", *error) : L("SERVER_PROCESSING_ERROR");
    AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), message, L("OK_BUTTON_TEXT"));
}

}  // namespace

Color errorColor() { return Color::rgb255(224, 0, 118); }

// The title takes the left 45 percent and the field the rest, with 15 points free at both edges.
// At a width of 320 the title runs from 15 to 144 and the field from 144 to 305. Any frame the
// field had before is overwritten.
std::shared_ptr<plat::ui::TableViewCell> makeRow(double y, double width, const std::string& title,
                                                 const std::shared_ptr<plat::ui::View>& field) {
    auto row = std::make_shared<plat::ui::TableViewCell>();
    row->frame = Rect{0, y, width, 45};
    row->backgroundColor = Color::whiteColor();
    auto label = std::make_shared<plat::ui::Label>(Rect{15, 0, width * 0.45 - 15, 45});
    label->setText(title);
    label->font = Font::fontWithNameSize("FedraSansAltPro-Book", 15);
    label->textColor = Color::blackColor();
    label->numberOfLines = 2;  // a long title ("National identity number") wraps within the row
    row->addSubview(label);
    // Without a field the row holds its title alone.
    if (field) {
        field->frame = Rect{width * 0.45, 0, width * 0.55 - 15, 45};
        row->addSubview(field);
    }
    return row;
}

// Needs the field as makeRow left it and the same width. At 320 the code covers 144 to 192 and the
// field shrinks from 161 to 113 points, starting at 192. A second call on the same field would
// shift it again.
std::shared_ptr<plat::ui::Label> addCountryCode(plat::ui::TableViewCell& row, plat::ui::View& field, double width) {
    constexpr double kCountryCodeWidth = 48;
    auto code = std::make_shared<plat::ui::Label>(Rect{width * 0.45, 0, kCountryCodeWidth, 45});
    Rect frame = field.frame;
    frame.origin.x += kCountryCodeWidth;
    frame.size.width -= kCountryCodeWidth;
    field.frame = frame;
    code->setText("(+47)");
    code->font = Font::fontWithNameSize("FedraSansAltPro-Book", 15);
    code->textColor = readableGrey();
    row.addSubview(code);
    return code;
}

std::shared_ptr<plat::ui::Label> makeHeader(double y, double width, const std::string& text) {
    auto header = std::make_shared<plat::ui::Label>(Rect{15, y, width - 30, 45});
    header->setText(uppercased(text));
    header->font = Font::fontWithNameSize("FedraSansAltPro-Book", 13);
    header->textColor = Color::grayColor();
    return header;
}

// Its y of 0 is provisional: placeAboveKeyboard sets the final one and keeps the height of 30.
std::shared_ptr<plat::ui::Label> makeErrorLabel(double width) {
    auto label = std::make_shared<plat::ui::Label>(Rect{0, 0, width, 30});
    label->textAlignment = plat::ui::TextAlignment::Center;
    label->textColor = errorColor();
    label->backgroundColor = Color::rgb255(254, 221, 229);
    label->font = Font::fontWithNameSize("FedraSansAltPro-Book", 13);
    label->hidden = true;
    label->accessibilityIdentifier = "errorLabel";
    return label;
}

// The label's lower edge meets the keyboard's upper edge: in a view 568 points high with a
// 216-point keyboard, a 30-point label gets y = 322.
void placeAboveKeyboard(plat::ui::Label& label, const plat::ui::View& view) {
    const double keyboard = AppDelegate::sharedDelegate().sizeKeyboard.height;
    Rect frame = label.frame;
    frame.origin.y = view.bounds().size.height - keyboard - frame.size.height;
    label.frame = frame;
}

// The place is worked out again at each showing, because the keyboard height may have changed
// since the last one.
void showError(plat::ui::Label& label, const plat::ui::View& view, const std::string& text) {
    placeAboveKeyboard(label, view);
    label.setText(text);
    label.hidden = false;
}

std::optional<std::string> accountNumberAfterKey(const std::string& formatted, const std::string& key) {
    std::string text = formatted;
    if (key.empty()) {
        // A length of 6 or 9 means a single digit follows a dot. Two characters go then: "1234.5"
        // becomes "1234", and "1234.56.7" becomes "1234.56". An empty text stays empty.
        if (text.size() == 6 || text.size() == 9) text.pop_back();
        if (!text.empty()) text.pop_back();
        return text;
    }
    // Dots are left out of the count, so the limit holds for the eleven digits and not for the
    // thirteen characters of the full text.
    const size_t digits = static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c != '.'; }));
    if (key.size() != 1 || !isDigits(key) || digits >= 11) return std::nullopt;
    // The dot is added with the digit that follows it, never ahead of it: "1234" and "5" give
    // "1234.5", and "1234.56" and "7" give "1234.56.7".
    if (text.size() == 4 || text.size() == 7) text += '.';
    return text + key;
}

// The action must not be empty, since calling an empty std::function throws when the button is
// tapped.
std::shared_ptr<plat::ui::BarButtonItem> barButton(const std::string& title, std::function<void()> action) {
    return plat::ui::BarButtonItem::initWithTitleStyleTargetAction(
        title, plat::ui::BarButtonItemStyle::Plain, [action = std::move(action)](plat::ui::BarButtonItem&) { action(); });
}

// An absent response without an error also counts as failed and shows the service alert. After
// false the caller may read the body, as the response is there with status 200.
bool transportFailed(const std::optional<plat::net::HttpResponse>& response,
                     const std::optional<plat::net::HttpError>& error) {
    if (!error && response && response->statusCode == 200) return false;
    showFailure(error);
    return true;
}

bool transportErrorOnly(const std::optional<plat::net::HttpError>& error) {
    if (!error) return false;
    showFailure(error);
    return true;
}

// The answer's structure is tested step by step. Unreadable JSON, a missing responseInfo or a
// message that is not a string leaves the reason empty, and the alert for the status is shown
// instead.
void showCodeRefusal(int64_t status, const std::optional<std::string>& body) {
    std::string reason;
    if (status == kSmsCodesCapped && body) {
        if (const auto reply = plat::readJsonObject(*body)) {
            const auto info = reply->find("responseInfo");
            if (info != reply->end() && info->is_object()) {
                const auto message = info->find("responseMessage");
                if (message != info->end() && message->is_string()) reason = message->get<std::string>();
            }
        }
    }
    if (reason.empty()) {
        Utils::showErrorMessage(status);
        return;
    }
    AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), reason, L("OK_BUTTON_TEXT"));
}

std::string trimmedBlanksAndLines(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // Once a first character is found a last one exists too, so the length cannot wrap. In " ab "
    // first is 1 and last is 2, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string trimmedBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isDigits(const std::string& text) {
    // Plain comparisons keep the test independent of the locale and well defined for negative char
    // values, such as the bytes of UTF-8 letters.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void insertAt(std::string& digits, size_t position, const std::string& text) {
    // std::string::insert throws beyond the end, so a position of 9 in "123" becomes 3 and the
    // text is appended.
    digits.insert(std::min(position, digits.size()), text);
}

void eraseAt(std::string& digits, size_t position) {
    // On an empty text size() - 1 would wrap round to a huge number. Otherwise a position past the
    // end removes the last character.
    if (digits.empty()) return;
    digits.erase(std::min(position, digits.size() - 1), 1);
}

void wipe(std::string& secret) { plat::wipeSecret(secret); }

}  // namespace tovan::RegistrationForm
