#include "core/net/BaseBO.h"

#include "core/net/BaseParser.h"
#include "core/net/ConnectionUtility.h"
#include "core/net/UtilsErrorText.h"
#include "platform/base/JsonReader.h"
#include "platform/base/Localization.h"

namespace tovan {

namespace {

void hideLoader() { Utils::showActivityIndicatorMessage(false, plat::Localization::localizedString("Loading...")); }

}  // namespace

plat::Json BaseBO::strConvertNulltoString(const plat::Json& value) {
    if (value.is_null()) return "";
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "<null>" || text == "(null)") return "";
    }
    return value;
}

std::optional<plat::Date> BaseBO::convertStringToDateWithDateFormatter(const std::string& text,
                                                                      const std::string& format) {
    return plat::DateFormatter("en_US", format).parse(text);
}

std::string BaseBO::convertDateToStingWithDateFormatter(plat::Date date, const std::string& format) {
    return plat::DateFormatter("en_US", format).format(date);
}

void BaseBO::deliverFailure(int64_t code, int64_t tag) {
    if (blockWebserviceCallback) {
        // A copy: the block may start the next call, which replaces the stored one.
        auto block = blockWebserviceCallback;
        block(std::any(), code, tag);
    } else {
        webServiceErrorWithWebserviceTagWithErrorMessage(code, tag, "");
    }
}

void BaseBO::checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(
    const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
    const std::optional<plat::net::HttpError>& error, int64_t tag) {
    if (body && *body == ConnectionUtility::kInternetNotAvailable) {
        if (tag == kGroupChatHistoryTag) {
            hideLoader();
            if (blockWebserviceCallback) blockWebserviceCallback(std::any(), 123456789, tag);
            webserviceResponceParseWithServicetag(std::nullopt, tag);
            return;
        }
        deliverFailure(123456789, tag);
        return;
    }
    int64_t code = 0;
    if (!error && response && response->statusCode == 200) {
        const plat::Json reply = body ? plat::readJson(*body).value_or(plat::Json()) : plat::Json();
        if (!reply.is_object()) {
            code = kUnreadableAnswer;
        } else {
            code = serviceStatusOfReply(reply);
            if (code == 9000) {
                webserviceResponceParseWithServicetag(reply, tag);
                return;
            }
        }
    } else {
        code = failureCodeOfExchange(response, error);
    }
    if (tag == kGroupChatHistoryTag) {
        hideLoader();
        webserviceResponceParseWithServicetag(std::nullopt, tag);
        return;
    }
    deliverFailure(code, tag);
}

void BaseBO::checkRefusedRequestWithtag(int64_t tag) {
    hideLoader();
    if (tag == kGroupChatHistoryTag) {
        webserviceResponceParseWithServicetag(std::nullopt, tag);
        return;
    }
    deliverFailure(kUnreadableAnswer, tag);
}

int64_t BaseBO::serviceStatusOfReply(const plat::Json& reply) {
    if (!reply.is_object()) return kUnreadableAnswer;
    auto it = reply.find("errorCode");
    // A flag or a container is no status; 0 would reach a block as success.
    if (it == reply.end() || it->is_boolean() || it->is_structured() || it->is_binary()) return kUnreadableAnswer;
    const int64_t value = BaseParser::integerValue(BaseParser::strConvertNulltoString(*it));
    return value != 0 ? value : kUnreadableAnswer;
}

int64_t BaseBO::failureCodeOfExchange(const std::optional<plat::net::HttpResponse>& response,
                                      const std::optional<plat::net::HttpError>& error) {
    if (response && response->statusCode != 0) return response->statusCode;
    // The exchange broke before any answer.
    return error && error->code != 0 ? error->code : plat::net::UrlError::kUnknown;
}

void BaseBO::manageErrorIncaseoflazyLoading(int64_t code) {
    hideLoader();
    Utils::performMandatoryAction(code);
}

int64_t BaseBO::errorCodeFromWebservice(const plat::Json& reply) {
    if (!reply.is_object()) return 5000;
    for (const char* key : {"responseCode", "errorCode"}) {
        if (auto it = reply.find(key); it != reply.end()) return BaseParser::integerValue(strConvertNulltoString(*it));
    }
    return 5000;
}

}  // namespace tovan
