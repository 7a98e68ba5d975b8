#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

// What the registration and re-activation form screens share: rows of a title and a field,
// the error line above the keyboard, the bar buttons, the handling of a failed transport, and
// the small text operations of the shadow copies. Main thread only.
namespace tovan::RegistrationForm {

// The error colour of the forms (RGB 224, 0, 118).
plat::ui::Color errorColor();

// A 45-point row at y across the width: the title at the left, the field (or label) at the
// right, both directly in the row so that its error marking reaches them.
std::shared_ptr<plat::ui::TableViewCell> makeRow(double y, double width, const std::string& title,
                                                 const std::shared_ptr<plat::ui::View>& field);
// The country code "(+47)" opens the number's side of a row made by makeRow, in grey; the
// field moves right to follow it. Left of the field it would run into a long row title
// ("Mobilnummer").
std::shared_ptr<plat::ui::Label> addCountryCode(plat::ui::TableViewCell& row, plat::ui::View& field, double width);
// A section header: the text in capitals.
std::shared_ptr<plat::ui::Label> makeHeader(double y, double width, const std::string& text);
// The full-width error line, 30 points high, centred, hidden.
std::shared_ptr<plat::ui::Label> makeErrorLabel(double width);
// Moves the line to sit directly above the keyboard the application delegate reports.
void placeAboveKeyboard(plat::ui::Label& label, const plat::ui::View& view);
void showError(plat::ui::Label& label, const plat::ui::View& view, const std::string& text);

// The account field's text (grouped 1234.56.78901) after one key: a digit goes at the end, a
// dot first after the fourth and the sixth digit; a backspace removes the last digit and a dot
// it leaves bare. nullopt for a key that is refused: not one digit, or a twelfth digit.
std::optional<std::string> accountNumberAfterKey(const std::string& formatted, const std::string& key);

std::shared_ptr<plat::ui::BarButtonItem> barButton(const std::string& title, std::function<void()> action);

// A transport error (the alert says why there was no answer) or an HTTP status other than
// 200 (the "SERVER_PROCESSING_ERROR" alert), and true.
bool transportFailed(const std::optional<plat::net::HttpResponse>& response,
                     const std::optional<plat::net::HttpError>& error);
// Only a transport error (the status is not looked at): its alert, and true.
bool transportErrorOnly(const std::optional<plat::net::HttpError>& error);

// An SMS code the service did not send: its code's alert, except that a cap on codes (2008)
// shows the reason the answer words in the phone's language (which cap, when a code may go
// again), and the code's own text only when the answer carries none.
inline constexpr int64_t kSmsCodesCapped = 2008;
void showCodeRefusal(int64_t status, const std::optional<std::string>& body);

// The text without blanks and line ends at either end.
std::string trimmedBlanksAndLines(const std::string& text);
// The text without blanks at either end (line ends stay).
std::string trimmedBlanks(const std::string& text);
// Every byte an ASCII digit, and at least one.
bool isDigits(const std::string& text);
// Inserts or removes one character of a digit text at a field position, clamped to its end.
void insertAt(std::string& digits, size_t position, const std::string& text);
void eraseAt(std::string& digits, size_t position);
// Overwrites a secret's bytes before it is let go.
void wipe(std::string& secret);

}  // namespace tovan::RegistrationForm
