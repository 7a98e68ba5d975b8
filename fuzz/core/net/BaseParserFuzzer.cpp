// The parsers of the connection transport's answers (channel, token, configuration, push
// token, plain codes), the business objects' answer check, and what the channel does next
// with an open reply: the offer's Base64 texts decoded and judged as big integers.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "core/crypto/ChannelExchange.h"
#include "core/net/FinalizeChannelForDHA.h"
#include "core/net/GetConfigParametersParser.h"
#include "core/net/GetErrorCodeParser.h"
#include "core/net/OpenChannelForDHA.h"
#include "core/net/RequestTokenParser.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/AnswerReader.h"
#include "fuzz/FuzzProcess.h"
#include "shell/ApplicationBL.h"

namespace tovan {
namespace {

void openChannel(const std::string& text) {
    OpenChannelForDHA reply;
    if (reply.parseJSONResponse(text) != 9000) return;
    Utils::setDHAPrimeNumber(reply.primeNumber);
    Utils::setDHAGenerator(reply.generator);
    Utils::setKeySharedByServer(reply.keySharedByServer);
    const ChannelExchange::Offer offer{Utils::getDHAPrimeNumber(), Utils::getDHAGenerator(),
                                       Utils::getKeySharedByServer(), reply.length};
    // The exchange itself only for groups small enough to keep an input quick.
    if (ChannelExchange::isAcceptable(offer) && offer.prime.size() <= 40 && offer.length <= 256)
        ChannelExchange::agree(offer);
}

void answerCheck(const std::string& text, int status) {
    auto completion = detail::answerReader(7, [](const plat::Json&) {}, [](const std::any&, int64_t, int64_t) {});
    plat::net::HttpResponse response;
    response.statusCode = status;
    completion(response, text, std::nullopt);
}

}  // namespace
}  // namespace tovan

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int reader = input.ConsumeIntegralInRange(0, 7);
    const std::string text = input.ConsumeRemainingBytesAsString();
    using namespace tovan;
    switch (reader) {
        case 0: GetErrorCodeParser().parseJSONResponse(text); break;
        case 1: FinalizeChannelForDHA().parseJSONResponse(text); break;
        case 2: GetConfigParametersParser().parseJSONResponse(text); break;
        case 3: RequestTokenParser().parseJSONResponse(text); break;
        case 4: UpdateNotificationTokenParser().parseJSONResponse(text); break;
        case 5: openChannel(text); break;
        case 6: answerCheck(text, 200); break;
        default: answerCheck(text, 500); break;
    }
    return 0;
}
