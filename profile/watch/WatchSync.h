#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/objectstore/ManagedObject.h"
#include "platform/ui/ViewController.h"

namespace tovan::WatchSync {

// What the watch configuration screens share: the availability check with its alert, and a
// configuration message sent with reply whose "Status" is handed on as text. Main thread.

// True when the watch is paired, reachable and has the application; otherwise false after
// the alert "Alert" / "CONFIGURE_IWATCH_MESSAGE".
bool watchAvailableOrAlert();
// Sends the message; the block gets the reply's "Status" ("Success", the watch's refusal,
// "7009" or "Error") exactly once. When that was "Error" for want of an answer in time and
// the watch answers after all, late gets the watch's status.
void send(const plat::Json& message, std::function<void(const std::string& status)> done,
          std::function<void(const std::string& status)> late = nullptr);
// Tells how a late "Success" was taken: saved on the phone as well, or not (the edits then
// stay pending, to be offered again). storeFailure is the text key for the latter.
void tellLateSuccess(bool stored, const std::string& storeFailure);
// A "Success" that came after the time-out: the watch has the change, so the phone's store
// takes it too (store says whether it did), whether the screen is still open or not. On the
// screen, the removals the store took are no longer pending, and the list shows the store
// with the edits still pending.
template <class Screen>
void takeLateSuccess(const std::weak_ptr<plat::ui::ViewController>& sender,
                     const std::vector<std::shared_ptr<plat::objectstore::ManagedObject>>& removed,
                     const std::function<bool()>& store) {
    const bool stored = store();
    if (auto s = std::dynamic_pointer_cast<Screen>(sender.lock())) {
        if (stored)
            std::erase_if(s->arrRemoveObject, [&](const auto& record) {
                return std::find(removed.begin(), removed.end(), record) != removed.end();
            });
        s->showStoredAndPending();
    }
    tellLateSuccess(stored, "UNABLE_TO_SAVE_WATCH_DATA_ON_PHONE");
}
// Takes away the progress overlay a synchronisation put up.
void removeOverlay();
// The screen a reply is for; when it has gone meanwhile, its overlay is taken away here.
template <class Screen>
std::shared_ptr<Screen> screenFor(const std::weak_ptr<plat::ui::ViewController>& sender) {
    auto screen = std::dynamic_pointer_cast<Screen>(sender.lock());
    if (!screen) removeOverlay();
    return screen;
}
// The "Status" of a watch reply as text; "Error" for anything but a textual status.
std::string statusOf(const plat::Json& reply);
// Equal ignoring the case of ASCII letters: the one rule for duplicates on the phone, the
// store and the watch.
bool sameText(const std::string& a, const std::string& b);

}  // namespace tovan::WatchSync
