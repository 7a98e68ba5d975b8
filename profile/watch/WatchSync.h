#pragma once
#include <functional>
#include <string>

#include "platform/base/Types.h"

namespace tovan::WatchSync {

// What the watch configuration screens share: the availability check with its alert, and a
// configuration message sent with reply whose "Status" is handed on as text. Main thread.

// True when the watch is paired, reachable and has the application; otherwise false after
// the alert "Alert" / "CONFIGURE_IWATCH_MESSAGE".
bool watchAvailableOrAlert();
// Sends the message; the block gets the reply's "Status" ("Success", the watch's refusal,
// "7009" or "Error") exactly once.
void send(const plat::Json& message, std::function<void(const std::string& status)> done);
// The "Status" of a watch reply as text; "Error" for anything but a textual status.
std::string statusOf(const plat::Json& reply);
// Equal ignoring the case of ASCII letters: the one rule for duplicates on the phone, the
// store and the watch.
bool sameText(const std::string& a, const std::string& b);

}  // namespace tovan::WatchSync
