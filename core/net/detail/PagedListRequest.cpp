#include "core/net/detail/PagedListRequest.h"

#include <algorithm>

#include "core/net/BaseDataHandler.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"

namespace tovan::detail {

void postListPage(ListService service, const std::string& endpointKey, const plat::Json& body, bool authorization,
                  std::shared_ptr<iSerializableProtocol> model, std::function<void(std::shared_ptr<Response>)> block,
                  const plat::Json& params) {
    std::shared_ptr<BaseDataHandler> handler;
    std::string url = Utils::getURLFromPlistForKey(endpointKey);
    if (service == ListService::PersonToBusiness) {
        handler = P2PDataHandlerFactory::createTransactionDataHandlerBaseForTypeWithCallerReference(0, model);
        url = Utils::getP2BBaseURL() + url.substr(std::min(url.size(), Utils::getP2PBaseURL().size()));
    } else {
        handler = P2PDataHandlerFactory::createTransactionDataHandlerBaseForTypeForPeopleWithCallerReference(1, model);
    }
    if (!handler) {
        // No handler is registered for the service: the list answers with nothing.
        if (block) plat::dispatchMainAsync([block = std::move(block)] { block(nullptr); });
        return;
    }
    HeaderDictionary headers;
    if (authorization) headers["Authorization"] = "Token " + Utils::getTokenID();
    handler->dataManager->sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
        url, headers, handler->serializer->serialize(body),
        [handler, model, params, block = std::move(block)](int64_t status, std::optional<std::string> text) {
            auto response = BaseDataHandler::responseForReply(status, text, model, params, handler->serializer.get());
            if (block) block(response);
        });
}

std::vector<plat::Json> rowsOf(const plat::Json& reply, const char* member) {
    if (!reply.is_object()) return {};
    auto it = reply.find(member);
    if (it == reply.end() || !it->is_array()) return {};
    return std::vector<plat::Json>(it->begin(), it->end());
}

std::vector<plat::Json> groupRowsBy(const std::vector<plat::Json>& rows, const char* labelMember) {
    std::vector<plat::Json> groups;
    for (const auto& row : rows) {
        const std::string label = plat::loose::nullSafeMember(row, labelMember);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const plat::Json& g) { return g.contains(label); });
        if (group == groups.end()) {
            groups.push_back(plat::Json::object({{label, plat::Json::array()}}));
            group = groups.end() - 1;
        }
        (*group)[label].push_back(row);
    }
    return groups;
}

}  // namespace tovan::detail
