#include "platform/ui/Keyboard.h"

#include "platform/base/Device.h"
#include "platform/base/Formatters.h"

namespace plat::ui {

namespace {

bool isDigit(const std::string& key) { return key.size() == 1 && key[0] >= '0' && key[0] <= '9'; }

}  // namespace

bool Keyboard::offersKey(KeyboardType type, const std::string& key) {
    switch (type) {
        case KeyboardType::NumberPad:
            return isDigit(key);
        case KeyboardType::PhonePad:
            return isDigit(key) || key == "+" || key == "*" || key == "#";
        case KeyboardType::DecimalPad:
            return isDigit(key) || key == NumberFormatter(Device::currentLocale()).decimalSeparator();
        case KeyboardType::ASCIICapable:
            return key == "\n" || (key.size() == 1 && key[0] >= 0x20 && key[0] < 0x7F);
        default:
            return true;
    }
}

std::string Keyboard::nameKey(KeyboardType type) {
    switch (type) {
        case KeyboardType::NumberPad: return "CONSOLE_KEYBOARD_NUMBER_PAD";
        case KeyboardType::PhonePad: return "CONSOLE_KEYBOARD_PHONE_PAD";
        case KeyboardType::DecimalPad: return "CONSOLE_KEYBOARD_DECIMAL_PAD";
        case KeyboardType::ASCIICapable: return "CONSOLE_KEYBOARD_ASCII";
        case KeyboardType::NumbersAndPunctuation: return "CONSOLE_KEYBOARD_NUMBERS_AND_PUNCTUATION";
        case KeyboardType::URL: return "CONSOLE_KEYBOARD_URL";
        case KeyboardType::EmailAddress: return "CONSOLE_KEYBOARD_EMAIL";
        default: return "CONSOLE_KEYBOARD";
    }
}

}  // namespace plat::ui
