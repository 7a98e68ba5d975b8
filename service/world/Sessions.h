#pragma once
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Types.h"
#include "service/world/OperatorWorld.h"
#include "service/world/detail/ClientShares.h"
#include "service/world/detail/IdleTimes.h"
#include "service/world/detail/WorldCrypto.h"

namespace tovan::service {

// The phones' side of the operator world: the Diffie-Hellman channels, the payload key and
// channel of each request token, the logged-in sessions and the tokens a login elsewhere forced
// out, and the proofs a login leaves with a phone (its fingerprint and lock-screen tokens).
// A phone is its channel, known by the channel's key: each channel has an id of its own, drawn
// at random when it is opened, and the device id its opener named is only a name. Several
// channels may name one device id (a phone that started again, or anyone who names it); opening
// one never replaces, closes or touches another, a finalisation takes the newest channel of that
// name its own client address opened and that is still waiting for it, and a token request goes
// to the channel of that name whose key unwraps its payload key. What is not used is let go:
// a token idle for tokenIdleSeconds answers as an unknown one, a channel idle for
// OperatorWorld::kChannelIdleSeconds is gone, and both are removed as new ones are issued. A
// token a login bound to a person is held (Hold): its phone's one login, among her last
// kChannelsPerPerson phones. It idles like any other token (the app keeps her session open with
// a request while she touches it), and lasts kLoginSeconds at most from its login whatever its
// use: past that only her PIN opens a session (a fingerprint login stands on her last PIN and
// ends with its twelve hours). A login elsewhere forces it out: it answers 1031 for
// kForcedOutSeconds from then, used or not, so her phone there hears why, and is let go; her
// logins there that no longer hold their phone (superseded within their minute) end at once,
// as the phone hears why through the login it holds. Each rule is judged at the token's own
// lookup (live()); the sweeps only free the memory. Her logout, a newer login on that phone, a
// deletion or her fifth phone end the hold: a login then lasts as a token no login holds, a
// forced-out token goes, since its phone no longer goes on with it. So a forced-out token is
// always held, each person holds at most kChannelsPerPerson held tokens, one per phone, and
// none outlives its day. Every channel has an owner and a cap: until a login on one of its tokens
// it is its client address's (ClientShares: a share per address and a total), from then on the
// person's (kChannelsPerPerson); and a channel keeps at most kBareTokensPerChannel tokens that no
// login took up. Not thread-safe: the operator world's lock guards it. Time is plat::Clock's.
class Sessions {
public:
    struct Channel {
        detail::BnPtr secret;       // b
        detail::BnPtr serverValue;  // B
        std::string clientValue, sharedSecret, channelKey;
        bool gaveToken = false;  // a request token was issued under it
        std::string client;      // the address that opened it
        std::string device;      // the device id its opener named
    };
    // A phone asks one token per start or idle logout, and logs in on it: more than a few that no
    // login took up is no phone's doing, and the oldest of them goes.
    static constexpr size_t kBareTokensPerChannel = 4;
    // The phones one person logged in on: one session at a time, and a few phones over a day.
    static constexpr size_t kChannelsPerPerson = 4;
    // An earlier login's token on a phone that logged in again lasts this long more: its
    // requests under way (the app waits 60 s for an answer) still land, and then it goes.
    static constexpr double kSupersededSeconds = 60;
    // The longest a login lasts, however often its token is used: her PIN again after that.
    static constexpr double kLoginSeconds = 12 * 60 * 60;
    // How long a token forced out by her login on another phone answers 1031: a day, so that
    // her phone there hears why at its next use, whenever she picks it up again that day.
    static constexpr double kForcedOutSeconds = 24 * 60 * 60;
    struct Session {
        std::string number;
        std::string phone;  // the channel of its token
        double since = 0;   // when her PIN opened it, or the PIN a fingerprint login stood on
        bool superseded = false;  // a newer login of the person on the phone came since
    };
    // What a login proved: her PIN (a PIN login, a finished registration or re-activation)
    // starts her twelve hours; her fingerprint stands on the PIN before it.
    enum class Proof { Pin, Fingerprint };

    // How long a token lasts unused, a login's too, and a channel that gave no token: twice the
    // app's own idle logout, set from the configuration.
    double tokenIdleSeconds = 10 * 60;
    // A token bound to a person by a login, logged in or forced out, and its phone: one per
    // phone, within its person's kChannelsPerPerson.
    struct Hold {
        std::string number;
        std::string phone;
    };

    bool live(const std::string& token) const;
    bool channelLive(const std::string& channel) const;
    // A new token, used now, for the channel; what was idle too long goes first, and the
    // channel's oldest token no login took up goes past kBareTokensPerChannel.
    void issue(const std::string& token, plat::Bytes key, const std::string& channel);
    // A new channel named by the device id, opened by the client (its address), used now; its id
    // is returned. Every other channel, of that name or another, stays as it was. One that gives
    // no request token within tokenIdleSeconds goes then (a phone asks for its token right after
    // the exchange). Until a login on one of its tokens it counts in its client's share and the
    // total (channelShares): what makes room goes, never this one.
    std::string openChannel(const std::string& deviceID, Channel channel, const std::string& client);
    // The channel of that name the client opened last that waits for its finalisation; empty
    // when none does.
    std::string pendingChannel(const std::string& deviceID, const std::string& client) const;
    // The live finalised channels of that name with their keys, the newest first: the ones a
    // token request naming it may belong to.
    std::vector<std::pair<std::string, plat::Bytes>> finalisedChannels(const std::string& deviceID) const;
    // The channel gave its token: it lasts as long as it is used, and from now on counts among
    // its client's channels that gave a token (tokenedShares) rather than those that gave none,
    // so that opening channels alone never pushes out a phone's channel on its way to a login.
    void channelGaveToken(const std::string& channel);
    // A request on the channel or one of its tokens keeps the channel from going idle, and at
    // the young end of its client's share.
    void useChannel(const std::string& channel, double now) const;
    // The lock-screen token a login gave the alias: the nonces proved with the earlier one go.
    void setLockScreenToken(const std::string& alias, const std::string& token);
    void dropLockScreenToken(const std::string& alias);
    // Records the nonce of a lock-screen request proved with the token; false when a request
    // proved with it sent that nonce before.
    bool takeNonce(const std::string& lockScreenToken, const std::string& nonce);
    // Lets go of everything of the token.
    void drop(const std::string& token);
    // Lets go of the tokens and channels idle too long.
    void sweep();
    // A request under a live token keeps it, and its phone's channel, from going idle; nothing
    // moves a login's twelve hours or a forced-out token's day.
    void touch(const std::string& token);

    // The payload key of a live token; empty otherwise.
    plat::Bytes keyFor(const std::string& token) const;
    // The channel (its id) of a live token: the phone it was issued to; empty otherwise.
    std::string channelFor(const std::string& token) const;
    // The number of the person logged in on a live token; empty when none is.
    std::string numberFor(const std::string& token) const;
    // 9000, 1031 or 1003 as OperatorWorld::sessionCode tells.
    int code(const std::string& token) const;
    // One person, one session: a login on another phone (channel) forces the earlier phone's
    // token out (1031 for kForcedOutSeconds, still held), and ends her logins there that hold no
    // phone; the phone's earlier login, whoever's, is superseded: it lasts kSupersededSeconds
    // more (its requests under way still land), and a forced-out one on it goes. The token is
    // held from now on, for kLoginSeconds at most from her PIN: now for a PIN proof, her last PIN
    // login for a fingerprint (the caller checked pinLoginBinds()).
    void start(const std::string& token, const std::string& mobileNumber, Proof proof = Proof::Pin);
    // Whether her last PIN proof is younger than kLoginSeconds: what a fingerprint login needs.
    bool pinLoginBinds(const std::string& mobileNumber) const;
    // The session of every token of the token's person on the token's phone ends; they are
    // tokens no login holds from now on.
    void endOnPhone(const std::string& token);
    // Every session of the person ends, a token forced out of one answers as logged out, and
    // her last PIN login is forgotten.
    void endAllOf(const std::string& mobileNumber);
    // Whether a login holds the token.
    bool held(const std::string& token) const { return holds.count(token) != 0; }

    // One of the texts of the newest live channel named by the device id; empty when none is.
    std::string channelText(const std::string& deviceID, std::string Channel::*text) const;
    // The live channel whose key (Base64) this is; empty when none is.
    std::string channelOfKey(const std::string& channelKey) const;

    // The group of the open reply (OperatorWorld::setGroup).
    detail::BnPtr prime, generator;
    int length = 2048;
    std::map<std::string, Channel> channels;         // by channel id
    // The channels naming each device id, oldest first.
    std::map<std::string, std::vector<std::string>> channelsNamed;
    std::map<std::string, plat::Bytes> payloadKeys;  // by request token
    std::map<std::string, std::string> tokenChannels;  // request token -> channel id
    std::map<std::string, Session> loggedIn;          // the logged-in tokens
    std::map<std::string, std::string> forcedOut;     // token -> the person's number
    // Per person, her tokens logged in or forced out: what her logins elsewhere, her logout and
    // her deletion end, found without a walk over everyone's.
    std::map<std::string, std::set<std::string>> personTokens;
    // The last use of each token (payload key, channel, session, forced-out mark) and of each
    // channel; a forced-out token is judged by when it was forced out instead.
    mutable detail::IdleTimes tokenTimes, channelTimes;
    // When each token was forced out, and each superseded login was superseded: the queues
    // their ends are let go from (each key once).
    detail::IdleTimes forcedTimes, supersededTimes;
    // When each person last proved her PIN at a login (or finished her registration or
    // re-activation): one entry a person, gone with her profile.
    std::map<std::string, double> pinLogins;
    std::string lastToken;
    // The fingerprint tokens issued (clear text), by the device id the app names and the number
    // of the person who switched it on there: a client naming her device id while logged in as
    // someone else reaches only its own person's entry. A person keeps those of her last
    // kFingerprintsPerPerson device ids (by number, oldest first). The lock-screen token issued
    // last and per alias (clear text).
    static constexpr size_t kFingerprintsPerPerson = kChannelsPerPerson;
    std::map<std::pair<std::string, std::string>, std::string> fingerprintTokens;
    std::map<std::string, std::deque<std::string>> fingerprintDevices;
    void setFingerprintToken(const std::string& deviceID, const std::string& mobileNumber, const std::string& token);
    void dropFingerprintToken(const std::string& deviceID, const std::string& mobileNumber);
    void dropFingerprintTokensOf(const std::string& mobileNumber);
    std::string lastLockScreenToken;
    std::map<std::string, std::string> lockScreenTokens;
    // The nonces seen per lock-screen token: a replay is refused while the token can prove
    // anything, and they go with it.
    std::map<std::string, std::set<std::string>> nonces;
    // Channels that gave no token yet, by when they were opened.
    detail::IdleTimes freshChannels;
    // The channels no login owns, by the client that opened them: those that gave no token yet,
    // and those that gave one, each kind with the same caps. The share is far above what one
    // phone asks (one channel at a start) and what a test suite from one address opens.
    mutable detail::ClientShares channelShares{{OperatorWorld::NoLoginCaps{}.channelsPerClient,
                                        OperatorWorld::NoLoginCaps{}.channelsInAll}};
    mutable detail::ClientShares tokenedShares{channelShares.caps()};
    // The channels a login made a person's: per number, oldest login first, and each one's
    // number.
    std::map<std::string, std::deque<std::string>> personChannels;
    std::map<std::string, std::string> channelOwners;
    // Per channel, its tokens that no login took up, oldest first.
    std::map<std::string, std::deque<std::string>> bareTokens;
    // The shares of registration starts, which their routes keep.
    detail::ClientShares::Caps registrationCaps{OperatorWorld::NoLoginCaps{}.registrationsPerClient,
                                                OperatorWorld::NoLoginCaps{}.registrationsInAll};
    // The held tokens; per phone (channel) the one it holds; per person hers, oldest login
    // first.
    std::map<std::string, Hold> holds;
    std::map<std::string, std::string> phoneHolds;
    std::map<std::string, std::deque<std::string>> personHolds;

private:
    // The token is held for the person on the phone; past kChannelsPerPerson her oldest held
    // token is released.
    void hold(const std::string& token, const std::string& mobileNumber, const std::string& phone);
    // The token is no longer held: a live login lasts tokenIdleSeconds from now, as a token no
    // login holds; a forced-out one, or one already ended, goes.
    void release(const std::string& token);
    // The token logged in for, or forced out of, a person, with her index kept: list* enters it,
    // unlist takes it out of both.
    void listLoggedIn(const std::string& token, Session session);
    void listForcedOut(const std::string& token, const std::string& mobileNumber);
    void unlist(const std::string& token);
    // Takes the token out of the holds; false when it was not held.
    bool unhold(const std::string& token);
    // Lets go of the channel, its name's entry, its place in every queue and share, and its
    // tokens no login took up.
    void dropChannel(const std::string& channel);
    // The channel is no person's (any more).
    void disown(const std::string& channel);
    // The channel is the person's: it leaves its client's share, and the person's oldest
    // channel goes past kChannelsPerPerson.
    void own(const std::string& channel, const std::string& mobileNumber);
    void forgetBareToken(const std::string& token, const std::string& channel);
    // The live channels of that name that `keep` takes, the newest first.
    std::vector<std::string> channelsNamedNewestFirst(const std::string& deviceID,
                                                      const std::function<bool(const Channel&)>& keep) const;
};

}  // namespace tovan::service
