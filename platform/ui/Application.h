#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace plat::ui {

class Alert;
class Application;
class Window;

enum class ApplicationState { Active, Inactive, Background };

// Notification names the application posts (object: the application).
inline constexpr const char* ApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* ApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* ApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* ApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* ApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* ApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* ApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
// Keyboard notifications (object: null). Their user info holds the frames as [x, y, width,
// height] under the frame keys, the duration in seconds and the curve number.
inline constexpr const char* KeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* KeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* KeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* KeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* KeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* KeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* KeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* KeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* KeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* KeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
// Reads a frame of a keyboard notification's user info (an empty rectangle when absent).
Rect keyboardFrameFromUserInfo(const Json& userInfo, const char* key);

// Life-cycle callbacks. Operations whose absence changes what the application does (the URL
// openers) are separate interfaces below; they carry ApplicationDelegate as a virtual base, so
// a delegate that adopts one derives from it alone (or from ApplicationDelegate virtually).
class ApplicationDelegate : public virtual Object {
public:
    virtual bool applicationWillFinishLaunchingWithOptions(Application& application, const Json& options) { return true; }
    virtual bool applicationDidFinishLaunchingWithOptions(Application& application, const Json& options) { return true; }
    virtual void applicationWillResignActive(Application& application) {}
    virtual void applicationDidEnterBackground(Application& application) {}
    virtual void applicationWillEnterForeground(Application& application) {}
    virtual void applicationDidBecomeActive(Application& application) {}
    virtual void applicationWillTerminate(Application& application) {}
    virtual void applicationDidReceiveMemoryWarning(Application& application) {}
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application& application, const Bytes& token) {}
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(Application& application, int64_t code) {}
};
class ApplicationOpenURLOptions : public virtual ApplicationDelegate {
public:
    virtual bool applicationOpenURLOptions(Application& application, const std::string& url, const Json& options) = 0;
};
class ApplicationOpenURLSourceApplicationAnnotation : public virtual ApplicationDelegate {
public:
    virtual bool applicationOpenURLSourceApplicationAnnotation(Application& application, const std::string& url,
                                                               const std::string& sourceApplication,
                                                               const Json& annotation) = 0;
};

// The application object. One per process; a subclass (the program's principal class) may be
// installed with setSharedApplication before launch, for example to watch every event.
class Application : public Responder {
public:
    Application();
    ~Application() override;

    static Application& sharedApplication();
    static void setSharedApplication(std::shared_ptr<Application> application);

    std::shared_ptr<ApplicationDelegate> delegate;

    // --- life cycle, driven by the system side (the console, the driver, tests)
    ApplicationState applicationState() const { return state_; }
    // Will/did finish launching with the options, then active.
    bool launchWithOptions(const Json& options = nullptr);
    void resignActive();      // active -> inactive
    void becomeActive();      // inactive (or background via foreground) -> active
    void enterBackground();   // -> inactive -> background
    void enterForeground();   // background -> inactive -> active
    void terminate();
    void receiveMemoryWarning();
    // A URL handed over by another application.
    bool openURLFromApplication(const std::string& url, const std::string& sourceApplication,
                                const Json& options = nullptr);

    // --- events: every touch passes here first, with its phase
    virtual void sendEvent(const Event& event);
    void beginIgnoringInteractionEvents() { ++ignoring_; }
    void endIgnoringInteractionEvents() { if (ignoring_ > 0) --ignoring_; }
    bool isIgnoringInteractionEvents() const { return ignoring_ > 0; }

    // --- windows
    std::vector<std::shared_ptr<Window>> windows() const;  // by level, then in order of arrival
    Window* keyWindow() const;                             // the key window, when shown
    void addWindow(const std::shared_ptr<Window>& window);
    void removeWindow(const Window* window);
    void makeKey(Window* window);
    void setNeedsLayoutOfWindows();

    // --- other applications
    bool canOpenURL(const std::string& url) const;  // by scheme in openableSchemes
    bool openURL(const std::string& url);           // records it; false when it cannot open
    void openURLOptionsCompletionHandler(const std::string& url, const Json& options,
                                         std::function<void(bool success)> completion);
    std::set<std::string> openableSchemes{"http", "https", "tel", "mailto", "sms", "itms-apps", "app-settings"};
    std::vector<std::string> openedURLs;

    // --- keyboard, shown while a text input is first responder
    double keyboardHeight = 216;
    bool isKeyboardVisible() const { return keyboardVisible_; }
    Rect keyboardFrame() const;
    void showKeyboard();
    void hideKeyboard();

    // --- alerts on screen, oldest first
    std::vector<std::shared_ptr<Alert>> visibleAlerts() const;
    void alertDidShow(std::shared_ptr<Alert> alert);
    void alertDidHide(const Alert* alert);

    // --- odds and ends
    bool idleTimerDisabled = false;
    int64_t applicationIconBadgeNumber = 0;
    bool networkActivityIndicatorVisible = false;
    bool statusBarHidden = false;
    int statusBarStyle = 0;
    bool protectedDataAvailable = true;
    // The background execution time a stay in the background starts with (tests set it).
    double backgroundTimeRemaining = 180;
    // What is left of it now: counts down on the clock from the entry into the background, never
    // below 0; in the foreground the whole budget.
    double remainingBackgroundTime() const;
    // Remote-notification registration lives with the notification services
    // (plat::notify::ApplicationNotifications), so there is one registration state.
    // Background tasks: the expiration handler runs when backgroundTimeRemaining passes on the clock.
    uint64_t beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    void endBackgroundTask(uint64_t identifier);
    size_t backgroundTaskCount() const;

    struct State;
private:
    void setState(ApplicationState state);
    void post(const char* name);
    void setKeyboardVisible(bool visible);
    std::unique_ptr<State> s_;
    ApplicationState state_ = ApplicationState::Inactive;
    int ignoring_ = 0;
    bool keyboardVisible_ = false;
};

}  // namespace plat::ui
