#include "core/net/ErrorHandler.h"

#include <algorithm>

#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/DismissibleAlert.h"
#include "platform/base/Localization.h"
#include "platform/base/LooseValue.h"
#include "shell/AppDelegate.h"
#include "ui/AlertView.h"

namespace tovan {

namespace {

using plat::Localization;

constexpr int64_t kBankIdAlertTag = 1026;

// A one-button alert (texts already localised) whose dismissal reports NO.
void showOneButtonAlert(const std::string& message, ErrorHandler::Completion completion) {
    AlertView::initWithTypeMessageTitleFromResource(0, message, Localization::localizedString("ERROR_TEXT"), false)
        ->showWithDismissHandler([completion = std::move(completion)](int64_t, const std::string&) {
            if (completion) completion(false);
        });
}

}  // namespace

ErrorHandler& ErrorHandler::instance() {
    // It holds nothing, so a process reset has nothing to forget.
    static ErrorHandler shared;
    return shared;
}

void ErrorHandler::handleErrorWithCompletion(const std::shared_ptr<ResponseInfo>& info, Completion completion) {
    handleErrorForOnlyMandatoryErrorWithCompletion(info, false, std::move(completion));
}

void ErrorHandler::handleErrorForOnlyMandatoryErrorWithCompletion(const std::shared_ptr<ResponseInfo>& info,
                                                                  bool onlyMandatory, Completion completion) {
    auto report = [&completion](bool value) {
        if (completion) completion(value);
    };
    if (!info && !onlyMandatory) {
        showDefaultError(std::move(completion));
        return;
    }
    if (info && !info->clientErrorCode.empty() && !onlyMandatory) {
        showErrorForClientCodeWithCompletionHandler(info->clientErrorCode, std::move(completion));
        return;
    }
    if (info && info->clientErrorCode == "CE_1012" && !AppDelegate::sharedDelegate().isCertificatePinningSuccess) {
        // The caller hears NO once, now; dismissing the alert reports nothing more.
        showErrorForClientCodeWithCompletionHandler("CE_1012", nullptr);
        report(false);
        return;
    }
    if (info && !info->responseCode.empty()) {
        const std::string& code = info->responseCode;
        if (Utils::performMandatoryAction(code)) {
            report(true);
        } else if (code == "1026") {
            bankIdStepUp();
            report(true);
        } else if (onlyMandatory) {
            report(false);
        } else {
            const std::string message = !info->responseMessage.empty()
                                            ? info->responseMessage
                                            : Localization::localizedString(Utils::errorCodeKey(code));
            showOneButtonAlert(message, std::move(completion));
        }
        return;
    }
    if (onlyMandatory) {
        report(false);
    } else {
        showDefaultError(std::move(completion));
    }
}

void ErrorHandler::bankIdStepUp() {
    Utils::setBankidAuthReqFor1026(true);
    detail::showAlert(Localization::localizedString("BANKID_STEP_UP_TITLE"),
                      Localization::localizedString("ERROR_CODE_1026"),
                      Localization::localizedString("CANCEL_BUTTON_TEXT"),
                      {Localization::localizedString("BANKID_MOBILE_SCREEN_TITLE"),
                       Localization::localizedString("BANKID_SCREEN_TITLE")},
                      kBankIdAlertTag, [](int64_t index) {
                          AppDelegate::sharedDelegate().answerBankIdStepUpAlert(index);
                      });
    Utils::setIsBankIDAuthenticated(true);
}

std::string ErrorHandler::getErrorMessage(const std::shared_ptr<ResponseInfo>& info) {
    if (info && !info->clientErrorCode.empty()) return Localization::localizedString(info->clientErrorCode);
    if (info && !info->responseCode.empty()) {
        if (!info->responseMessage.empty()) return info->responseMessage;
        return Localization::localizedString(Utils::errorCodeKey(info->responseCode));
    }
    return Localization::localizedString("SERVER_PROCESSING_ERROR");
}

void ErrorHandler::showDefaultError(Completion completion) {
    showOneButtonAlert(Localization::localizedString("SERVER_PROCESSING_ERROR"), std::move(completion));
}

void ErrorHandler::showErrorForClientCodeWithCompletionHandler(const std::string& clientCode, Completion completion) {
    showOneButtonAlert(Localization::localizedString(clientCode), std::move(completion));
}

int32_t ErrorHandler::generateInAppSpecificErrorCodeFromResponse(const std::shared_ptr<ResponseInfo>& info) {
    const int32_t code = info ? plat::loose::intValue(info->responseCode) : 0;
    if (code == 8107 || code == 8108) return 301;
    if (code == 7000 || code == 8105) return 451;
    return 999;
}

}  // namespace tovan
