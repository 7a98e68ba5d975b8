#pragma once
#include <string>

#include "platform/base/Types.h"
#include "platform/ui/Application.h"

// What the person-to-person models share.
namespace tovan::detail {

// The status bar's network-activity indicator, shown for the time of a person-to-person call.
inline void showNetworkActivity(bool visible) {
    plat::ui::Application::sharedApplication().networkActivityIndicatorVisible = visible;
}

// The parameters of an answer carry the call's tag as key and value ({tag: tag}).
inline bool hasTag(const plat::Json& params, const char* tag) {
    if (!params.is_object()) return false;
    auto it = params.find(tag);
    return it != params.end() && it->is_string() && it->get_ref<const std::string&>() == tag;
}

}  // namespace tovan::detail
