#include "onboarding/TouchId.h"

#include "core/net/ApplicationDataHandler.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "platform/base/LooseValue.h"

namespace tovan {

void TouchId::disableTouchIdWithCompletionHandler(std::function<void(std::shared_ptr<Response>)> completion) {
    // The request keeps its own result object; the handler need not outlive the call.
    if (auto handler = P2PDataHandlerFactory::createApplictionDataHandlerForType(1)) {
        handler->disableTouchIdFromServerWithCompletionHandler(std::move(completion));
    }
}

plat::Json TouchId::readObject(const plat::Json&) { return plat::Json::object(); }

void TouchId::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (json.is_object() && json.contains("touchIdToken")) {
        touchIdToken = plat::loose::nullSafeMember(json, "touchIdToken");
    }
}

}  // namespace tovan
