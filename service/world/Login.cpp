#include "service/world/OperatorWorld.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/RunLoop.h"
#include "service/world/detail/OperatorWorldImpl.h"
#include "service/routes/Replies.h"
#include "service/world/detail/WorldCrypto.h"

namespace tovan::service {

using namespace detail;

namespace {
// A fingerprint login past her PIN's twelve hours: her PIN, then the fingerprint again.
constexpr int kPinRequired = 4043;
}  // namespace

bool OperatorWorld::Impl::settleStepUpLocked(const std::string& token, const std::string& mobileNumber) {
    if (!stepUpsOwed.count(mobileNumber)) return true;
    const double now = plat::Clock::now();
    if (!bankId.take(token, mobileNumber, {BankIdStep::StepUp}, now) &&
        !bankId.takeOnPhone(mobileNumber, sessions.channelFor(token), BankIdStep::StepUp, now))
        return false;
    stepUpsOwed.erase(mobileNumber);
    return true;
}

int OperatorWorld::Impl::wrongPin(const std::string& mobileNumber) {
    Account& account = accounts[mobileNumber];
    if (++account.wrongPins >= kWrongPinLimit) account.locked = true;
    return account.locked ? kProfileLocked : kWrongPin;
}

int OperatorWorld::Impl::checkPin(const std::string& mobileNumber, const std::string& pin) {
    const std::string* expected = pinOf(mobileNumber);
    if (!expected) return kWrongCredentials;
    Account& account = accounts[mobileNumber];
    if (account.locked) return kProfileLocked;
    if (pin.empty() || pin != *expected) return wrongPin(mobileNumber);
    account.wrongPins = 0;
    return kSuccess;
}

Reply OperatorWorld::Impl::login(const plat::Json& body, const Request& request) {
    const plat::Json& f = request.decrypted;
    const std::string token = tokenOf(request, body);
    const plat::Bytes key = keyForToken(token);
    std::lock_guard lock(mutex);
    const std::string mobileNumber = member(f, "mobileNumber");
    if (!scriptedLoginCodes.empty()) {
        const int code = scriptedLoginCodes.front();
        scriptedLoginCodes.pop_front();
        // A step-up is owed by a person the world knows, not by the token that was asked.
        if (code == kStepUpRequired && personLocked(mobileNumber)) stepUpsOwed.insert(mobileNumber);
        if (code != kSuccess) return answer(code);
    }
    const User* found = personLocked(mobileNumber);
    if (!found) return answer(kUnknownUser);
    const User person = *found;
    const std::string touchToken = member(body, "touchToken");
    int code = kSuccess;
    const bool byFingerprint = !touchToken.empty();
    if (byFingerprint) {
        // The fingerprint proof: the token the person switched on under that device id, keyed
        // with the payload key of the token. Only her phone holds it in clear, but a copy of it
        // and of the device id opens nothing past her PIN's twelve hours: then her PIN again.
        auto it = sessions.fingerprintTokens.find({member(body, "deviceID"), mobileNumber});
        if (accounts[mobileNumber].locked) code = kProfileLocked;
        else if (it == sessions.fingerprintTokens.end() || hmacSha512(key, plat::toBytes(it->second)) != touchToken)
            code = kWrongPin;
        else if (!sessions.pinLoginBinds(mobileNumber))
            code = kPinRequired;
    } else {
        code = checkPin(mobileNumber, member(f, "pinNumber"));
    }
    if (code != kSuccess) return answer(code);
    const auto next = unbase64(member(f, "encryptionKey"));
    if (!next || next->size() != 32) return answer(kChannelRefused);
    // The step-up goes before the session: only the person's own BankID approval under this
    // token settles it, whatever the phone says it did; a new token or phone owes it all the same.
    if (!settleStepUpLocked(token, mobileNumber)) return answer(kStepUpRequired);
    // The logged-in session gets a token of its own, bound to the key sent with the login.
    const std::string authorised = randomHex(16);
    // The phone that proved the PIN, its channel, is the one the profile is registered on from
    // now on.
    const std::string phone = sessions.tokenChannels.count(token) ? sessions.tokenChannels[token] : std::string();
    sessions.issue(authorised, *next, phone);
    if (!phone.empty()) accounts[mobileNumber].phone = phone;
    sessions.start(authorised, mobileNumber, byFingerprint ? Sessions::Proof::Fingerprint : Sessions::Proof::Pin);
    sessions.lastToken = authorised;
    sessions.setLockScreenToken(aliasProfileId(person), randomHex(16));
    const auto lockToken = aesEncrypt(key, plat::toBytes(sessions.lastLockScreenToken));
    return answer(kSuccess, {{"tokenID", authorised},
                             {"isNewDevice", "false"},
                             {"termsUpdated", "false"},
                             {"infoCardId", infoCardActive ? "1" : ""},
                             {"tovanAnonymousId", aliasProfileId(person)},
                             {"lockScreenToken", lockToken ? base64(*lockToken) : std::string()}});
}

Reply OperatorWorld::Impl::enableFingerprint(const plat::Json& body, const Request& request) {
    const plat::Bytes key = keyForToken(tokenOf(request, body));
    const auto nonce = unbase64(member(request.decrypted, "clientNonce"));
    const std::string clientNonce = member(body, "clientNonce");
    const std::string deviceId = member(body, "deviceId");
    if (!nonce || nonce->size() != 32 || deviceId.empty()) return answer(kWrongCredentials);
    std::lock_guard lock(mutex);
    const std::string number = sessions.numberFor(tokenOf(request, body));
    const User* person = personLocked(number);
    if (!person) return answer(kSessionExpired);
    // The proof: the PIN encrypted with the payload key, keyed with the client-nonce text.
    const auto encryptedPin = aesEncrypt(key, plat::toBytes(person->pin));
    if (!encryptedPin || hmacSha512(plat::toBytes(clientNonce), *encryptedPin) != member(body, "touchToken")) {
        return answer(kWrongPin);
    }
    const std::string issued = randomHex(32);
    const auto wrapped = aesEncrypt(key, plat::toBytes(issued));
    if (!wrapped) return answer(kChannelRefused);
    sessions.setFingerprintToken(deviceId, number, issued);
    return answer(kSuccess, {{"touchIdToken", base64(*wrapped)}});
}

void OperatorWorld::setNewPin(const std::string& mobileNumber, const std::string& pin) {
    std::lock_guard lock(impl_->mutex);
    std::string* current = impl_->pinOf(mobileNumber);
    if (!current) return;
    *current = pin;
    Impl::Account& account = impl_->accounts[mobileNumber];
    account.wrongPins = 0;
    account.locked = false;
}

bool OperatorWorld::setRegisteredPhone(const std::string& mobileNumber, const std::string& channelKey) {
    std::lock_guard lock(impl_->mutex);
    const std::string phone = impl_->sessions.channelOfKey(channelKey);
    if (phone.empty()) return false;
    impl_->accounts[mobileNumber].phone = phone;
    return true;
}

std::string OperatorWorld::registeredPhoneKey(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    auto account = impl_->accounts.find(mobileNumber);
    if (account == impl_->accounts.end() || account->second.phone.empty()) return {};
    auto channel = impl_->sessions.channels.find(account->second.phone);
    return channel != impl_->sessions.channels.end() && impl_->sessions.channelLive(channel->first)
               ? channel->second.channelKey
               : std::string();
}

bool OperatorWorld::onRegisteredPhone(const std::string& token, const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    auto account = impl_->accounts.find(mobileNumber);
    const std::string phone = impl_->sessions.channelFor(token);
    return account != impl_->accounts.end() && !phone.empty() && account->second.phone == phone;
}

void OperatorWorld::scriptLoginCodes(std::vector<int> codes) {
    std::lock_guard lock(impl_->mutex);
    impl_->scriptedLoginCodes.assign(codes.begin(), codes.end());
}

OperatorWorld::PhoneLogin OperatorWorld::logInOnAnotherPhone(const std::string& mobileNumber, const std::string& pin) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->personLocked(mobileNumber)) return {kUnknownUser, {}};
    if (const int code = impl_->checkPin(mobileNumber, pin); code != kSuccess) return {code, {}};
    // That phone has no BankID page of its own: an owed step-up keeps it out.
    if (impl_->stepUpsOwed.count(mobileNumber)) return {kStepUpRequired, {}};
    const std::string token = randomHex(16);
    plat::Bytes key(32);
    randomBytes(key.data(), key.size());
    impl_->sessions.issue(token, std::move(key), "other-phone-" + randomHex(8));
    impl_->sessions.start(token, mobileNumber);
    return {kSuccess, token};
}

}  // namespace tovan::service
