#include "merchant/P2BTransactionInfo.h"

#include "core/net/ServiceValueConverter.h"
#include "platform/base/LooseValue.h"
#include "platform/base/Localization.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

const plat::Json* present(const plat::Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && !it->is_null() ? &*it : nullptr;
}

}  // namespace

void P2BTransactionInfo::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (!json.is_object()) return;
    if (auto v = present(json, "amount")) amount = convertOerAmountToDecimal(plat::loose::textOf(*v));
    if (auto v = present(json, "orderId")) orderId = plat::loose::textOf(*v);
    if (auto s = present(json, "transactionSupportData"); s && s->is_object()) {
        if (auto v = present(*s, "orderId")) orderId = plat::loose::textOf(*v);
    }
    if (auto v = present(json, "transactionText")) transactionText = plat::loose::textOf(*v);
    if (auto v = present(json, "tovanTransactionStatus"))
        tovanTransactionStatus = plat::loose::integerValue(plat::loose::textOf(*v));
    if (auto v = present(json, "tovanTransactionId")) tovanTransactionId = plat::loose::textOf(*v);
    if (auto v = present(json, "transactionTimeStamp")) {
        transactionTimeStamp = plat::loose::textOf(*v);
        if (auto date = Utils::dateFromStringWithDatFormat(transactionTimeStamp, "dd.MM.yyyy HH:mm:ss:SSS")) {
            transactionDate = date;
            transactionTimeStamp = Utils::relativeDateStringForDateWithFormat(*date, "dd.MM.yyyy - HH:mm");
            transactionMonth = plat::Localization::localizedString(Utils::relativeDateStringForDateWithFormat(*date, "MMMM")) + " " +
                               Utils::relativeDateStringForDateWithFormat(*date, "yyyy");
        }
    }
    if (auto v = present(json, "dueDate"))
        dueDateFromServer = Utils::dateFromStringWithDatFormat(plat::loose::textOf(*v), "dd.MM.yyyy HH:mm:ss:SSS");
    if (auto v = present(json, "invoiceURL")) invoiceURL = plat::loose::textOf(*v);
    if (auto v = present(json, "tovanInvoiceID")) {
        const std::string id = plat::loose::textOf(*v);
        tovanInvoiceId = id == "<null>" || id == "(null)" ? std::string() : id;
    }
}

}  // namespace tovan
