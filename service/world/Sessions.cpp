/*
 * Runs the phones' side of the world: a key exchange gives a phone a channel, the channel's key
 * unwraps the payload key of each request token, and a login is then tied to such a token. The
 * first half is bookkeeping over maps that index one another, so an entry has to leave through the
 * helpers that clear its other indexes too. That half takes no lock; the world's routes and
 * accessors in the second half take the mutex and call into it. Whether a token or channel still
 * answers is worked out when it is asked for, while sweep, run before a token or channel is added,
 * removes what has ended.
 */
#include "service/world/Sessions.h"

#include <algorithm>

#include <openssl/evp.h>

#include "platform/base/JsonReader.h"
#include "platform/base/RunLoop.h"
#include "service/world/detail/OperatorWorldImpl.h"
#include "service/routes/Replies.h"

namespace tovan::service {

namespace {
// Answered for a token in forcedOut while live still accepts it; after that code gives
// kSessionExpired like for any ended token.
constexpr int kLoggedInElsewhere = 1031;
}  // namespace

// A token without a payload key never answers. A logged-in one has to pass two clocks, its login's
// age from `since` and its own idle time, and a superseded one also the short time since it was
// superseded. A forced-out one is judged by its own clock alone.
bool Sessions::live(const std::string& token) const {
    if (!payloadKeys.count(token)) return false;
    const double now = plat::Clock::now();
    if (auto session = loggedIn.find(token); session != loggedIn.end()) {
        if (now - session->second.since >= kLoginSeconds) return false;
        if (session->second.superseded && supersededTimes.idle(token, now, kSupersededSeconds)) return false;
    }
    // A forced-out token is its phone's login, held: it answers for its day from when it was
    // forced out, however often it asks.
    if (forcedOut.count(token)) return held(token) && !forcedTimes.idle(token, now, kForcedOutSeconds);
    return !tokenTimes.idle(token, now, tokenIdleSeconds);
}

bool Sessions::channelLive(const std::string& channel) const {
    if (!channels.count(channel)) return false;
    if (!channelTimes.idle(channel, plat::Clock::now(), OperatorWorld::kChannelIdleSeconds)) return true;
    // A phone whose login still answers stays with it (a forced-out one answers for a day).
    auto holding = phoneHolds.find(channel);
    return holding != phoneHolds.end() && live(holding->second);
}

// The new token is bare: tied to a channel but to no login. Only bare tokens count towards
// kBareTokensPerChannel, since start takes a token off this list when a login uses it, so asking
// for more tokens never pushes out a login.
void Sessions::issue(const std::string& token, plat::Bytes key, const std::string& channel) {
    sweep();
    payloadKeys[token] = std::move(key);
    tokenChannels[token] = channel;
    tokenTimes.touch(token, plat::Clock::now());
    auto& bare = bareTokens[channel];
    bare.push_back(token);
    // `bare` stays valid through the loop because forgetBareToken erases the channel's entry only
    // when its list is empty, and a list above the cap still has a token left after one goes.
    while (bare.size() > kBareTokensPerChannel) {
        // A copy, because drop erases the list element that front() refers to and goes on using
        // the token afterwards.
        const std::string oldest = bare.front();
        drop(oldest);  // takes it off the list
    }
}

// The channel is known by a random id; the device id is only a name that several channels may
// carry, listed oldest first. The channel starts among the fresh ones and in channelShares, and
// stays there until it gives a token or a login owns it.
std::string Sessions::openChannel(const std::string& deviceID, Channel channel, const std::string& client) {
    sweep();
    const double now = plat::Clock::now();
    std::string id;
    // Drawn again while taken, since the assignment below would overwrite another phone's channel.
    do {
        id = detail::randomHex(16);
    } while (channels.count(id));
    channel.client = client;
    channel.device = deviceID;
    channel.gaveToken = false;
    channels[id] = std::move(channel);
    channelsNamed[deviceID].push_back(id);
    channelTimes.touch(id, now);
    freshChannels.touch(id, now);
    // Channels the share gives up go through dropChannel, so that their tokens, names and times go
    // with them.
    for (const auto& gone : channelShares.add(id, client, now)) dropChannel(gone);
    return id;
}

// Walks the names backwards, as openChannel appends. channels.at relies on each listed id having a
// channel: openChannel adds to both maps and dropChannel removes from both.
std::vector<std::string> Sessions::channelsNamedNewestFirst(const std::string& deviceID,
                                                           const std::function<bool(const Channel&)>& keep) const {
    std::vector<std::string> out;
    auto named = channelsNamed.find(deviceID);
    if (named == channelsNamed.end()) return out;
    for (auto id = named->second.rbegin(); id != named->second.rend(); ++id) {
        if (keep(channels.at(*id)) && channelLive(*id)) out.push_back(*id);
    }
    return out;
}

// A channel is pending while it still has its secret, which finalizeChannel resets. When one
// client opened several under the name, the newest is meant. An empty answer means none is
// waiting.
std::string Sessions::pendingChannel(const std::string& deviceID, const std::string& client) const {
    const auto waiting = channelsNamedNewestFirst(
        deviceID, [&](const Channel& channel) { return channel.secret && channel.client == client; });
    return waiting.empty() ? std::string() : waiting.front();
}

// Returns copies of the ids and decoded keys, newest first, so that unwrapPayloadKey can try them
// after it lets go of the lock. A key that does not decode is left out.
std::vector<std::pair<std::string, plat::Bytes>> Sessions::finalisedChannels(const std::string& deviceID) const {
    std::vector<std::pair<std::string, plat::Bytes>> out;
    for (const auto& id : channelsNamedNewestFirst(deviceID, [](const Channel& c) { return !c.channelKey.empty(); })) {
        if (auto key = detail::unbase64(channels.at(id).channelKey)) out.emplace_back(id, std::move(*key));
    }
    return out;
}

// Moves the channel from the share of those that only opened to the share of those that gave a
// token, so the two compete for places separately. A later token of the same channel changes
// nothing, and neither does one of a channel a person owns, which own already took out of both
// shares.
void Sessions::channelGaveToken(const std::string& id) {
    auto channel = channels.find(id);
    if (channel == channels.end()) return;
    freshChannels.forget(id);
    if (channel->second.gaveToken || channelOwners.count(id)) return;
    channel->second.gaveToken = true;
    channelShares.remove(id);
    for (const auto& gone : tokenedShares.add(id, channel->second.client, plat::Clock::now())) dropChannel(gone);
}

// Const, so that the const path of the request decoder can mark a use as well.
void Sessions::useChannel(const std::string& channel, double now) const {
    channelTimes.touch(channel, now);
    channelShares.touch(channel, now);
    tokenedShares.touch(channel, now);
}

// Takes the channel out of each index, whatever state it is in; an id with no channel just finds
// less to remove. The id must be the caller's own copy, not a reference into one of the lists,
// because disown and the erasures here would destroy it halfway.
void Sessions::dropChannel(const std::string& id) {
    if (auto channel = channels.find(id); channel != channels.end()) {
        if (auto named = channelsNamed.find(channel->second.device); named != channelsNamed.end()) {
            std::erase(named->second, id);
            if (named->second.empty()) channelsNamed.erase(named);
        }
        channels.erase(channel);
    }
    channelTimes.forget(id);
    freshChannels.forget(id);
    // The phone is let go; the session it held lasts the short time of a token no login holds,
    // a forced-out one goes.
    if (auto holding = phoneHolds.find(id); holding != phoneHolds.end()) release(std::string(holding->second));
    channelShares.remove(id);
    tokenedShares.remove(id);
    disown(id);
    if (auto bare = bareTokens.find(id); bare != bareTokens.end()) {
        // The tokens are moved out and the entry erased before the loop, because drop calls
        // forgetBareToken, which would otherwise change the list being walked.
        const std::deque<std::string> tokens = std::move(bare->second);
        bareTokens.erase(bare);
        for (const auto& token : tokens) drop(token);
    }
}

// channelOwners and personChannels are two directions of one relation, so both are cleared
// together, and a person left without channels loses her entry.
void Sessions::disown(const std::string& channel) {
    auto owner = channelOwners.find(channel);
    if (owner == channelOwners.end()) return;
    auto owned = personChannels.find(owner->second);
    if (owned != personChannels.end()) {
        std::erase(owned->second, channel);
        if (owned->second.empty()) personChannels.erase(owned);
    }
    channelOwners.erase(owner);
}

// From here the channel is bounded by the person's own cap and no longer by the shares of phones
// without a login. Disowning first moves a phone that logs in again to the back of her list, and
// takes it from its earlier owner when another person logs in on it.
void Sessions::own(const std::string& channel, const std::string& mobileNumber) {
    if (!channels.count(channel)) return;
    channelShares.remove(channel);
    tokenedShares.remove(channel);
    freshChannels.forget(channel);
    disown(channel);
    auto& owned = personChannels[mobileNumber];
    owned.push_back(channel);
    channelOwners[channel] = mobileNumber;
    // One channel was added, so letting one go restores the cap; the front is the one that logged
    // in longest ago. The name is copied because dropChannel erases it from this list.
    if (owned.size() > kChannelsPerPerson) dropChannel(std::string(owned.front()));
}

void Sessions::forgetBareToken(const std::string& token, const std::string& channel) {
    auto bare = bareTokens.find(channel);
    if (bare == bareTokens.end()) return;
    std::erase(bare->second, token);
    if (bare->second.empty()) bareTokens.erase(bare);
}

// A device that already has a token keeps its place in the order and only its token changes. The
// list of devices and the map of tokens must name the same pairs, as the trimming below finds its
// victims through the list.
void Sessions::setFingerprintToken(const std::string& deviceID, const std::string& mobileNumber,
                                   const std::string& token) {
    auto& devices = fingerprintDevices[mobileNumber];
    if (!fingerprintTokens.count({deviceID, mobileNumber})) devices.push_back(deviceID);
    fingerprintTokens[{deviceID, mobileNumber}] = token;
    while (devices.size() > kFingerprintsPerPerson) {
        fingerprintTokens.erase({devices.front(), mobileNumber});
        devices.pop_front();
    }
}

// When the map had no such pair the list has none either, so there is nothing more to undo.
void Sessions::dropFingerprintToken(const std::string& deviceID, const std::string& mobileNumber) {
    if (!fingerprintTokens.erase({deviceID, mobileNumber})) return;
    auto devices = fingerprintDevices.find(mobileNumber);
    if (devices == fingerprintDevices.end()) return;
    std::erase(devices->second, deviceID);
    if (devices->second.empty()) fingerprintDevices.erase(devices);
}

void Sessions::dropFingerprintTokensOf(const std::string& mobileNumber) {
    auto devices = fingerprintDevices.find(mobileNumber);
    if (devices == fingerprintDevices.end()) return;
    for (const auto& device : devices->second) fingerprintTokens.erase({device, mobileNumber});
    fingerprintDevices.erase(devices);
}

// The earlier token goes first, because its nonces are filed under the token rather than the alias
// and nothing would lead to them once it was overwritten.
void Sessions::setLockScreenToken(const std::string& alias, const std::string& token) {
    dropLockScreenToken(alias);
    lockScreenTokens[alias] = token;
    lastLockScreenToken = token;
}

void Sessions::dropLockScreenToken(const std::string& alias) {
    auto it = lockScreenTokens.find(alias);
    if (it == lockScreenTokens.end()) return;
    nonces.erase(it->second);
    lockScreenTokens.erase(it);
}

// insert reports whether the nonce was new, so its first use gives true and each repeat under the
// same token false. The nonces stay until their lock-screen token is dropped, which is what keeps
// a repeat from passing later.
bool Sessions::takeNonce(const std::string& lockScreenToken, const std::string& nonce) {
    return nonces[lockScreenToken].insert(nonce).second;
}

// Ties a token to its phone and its person in three maps that must agree. A hold that is already
// right is left alone, so it keeps its place in her list; a changed one is undone first. The
// phone's entry is simply overwritten, so start releases the phone's earlier login before it calls
// this.
void Sessions::hold(const std::string& token, const std::string& mobileNumber, const std::string& phone) {
    if (auto it = holds.find(token); it != holds.end() && it->second.number == mobileNumber && it->second.phone == phone)
        return;
    unhold(token);
    holds[token] = {mobileNumber, phone};
    phoneHolds[phone] = token;
    auto& hers = personHolds[mobileNumber];
    hers.push_back(token);
    // Her oldest phone's login is let go: forced out by now, it goes.
    if (hers.size() > kChannelsPerPerson) release(std::string(hers.front()));  // takes it off the list
}

// Undoes the hold only; the token stays listed as logged in or forced out. The result tells
// release whether there was anything to let go.
bool Sessions::unhold(const std::string& token) {
    auto it = holds.find(token);
    if (it == holds.end()) return false;
    // The phone may have gone on to another token by now, and that newer hold must stay.
    if (auto phone = phoneHolds.find(it->second.phone); phone != phoneHolds.end() && phone->second == token)
        phoneHolds.erase(phone);
    if (auto hers = personHolds.find(it->second.number); hers != personHolds.end()) {
        std::erase(hers->second, token);
        if (hers->second.empty()) personHolds.erase(hers);
    }
    holds.erase(it);
    return true;
}

// Lets a phone's token go. A login that still answers stays usable for a fresh idle time, while an
// ended or forced-out one is dropped altogether. Nothing happens to a token that was not held, so
// a second release does not extend it.
void Sessions::release(const std::string& token) {
    const bool lastsUnheld = live(token) && !forcedOut.count(token);
    if (!unhold(token)) return;
    // An ended one never comes back by being let go, and a forced-out one told its phone all
    // it had to: that phone went on with another login, or is no longer hers.
    if (lastsUnheld) tokenTimes.touch(token, plat::Clock::now());
    else drop(token);
}

// Unlisting first keeps a token in at most one of loggedIn and forcedOut, and clears the marks of
// an earlier login on it.
void Sessions::listLoggedIn(const std::string& token, Session session) {
    unlist(token);
    // The number is read here, before the next line moves the session away.
    personTokens[session.number].insert(token);
    loggedIn[token] = std::move(session);
}

// The token changes from logged in to forced out and keeps its hold, which live asks for and
// through which the phone can still be told. mobileNumber must not refer into the token's own
// session, whose number unlist moves out.
void Sessions::listForcedOut(const std::string& token, const std::string& mobileNumber) {
    unlist(token);
    personTokens[mobileNumber].insert(token);
    forcedOut[token] = mobileNumber;
    // Its phone's login answers 1031 for a day from now, whatever its last use.
    tokenTimes.forget(token);
    forcedTimes.touch(token, plat::Clock::now());
}

// Takes the token out of whichever list has it and out of its person's index. Its payload key and
// channel stay, so it can still decrypt a request, but code answers it with kSessionExpired.
void Sessions::unlist(const std::string& token) {
    std::string number;
    if (auto session = loggedIn.find(token); session != loggedIn.end()) {
        // Moved out before the entry is erased, since the index below is found by this number.
        number = std::move(session->second.number);
        loggedIn.erase(session);
    } else if (auto mark = forcedOut.find(token); mark != forcedOut.end()) {
        number = std::move(mark->second);
        forcedOut.erase(mark);
    } else {
        return;
    }
    supersededTimes.forget(token);
    forcedTimes.forget(token);
    if (auto hers = personTokens.find(number); hers != personTokens.end()) {
        hers->second.erase(token);
        if (hers->second.empty()) personTokens.erase(hers);
    }
}

// Forgets the token entirely, key included, after which live is false for it. It works for a token
// in any state, as each step passes over what is not there. The channel itself stays.
void Sessions::drop(const std::string& token) {
    unhold(token);
    unlist(token);
    if (auto channel = tokenChannels.find(token); channel != tokenChannels.end()) {
        forgetBareToken(token, channel->second);
        tokenChannels.erase(channel);
    }
    payloadKeys.erase(token);
    tokenTimes.forget(token);
    forcedTimes.forget(token);
    supersededTimes.forget(token);
}

// Each queue is swept with its own time limit, and the callbacks check the present state before
// they remove anything, since a token or channel may have moved on after its time was noted.
void Sessions::sweep() {
    const double now = plat::Clock::now();
    tokenTimes.sweep(now, tokenIdleSeconds, [&](const std::string& token) { drop(token); });
    channelTimes.sweep(now, OperatorWorld::kChannelIdleSeconds, [&](const std::string& channel) {
        // A phone whose login still answers is in use as long as it does: its day starts again.
        if (auto holding = phoneHolds.find(channel); holding != phoneHolds.end() && live(holding->second))
            channelTimes.touch(channel, now);
        else
            dropChannel(channel);
    });
    freshChannels.sweep(now, tokenIdleSeconds, [&](const std::string& channel) {
        auto it = channels.find(channel);
        // A channel that has given no token within tokenIdleSeconds of opening goes here, without
        // waiting for its own idle time.
        if (it != channels.end() && !it->second.gaveToken) dropChannel(channel);
    });
    supersededTimes.sweep(now, kSupersededSeconds, [&](const std::string& token) {
        // Unless a later login took it up again (a registration's token logging in).
        auto session = loggedIn.find(token);
        if (session != loggedIn.end() && session->second.superseded) drop(token);
    });
    forcedTimes.sweep(now, kForcedOutSeconds, [&](const std::string& token) {
        // A token no longer marked as forced out is not this clock's to end.
        if (forcedOut.count(token)) drop(token);
    });
}

// An ended token is left as it is, so asking with it cannot bring it back. For a live one the
// channel is marked as used too, which keeps the phone's channel from going idle while its tokens
// are in use.
void Sessions::touch(const std::string& token) {
    if (!live(token)) return;
    const double now = plat::Clock::now();
    // A forced-out login's day runs from when it was forced out, however often it is asked.
    if (!forcedOut.count(token)) tokenTimes.touch(token, now);
    if (auto channel = tokenChannels.find(token); channel != tokenChannels.end() && channelLive(channel->second))
        useChannel(channel->second, now);
}

// Empty bytes stand for a token that does not answer; callers such as withToken test for that
// instead of asking live themselves.
plat::Bytes Sessions::keyFor(const std::string& token) const {
    auto it = payloadKeys.find(token);
    return it != payloadKeys.end() && live(token) ? it->second : plat::Bytes{};
}

std::string Sessions::channelFor(const std::string& token) const {
    auto it = tokenChannels.find(token);
    return it != tokenChannels.end() && live(token) ? it->second : std::string();
}

// Gives a number only for a login that still answers. A forced-out token gets none, though
// forcedOut still knows whose it was.
std::string Sessions::numberFor(const std::string& token) const {
    auto session = loggedIn.find(token);
    return session != loggedIn.end() && live(token) ? session->second.number : std::string();
}

// Only a live, logged-in token succeeds. A live token that no login uses gets the same answer as
// an expired one, so it opens no route that needs a session.
int Sessions::code(const std::string& token) const {
    if (token.empty() || !live(token)) return detail::kSessionExpired;
    if (loggedIn.count(token)) return detail::kSuccess;
    return forcedOut.count(token) ? kLoggedInElsewhere : detail::kSessionExpired;
}

// Uses the same bound as live: at exactly kLoginSeconds after the PIN it binds no more.
bool Sessions::pinLoginBinds(const std::string& mobileNumber) const {
    auto pin = pinLogins.find(mobileNumber);
    return pin != pinLogins.end() && plat::Clock::now() - pin->second < kLoginSeconds;
}

// Logs the person in on the token's phone. Her sessions on other phones are ended first, then the
// phone's earlier login gives way, and only then is the new one listed, held and given the
// channel. The token is expected to be live; startSession and completeOnPhone check that before
// calling.
void Sessions::start(const std::string& token, const std::string& mobileNumber, Proof proof) {
    const std::string phone = tokenChannels.count(token) ? tokenChannels[token] : std::string();
    const double now = plat::Clock::now();
    // Her twelve hours run from her PIN: this one, or the last one for a fingerprint (none
    // within them opens nothing).
    double since = now;
    if (proof == Proof::Pin) {
        pinLogins[mobileNumber] = now;
    } else {
        auto pin = pinLogins.find(mobileNumber);
        // A fingerprint does not prolong the PIN's time: with twelve hours as 43200 seconds, a PIN
        // at 1000 and a fingerprint at 30000, since is 1000 and the login ends at 44200. With no
        // PIN on record, since lies a whole login back, so live refuses the session at once.
        since = pin != pinLogins.end() ? pin->second : now - kLoginSeconds;
    }
    // Her sessions on other phones that still answer end: each phone's login is forced out, so
    // that the phone hears why; those that hold no phone (superseded within the last minute)
    // go, so that she keeps at most one forced-out token a phone.
    if (auto hers = personTokens.find(mobileNumber); hers != personTokens.end()) {
        // Gathered first, because listForcedOut and drop change the set that is being walked.
        std::vector<std::string> others;
        for (const auto& other : hers->second) {
            auto session = loggedIn.find(other);
            if (other != token && session != loggedIn.end() && session->second.phone != phone && live(other))
                others.push_back(other);
        }
        for (const auto& other : others) {
            if (held(other)) listForcedOut(other, mobileNumber);
            else drop(other);
        }
    }
    // The phone's earlier login, hers or anyone's: the app on it goes on with this one.
    if (auto earlier = phoneHolds.find(phone); earlier != phoneHolds.end() && earlier->second != token) {
        const std::string other = earlier->second;
        // Its short time starts only once: a login already superseded is not marked again, so its
        // time is not extended. Release then leaves it usable for what remains, or drops it when
        // it was forced out.
        if (auto session = loggedIn.find(other); session != loggedIn.end() && !session->second.superseded) {
            session->second.superseded = true;
            supersededTimes.touch(other, now);
        }
        release(other);
    }
    // A login is a use.
    listLoggedIn(token, {mobileNumber, phone, since});
    tokenTimes.touch(token, now);
    // Off the bare list, or later tokens of the same channel could push this login out through the
    // cap.
    forgetBareToken(token, phone);
    hold(token, mobileNumber, phone);
    // Comes last because it may drop the channel she has owned longest, with the tokens on it. The
    // phone just logged in stands at the back of her list.
    own(phone, mobileNumber);
}

// Ends the person's logins on the phone this token logged in on, and leaves her other phones
// alone. A token that is neither logged in nor forced out changes nothing. The ended tokens may
// keep their payload keys, so the phone can go on sending encrypted requests and log in again with
// them.
void Sessions::endOnPhone(const std::string& token) {
    if (forcedOut.count(token)) {
        // Release drops a forced-out token that is held and unlists it on the way; the unlist
        // after it serves one that no phone holds.
        release(token);  // goes
        unlist(token);
        return;
    }
    auto session = loggedIn.find(token);
    if (session == loggedIn.end()) return;
    // Every login of hers on the phone: each login gave it a token, and the app forgets them all.
    const Session ended = session->second;
    // Gathered before anything ends, since unlist changes her set. Superseded logins of the same
    // phone are in loggedIn too, so they end with it.
    std::vector<std::string> tokens;
    if (auto hers = personTokens.find(ended.number); hers != personTokens.end()) {
        for (const auto& mine : hers->second) {
            auto other = loggedIn.find(mine);
            if (other != loggedIn.end() && other->second.phone == ended.phone) tokens.push_back(mine);
        }
    }
    for (const auto& ending : tokens) {
        // Release has to come before unlist: it asks live, which reads the login's age from the
        // entry unlist removes. The other way round, a login past its time would look like an
        // ordinary live token and be kept.
        release(ending);
        unlist(ending);
    }
}

// The held tokens are released first, then whatever is still listed, such as superseded logins
// without a phone, is unlisted. Both loops walk copies because the calls erase from the originals.
void Sessions::endAllOf(const std::string& mobileNumber) {
    if (auto hers = personHolds.find(mobileNumber); hers != personHolds.end()) {
        const std::deque<std::string> tokens = hers->second;
        for (const auto& token : tokens) release(token);
    }
    if (auto hers = personTokens.find(mobileNumber); hers != personTokens.end()) {
        const std::set<std::string> tokens = hers->second;
        for (const auto& token : tokens) unlist(token);
    }
    // Without this a fingerprint could open a new session on the strength of the PIN given before.
    pinLogins.erase(mobileNumber);
}

// The caller picks the text by a pointer to member. It comes from the newest live channel of that
// name, and is empty while that channel is not finalised, even if an older one has a value.
std::string Sessions::channelText(const std::string& deviceID, std::string Channel::*text) const {
    auto named = channelsNamed.find(deviceID);
    if (named == channelsNamed.end()) return {};
    for (auto id = named->second.rbegin(); id != named->second.rend(); ++id)
        if (channelLive(*id)) return channels.at(*id).*text;
    return {};
}

std::string Sessions::channelOfKey(const std::string& channelKey) const {
    // Channels that are not finalised have an empty key, so an empty argument would match the
    // first of them.
    if (channelKey.empty()) return {};
    for (const auto& [id, channel] : channels)
        if (channel.channelKey == channelKey && channelLive(id)) return id;
    return {};
}

// The world's side of the phones: the channel exchange, the request tokens, the request decoder
// and the session check of every route, over the Sessions room.

using namespace detail;

// Takes the lock for this one lookup and returns a copy, so withToken and decode work with the key
// after the lock is let go.
plat::Bytes OperatorWorld::Impl::keyForToken(const std::string& token) const {
    std::lock_guard lock(mutex);
    return sessions.keyFor(token);
}

// Finds the payload key and the channel that sent it by trying the key of each finalised channel
// of that device name, newest first. The candidates are copied under the lock and decrypted
// outside it, so a name with many channels does not hold up other requests.
std::optional<std::pair<plat::Bytes, std::string>> OperatorWorld::Impl::unwrapPayloadKey(const plat::Json& body) const {
    const auto wrapped = unbase64(member(body, "encryptionKey"));
    if (!wrapped) return std::nullopt;
    std::vector<std::pair<std::string, plat::Bytes>> candidates;
    {
        std::lock_guard lock(mutex);
        candidates = sessions.finalisedChannels(member(body, "deviceID"));
    }
    // The name says nothing of which channel sent it: the one whose key unwraps the payload key
    // did (a wrong key leaves no 32 bytes under a valid padding, but once in 2^128).
    for (const auto& [channel, key] : candidates) {
        auto plain = aesDecrypt(key, *wrapped);
        if (!plain || plain->size() != 32) continue;
        std::lock_guard lock(mutex);
        // The channel may have been dropped while the lock was free, and a token must not be
        // issued on one that is gone.
        if (!sessions.channelLive(channel)) return std::nullopt;
        sessions.useChannel(channel, plat::Clock::now());
        return std::make_pair(std::move(*plain), channel);
    }
    return std::nullopt;
}

// For a token path it gives only the unwrapped payload key, for a known path the listed fields in
// plain text, otherwise null. A field missing from the body is left out, while one that does not
// decrypt is present as null, so the two can be told apart.
plat::Json OperatorWorld::Impl::decode(const Request& request, const plat::Json& body) const {
    if (!body.is_object()) return nullptr;
    plat::Json out = plat::Json::object();
    for (const auto& tokenPath : tokenPaths) {
        if (request.path == tokenPath && body.contains("encryptionKey")) {
            const auto key = unwrapPayloadKey(body);
            out["encryptionKey"] = key ? plat::Json(base64(key->first)) : plat::Json();
            return out;
        }
    }
    auto fields = fieldsByPath.find(request.path);
    if (fields == fieldsByPath.end()) return nullptr;
    const plat::Bytes key = keyForToken(tokenOf(request, body));
    for (const auto& field : fields->second) {
        auto it = body.find(field.name);
        if (it == body.end()) continue;
        auto decryptText = [&](const plat::Json& value) -> plat::Json {
            if (!value.is_string()) return nullptr;
            auto cipher = unbase64(value.get<std::string>());
            auto plain = cipher ? aesDecrypt(key, *cipher) : std::nullopt;
            if (!plain) return nullptr;
            // Key bytes need not be valid text, so they are given as base64 and skip the UTF-8
            // check below.
            if (field.kind == FieldKind::KeyBytes) return base64(*plain);
            std::string text(plain->begin(), plain->end());
            return plat::isValidUtf8(text) ? plat::Json(text) : plat::Json();
        };
        // An item that fails stays in the list as null, so the others keep their positions. A
        // value that is no array gives an empty list.
        if (field.kind == FieldKind::TextArray) {
            plat::Json list = plat::Json::array();
            if (it->is_array()) {
                for (const auto& item : *it) list.push_back(decryptText(item));
            }
            out[field.name] = list;
        } else {
            out[field.name] = decryptText(*it);
        }
    }
    return out;
}

// The first half of a Diffie-Hellman exchange: the service draws its secret exponent, stores it
// with the channel and answers with the group and its public value. finalizeChannel completes the
// exchange with the client's value.
Reply OperatorWorld::Impl::openChannel(const Request& request) {
    const plat::Json body = bodyOf(request);
    const std::string deviceID = member(body, "deviceID");
    if (deviceID.empty()) return answer(kChannelRefused);

    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    Sessions::Channel channel;
    channel.secret = newBn();
    channel.serverValue = newBn();
    std::string p, g;
    int l = 0;
    {
        std::lock_guard lock(mutex);
        // A 256-bit secret exponent, as for L = 2048 on the client.
        if (BN_priv_rand(channel.secret.get(), 256, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) != 1 ||
            BN_mod_exp(channel.serverValue.get(), sessions.generator.get(), channel.secret.get(), sessions.prime.get(), ctx.get()) != 1) {
            return answer(kChannelRefused);
        }
        // Read under the same lock as the exponentiation, so the answer names the group the public
        // value was made in, even if setGroup runs just after.
        p = bnDecimal(sessions.prime.get());
        g = bnDecimal(sessions.generator.get());
        l = sessions.length;
    }
    const std::string b = bnDecimal(channel.serverValue.get());
    {
        std::lock_guard lock(mutex);
        sessions.openChannel(deviceID, std::move(channel), request.peer);
    }
    // The numbers travel as base64 of their decimal digits, not of their raw bytes: 23 is sent as
    // the text "23", which is MjM=. The client's value is read the same way.
    return answer(kSuccess, {{"modulo", base64(plat::toBytes(p))},
                             {"primitiveRootModulo", base64(plat::toBytes(g))},
                             {"publicKey", base64(plat::toBytes(b))},
                             {"length", l}});
}

// Derives the channel key from the client's public value and its salt. The channel's fields are
// written only after each check and the derivation succeeded, so a refused attempt leaves the
// channel pending and the client may try again.
Reply OperatorWorld::Impl::finalizeChannel(const Request& request) {
    const plat::Json body = bodyOf(request);
    const std::string deviceID = member(body, "deviceID");
    const auto digits = unbase64(member(body, "publicKey"));
    const auto salt = unbase64(member(body, "cNonce"));
    if (!digits || !salt || salt->size() != 16) return answer(kChannelRefused);
    BnPtr a = bnFromDecimal(plat::toString(*digits));
    if (!a) return answer(kChannelRefused);

    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    BnPtr k = newBn();
    BnPtr upper = newBn();
    // Held to the end, because the iterator, the secret and the prime all belong to the sessions.
    std::lock_guard lock(mutex);
    // Only a channel its own client opened under that name: another address naming the device
    // id finalises nothing of hers.
    const std::string id = sessions.pendingChannel(deviceID, request.peer);
    auto it = sessions.channels.find(id);
    if (it == sessions.channels.end()) return answer(kChannelRefused);
    sessions.useChannel(id, plat::Clock::now());
    // 2 <= A <= p - 2: anything else leaks or fixes the shared secret.
    BN_copy(upper.get(), sessions.prime.get());
    BN_sub_word(upper.get(), 2);
    // With p = 23, upper is 21, so 0 and 1 are refused and so is 22, whose powers are only 1 and
    // 22.
    if (BN_cmp(a.get(), BN_value_one()) <= 0 || BN_cmp(a.get(), upper.get()) > 0) return answer(kChannelRefused);
    if (BN_mod_exp(k.get(), a.get(), it->second.secret.get(), sessions.prime.get(), ctx.get()) != 1) {
        return answer(kChannelRefused);
    }
    // The key is derived from the shared secret's decimal digits, not its bytes, so the client has
    // to use the same text to reach the same key.
    const std::string secretText = bnDecimal(k.get());
    plat::Bytes derived(32);
    if (PKCS5_PBKDF2_HMAC(secretText.data(), static_cast<int>(secretText.size()), salt->data(),
                          static_cast<int>(salt->size()), 256, EVP_sha1(), 32, derived.data()) != 1) {
        return answer(kChannelRefused);
    }
    Sessions::Channel& channel = it->second;
    channel.clientValue = plat::toString(*digits);
    channel.sharedSecret = secretText;
    channel.channelKey = base64(derived);
    // Having no secret is what marks the channel as finalised: pendingChannel passes over it from
    // now on, and the exponent is no longer kept in memory.
    channel.secret.reset();
    return answer(kSuccess);
}

// The token belongs to the channel whose key unwrapped the payload key, not to the device id in
// the body, so naming another phone's device id gives no token on its channel.
Reply OperatorWorld::Impl::requestToken(const Request& request) {
    const plat::Json body = bodyOf(request);
    auto key = unwrapPayloadKey(body);
    if (!key) return answer(kChannelRefused);
    const std::string token = randomHex(16);
    {
        std::lock_guard lock(mutex);
        sessions.issue(token, std::move(key->first), key->second);
        sessions.lastToken = token;
        sessions.channelGaveToken(key->second);
    }
    return answer(kSuccess, {{"tokenID", token}});
}

// Asks only that the token has a payload key that still answers, not that anyone is logged in; the
// session itself is checked in admit. The route runs after the lock is released.
Reply OperatorWorld::Impl::withToken(const Request& request,
                                     const std::function<Reply(const plat::Json& body, const Request&)>& next) {
    const plat::Json body = bodyOf(request);
    if (keyForToken(tokenOf(request, body)).empty()) return answer(kSessionExpired);
    return next(body, request);
}

// Both numbers are parsed before either is stored, so text that does not parse leaves the earlier
// group whole.
void OperatorWorld::setGroup(const std::string& primeDecimal, const std::string& generatorDecimal, int length) {
    BnPtr p = bnFromDecimal(primeDecimal);
    BnPtr g = bnFromDecimal(generatorDecimal);
    if (!p || !g) return;
    std::lock_guard lock(impl_->mutex);
    impl_->sessions.prime = std::move(p);
    impl_->sessions.generator = std::move(g);
    impl_->sessions.length = length;
}

std::string OperatorWorld::primeDecimal() const {
    std::lock_guard lock(impl_->mutex);
    return bnDecimal(impl_->sessions.prime.get());
}

std::string OperatorWorld::clientValueFor(const std::string& deviceID) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.channelText(deviceID, &Sessions::Channel::clientValue);
}

std::string OperatorWorld::sharedSecretFor(const std::string& deviceID) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.channelText(deviceID, &Sessions::Channel::sharedSecret);
}

std::string OperatorWorld::channelKeyFor(const std::string& deviceID) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.channelText(deviceID, &Sessions::Channel::channelKey);
}

bool OperatorWorld::knowsToken(const std::string& token) const { return !impl_->keyForToken(token).empty(); }

std::string OperatorWorld::payloadKeyForToken(const std::string& token) const {
    const plat::Bytes key = impl_->keyForToken(token);
    return key.empty() ? std::string() : base64(key);
}

// An empty result covers both a token that no longer answers and a failed encryption; the caller
// cannot tell which.
std::string OperatorWorld::encryptForToken(const std::string& token, const std::string& text) const {
    const plat::Bytes key = impl_->keyForToken(token);
    if (key.empty()) return {};
    const auto sealed = aesEncrypt(key, plat::toBytes(text));
    return sealed ? base64(*sealed) : std::string();
}

double OperatorWorld::tokenIdleSeconds() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.tokenIdleSeconds;
}

std::string OperatorWorld::lastIssuedToken() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.lastToken;
}


// A body that cannot be read is passed on as null, which decode answers with null.
plat::Json OperatorWorld::decryptedFields(const Request& request) const {
    const auto body = plat::readJsonObject(request.body);
    return impl_->decode(request, body ? *body : plat::Json());
}

std::string OperatorWorld::fingerprintTokenFor(const std::string& deviceID, const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    // An empty number means the world's own user, here and in setFingerprintToken, so both use the
    // same key for it.
    const std::string number = mobileNumber.empty() ? impl_->user.mobileNumber : mobileNumber;
    auto it = impl_->sessions.fingerprintTokens.find({deviceID, number});
    return it != impl_->sessions.fingerprintTokens.end() ? it->second : std::string();
}

void OperatorWorld::setFingerprintToken(const std::string& deviceID, const std::string& token,
                                        const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    const std::string number = mobileNumber.empty() ? impl_->user.mobileNumber : mobileNumber;
    impl_->sessions.setFingerprintToken(deviceID, number, token);
    // Switched on in a session her PIN opened now.
    impl_->sessions.pinLogins[number] = plat::Clock::now();
}

std::string OperatorWorld::lockScreenTokenForAlias(const std::string& alias) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->sessions.lockScreenTokens.find(alias);
    return it != impl_->sessions.lockScreenTokens.end() ? it->second : std::string();
}

std::string OperatorWorld::lastLockScreenToken() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.lastLockScreenToken;
}

std::string OperatorWorld::numberForToken(const std::string& token) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.numberFor(token);
}

int OperatorWorld::sessionCode(const std::string& token) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.code(token);
}

// The token must be live and the person known, because start checks neither and would list a login
// that could not answer.
void OperatorWorld::startSession(const std::string& token, const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    if (token.empty() || !impl_->personLocked(mobileNumber) || !impl_->sessions.live(token)) return;
    impl_->sessions.start(token, mobileNumber);
}

// Logs in as startSession does and also makes the token's channel the person's registered phone.
// The channel is asked for after the login, and when the token then gives none, the phone on
// record stays as it was.
void OperatorWorld::completeOnPhone(const std::string& token, const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    if (token.empty() || !impl_->personLocked(mobileNumber) || !impl_->sessions.live(token)) return;
    impl_->sessions.start(token, mobileNumber);
    if (const std::string phone = impl_->sessions.channelFor(token); !phone.empty())
        impl_->accounts[mobileNumber].phone = phone;
}

void OperatorWorld::endSession(const std::string& token) {
    std::lock_guard lock(impl_->mutex);
    impl_->sessions.endOnPhone(token);
}

// A path counts by prefix or by exact match; rfind with position 0 compares only at the start of
// the path.
bool OperatorWorld::isBeforeLoginPath(const std::string& path) const {
    // The operator's pages (BankID, card, 3-D Secure, terms, the mini store) are opened by the
    // web view, which sends no token; the lock-screen routes prove the phone with the
    // lock-screen token instead of a session.
    if (path.rfind("pages/", 0) == 0) return true;
    if (path.rfind("v1/payment/instore/terminal/lockscreen/", 0) == 0) return true;
    return impl_->beforeLoginPaths.count(path) != 0;
}

// An empty result lets the request go on; a reply refuses it. The token is touched before the path
// is looked at, so routes used before login keep it from going idle as well.
std::optional<Reply> OperatorWorld::admit(const Request& request) const {
    const std::string token = tokenOf(request, bodyOf(request));
    {
        std::lock_guard lock(impl_->mutex);
        impl_->sessions.touch(token);
    }
    if (isBeforeLoginPath(request.path)) return std::nullopt;
    const int code = sessionCode(token);
    if (code == kSuccess) return std::nullopt;
    return answer(code);
}

std::string OperatorWorld::personOfRequest(const Request& request) const {
    return numberForToken(tokenOf(request, bodyOf(request)));
}

// The lookup and the recording happen under one lock, so of two simultaneous requests with the
// same nonce only one passes. An unknown alias is refused without recording anything.
bool OperatorWorld::takeLockScreenNonce(const std::string& alias, const std::string& nonce) {
    std::lock_guard lock(impl_->mutex);
    auto token = impl_->sessions.lockScreenTokens.find(alias);
    return token != impl_->sessions.lockScreenTokens.end() && impl_->sessions.takeNonce(token->second, nonce);
}

// The channel caps are given to both shares, which count separately, so channels with and without
// a token do not use up each other's places. noLoginCaps reads them back from one share because
// both are set alike here.
void OperatorWorld::setNoLoginCaps(const NoLoginCaps& caps) {
    std::lock_guard lock(impl_->mutex);
    impl_->sessions.channelShares.setCaps({caps.channelsPerClient, caps.channelsInAll});
    impl_->sessions.tokenedShares.setCaps({caps.channelsPerClient, caps.channelsInAll});
    impl_->sessions.registrationCaps = {caps.registrationsPerClient, caps.registrationsInAll};
}

OperatorWorld::NoLoginCaps OperatorWorld::noLoginCaps() const {
    std::lock_guard lock(impl_->mutex);
    const auto channels = impl_->sessions.channelShares.caps();
    const auto registrations = impl_->sessions.registrationCaps;
    return {channels.perClient, channels.total, registrations.perClient, registrations.total};
}

// Counts what the sessions and proofs hold and estimates its memory by adding up nodes, objects
// and string capacities. The figures are approximate, and each map is walked under the lock.
OperatorWorld::Holdings OperatorWorld::holdings() const {
    std::lock_guard lock(impl_->mutex);
    const Sessions& s = impl_->sessions;
    size_t nonces = 0;
    for (const auto& [token, seen] : s.nonces) nonces += seen.size();
    Holdings held{s.payloadKeys.size(), s.channels.size(), s.loggedIn.size(), s.forcedOut.size(), nonces,
                  impl_->accounts.size() + impl_->proofs.numbers()};
    held.queued = s.tokenTimes.queued() + s.channelTimes.queued() + s.freshChannels.queued() +
                  s.forcedTimes.queued() + s.supersededTimes.queued();
    // A map's node, about: its links and allocation beside the key and value.
    constexpr size_t kNode = 64;
    // The proofs with the login's counts of each number and their idle times.
    held.proofBytes = impl_->proofs.bytes() + impl_->accountTimes.bytes();
    held.proofsStored = impl_->proofs.stored();
    held.proofStoreBytes = impl_->proofs.storedBytes();
    for (const auto& [number, account] : impl_->accounts)
        held.proofBytes += kNode + number.capacity() + sizeof(account) + account.phone.capacity();
    // This comes to 288 bytes. A pending channel counts two such numbers, its secret and its
    // server value, a finalised one only the server value.
    constexpr size_t kNumber = 2048 / 8 + 32;  // a group-sized big number
    held.bytes = s.tokenTimes.bytes() + s.channelTimes.bytes() + s.freshChannels.bytes() + s.forcedTimes.bytes() +
                 s.supersededTimes.bytes();
    for (const auto& [id, channel] : s.channels)
        held.bytes += kNode + id.capacity() + sizeof(channel) + channel.client.capacity() + channel.clientValue.capacity() +
                      channel.sharedSecret.capacity() + channel.channelKey.capacity() +
                      channel.device.capacity() + (channel.secret ? kNumber : 0) + (channel.serverValue ? kNumber : 0);
    for (const auto& [device, ids] : s.channelsNamed)
        held.bytes += kNode + device.capacity() + ids.capacity() * sizeof(std::string);
    // Doubled because each token is a key in payloadKeys and again in tokenChannels; the channel
    // names stored there are added by the next loop.
    for (const auto& [token, key] : s.payloadKeys) held.bytes += 2 * kNode + 2 * token.capacity() + key.capacity();
    for (const auto& [token, channel] : s.tokenChannels) held.bytes += channel.capacity();
    for (const auto& [token, session] : s.loggedIn) held.bytes += kNode + token.capacity() + sizeof(session);
    // The held tokens: each in its map, its phone's and its person's list.
    for (const auto& [token, hold] : s.holds)
        held.bytes += 2 * kNode + 2 * token.capacity() + sizeof(hold) + hold.number.capacity() +
                      2 * hold.phone.capacity() + sizeof(std::string) + token.capacity();
    for (const auto& [number, tokens] : s.personHolds) held.bytes += kNode + number.capacity() + sizeof(tokens);
    for (const auto& [number, since] : s.pinLogins) held.bytes += kNode + number.capacity() + sizeof(since);
    // Each person's index of her tokens logged in or forced out.
    for (const auto& [number, tokens] : s.personTokens)
        held.bytes += kNode + number.capacity() + sizeof(tokens) + tokens.size() * (kNode + 33);
    // Who holds each channel and token.
    held.bytes += s.channelShares.bytes() + s.tokenedShares.bytes();
    // Doubled because an owned channel is named here and again in its person's list.
    for (const auto& [channel, number] : s.channelOwners) held.bytes += 2 * kNode + 2 * channel.capacity() + number.capacity();
    for (const auto& [channel, tokens] : s.bareTokens)
        held.bytes += kNode + channel.capacity() + sizeof(tokens) + tokens.size() * (sizeof(std::string) + 33);
    return held;
}

}  // namespace tovan::service
