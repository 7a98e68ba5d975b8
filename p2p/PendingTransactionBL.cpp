#include "p2p/PendingTransactionBL.h"

#include "core/net/TemplateBody.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/AnswerReader.h"
#include "core/net/detail/ServicePost.h"
#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

constexpr int64_t kPendingTag = 1540;

}  // namespace

void PendingTransactionBL::callPendingTransactionWithBlock(Block block) {
    std::weak_ptr<PendingTransactionBL> weak = shared_from_this();
    auto onSuccess = [weak, block](const plat::Json& reply) {
        if (auto self = weak.lock()) {
            self->isBankIdRequiredForPeningTransaction =
                plat::loose::boolValue(plat::loose::nullSafeMember(reply, "isBankIdRequired"));
        }
        if (block) block(reply, 0);
    };
    auto onFailure = [block](const std::any&, int64_t code, int64_t) {
        if (block) block(std::any(), code);
    };
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID());
    auto connection = std::make_shared<ConnectionUtility>();
    detail::postRequest(*connection, detail::p2pPath("payment/getReceivePendingTransaction"), body.text(), false,
                        detail::answerReader(kPendingTag, std::move(onSuccess), std::move(onFailure)));
}

}  // namespace tovan
