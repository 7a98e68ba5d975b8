#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"

namespace tovan::detail {

enum class ListService { PersonToPerson, PersonToBusiness };

// One page request of a server list: POST of the body to the endpoint key's path on the
// service, through the service's data handler with the model as its caller reference. The
// reply runs the data-handler pipeline into the model; the Response reaches the block on
// the main thread. With `authorization` the request token travels in the header
// "Authorization" ("Token %@"), as the merchant service's lists want.
// `params` reach the model's writeToObjectWithParams with the reply.
void postListPage(ListService service, const std::string& endpointKey, const plat::Json& body, bool authorization,
                  std::shared_ptr<iSerializableProtocol> model, std::function<void(std::shared_ptr<Response>)> block,
                  const plat::Json& params = nullptr);

// The rows of a reply member: the array's elements, nothing for anything else.
std::vector<plat::Json> rowsOf(const plat::Json& reply, const char* member);

// One-entry groups {label: [rows]} in order of each label's first row, the label being the
// row's `labelMember` text.
std::vector<plat::Json> groupRowsBy(const std::vector<plat::Json>& rows, const char* labelMember);

}  // namespace tovan::detail
