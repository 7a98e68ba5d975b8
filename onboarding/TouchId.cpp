#include "onboarding/TouchId.h"

#include "core/net/ApplicationDataHandler.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "platform/base/LooseValue.h"

namespace tovan {

void TouchId::disableTouchIdWithCompletionHandler(std::function<void(std::shared_ptr<Response>)> completion) {
    auto handler = P2PDataHandlerFactory::createApplictionDataHandlerForType(1);
    if (!handler) return;
    // The handler lives until its answer has been delivered.
    handler->disableTouchIdFromServerWithCompletionHandler(
        [handler, completion = std::move(completion)](std::shared_ptr<Response> response) mutable {
            if (completion) completion(std::move(response));
            handler.reset();
        });
}

plat::Json TouchId::readObject(const plat::Json&) { return plat::Json::object(); }

void TouchId::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (json.is_object() && json.contains("touchIdToken")) {
        touchIdToken = plat::loose::nullSafeMember(json, "touchIdToken");
    }
}

}  // namespace tovan
