/*
 * Holds the values of the running session in one lazily created object guarded by one mutex.
 * Nearly all accessors go through two small templates that lock, then copy a single field in or
 * out; the exceptions are those that change two fields together, wipe a value in place or forward
 * to the keychain. Exchange values are decoded on the way in, while periods are converted from
 * minutes to seconds on the way out. A process reset drops the whole object, and the next access
 * starts again with empty values. Two separate calls are not atomic together, so another thread
 * may write between them.
 */
#include "core/net/UtilsSession.h"

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/net/UtilsSessionClock.h"
#include "core/store/UtilsKeychain.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/security/SecretWipe.h"

namespace tovan::Utils {

namespace {

// The initialisers here are the state seen before any setter has run and again after a process
// reset. A new field needs one too if its type has no default value of its own.
struct Session {
    std::string channelKey, payloadKey, requestToken, authToken;
    std::string prime, generator, serverValue, clientValue, sharedSecret;
    int64_t inactivityMinutes = 0, otpFreezeMinutes = 0;
    std::string faqURL, privacyURL, termsURL, contactURL, carouselURL, redirectionURL;
    bool bankidAuthReqFor1026 = false;
    int64_t bankIDStatus = 0;
    bool isBankIDAuthenticated = false;
    std::string pinNumber, maskedCardNo, maskedCardID, cardID, infoCardId;
    double loginUpTime = 0, lastTokenRequestUpTime = 0;
};

// A function-local static is built on first use, so the lock is ready even for a caller that runs
// during static initialisation.
std::mutex& sessionMutex() {
    static std::mutex m;
    return m;
}

// Caller holds sessionMutex().
Session& session() {
    // Created on demand, and the reset handler is registered along with each new object. The
    // handler takes the mutex itself, and std::mutex is not recursive, so a reset must never be
    // triggered by a thread that already holds it.
    static std::unique_ptr<Session> s;
    if (!s) {
        s = std::make_unique<Session>();
        plat::ProcessState::registerReset([] {
            std::lock_guard lock(sessionMutex());
            s.reset();
        });
    }
    return *s;
}

// T is deduced from both the field and the value, so the two types must match exactly. The value
// is copied before the lock is taken and only moved in under it.
template <class T>
void put(T Session::*field, T value) {
    std::lock_guard lock(sessionMutex());
    session().*field = std::move(value);
}

// Returns a copy made while the lock is still held; a reference would let the caller read the
// field while another thread writes it.
template <class T>
T get(T Session::*field) {
    std::lock_guard lock(sessionMutex());
    return session().*field;
}

// Minutes from the server become seconds; an absurd value saturates instead of overflowing.
int64_t minutesToSeconds(int64_t minutes) {
    // 5 minutes give 300. Past the range of int64_t the sign of the input picks the end, so a huge
    // negative value becomes INT64_MIN.
    int64_t seconds = 0;
    if (__builtin_mul_overflow(minutes, int64_t{60}, &seconds)) {
        return minutes < 0 ? INT64_MIN : INT64_MAX;
    }
    return seconds;
}

// "MjM=" decodes to the text "23". Input that fails to decode gives an empty text, which the
// setters then store over any earlier value.
std::string digitsFromBase64(const std::string& base64) {
    const auto bytes = GZOEncodeDecode::decodeBase64WithString(base64);
    return bytes ? plat::toString(*bytes) : std::string();
}

}  // namespace

void setSHA512EncryptedKey(const std::string& key) { put(&Session::channelKey, key); }
std::string getSHA512EncryptedKey() { return get(&Session::channelKey); }
void setRandomKey(const std::string& key) { put(&Session::payloadKey, key); }
std::string getRandomKey() { return get(&Session::payloadKey); }
void setDeviceTokenId(const std::string& token) { put(&Session::requestToken, token); }
std::string getTokenID() { return get(&Session::requestToken); }
// Token and login time change under one lock, so no reader meets a new token in between. An empty
// token clears the token but leaves the time of the last login in place.
void setAuthToken(const std::string& token) {
    std::lock_guard lock(sessionMutex());
    session().authToken = token;
    if (!token.empty()) session().loginUpTime = plat::Clock::now();
}
std::string getAuthToken() { return get(&Session::authToken); }
double getLoginUpTime() { return get(&Session::loginUpTime); }
// The caller supplies the time here, whereas the login time is read from the clock. The last call
// wins, even if its time is earlier.
void noteRequestNamingToken(double upTime) { put(&Session::lastTokenRequestUpTime, upTime); }
double getLastTokenRequestUpTime() { return get(&Session::lastTokenRequestUpTime); }

void setDHAPrimeNumber(const std::string& base64) { put(&Session::prime, digitsFromBase64(base64)); }
std::string getDHAPrimeNumber() { return get(&Session::prime); }
void setDHAGenerator(const std::string& base64) { put(&Session::generator, digitsFromBase64(base64)); }
std::string getDHAGenerator() { return get(&Session::generator); }
void setKeySharedByServer(const std::string& base64) { put(&Session::serverValue, digitsFromBase64(base64)); }
std::string getKeySharedByServer() { return get(&Session::serverValue); }
// This value and the shared secret arrive as plain digits and are stored unchanged; passing Base64
// here would keep the Base64 text.
void setKeySharedWithServer(const std::string& digits) { put(&Session::clientValue, digits); }
std::string getKeySharedWithServer() { return get(&Session::clientValue); }
void setCommonSecrectKey(const std::string& digits) { put(&Session::sharedSecret, digits); }
std::string getCommonSecrectKey() { return get(&Session::sharedSecret); }

void setInactivityTimeoutPeriod(int64_t minutes) { put(&Session::inactivityMinutes, minutes); }
// Stored minutes are converted at each read, so 10 set above comes back as 600. Never feed the
// result back into the setter.
int64_t getInActivityTimeoutPeriod() { return minutesToSeconds(get(&Session::inactivityMinutes)); }
void setOtpFreezeTime(int64_t minutes) { put(&Session::otpFreezeMinutes, minutes); }
int64_t getOtpFreezeTime() { return minutesToSeconds(get(&Session::otpFreezeMinutes)); }

void setFaqURL(const std::string& url) { put(&Session::faqURL, url); }
std::string getFaqURL() { return get(&Session::faqURL); }
void setPrivacyURL(const std::string& url) { put(&Session::privacyURL, url); }
std::string getPrivacyURL() { return get(&Session::privacyURL); }
void setTermsURL(const std::string& url) { put(&Session::termsURL, url); }
std::string getTermsURL() { return get(&Session::termsURL); }
void setContactURL(const std::string& url) { put(&Session::contactURL, url); }
std::string getContactURL() { return get(&Session::contactURL); }
void setCarouselURL(const std::string& url) { put(&Session::carouselURL, url); }
std::string getCarouselURL() { return get(&Session::carouselURL); }
void setRedirectionURL(const std::string& url) { put(&Session::redirectionURL, url); }
std::string getRedirectionURL() { return get(&Session::redirectionURL); }

// Nothing here lowers this flag by itself: once raised it stays until a caller passes false or the
// process is reset.
void setBankidAuthReqFor1026(bool required) { put(&Session::bankidAuthReqFor1026, required); }
bool getBankidAuthReqFor1026() { return get(&Session::bankidAuthReqFor1026); }
void setBankIDStatus(int64_t status) { put(&Session::bankIDStatus, status); }
int64_t getBankIDStatus() { return get(&Session::bankIDStatus); }
void setIsBankIDAuthenticated(bool authenticated) { put(&Session::isBankIDAuthenticated, authenticated); }
void setPinNumber(const std::string& pin) { put(&Session::pinNumber, pin); }
std::string getPinNumber() { return get(&Session::pinNumber); }
// Works on the stored string itself, because assigning an empty text could leave the old digits in
// its buffer. The wipe must come before shrink_to_fit(), which may release that buffer. Copies
// handed out by getPinNumber() are not touched.
void clearPinNumber() {
    std::lock_guard lock(sessionMutex());
    std::string& pin = session().pinNumber;
    plat::wipeSecret(pin);
    pin.shrink_to_fit();
}
void setMaskedCardNo(const std::string& number) { put(&Session::maskedCardNo, number); }
std::string getMaskedCardNo() { return get(&Session::maskedCardNo); }
void setMaskedCardID(const std::string& cardId) { put(&Session::maskedCardID, cardId); }
std::string getMaskedCardID() { return get(&Session::maskedCardID); }
void setCardID(const std::string& cardId) { put(&Session::cardID, cardId); }
std::string getCardID() { return get(&Session::cardID); }
void setInfoCardId(const std::string& cardId) { put(&Session::infoCardId, cardId); }
std::string getInfoCardId() { return get(&Session::infoCardId); }

// Bypasses Session and its mutex, so dropping the session object does not itself touch the number.
void setMobileNumber(const std::string& number) { setMobileNumberInKeychain(number); }
std::string getMobileNumber() { return getMobileNumberFromKeychain(); }

}  // namespace tovan::Utils
