/*
 * Translates between message objects and TLV bytes by way of a string dictionary of fields.
 * Writing goes from object to dictionary to sorted children to bytes; reading runs the other way
 * and ends with the object judging the dictionary in updateFromDictionary. Both directions depend
 * on the tables the constructor fills, which are not changed afterwards. A failure at any step
 * gives an empty result rather than a partial message.
 */
#include "instore/terminal/TKBerTlvSerializer.h"

#include <algorithm>

namespace tovan {

namespace {

// The cast matters where char is signed: byte 0xC3 would otherwise be negative and pass as less
// than 0x80.
bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

template <class T>
std::shared_ptr<TKSerializable> make() {
    return std::make_shared<T>();
}

}  // namespace

TKBerTlvSerializer::TKBerTlvSerializer() { setupClassToTagMapping(); }

// A new message class needs an entry in both the tag table and the factory table. With the factory
// missing, classForTag gives null and the class can be neither read nor written. The reverse
// tables are derived last, from the finished forward ones.
void TKBerTlvSerializer::setupClassToTagMapping() {
    tagToClassNameDict = {
        {"E0", "TKTransactionRequest"},
        {"E1", "TKTransaction"},
        {"E2", "TKTransactionStatusReportRequest"},
        {"E3", "TKTransactionTerminalResultResponse"},
        {"E4", "TKCancelTransactionRequest"},
        {"E5", "TKDisconnectionEvent"},
        {"ED", "TKLoopbackRequest"},
        {"EE", "TKLoopbackResponse"},
        {"E7", "TKLoopbackResponse"},
    };
    factories_ = {
        {"TKTransactionRequest", make<TKTransactionRequest>},
        {"TKTransaction", make<TKTransaction>},
        {"TKTransactionStatusReportRequest", make<TKTransactionStatusReportRequest>},
        {"TKTransactionTerminalResultResponse", make<TKTransactionTerminalResultResponse>},
        {"TKCancelTransactionRequest", make<TKCancelTransactionRequest>},
        {"TKDisconnectionEvent", make<TKDisconnectionEvent>},
        {"TKLoopbackRequest", make<TKLoopbackRequest>},
        {"TKLoopbackResponse", make<TKLoopbackResponse>},
    };
    tagToPropertyNameDict = {
        {"C0", "appId"},         {"C1", "userId"},           {"C2", "loyaltyId"},
        {"C3", "merchantId"},    {"C4", "terminalSessionId"}, {"C5", "amountInCents"},
        {"C6", "currencyISOCode"}, {"C7", "type"},            {"C8", "transactionId"},
        {"C9", "clientData"},    {"CA", "transactionStatus"}, {"CB", "terminalResult"},
        {"CC", "disconnectReason"}, {"CD", "sdkVersion"},     {"CE", "loopbackData"},
    };
    classNameToTagDict = createReverseMappingOfDictionary(tagToClassNameDict);
    // Two tags read as a loopback answer; the one beside the request's ED is what we send.
    classNameToTagDict["TKLoopbackResponse"] = "EE";
    propertyNameToTagDict = createReverseMappingOfDictionary(tagToPropertyNameDict);
}

std::map<std::string, std::string> TKBerTlvSerializer::createReverseMappingOfDictionary(
    const std::map<std::string, std::string>& dictionary) {
    std::map<std::string, std::string> reversed;
    // When two keys share a value the greater key wins, because the map is walked in ascending
    // order: E7 is stored first and EE then replaces it.
    for (const auto& [key, value] : dictionary) reversed[value] = key;
    return reversed;
}

// The factory runs on each call, so callers get an object of their own and can fill it without
// touching another message.
std::shared_ptr<TKSerializable> TKBerTlvSerializer::classForTag(const std::string& tag) const {
    const auto name = tagToClassNameDict.find(tag);
    if (name == tagToClassNameDict.end()) return nullptr;
    const auto factory = factories_.find(name->second);
    return factory == factories_.end() ? nullptr : factory->second();
}

std::string TKBerTlvSerializer::tagForClass(const std::string& className) const {
    const auto found = classNameToTagDict.find(className);
    return found == classNameToTagDict.end() ? std::string() : found->second;
}

std::optional<plat::Bytes> TKBerTlvSerializer::serializeSerializable(const TKSerializable& object) const {
    const std::string tagText = tagForClass(object.className());
    const auto tag = TKBerTlv::tagFromText(tagText);
    // A class outside the table has no tag text that parses, so it stops here before its fields
    // are even collected.
    if (!tag) return std::nullopt;
    const TKDictionary fields = object.toDictionary();
    // Nothing goes out that our own reader would refuse (a negative number, say): the far side
    // reads these fields by the same rules.
    const auto reader = classForTag(tagText);
    // The trial object exists only for this check and is dropped afterwards; the bytes are built
    // from the fields themselves.
    if (!reader || !reader->updateFromDictionary(fields)) return std::nullopt;
    TKBerTlv tlv;
    tlv.tag = *tag;
    for (const auto& [field, value] : fields) {
        const auto fieldTag = propertyNameToTagDict.find(field);
        // A field without a tag is left out of the message, and the rest is still written.
        if (fieldTag == propertyNameToTagDict.end()) continue;
        TKBerTlv::Child child;
        // Dereferenced without a check, so every tag text in the property table must be two
        // hexadecimal digits.
        child.tag = *TKBerTlv::tagFromText(fieldTag->second);
        // Otherwise the child keeps its tag with a zero-length value, so the reader sees an empty
        // field and not a missing one.
        if (isAscii(value)) child.value = plat::toBytes(value);
        tlv.children.push_back(std::move(child));
    }
    // The fields come in the dictionary's order, so the tag order is made here: appId (C0) goes
    // ahead of amountInCents (C5) whatever their names sort to.
    std::stable_sort(tlv.children.begin(), tlv.children.end(),
                     [](const TKBerTlv::Child& a, const TKBerTlv::Child& b) { return a.tag < b.tag; });
    return tlv.encode();
}

TKDictionary TKBerTlvSerializer::dictionaryFromTlv(const TKBerTlv& tlv) const {
    TKDictionary dictionary;
    for (const TKBerTlv::Child& child : tlv.children) {
        const auto field = tagToPropertyNameDict.find(TKBerTlv::tagText(child.tag));
        if (field == tagToPropertyNameDict.end()) continue;
        const std::string text = plat::toString(child.value);
        if (!isAscii(text)) {
            // Erasing also removes an earlier value of the same field. If C1 comes first as "abc"
            // and then with a byte of 0x80 or more, userId ends up absent rather than "abc".
            dictionary.erase(field->second);
            continue;
        }
        dictionary[field->second] = text;
    }
    return dictionary;
}

// Null covers three cases alike: bytes that are not a valid TLV, a message tag without a class,
// and fields the object refuses. Callers cannot tell them apart.
std::shared_ptr<TKSerializable> TKBerTlvSerializer::deserializeData(const plat::Bytes& data) const {
    const auto tlv = TKBerTlv::decode(data);
    if (!tlv) return nullptr;
    auto object = classForTag(TKBerTlv::tagText(tlv->tag));
    if (!object || !object->updateFromDictionary(dictionaryFromTlv(*tlv))) return nullptr;
    return object;
}

}  // namespace tovan
