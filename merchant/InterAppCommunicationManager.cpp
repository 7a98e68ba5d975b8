#include "merchant/InterAppCommunicationManager.h"

#include "platform/base/ProcessState.h"

namespace tovan {

namespace {

plat::ProcessLocal<InterAppCommunicationManager> gManager;

}  // namespace

InterAppCommunicationManager& InterAppCommunicationManager::sharedManager() { return gManager.instance(); }

void InterAppCommunicationManager::handleMaxLoginAttempsReached() { calls.push_back("maxLoginAttempts"); }

void InterAppCommunicationManager::fordMessage() { calls.push_back("fordMessage"); }

void InterAppCommunicationManager::openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(
    bool, const std::string&, const std::string& inAppErrorCode) {
    calls.push_back("fallback:" + inAppErrorCode);
}

}  // namespace tovan
