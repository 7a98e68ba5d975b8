#pragma once
#include <string>

#include "platform/ui/TextInputTraits.h"

namespace plat::ui {

// The keys each keyboard type offers. A number pad has the ten digits and nothing else (no
// return key either), a phone pad adds "+", "*" and "#", a decimal pad adds the separator of
// the device's locale; every other type is a full keyboard.
class Keyboard {
public:
    // key: one keystroke (a character with its marks, or "\n" for the return key).
    static bool offersKey(KeyboardType type, const std::string& key);
    // The text key of the keyboard's name in a message ("number pad", "phone pad", ...).
    static std::string nameKey(KeyboardType type);
};

}  // namespace plat::ui
