/*
 * Turns one card object of an answer into a CardInfoBO. readCardObject takes its texts through
 * answerText and its flags through answerFlag, so missing, null and wrongly typed values are
 * handled alike from field to field. An UnreadableAnswer thrown by either helper abandons the
 * half-filled card, and the caller gets no card at all.
 */
#include "onboarding/detail/CardObjectReader.h"

#include <strings.h>

#include "core/crypto/UtilsCrypto.h"
#include "platform/base/LooseValue.h"

namespace tovan::detail {

std::optional<std::string> answerText(const plat::Json& object, const char* key, NullText rule) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_null()) return std::string();
    if (it->is_structured() || it->is_binary()) throw UnreadableAnswer{key};
    if (!it->is_string()) return plat::loose::textOf(*it);
    const auto& text = it->get_ref<const std::string&>();
    // With NullText::Empty the text "(null)" becomes empty; with Kept it is returned as it stands.
    // Both comparisons are case-sensitive and cover the whole text.
    if (text == "<null>" || (rule == NullText::Empty && text == "(null)")) return std::string();
    return text;
}

std::string answerTextOrEmpty(const plat::Json& object, const char* key, NullText rule) {
    return answerText(object, key, rule).value_or(std::string());
}

bool answerFlag(const plat::Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    if (!it->is_string()) throw UnreadableAnswer{key};
    // strcasecmp stops at the first NUL, so the size test rejects "true" followed by a NUL and
    // more text. "TRUE" passes, "true " does not.
    return strcasecmp(it->get_ref<const std::string&>().c_str(), "true") == 0 &&
           it->get_ref<const std::string&>().size() == 4;
}

CardInfoBO readCardObject(const plat::Json& object, NullText rule) {
    if (!object.is_object()) throw UnreadableAnswer{"card"};
    CardInfoBO card;
    if (auto number = answerText(object, "paymentCardNumber", rule)) {
        card.strCardNumber = Utils::decryptData(*number).value_or(std::string());
    }
    card.strCardAliasName = answerTextOrEmpty(object, "cardAliasName", rule);
    card.strCardType = answerTextOrEmpty(object, "paymentCardType", rule);
    card.strExpMonth = answerTextOrEmpty(object, "paymentCardExpiryMonth", rule);
    card.strExpYear = answerTextOrEmpty(object, "paymentCardExpiryYear", rule);
    card.strCardId = answerTextOrEmpty(object, "paymentCardDetailID", rule);
    card.isCardExpired = answerFlag(object, "isExpired");
    card.isCardDeleted = answerFlag(object, "isDeleted");
    card.isCardActive = answerFlag(object, "isActive");
    card.isDefaultCard = answerFlag(object, "isDefault");
    return card;
}

}  // namespace tovan::detail
