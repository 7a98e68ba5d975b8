/*
 * Flattens the sections of the parts into one body: page, merchant, transaction, then
 * authentication. When two parts write the same top-level key, the later value replaces the
 * earlier one whole.
 */
#include "merchant/P2BRequest.h"

namespace tovan {

plat::Json P2BRequest::readObject(const plat::Json&) {
    plat::Json body = plat::Json::object();
    auto merge = [&body](iSerializableProtocol* part) {
        if (!part) return;
        const plat::Json section = part->readObject(nullptr);
        if (!section.is_object()) return;
        for (const auto& [key, value] : section.items()) body[key] = value;
    };
    merge(pageInfoRequest.get());
    merge(merchantInfoRequest.get());
    merge(transactionInfoRequest.get());
    merge(authInfoRequest.get());
    return body;
}

}  // namespace tovan
