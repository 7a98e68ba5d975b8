#pragma once
#include <cstddef>
#include <string>

#include "service/LocalService.h"

namespace tovan::service::detail {

// The head of an answer on the wire, its length announced; the connection closes after it. A
// header whose name or value would break the head's framing is left out.
std::string answerHead(int status, const HeaderList& headers, size_t length);
// A short answer that the front gives itself, without a route, in the operator's envelope.
std::string refusal(int status, bool norwegian);

}  // namespace tovan::service::detail
