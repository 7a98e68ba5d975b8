#include "ui/AlertView.h"

#include <vector>

#include "core/Localized.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"

namespace tovan {

namespace {

// Wrappers that keep themselves alive while shown. A process reset lets them go, so that an
// alert left open at the end of a run is not kept for ever.
std::vector<std::weak_ptr<AlertView>>& shownWrappers() {
    static std::vector<std::weak_ptr<AlertView>>* list = new std::vector<std::weak_ptr<AlertView>>();
    static bool registered = false;
    if (!registered) {
        registered = true;
        plat::ProcessState::registerReset([] {
            auto shown = std::move(*list);
            list->clear();
            registered = false;
            for (auto& weak : shown) {
                if (auto wrapper = weak.lock()) {
                    wrapper->activeDismissHandler = nullptr;
                    wrapper->activeAlertcontroller.reset();
                    wrapper->selfStrongReference.reset();
                }
            }
        });
    }
    return *list;
}

}  // namespace

std::shared_ptr<AlertView>
AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
    const std::optional<std::string>& title, const std::optional<std::string>& message, int64_t presentationStyle,
    const std::optional<std::string>& cancelButtonTitle, const std::optional<std::string>& destructiveButtonTitle,
    const std::vector<std::string>& otherButtonTitles) {
    using plat::ui::AlertAction;
    using plat::ui::AlertActionStyle;
    auto wrapper = std::make_shared<AlertView>();
    // An alert always says what it is about: one built without a title gets the general one.
    const bool untitled = presentationStyle != 0 && title.value_or("").empty();
    auto controller = plat::ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
        untitled ? std::optional<std::string>(alertTitleOrDefault("")) : title, message,
        presentationStyle == 0 ? plat::ui::AlertControllerStyle::ActionSheet : plat::ui::AlertControllerStyle::Alert);
    std::weak_ptr<AlertView> weak = wrapper;
    auto answer = [weak](AlertAction& action) {
        if (auto self = weak.lock()) self->performAction(action);
    };
    // The cancel action is always there, also without a title, so the other buttons count from 1.
    controller->addAction(AlertAction::actionWithTitleStyleHandler(cancelButtonTitle.value_or(""),
                                                                   AlertActionStyle::Cancel, answer));
    if (destructiveButtonTitle)
        controller->addAction(
            AlertAction::actionWithTitleStyleHandler(*destructiveButtonTitle, AlertActionStyle::Destructive, answer));
    for (const auto& other : otherButtonTitles)
        controller->addAction(AlertAction::actionWithTitleStyleHandler(other, AlertActionStyle::Default, answer));
    wrapper->activeAlertcontroller = std::move(controller);
    return wrapper;
}

std::shared_ptr<AlertView> AlertView::initWithTypeMessageTitleFromResource(int type, const std::string& message,
                                                                           const std::string& title, bool fromResource) {
    std::string shownTitle = title;
    std::string shownMessage = message;
    if (fromResource) {
        shownTitle = L(title);
        shownMessage = L(message);
        if (shownTitle.empty()) shownTitle = L("ALERT_TITLE_TEXT");
        if (shownMessage.empty()) shownMessage = L("SERVER_PROCESSING_ERROR");
    }
    std::string cancel;
    std::vector<std::string> others;
    switch (type) {
    case 0: cancel = L("OK_BUTTON_TEXT"); break;
    case 2:
        cancel = L("YES_TEXT");
        others.push_back(L("NO_TEXT"));
        break;
    default:
        cancel = L("OK_BUTTON_TEXT");
        others.push_back(L("CANCEL_BUTTON_TEXT"));
        break;
    }
    return initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        shownTitle, shownMessage, 1, cancel, std::nullopt, others);
}

std::shared_ptr<AlertView> AlertView::initWithTypeMessageFromResource(int type, const std::string& message,
                                                                      bool fromResource) {
    const std::string shownMessage = fromResource ? L(message) : message;
    return initWithTypeMessageTitleFromResource(type, shownMessage, L("ALERT_WORD_TEXT"), false);
}

void AlertView::showWithDismissHandler(DismissHandler handler) {
    activeDismissHandler = std::move(handler);
    if (!activeAlertcontroller) return;
    auto self = shared_from_this();
    selfStrongReference = self;
    auto& shown = shownWrappers();
    std::erase_if(shown, [](const std::weak_ptr<AlertView>& w) { return w.expired(); });
    shown.push_back(self);
    AppDelegate::sharedDelegate().sharedAlertViewReference = self;
    loadAlertWindow();
    alertWindow->rootViewController()->presentViewControllerAnimatedCompletion(activeAlertcontroller, false);
}

void AlertView::loadAlertWindow() {
    if (alertWindow) return;
    alertWindow = std::make_shared<plat::ui::Window>(plat::ui::Screen::mainScreen().bounds);
    alertWindow->setRootViewController(std::make_shared<plat::ui::ViewController>());
    alertWindow->windowLevel = plat::ui::WindowLevel::Alert;
    alertWindow->makeKeyAndVisible();
}

void AlertView::closeWindow() {
    if (!alertWindow) return;
    alertWindow->hidden = true;
    plat::ui::Application::sharedApplication().removeWindow(alertWindow.get());
}

void AlertView::performAction(const plat::ui::AlertAction& action) {
    auto self = shared_from_this();
    int64_t index = -1;
    if (activeAlertcontroller) {
        const auto& actions = activeAlertcontroller->actions();
        for (size_t i = 0; i < actions.size(); ++i)
            if (actions[i].get() == &action) index = static_cast<int64_t>(i);
    }
    closeWindow();
    auto handler = std::move(activeDismissHandler);
    activeDismissHandler = nullptr;
    if (handler) handler(index, action.title);
    selfStrongReference.reset();
    activeAlertcontroller.reset();
    // Only this wrapper's own registration: a wrapper shown after it keeps its own.
    auto& delegate = AppDelegate::sharedDelegate();
    if (delegate.sharedAlertViewReference == self) delegate.sharedAlertViewReference.reset();
}

void AlertView::dismissAlertController() {
    activeDismissHandler = nullptr;
    auto controller = activeAlertcontroller;
    if (!controller) return;
    auto self = shared_from_this();
    // A presentation still under way cannot be dismissed; take it down once it has finished.
    if (controller->isBeingPresented()) {
        plat::dispatchMainAsync([self] { self->dismissAlertController(); });
        return;
    }
    controller->dismissViewControllerAnimatedCompletion(false, [self, controller] {
        if (self->activeAlertcontroller == controller) self->activeAlertcontroller.reset();
        self->activeDismissHandler = nullptr;
        self->closeWindow();
        self->selfStrongReference.reset();
    });
}

}  // namespace tovan
