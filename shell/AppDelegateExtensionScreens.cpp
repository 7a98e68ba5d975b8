#include "platform/devices/LocationManager.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"

namespace tovan {

bool AppDelegateExtension::checkLocationPermission() {
    bool answer = false;
    checkLocationServiceAuthorizationStaus([&](bool enabled, bool authorised) { answer = enabled && authorised; });
    return answer;
}

bool AppDelegateExtension::checkLocationPermissionInstore() {
    bool answer = false;
    checkLocationServiceStausforInstore([&](bool enabled, bool authorised) { answer = enabled && authorised; });
    return answer;
}

// With location services off in-store detection cannot work, so the in-store answer is
// (NO, NO) then, as its sibling's is, even with the permission at all times.
void AppDelegateExtension::checkLocationServiceAuthorizationStaus(
    const std::function<void(bool enabled, bool authorised)>& block) {
    using Status = plat::devices::AuthorizationStatus;
    const bool enabled = plat::devices::LocationManager::locationServicesEnabled();
    const auto status = plat::devices::LocationManager::authorizationStatus();
    const bool authorised = status == Status::AuthorizedAlways || status == Status::AuthorizedWhenInUse;
    if (block) block(enabled, enabled && authorised);
}

void AppDelegateExtension::checkLocationServiceStausforInstore(
    const std::function<void(bool enabled, bool authorised)>& block) {
    const bool enabled = plat::devices::LocationManager::locationServicesEnabled();
    const bool authorised =
        plat::devices::LocationManager::authorizationStatus() == plat::devices::AuthorizationStatus::AuthorizedAlways;
    if (block) block(enabled, enabled && authorised);
}

}  // namespace tovan
