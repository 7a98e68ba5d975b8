#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "instore/terminal/TKBerTlv.h"
#include "instore/terminal/TKSerializable.h"

namespace tovan {

// Message objects to BER-TLV payloads and back, through four tables built at construction:
// message tag to class and back, field tag to field name and back. Fields go out in the order
// of their tags, so the same object always gives the same bytes; a field whose text is not
// ASCII goes out empty, and an object with a number its reader would refuse is not written.
// Received fields may come in any order; unknown tags are skipped, a later field replaces an
// earlier one, and a value that is not ASCII counts as absent; a number with a sign or beyond
// what its field holds makes the whole message unreadable.
class TKBerTlvSerializer : public TKSerializer {
public:
    TKBerTlvSerializer();

    std::optional<plat::Bytes> serializeSerializable(const TKSerializable& object) const override;
    std::shared_ptr<TKSerializable> deserializeData(const plat::Bytes& data) const override;

    // A fresh object of the class the tag text names ("E0"); none for a tag not in the table.
    std::shared_ptr<TKSerializable> classForTag(const std::string& tag) const;
    // The tag text of a class name; "" for a class not in the table.
    std::string tagForClass(const std::string& className) const;
    TKDictionary dictionaryFromTlv(const TKBerTlv& tlv) const;

    using Factory = std::function<std::shared_ptr<TKSerializable>()>;

private:
    void setupClassToTagMapping();
    static std::map<std::string, std::string> createReverseMappingOfDictionary(
        const std::map<std::string, std::string>& dictionary);

    std::map<std::string, std::string> tagToClassNameDict;
    std::map<std::string, std::string> classNameToTagDict;
    std::map<std::string, std::string> tagToPropertyNameDict;
    std::map<std::string, std::string> propertyNameToTagDict;
    std::map<std::string, Factory> factories_;
};

}  // namespace tovan
