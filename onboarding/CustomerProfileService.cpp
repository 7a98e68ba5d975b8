#include "core/net/ProfileServiceAccess.h"
#include "core/net/detail/AnswerReader.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/LooseValue.h"

namespace tovan {

namespace {

constexpr int64_t kProfileTag = 1538;
constexpr int64_t kLimitsTag = 1539;

// Hands (result, code, tag) on for a success as for a failure; onSuccess reads the reply first.
void send(int64_t tag, CustomerProfile::WebserviceBlock block, std::function<void(const plat::Json&)> onSuccess,
          void (ProfileServiceAccess::*request)(ProfileServiceAccess::CompletionBlock)) {
    auto success = [block, tag, onSuccess = std::move(onSuccess)](const plat::Json& reply) {
        if (onSuccess) onSuccess(reply);
        if (block) block(std::any(reply), 0, tag);
    };
    auto service = std::make_shared<ProfileServiceAccess>();
    (service.get()->*request)(detail::answerReader(tag, std::move(success), std::move(block)));
}

}  // namespace

void CustomerProfile::getUserdetailfromWebservice(WebserviceBlock block) {
    std::weak_ptr<CustomerProfile> weak = customerProfileShareInstance();
    send(kProfileTag, std::move(block), [weak](const plat::Json& reply) {
        auto self = weak.lock();
        if (!self) return;
        self->firstName = plat::loose::nullSafeMember(reply, "firstName");
        self->lastName = plat::loose::nullSafeMember(reply, "lastName");
        self->profilePhotoId = plat::loose::nullSafeMember(reply, "profilePhotoId");
        self->isImageAvailable = !self->profilePhotoId.empty() && self->profilePhotoId != "0";
        self->isBankIDAuthenticated = plat::loose::boolValue(plat::loose::nullSafeMember(reply, "isBankIDAuthenticated"));
        self->isUserdetailmodified = false;
    }, &ProfileServiceAccess::getUserDetail);
}

void CustomerProfile::getUserLimitsdetailfromWebservice(WebserviceBlock block) {
    send(kLimitsTag, std::move(block), nullptr, &ProfileServiceAccess::getUserLimitsDetail);
}

void CustomerProfile::makeCustomerProfileobjectNilAfterlogout() {
    *this = CustomerProfile();
}

}  // namespace tovan
