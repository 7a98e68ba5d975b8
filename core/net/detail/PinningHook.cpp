#include "core/net/detail/PinningHook.h"

#include "core/net/LXPublicKeyPinning.h"
#include "core/net/UtilsRequest.h"
#include "platform/base/Settings.h"
#include "platform/net/Url.h"
#include "platform/ui/WebView.h"
#include "shell/AppDelegate.h"

namespace tovan::detail {

plat::net::TrustHook pinningTrustHook() {
    return [](const plat::Bytes& leafDer) {
        const bool passed =
            LXPublicKeyPinning::shouldAllowServerTrustForProtectionSpace(ProtectionSpace::forServerLeaf(leafDer));
        AppDelegate::sharedDelegate().isCertificatePinningSuccess = passed;
        return passed;
    };
}

plat::net::HttpRequest pinned(plat::net::HttpRequest request) {
    const std::string modulus = plat::Settings::string("pinnedModulus");
    // Without a pinned key no server is accepted, so there is no session to resume.
    request.sessionTrust = modulus.empty() ? std::string() : modulus + "/" + plat::Settings::string("pinnedExponent");
    return request;
}

void pinOperatorPages() {
    plat::ui::WebView::setPageTrustPolicy([](const std::string& url) -> plat::net::TrustHook {
        const auto page = plat::net::parseUrl(url);
        const auto operatorHost = plat::net::parseUrl(Utils::getP2PBaseURL());
        if (!page || !operatorHost || page->scheme != "https" || page->host != operatorHost->host ||
            page->effectivePort() != operatorHost->effectivePort())
            return nullptr;
        return pinningTrustHook();
    });
}

}  // namespace tovan::detail
