// The local service's request decoding and routes: a request to any path of the endpoint
// table (or one of the fuzzer's), with or without the request token of a channel opened at
// start, its body's texts optionally sealed under that token's payload key as the app seals
// fields; the lock-screen routes with a proof and a nonce from the input, or a proof the service
// accepts (the demo user logged in at start). Answered in process: no socket is opened. Every
// input meets the check at the door (each route's declared members) before any route.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <vector>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/GZOEncryptDecrypt.h"
#include "core/crypto/UtilsCrypto.h"
#include "fuzz/FuzzProcess.h"
#include "platform/base/Files.h"
#include "platform/base/Settings.h"
#include "service/LocalService.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"

namespace {

using tovan::service::LocalService;
using tovan::service::OperatorWorld;
using tovan::service::Request;

std::unique_ptr<LocalService> gService;
std::vector<std::string> gPaths;
std::string gToken;
plat::Bytes gPayloadKey;
std::string gLockScreenToken;

std::string base64(const plat::Bytes& bytes) { return tovan::GZOEncodeDecode::encodeByBase64(bytes); }
plat::Bytes fieldIV() { return plat::toBytes(plat::Settings::string("fieldIV")); }

plat::Json post(const std::string& path, const plat::Json& body) {
    Request request;
    request.method = "POST";
    request.basePath = tovan::service::kP2PBasePath;
    request.path = path;
    request.body = body.dump();
    return plat::Json::parse(gService->answer(request).body, nullptr, false);
}

// The app's side of the start-up chain, far enough for a request token and its payload key.
void openChannel(const plat::Json& endpoints) {
    const std::string device = "fuzz-device";
    post(endpoints.value("OPEN_CHANNEL_FOR_DHA_URL", ""), {{"deviceID", device}});
    post(endpoints.value("FINALIZE_CHANNEL_FOR_DHA_URL", ""),
         {{"deviceID", device}, {"publicKey", base64(plat::toBytes("2"))}, {"cNonce", base64(plat::Bytes(16, 7))}});
    const auto channelKey = tovan::GZOEncodeDecode::decodeBase64WithString(gService->world().channelKeyFor(device));
    gPayloadKey = plat::Bytes(32, 0x3c);
    const plat::Bytes wrapped = tovan::GZOEncryptDecrypt::AES128EncryptWith256KeyTheDataInitialVector(
        channelKey.value_or(plat::Bytes{}), gPayloadKey, fieldIV());
    post(endpoints.value("REQUEST_UNAUTHORIZED_TOKEN_URL", ""), {{"deviceID", device}, {"encryptionKey", base64(wrapped)}});
    gToken = gService->world().lastIssuedToken();
    if (gToken.empty()) std::abort();
}

std::string sealed(const std::string& text) {
    return base64(tovan::GZOEncryptDecrypt::AES128EncryptWith256KeyTheDataInitialVector(gPayloadKey, plat::toBytes(text),
                                                                                       fieldIV()));
}

// The body with the token in it and every text member sealed; the text as it is when it is
// no JSON object.
std::string withToken(const std::string& text, bool seal) {
    plat::Json body = plat::Json::parse(text, nullptr, false);
    if (!body.is_object()) return text;
    for (auto& [key, value] : body.items()) {
        if (seal && value.is_string()) value = sealed(value.get<std::string>());
        if (seal && value.is_array()) {
            for (auto& item : value)
                if (item.is_string()) item = sealed(item.get<std::string>());
        }
    }
    body["tokenID"] = gToken;
    return body.dump(-1, ' ', false, plat::Json::error_handler_t::replace);
}

// The request token and its key, before the login.
std::string gRequestToken;
plat::Bytes gRequestKey;
std::string gLoginPath;

// The demo user's login, whose lock-screen token the lock-screen routes check proofs against.
// The inputs then go under the login's token and key, so that they reach the routes past the
// login; an input that ends the session (a logout, a deletion) is followed by a new login.
// False when the login is refused (a deleted profile stays deleted).
bool logIn() {
    const plat::Bytes next(32, 0x5a);
    gToken = gRequestToken;
    gPayloadKey = gRequestKey;
    const plat::Json reply = post(gLoginPath,
         {{"tokenID", gRequestToken},
          {"deviceID", "fuzz-device"},
          {"pinNumber", sealed("1357")},
          {"mobileNumber", sealed("91234567")},
          {"encryptionKey", base64(tovan::GZOEncryptDecrypt::AES128EncryptWith256KeyTheDataInitialVector(gPayloadKey, next,
                                                                                                         fieldIV()))}});
    const std::string session = reply.is_object() ? reply.value("tokenID", "") : std::string();
    if (session.empty()) return false;
    gToken = session;
    gPayloadKey = next;
    gLockScreenToken = gService->world().lockScreenTokenForAlias(OperatorWorld::aliasProfileId(gService->world().user()));
    return true;
}

// The first login and an in-store payment "F1" of 89 kr at Tovan Kaffebar's terminal for the
// lock-screen routes to find.
void logInForTheLockScreen(const plat::Json& endpoints) {
    gRequestToken = gToken;
    gRequestKey = gPayloadKey;
    gLoginPath = endpoints.value("LOGIN_P2P_USER_URL", "");
    const std::string alias = OperatorWorld::aliasProfileId(gService->world().user());
    if (!logIn() || gLockScreenToken.empty() ||
        tovan::service::openInstoreTransaction({"K201", "Tovan Kaffebar", alias, 8900, "F1"}) != "F1")
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    gService = std::make_unique<LocalService>();
    const auto endpoints = plat::files::readJsonObject(plat::files::resourcePath("ServiceURL.json"));
    if (!endpoints) std::abort();
    for (const auto& [key, value] : endpoints->items())
        if (value.is_string()) gPaths.push_back(value.get<std::string>());
    for (const char* path : {"login/requestUnAuthenticedToken", "v1/payment/request/details", "v1/payment/invoice/details",
                             "payment/rejectRequestPayment", "chatV01/getUserDetailsV01", "chatV01/sendMessageV01",
                             "saleUnit/searchWithLocation", "saleUnit/v1/image", "SplitBillGroup/fetchRequestedImage",
                             "v2/merchant/transaction", "utility/getBankIdURL", "profile/getUnreadCounts"})
        gPaths.push_back(path);
    // The merchant approves and their 3-D Secure outcomes.
    for (const char* path : {"v1/payment/p2b/approve", "v1/payment/p2b/authenticate", "v1/payment/invoice/approve",
                             "v1/payment/invoice/authenticate", "v1/payment/inapp/approve", "v1/payment/inapp/authenticate",
                             "v1/payment/p2bDirect/approve", "v1/payment/p2bDirect/authenticate"})
        gPaths.push_back(path);
    // The profile's photo, invoice choice and deletion.
    for (const char* path : {"profile/UpdateP2PProfilePhoto", "profile/invoice/true", "profile/invoice/false",
                             "profile/deleteP2PProfile"})
        gPaths.push_back(path);
    // The operator's web pages, in the language the request asks for, and the BankID page's
    // approval.
    for (const char* path : {"pages/bankid", "pages/bankid/approve", "pages/card", "pages/card/submit",
                             "pages/3dsecure", "pages/terms", "v2/merchant/transaction/details",
                             "v1/payment/p2b/checkout", "profile/fetchLimits"})
        gPaths.push_back(path);
    // The in-store routes, the lock-screen ones with their proof headers.
    for (const char* path : {"v1/payment/instore/terminal/validatemerchant", "v1/payment/instore/terminal/updatetransaction",
                             "v1/payment/instore/terminal/lockscreen/validatemerchant",
                             "v1/payment/instore/terminal/lockscreen/requestdetails",
                             "v1/payment/instore/terminal/lockscreen/approve",
                             "v1/payment/instore/terminal/lockscreen/updatetransaction"})
        gPaths.push_back(path);
    openChannel(*endpoints);
    logInForTheLockScreen(*endpoints);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Request request;
    request.method = input.ConsumeBool() ? "POST" : "GET";
    const int base = input.ConsumeIntegralInRange(0, 2);
    request.basePath = base == 0 ? tovan::service::kP2PBasePath : base == 1 ? tovan::service::kP2BBasePath : "";
    const bool ownPath = input.ConsumeIntegralInRange(0, 15) == 0;
    request.path = ownPath ? input.ConsumeRandomLengthString(64) : gPaths[input.ConsumeIntegralInRange<size_t>(0, gPaths.size() - 1)];
    const int token = input.ConsumeIntegralInRange(0, 3);  // none, header, body, body with sealed texts
    if (token == 1) request.headers.emplace_back("Authorization", "Token " + gToken);
    if (input.ConsumeBool()) request.headers.emplace_back("Accept-Language", input.ConsumeRandomLengthString(24));
    if (request.path.find("/lockscreen/") != std::string::npos) {
        if (input.ConsumeBool()) {
            // A proof the service accepts, over nonce bytes from the input: the body is read.
            plat::Bytes nonce = input.ConsumeBytes<uint8_t>(32);
            nonce.resize(32);
            plat::Bytes material = plat::toBytes(gLockScreenToken);
            material.insert(material.end(), nonce.begin(), nonce.end());
            request.headers.emplace_back("Authorization", "Token " + tovan::Utils::hashDataWithSHA512(material));
            request.headers.emplace_back("X-Client-Nonce", base64(nonce));
        } else {
            request.headers.emplace_back("Authorization", "Token " + input.ConsumeRandomLengthString(96));
            request.headers.emplace_back("X-Client-Nonce", input.ConsumeRandomLengthString(48));
        }
    }
    const std::string body = input.ConsumeRemainingBytesAsString();
    request.body = token >= 2 ? withToken(body, token == 3) : body;

    const auto reply = gService->answer(request);
    if (reply.status < 100 || reply.status > 599) __builtin_trap();
    gService->clearRequestLog();
    if (gService->world().sessionCode(gToken) != 9000) logIn();
    return 0;
}
