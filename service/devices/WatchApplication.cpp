/*
 * Plays the watch's end of the phone's configuration protocol. Messages arrive through the
 * responder that install registers and go to receive, which picks a branch by "dataType", checks
 * the whole message and only then changes the stored lists. Transfers queued by the phone take a
 * second path, takeQueued, which must be called for them to have an effect. Both paths and the
 * readers share one State under one mutex. That mutex is not recursive, so calls into FakeWatch,
 * which can lead back to receive, are made without holding it.
 */
#include "service/devices/WatchApplication.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/base/ProcessState.h"
#include "platform/devices/FakeWatch.h"
#include "platform/devices/WatchSession.h"
#include "platform/graphics/ImageCodec.h"
#include "service/routes/Replies.h"

namespace tovan::service {

struct WatchApplication::State {
    mutable std::mutex mutex;
    Answer answer = Answer::Success;
    std::vector<Favourite> favourites;
    std::vector<std::string> templates;
    std::string maximum;
    // A position in FakeWatch's received list, not a count of what changed; clearing the data
    // leaves it alone.
    size_t queuedTaken = 0;  // user-info transfers of the phone already applied
};

namespace {

using plat::Json;

plat::ProcessLocal<WatchApplication> gWatchApplication;

// The pointer refers into the object passed in, so it must not outlive that object.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The entries of an array member, each an object; none when the member is no such array.
std::optional<std::vector<Json>> objects(const Json& message, const char* key) {
    const Json* value = member(message, key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<Json> out;
    for (const auto& entry : *value) {
        // One entry that is no object rejects the whole list. An empty array still yields an empty
        // vector, so callers test for both cases.
        if (!entry.is_object()) return std::nullopt;
        out.push_back(entry);
    }
    return out;
}

// Exactly eight digits: "12345678" passes, while "12 34 56 78" fails on its length of 11. The
// unsigned char matters because isdigit is undefined for negative values.
bool isMobileNumber(const std::string& number) {
    return number.size() == 8 && std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "NOIMAGE", or Base64 of a picture the watch can decode.
bool isPicture(const std::string& picture) {
    if (picture == "NOIMAGE") return true;
    const auto bytes = detail::unbase64(picture);
    // Base64 that yields no bytes is turned down before the image decoder is asked.
    return bytes && !bytes->empty() && plat::codec::decode(*bytes).has_value();
}

// Compares byte by byte, so "Tak" equals "tak", but a letter of several UTF-8 bytes is not folded
// as one character. The size test comes first because std::equal reads as many bytes of b as a
// has.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A whole number of kroner from 1 to 999, written without leading zeros.
bool isMaximum(const std::string& amount) {
    // The leading-zero test also rules out "0" itself, and the length test stops "1000".
    if (amount.empty() || amount.size() > 3 || amount[0] == '0') return false;
    return std::all_of(amount.begin(), amount.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

WatchApplication::WatchApplication() : state_(new State) {}
// Copying is deleted in the class, so this object is the sole owner of the state. The destructor
// stands here because State is complete only in this file.
WatchApplication::~WatchApplication() { delete state_; }

WatchApplication& WatchApplication::shared() { return gWatchApplication.instance(); }

void WatchApplication::install() {
    // The responder captures nothing and looks up the shared instance for each message, so
    // messages go there whichever object install was called on.
    plat::devices::FakeWatch::shared().setMessageResponder(
        [](const Json& message) { return WatchApplication::shared().receive(message); });
}

void WatchApplication::setAnswer(Answer answer) {
    {
        std::lock_guard lock(state_->mutex);
        state_->answer = answer;
    }
    // A message too large for the link never reaches the watch: the phone's send fails.
    if (answer == Answer::TooLarge)
        plat::devices::FakeWatch::shared().failNextMessageWithError(plat::devices::WatchErrorPayloadTooLarge);
}

WatchApplication::Answer WatchApplication::answer() const {
    std::lock_guard lock(state_->mutex);
    return state_->answer;
}

std::optional<Json> WatchApplication::receive(const Json& message) {
    std::lock_guard lock(state_->mutex);
    State& s = *state_;
    // Silence gives no reply at all, unlike a refusal, and is decided before the message is read.
    if (s.answer == Answer::Silent) return std::nullopt;
    const Json refused = Json{{"Status", "Failure"}};
    if (s.answer == Answer::Refuse || s.answer == Answer::TooLarge) return refused;
    // A missing or non-text "dataType" becomes "", which matches no branch and ends in the
    // refusal.
    const std::string kind = text(message, "dataType").value_or("");

    if (kind == "clearAllData") {
        s.favourites.clear();
        s.templates.clear();
        s.maximum.clear();
    } else if (kind == "SyncFavoriteContacts") {
        const auto entries = objects(message, "AllContactList");
        if (!entries || entries->empty()) return refused;
        // Entries are added to a copy, so a bad entry late in the message leaves the stored
        // favourites untouched.
        std::vector<Favourite> next = s.favourites;
        for (const auto& entry : *entries) {
            const auto name = text(entry, "firstName");
            const auto number = text(entry, "phoneNumber");
            const auto picture = text(entry, "contactImage");
            const auto registered = text(entry, "isP2PRegistered");
            if (!name || !number || !picture || !registered || !isMobileNumber(*number) || !isPicture(*picture))
                return refused;
            // A number already held, or repeated within this message, is skipped: the first entry
            // keeps its name and picture, and the message can still succeed.
            const bool known = std::any_of(next.begin(), next.end(), [&](const Favourite& f) { return f.phoneNumber == *number; });
            if (!known) next.push_back({*name, *number, *picture != "NOIMAGE", *registered});
        }
        // Counted after duplicates are dropped. With 9 held, two new numbers make 11 and the whole
        // message is refused; if one of them is already known, the total is 10 and it is accepted.
        if (next.size() > kMaximumFavourites) return refused;
        s.favourites = std::move(next);
    } else if (kind == "SyncFavoriteContactsDelete") {
        const auto entries = objects(message, "SyncFavoriteAllContactDelete");
        if (!entries || entries->empty()) return refused;
        std::vector<std::string> numbers;
        for (const auto& entry : *entries) {
            const auto number = text(entry, "phoneNumber");
            if (!number || !isMobileNumber(*number)) return refused;
            numbers.push_back(*number);
        }
        // Runs once every number has been checked. A number that is not held removes nothing and
        // the answer is still "Success".
        std::erase_if(s.favourites, [&](const Favourite& f) {
            return std::find(numbers.begin(), numbers.end(), f.phoneNumber) != numbers.end();
        });
    } else if (kind == "SyncFavoriteMessage") {
        const auto entries = objects(message, "SyncFavoriteAllMessage");
        if (!entries || entries->empty()) return refused;
        std::vector<std::string> next = s.templates;
        for (const auto& entry : *entries) {
            const auto value = text(entry, "FaveriteMessage");
            // A text of 50 units passes and one of 51 is refused.
            if (!value || value->empty() || plat::utf16Length(*value) > kMaximumTemplateLength) return refused;
            const bool known = std::any_of(next.begin(), next.end(), [&](const std::string& t) { return equalIgnoringCase(t, *value); });
            if (!known) next.push_back(*value);
        }
        if (next.size() > kMaximumTemplates) return refused;
        s.templates = std::move(next);
    } else if (kind == "SyncFavoriteMessageDelete") {
        const auto entries = objects(message, "SyncFavoriteMessageDeleteList");
        if (!entries || entries->empty()) return refused;
        std::vector<std::string> gone;
        for (const auto& entry : *entries) {
            const auto value = text(entry, "FaveriteMessageDelete");
            if (!value) return refused;
            gone.push_back(*value);
        }
        std::erase_if(s.templates, [&](const std::string& t) {
            return std::any_of(gone.begin(), gone.end(), [&](const std::string& g) { return equalIgnoringCase(t, g); });
        });
    } else if (kind == "FaveriteSendRequestLimit") {
        // The amount sits in a member with the same name as the message kind.
        const auto amount = text(message, "FaveriteSendRequestLimit");
        if (!amount || !isMaximum(*amount)) return refused;
        s.maximum = *amount;
    } else {
        return refused;
    }
    return Json{{"Status", "Success"}};
}

// Returns how many clears were applied, not how many transfers were taken. The configured answer
// is not consulted here, so a queued clear works even when the watch is set to Silent.
size_t WatchApplication::takeQueued() {
    auto& watch = plat::devices::FakeWatch::shared();
    watch.deliverQueuedUserInfo();
    const auto received = watch.receivedUserInfo();
    size_t start;
    {
        std::lock_guard lock(state_->mutex);
        // With 2 taken before and 3 now received, only index 2 is examined. Should the list be
        // shorter than the count, the start is its end and nothing is applied.
        start = std::min(state_->queuedTaken, received.size());
        state_->queuedTaken = received.size();
    }
    // Queued transfers carry no reply: only what needs none is applied.
    size_t applied = 0;
    for (size_t i = start; i < received.size(); ++i) {
        // Other kinds are passed over for good, since the count above already includes them.
        if (text(received[i], "dataType").value_or("") != "clearAllData") continue;
        std::lock_guard lock(state_->mutex);
        state_->favourites.clear();
        state_->templates.clear();
        state_->maximum.clear();
        ++applied;
    }
    return applied;
}

std::vector<WatchApplication::Favourite> WatchApplication::favourites() const {
    std::lock_guard lock(state_->mutex);
    return state_->favourites;
}

std::vector<std::string> WatchApplication::templates() const {
    std::lock_guard lock(state_->mutex);
    return state_->templates;
}

std::string WatchApplication::maximum() const {
    std::lock_guard lock(state_->mutex);
    return state_->maximum;
}

Json WatchApplication::describe() const {
    // One lock spans all three parts, so the description cannot mix the state before and after a
    // message, as separate calls to the getters could.
    std::lock_guard lock(state_->mutex);
    Json favourites = Json::array();
    for (const auto& f : state_->favourites)
        favourites.push_back({{"name", f.name}, {"phoneNumber", f.phoneNumber}, {"picture", f.hasPicture}});
    Json templates = Json::array();
    for (const auto& t : state_->templates) templates.push_back(t);
    return {{"favourites", favourites}, {"templates", templates}, {"maximum", state_->maximum}};
}

}  // namespace tovan::service
