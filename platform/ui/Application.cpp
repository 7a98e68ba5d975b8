/*
 * Keeps the process-wide application object and moves it between the active, inactive and
 * background states, telling the delegate first and the notification center second at each step.
 * Windows, visible alerts and background tasks live in the private State. Touches enter through
 * sendEvent and go to gesture recognisers before the touched view, while keyboard changes go out
 * as notifications only. Background-task expiry is timed on the main run loop, and the timers are
 * started and cancelled as the application enters and leaves the background.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/base/NotificationCenter.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace plat::ui {

struct Application::State {
    std::vector<std::shared_ptr<Window>> windows;
    Window* key = nullptr;
    std::vector<std::shared_ptr<Alert>> alerts;
    struct Task {
        std::function<void()> handler;
        // 0 means no expiry is pending; any other value is the run loop's handle for cancelling
        // it.
        uint64_t timer = 0;
    };
    std::map<uint64_t, Task> backgroundTasks;
    // Numbering starts at 1, which leaves 0 free of meaning as a task identifier.
    uint64_t nextTask = 1;
    double enteredBackgroundAt = 0;
};

namespace {
// A plain pointer to the holder means no destructor runs at process exit; only the reset hook
// frees it.
std::shared_ptr<Application>* gApplication = nullptr;

void installReset() {
    ProcessState::registerReset([] {
        if (!gApplication) return;
        auto* holder = gApplication;
        // Cleared before the delete so that destructors running below cannot reach the dying
        // application through it.
        gApplication = nullptr;
        delete holder;  // windows, screens and alerts go with the application
    });
}

Json frameJson(const Rect& r) { return Json::array({r.origin.x, r.origin.y, r.size.width, r.size.height}); }

std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char c : scheme)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return {};
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}
}  // namespace

Rect keyboardFrameFromUserInfo(const Json& userInfo, const char* key) {
    if (!userInfo.is_object() || !userInfo.contains(key)) return {};
    const Json& v = userInfo[key];
    // Anything but exactly four numbers is treated like a missing key.
    if (!v.is_array() || v.size() != 4) return {};
    for (const auto& n : v)
        if (!n.is_number()) return {};
    return {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
}

Application::Application() : s_(std::make_unique<State>()) {}

Application::~Application() {
    // Pending expiry callbacks capture this, so they must be cancelled before the object goes.
    for (auto& [id, task] : s_->backgroundTasks)
        if (task.timer) RunLoop::main().cancel(task.timer);
}

Application& Application::sharedApplication() {
    if (!gApplication) {
        gApplication = new std::shared_ptr<Application>(std::make_shared<Application>());
        installReset();
    }
    return **gApplication;
}

// Replacing an installed application releases the holder's share of the old one, so references
// taken earlier from sharedApplication must not be kept across this call.
void Application::setSharedApplication(std::shared_ptr<Application> application) {
    if (!gApplication) {
        gApplication = new std::shared_ptr<Application>(std::move(application));
        installReset();
    } else {
        *gApplication = std::move(application);
    }
}

void Application::post(const char* name) { NotificationCenter::defaultCenter().post(name, this); }

void Application::setState(ApplicationState state) { state_ = state; }

bool Application::launchWithOptions(const Json& options) {
    setState(ApplicationState::Inactive);
    bool ok = true;
    if (delegate) ok = delegate->applicationWillFinishLaunchingWithOptions(*this, options);
    // The call stands before "&& ok" so that did-finish runs even after will-finish answered
    // false. Either refusal makes the result false, but the application becomes active all the
    // same.
    if (delegate) ok = delegate->applicationDidFinishLaunchingWithOptions(*this, options) && ok;
    NotificationCenter::defaultCenter().post(ApplicationDidFinishLaunchingNotification, this,
                                             options.is_null() ? Json(nullptr) : options);
    becomeActive();
    return ok;
}

void Application::resignActive() {
    if (state_ != ApplicationState::Active) return;
    if (delegate) delegate->applicationWillResignActive(*this);
    post(ApplicationWillResignActiveNotification);
    // Changed last, so listeners told of the coming resignation still read Active.
    setState(ApplicationState::Inactive);
}

void Application::becomeActive() {
    if (state_ == ApplicationState::Active) return;
    // enterForeground sets Inactive before calling back here, so this detour happens once and then
    // falls through to the activation below.
    if (state_ == ApplicationState::Background) return enterForeground();
    // Changed first, so did-become-active listeners already read Active.
    setState(ApplicationState::Active);
    if (delegate) delegate->applicationDidBecomeActive(*this);
    post(ApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
    if (state_ == ApplicationState::Background) return;
    // Sends the will-resign calls only if the application was active; from Inactive it does
    // nothing.
    resignActive();
    setState(ApplicationState::Background);
    s_->enteredBackgroundAt = Clock::now();
    if (delegate) delegate->applicationDidEnterBackground(*this);
    post(ApplicationDidEnterBackgroundNotification);
    for (auto& [id, task] : s_->backgroundTasks) {
        // A task begun by a listener during the calls above already has its timer, because the
        // state was Background by then; a second one must not be started.
        if (task.timer) continue;
        const uint64_t taskId = id;
        task.timer = RunLoop::main().postAfter(backgroundTimeRemaining, [this, taskId] {
            // Looked up again by identifier, since the task may have been ended and erased in the
            // meantime.
            auto it = s_->backgroundTasks.find(taskId);
            if (it == s_->backgroundTasks.end()) return;
            it->second.timer = 0;
            // The handler is copied because it may call endBackgroundTask, which erases the entry
            // that owns the original while it runs.
            auto handler = it->second.handler;
            if (handler) handler();
        });
    }
}

void Application::enterForeground() {
    if (state_ != ApplicationState::Background) return;
    if (delegate) delegate->applicationWillEnterForeground(*this);
    post(ApplicationWillEnterForegroundNotification);
    // Only the timers are cancelled; the tasks stay, and each gets the full budget again at the
    // next entry into the background.
    for (auto& [id, task] : s_->backgroundTasks) {
        if (task.timer) RunLoop::main().cancel(task.timer);
        task.timer = 0;
    }
    setState(ApplicationState::Inactive);
    becomeActive();
}

void Application::terminate() {
    if (delegate) delegate->applicationWillTerminate(*this);
    post(ApplicationWillTerminateNotification);
}

void Application::receiveMemoryWarning() {
    if (delegate) delegate->applicationDidReceiveMemoryWarning(*this);
    post(ApplicationDidReceiveMemoryWarningNotification);
}

bool Application::openURLFromApplication(const std::string& url, const std::string& sourceApplication,
                                         const Json& options) {
    // The options form wins when a delegate offers both; a delegate with neither refuses the URL.
    if (auto* modern = dynamic_cast<ApplicationOpenURLOptions*>(delegate.get())) {
        Json opts = options.is_object() ? options : Json::object();
        // A source already present in the options is kept over the argument, and an empty argument
        // adds no entry.
        if (!sourceApplication.empty() && !opts.contains("UIApplicationOpenURLOptionsSourceApplicationKey"))
            opts["UIApplicationOpenURLOptionsSourceApplicationKey"] = sourceApplication;
        return modern->applicationOpenURLOptions(*this, url, opts);
    }
    if (auto* older = dynamic_cast<ApplicationOpenURLSourceApplicationAnnotation*>(delegate.get()))
        return older->applicationOpenURLSourceApplicationAnnotation(*this, url, sourceApplication, nullptr);
    return false;
}

void Application::sendEvent(const Event& event) {
    if (isIgnoringInteractionEvents() || event.type != EventType::Touches) return;
    for (const auto& touch : event.touches) {
        auto view = touch.view.lock();
        if (!view) continue;
        // Each touch is delivered alone to its own view, along with the whole event; a touch whose
        // view has gone is skipped.
        const std::vector<Touch> one{touch};
        // Recognisers of the touched view and its ancestors see the touch; a recognised
        // gesture that cancels touches turns the end into a cancel for the view.
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        // Gathered in full, with shared ownership, before any recogniser runs, so an action that
        // changes the view tree or its recognisers does not disturb the loop below.
        for (View* v = view.get(); v; v = v->superview())
            for (const auto& g : v->gestureRecognizers()) recognizers.push_back(g);
        bool cancel = false;
        for (auto& g : recognizers)
            if (g->handleEvent(event) && g->cancelsTouchesInView) cancel = true;
        switch (touch.phase) {
        case TouchPhase::Began: view->touchesBegan(one, event); break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: view->touchesMoved(one, event); break;
        case TouchPhase::Ended:
            if (cancel)
                view->touchesCancelled(one, event);
            else
                view->touchesEnded(one, event);
            break;
        case TouchPhase::Cancelled: view->touchesCancelled(one, event); break;
        }
    }
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    auto out = s_->windows;
    // The sort is stable and works on a copy, so windows of equal level keep their order of
    // arrival and the last entry is the frontmost.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->windowLevel < b->windowLevel; });
    return out;
}

// A hidden or unset key window falls back to the frontmost visible window at Normal level or
// below, and only then to the frontmost visible one of any level. With two Normal windows and one
// above them, the second Normal window is chosen.
Window* Application::keyWindow() const {
    if (s_->key && !s_->key->hidden) return s_->key;
    auto all = windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!(*it)->hidden && (*it)->windowLevel <= WindowLevel::Normal) return it->get();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!(*it)->hidden) return it->get();
    return nullptr;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    if (!window) return;
    if (std::find(s_->windows.begin(), s_->windows.end(), window) == s_->windows.end()) s_->windows.push_back(window);
}

void Application::removeWindow(const Window* window) {
    if (s_->key == window) s_->key = nullptr;
    auto it = std::find_if(s_->windows.begin(), s_->windows.end(),
                           [window](const std::shared_ptr<Window>& w) { return w.get() == window; });
    if (it == s_->windows.end()) return;
    // Holds the window past the erase, so that if this was the last reference its destructor runs
    // with the list already in order.
    auto keep = *it;
    s_->windows.erase(it);
}

void Application::makeKey(Window* window) { s_->key = window; }

void Application::setNeedsLayoutOfWindows() {
    for (auto& w : s_->windows) w->setNeedsLayout();
}

bool Application::canOpenURL(const std::string& url) const {
    const std::string scheme = schemeOf(url);
    // The scheme arrives in lower case, so entries of openableSchemes must be lower case to match.
    return !scheme.empty() && openableSchemes.count(scheme) > 0;
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) return false;
    openedURLs.push_back(url);
    return true;
}

void Application::openURLOptionsCompletionHandler(const std::string& url, const Json&,
                                                  std::function<void(bool)> completion) {
    const bool ok = openURL(url);
    // The result is settled now, but the completion is handed to the run loop rather than called
    // from here.
    if (completion) RunLoop::main().post([completion, ok] { completion(ok); });
}

// A hidden keyboard keeps its size and sits just below the screen. With a screen 480 high and a
// keyboard of 216, y is 264 when shown and 480 when hidden.
Rect Application::keyboardFrame() const {
    const Rect screen = Screen::mainScreen().bounds;
    if (!keyboardVisible_) return {0, screen.size.height, screen.size.width, keyboardHeight};
    return {0, screen.size.height - keyboardHeight, screen.size.width, keyboardHeight};
}

void Application::showKeyboard() { setKeyboardVisible(true); }

void Application::hideKeyboard() { setKeyboardVisible(false); }

void Application::setKeyboardVisible(bool visible) {
    if (keyboardVisible_ == visible) return;
    // keyboardFrame reads the flag, so the two frames must be taken on either side of the change.
    const Rect begin = keyboardFrame();
    keyboardVisible_ = visible;
    const Rect end = keyboardFrame();
    Json info = {{KeyboardFrameBeginUserInfoKey, frameJson(begin)},
                 {KeyboardFrameEndUserInfoKey, frameJson(end)},
                 {KeyboardAnimationDurationUserInfoKey, 0.25},
                 {KeyboardAnimationCurveUserInfoKey, 7}};
    auto& center = NotificationCenter::defaultCenter();
    center.post(KeyboardWillChangeFrameNotification, nullptr, info);
    center.post(visible ? KeyboardWillShowNotification : KeyboardWillHideNotification, nullptr, info);
    // The did notifications are posted in the same call as the will ones, without waiting for the
    // animation duration given in the info.
    center.post(KeyboardDidChangeFrameNotification, nullptr, info);
    center.post(visible ? KeyboardDidShowNotification : KeyboardDidHideNotification, nullptr, info);
}

std::vector<std::shared_ptr<Alert>> Application::visibleAlerts() const { return s_->alerts; }

void Application::alertDidShow(std::shared_ptr<Alert> alert) {
    if (!alert) return;
    // An alert already listed is not added again, so one removal is enough to forget it.
    if (std::find(s_->alerts.begin(), s_->alerts.end(), alert) == s_->alerts.end()) s_->alerts.push_back(std::move(alert));
}

void Application::alertDidHide(const Alert* alert) {
    auto it = std::find_if(s_->alerts.begin(), s_->alerts.end(),
                           [alert](const std::shared_ptr<Alert>& a) { return a.get() == alert; });
    if (it == s_->alerts.end()) return;
    auto keep = *it;  // the alert may be running its own callback
    s_->alerts.erase(it);
    // The empty task exists for its capture: it keeps the alert alive after this function returns,
    // until the run loop is done with the task.
    RunLoop::main().post([keep] {});
}

uint64_t Application::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
    const uint64_t id = s_->nextTask++;
    s_->backgroundTasks[id] = {std::move(handler), 0};
    // In the foreground no timer starts here; enterBackground starts it later.
    if (state_ == ApplicationState::Background) {
        s_->backgroundTasks[id].timer = RunLoop::main().postAfter(backgroundTimeRemaining, [this, id] {
            auto it = s_->backgroundTasks.find(id);
            if (it == s_->backgroundTasks.end()) return;
            it->second.timer = 0;
            auto h = it->second.handler;
            if (h) h();
        });
    }
    return id;
}

// This is the only way a task leaves the table: one that has expired still counts until it is
// ended. Unknown or already ended identifiers are ignored.
void Application::endBackgroundTask(uint64_t identifier) {
    auto it = s_->backgroundTasks.find(identifier);
    if (it == s_->backgroundTasks.end()) return;
    if (it->second.timer) RunLoop::main().cancel(it->second.timer);
    s_->backgroundTasks.erase(it);
}

double Application::remainingBackgroundTime() const {
    if (state_ != ApplicationState::Background) return backgroundTimeRemaining;
    // With a budget of 180 and entry at 1000, the clock at 1050 leaves 130; at 1200 the difference
    // is -20 and 0 is returned.
    const double left = backgroundTimeRemaining - (Clock::now() - s_->enteredBackgroundAt);
    return left > 0 ? left : 0;
}

size_t Application::backgroundTaskCount() const { return s_->backgroundTasks.size(); }

}  // namespace plat::ui
