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

std::string Keyboard::name(KeyboardType type) {
    switch (type) {
        case KeyboardType::NumberPad: return "number pad";
        case KeyboardType::PhonePad: return "phone pad";
        case KeyboardType::DecimalPad: return "decimal pad";
        case KeyboardType::ASCIICapable: return "ASCII keyboard";
        case KeyboardType::NumbersAndPunctuation: return "numbers and punctuation keyboard";
        case KeyboardType::URL: return "URL keyboard";
        case KeyboardType::EmailAddress: return "e-mail keyboard";
        default: return "keyboard";
    }
}

}  // namespace plat::ui
