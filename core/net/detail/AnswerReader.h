#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/net/BaseBO.h"
#include "core/net/ConnectionUtility.h"

namespace tovan::detail {

// A business object for a caller that wants nothing of a request but its answer: the reply
// of a success goes to onSuccess, the code of a failure to the block.
class AnswerBO : public BaseBO {
public:
    std::function<void(const plat::Json& reply)> onSuccess;
    void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t) override {
        if (onSuccess && reply) onSuccess(*reply);
    }
};

// The completion to hand a service access: reads the answer under the tag by the
// business-object rules. The completion keeps the business object alive until it has run.
inline ConnectionUtility::CompletionBlock answerReader(int64_t tag, std::function<void(const plat::Json&)> onSuccess,
                                                       BaseBO::WebserviceCallback onFailure) {
    auto answer = std::make_shared<AnswerBO>();
    answer->onSuccess = std::move(onSuccess);
    answer->setBlockWebserviceCallback(std::move(onFailure));
    return [answer, tag](const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
                         const std::optional<plat::net::HttpError>& error) {
        answer->checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(response, body, error, tag);
    };
}

}  // namespace tovan::detail
