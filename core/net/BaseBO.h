#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Formatters.h"
#include "platform/base/Types.h"
#include "platform/net/HttpClient.h"

namespace tovan {

class GroupParticipantBO;

// Base of the business objects that call a service-access class: turns one raw answer into
// either the reply dictionary for the subclass's parse hook or a failure code for the
// caller's block. Codes: 9000 success, 123456789 no network, 8787 unreadable answer, 5000 no
// code in a reply, else the server's code, the HTTP status or (no answer at all) the
// transport's negative code. A failure never reaches the block as 0, which subclasses use for
// success. One call at a time: a new call replaces the block of the last. Main thread only.
class BaseBO {
public:
    // (result or none, code, service tag)
    using WebserviceCallback = std::function<void(const std::any& result, int64_t code, int64_t tag)>;

    // The service tag of the group chat history: its failures stay silent and reach the
    // parse hook without a dictionary.
    static constexpr int64_t kGroupChatHistoryTag = 1507;
    // A reply that is not a JSON object, or has no usable "errorCode".
    static constexpr int64_t kUnreadableAnswer = 8787;

    virtual ~BaseBO() = default;

    WebserviceCallback blockWebserviceCallback;
    void setBlockWebserviceCallback(WebserviceCallback block) { blockWebserviceCallback = std::move(block); }

    // The texts "<null>" and "(null)" and JSON null become the empty text; anything else is
    // returned unchanged.
    virtual plat::Json strConvertNulltoString(const plat::Json& value);
    // An en_US formatter with the pattern, in the device's time zone.
    virtual std::optional<plat::Date> convertStringToDateWithDateFormatter(const std::string& text,
                                                                          const std::string& format);
    virtual std::string convertDateToStingWithDateFormatter(plat::Date date, const std::string& format);
    virtual void executeResponce(const std::function<void()>& block) {}
    virtual void checkNetworkisAvailable() {}

    // The answer check; subclasses call it from the transport's completion.
    virtual void checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(
        const std::optional<plat::net::HttpResponse>& response, const std::optional<std::string>& body,
        const std::optional<plat::net::HttpError>& error, int64_t tag);

    // A call whose server key failed the pinning check ends without an answer; the transport
    // has shown that error. It ends here all the same: the loader goes, the block hears the
    // silent code 8787, and the chat history fails quietly as it does for any failure.
    void checkRefusedRequestWithtag(int64_t tag);

    virtual std::string relativeDateStringForDateWithFormat(plat::Date date, const std::string& format) {
        return convertDateToStingWithDateFormatter(date, format);
    }
    virtual std::optional<plat::Date> dateFromStringWithDatFormat(const std::string& text, const std::string& format) {
        return convertStringToDateWithDateFormatter(text, format);
    }
    // Hides the loader; 1003 and 1031 log out (session expired, another device), 4060 opens
    // the service-down path.
    virtual void manageErrorIncaseoflazyLoading(int64_t code);
    // Parse hook: the reply of the tagged call (none for a silent failure of tag 1507).
    virtual void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) {}
    // Integer of "responseCode", else of "errorCode"; 5000 when neither is present.
    virtual int64_t errorCodeFromWebservice(const plat::Json& reply);
    // The service's own status in a reply object: its "errorCode" as an integer, or 8787 when
    // the reply carries none to act on (missing, null, empty, not a number, 0, a flag or a
    // container).
    static int64_t serviceStatusOfReply(const plat::Json& reply);
    // Failure hook when no block is set.
    virtual void webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag,
                                                                  const std::string& message) {}

    // --- group functions (defined with the groups)
    // The first participant whose id is exactly the id (ids are digit texts; a "*" or "?" in
    // one never matches another participant), or none.
    std::shared_ptr<GroupParticipantBO> getparticiPantIdWithArrayofGroupMember(
        const std::string& participantId, const std::vector<std::shared_ptr<GroupParticipantBO>>& members) const;
    // The same on the mobile number, compared as the people models compare numbers.
    std::shared_ptr<GroupParticipantBO> getparticpantWithArrayofGroupMember(
        const std::string& mobileNumber, const std::vector<std::shared_ptr<GroupParticipantBO>>& members) const;
    // One participant's share of the amount text among `count`, rounded down (toward negative
    // infinity) to the øre in exact decimal, written with two decimals: 100 among 3 "33.33",
    // -10 among 3 "-3.34".
    virtual std::string addExpenseToParticipantWithAmountWithParticipantCount(const std::string& amount,
                                                                              int64_t count);

protected:
    // The code of an exchange that brought no HTTP 200: the status when an answer came, else
    // the transport's own code; never 0.
    static int64_t failureCodeOfExchange(const std::optional<plat::net::HttpResponse>& response,
                                         const std::optional<plat::net::HttpError>& error);

private:
    void deliverFailure(int64_t code, int64_t tag);
};

}  // namespace tovan
