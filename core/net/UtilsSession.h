#pragma once
#include <cstdint>
#include <string>

// Session state of one application run: channel and exchange values, payload key, request
// token, server configuration and a few values carried between screens of one flow. Kept in
// memory only; everything starts empty (0, false) and dies with the process. Each value is
// read and written as a unit under a lock, so a blocking request on another thread may read.
namespace tovan::Utils {

// Channel key: Base64 of the 32 bytes derived from the exchange.
void setSHA512EncryptedKey(const std::string& key);
std::string getSHA512EncryptedKey();
// Payload key: Base64 of 32 bytes.
void setRandomKey(const std::string& key);
std::string getRandomKey();
// Request token (`tokenID`).
void setDeviceTokenId(const std::string& token);
std::string getTokenID();
void setAuthToken(const std::string& token);
std::string getAuthToken();

// Prime, generator and server value arrive as Base64 of their decimal digits: the setters
// decode (leniently) and keep the digits; text that does not decode keeps an empty text.
void setDHAPrimeNumber(const std::string& base64);
std::string getDHAPrimeNumber();
void setDHAGenerator(const std::string& base64);
std::string getDHAGenerator();
void setKeySharedByServer(const std::string& base64);
std::string getKeySharedByServer();
void setKeySharedWithServer(const std::string& digits);
std::string getKeySharedWithServer();
void setCommonSecrectKey(const std::string& digits);
std::string getCommonSecrectKey();

// Stored in minutes, read in seconds.
void setInactivityTimeoutPeriod(int64_t minutes);
int64_t getInActivityTimeoutPeriod();
void setOtpFreezeTime(int64_t minutes);
int64_t getOtpFreezeTime();

void setFaqURL(const std::string& url);
std::string getFaqURL();
void setPrivacyURL(const std::string& url);
std::string getPrivacyURL();
void setTermsURL(const std::string& url);
std::string getTermsURL();
void setContactURL(const std::string& url);
std::string getContactURL();
void setCarouselURL(const std::string& url);
std::string getCarouselURL();
void setRedirectionURL(const std::string& url);
std::string getRedirectionURL();

void setBankidAuthReqFor1026(bool required);
bool getBankidAuthReqFor1026();
void setBankIDStatus(int64_t status);
int64_t getBankIDStatus();
void setIsBankIDAuthenticated(bool authenticated);
// The PIN chosen during registration, held until the registration ends or is abandoned;
// clearing overwrites its bytes.
void setPinNumber(const std::string& pin);
std::string getPinNumber();
void clearPinNumber();
void setMaskedCardNo(const std::string& number);
std::string getMaskedCardNo();
void setMaskedCardID(const std::string& cardId);
std::string getMaskedCardID();
void setCardID(const std::string& cardId);
std::string getCardID();
void setInfoCardId(const std::string& cardId);
std::string getInfoCardId();

// Not held here: forwards to the keychain item of the registered number.
void setMobileNumber(const std::string& number);
std::string getMobileNumber();

}  // namespace tovan::Utils
