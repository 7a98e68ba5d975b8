#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace tovan::service {

// The companion application on the paired watch, as far as the phone relies on it: it keeps
// the favourite people, the ready-made messages and the maximum amount the phone configures,
// checks each configuration message's shape, and answers "Success" only after it has applied
// a message; anything it cannot apply is refused ("Failure") and changes nothing. It clears
// everything on "clearAllData", sent as a message or queued. It answers the phone through
// plat::devices::FakeWatch. Thread-safe: the watch answers on the watch session's queue.
class WatchApplication {
public:
    // How the watch answers the next messages.
    enum class Answer { Success, Refuse, TooLarge, Silent };

    struct Favourite {
        std::string name;
        std::string phoneNumber;
        bool hasPicture = false;
        std::string isP2PRegistered;
    };

    static constexpr size_t kMaximumFavourites = 10;
    static constexpr size_t kMaximumTemplates = 10;
    static constexpr size_t kMaximumTemplateLength = 50;  // UTF-16 units

    static WatchApplication& shared();

    // Becomes the watch's answerer (FakeWatch's message responder).
    void install();
    void setAnswer(Answer answer);
    Answer answer() const;

    // The reply to one message ({"Status": ...}), or none when the watch stays silent.
    std::optional<plat::Json> receive(const plat::Json& message);
    // Takes the transfers the phone queued while the watch was away and applies them.
    size_t takeQueued();

    std::vector<Favourite> favourites() const;
    std::vector<std::string> templates() const;
    std::string maximum() const;  // "" when none was set
    // What the watch holds, as the console shows it.
    plat::Json describe() const;

    WatchApplication();
    ~WatchApplication();
    WatchApplication(const WatchApplication&) = delete;
    WatchApplication& operator=(const WatchApplication&) = delete;

    struct State;

private:
    State* state_;
};

}  // namespace tovan::service
