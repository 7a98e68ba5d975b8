/*
 * Turns a js2ios address into a message and interprets its outcome. read checks the scheme,
 * unescapes the rest and parses it within size and depth limits, giving nullopt at the first step
 * that fails. status, cancelled and refused then work on args alone, which may hold any JSON
 * value, so they check its shape before indexing.
 */
#include "onboarding/Js2iosMessage.h"

#include <string_view>

#include "core/net/BaseParser.h"
#include "platform/base/JsonReader.h"
#include "platform/base/Types.h"
#include "platform/net/Url.h"

namespace tovan {

namespace {

// A message is a small object; anything far larger is no message.
constexpr size_t kMaxMessageBytes = 64 * 1024;
constexpr size_t kMaxMessageDepth = 16;

}  // namespace

bool Js2iosMessage::isMessageURL(const std::string& url) {
    const std::string_view scheme = kScheme;
    // The size test comes first, so a shorter address is refused before the prefix is compared.
    return url.size() >= scheme.size() && plat::equalsIgnoringAsciiCase(std::string_view(url).substr(0, scheme.size()), scheme);
}

std::optional<Js2iosMessage> Js2iosMessage::read(const std::string& url) {
    if (!isMessageURL(url)) return std::nullopt;
    // The text after the prefix keeps the case it came in.
    const std::string_view escaped = std::string_view(url).substr(std::string_view(kScheme).size());
    // An escaped byte takes three characters (%7B), so 65536 decoded bytes need at most 196608
    // here. Longer text is refused before any decoding.
    if (escaped.size() > 3 * kMaxMessageBytes) return std::nullopt;
    const auto text = plat::net::percentDecode(escaped);
    if (!text) return std::nullopt;
    plat::JsonLimits limits;
    limits.maxBytes = kMaxMessageBytes;
    limits.maxDepth = kMaxMessageDepth;
    auto object = plat::readJsonObject(*text, nullptr, limits);
    if (!object || !object->contains("functionname")) return std::nullopt;
    Js2iosMessage message;
    message.functionname = (*object)["functionname"];
    if (object->contains("args")) message.args = (*object)["args"];
    if (object->contains("success")) message.success = (*object)["success"];
    if (object->contains("error")) message.error = (*object)["error"];
    return message;
}

int64_t Js2iosMessage::status() const {
    // A lone entry counts as no status: [1] gives 0, [1,"x"] gives 1.
    if (!args.is_array() || args.size() < 2) return 0;
    const plat::Json& first = args[0];
    if (!first.is_number() && !first.is_string()) return 0;
    return BaseParser::integerValue(first);
}

namespace {

bool endedAs(const Js2iosMessage& message, const char* text) {
    // Status 1 wins over the text: [0,"CANCELLED"] is a cancel, [1,"CANCELLED"] is not. The size
    // and string checks must precede the access to args[1].
    return message.status() != 1 && message.args.is_array() && message.args.size() >= 2 &&
           message.args[1].is_string() && message.args[1].get_ref<const std::string&>() == text;
}

}  // namespace

bool Js2iosMessage::cancelled() const { return endedAs(*this, "CANCELLED"); }

bool Js2iosMessage::refused() const { return endedAs(*this, "REFUSED"); }

}  // namespace tovan
