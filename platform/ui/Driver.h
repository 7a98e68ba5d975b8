#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Problem.h"
#include "platform/ui/Alert.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace plat {
class Image;
}

namespace plat::ui {

class ScrollView;
class WebView;

// Acts on the screens as a person would: reads what is visible on the top screen and in any
// alert, taps what it finds by text, accessibility identifier or tag ("#12"), types key by
// key into the focused input, answers alerts, goes back, and lets time pass. Every action
// returns false and sets lastError when it cannot be done (the application in the background
// or ignoring touches, nothing found, disabled, blocked by an alert): a text key and its values, so the reason reaches the person in their language. Wherever a shown text is named (an element, an alert's button, a segment),
// its text key names it too, so that one script runs whatever the phone's language; the shown
// text goes first.
class Driver {
public:
    struct Element {
        std::string kind;  // "label", "button", "field", "nav-title", "nav-left", "nav-right", "back", "tab", ...
        std::string text;
        std::string detail;
        bool enabled = true;
        std::string identifier;
        int64_t tag = 0;
        std::shared_ptr<View> view;
        std::shared_ptr<BarButtonItem> item;
        size_t tabIndex = 0;
        ViewController* owner = nullptr;  // the navigation or tab controller of bar elements
    };

    Window* window() const;
    // The screen a person is looking at (under any alert controller).
    ViewController* topScreen() const;
    std::string screenIdentifier() const;
    std::string screenTitle() const;
    std::vector<Element> elements() const;
    std::shared_ptr<Alert> alert() const;  // the topmost visible alert
    // First line: "screen <identifier> "<title>"", then, while the application is in the
    // background, a line "background" with why nothing on it can be touched (in the phone's
    // language), then one element per line, then alerts.
    std::string screenText() const;
    // A picture of what a person sees: the key window and the windows above it, then a box
    // for each visible alert (title, message, buttons) over a dimmed screen; at the screen's
    // scale. nullptr without a window.
    std::shared_ptr<plat::Image> screenImage() const;
    // screenImage() written as a PNG file; false (lastError says why) when there is no
    // screen or the file cannot be written.
    bool saveScreen(const std::string& path);

    bool tap(const std::string& what);
    bool tapView(const std::shared_ptr<View>& view);
    // "\n" is the return key. Refused whole (nothing typed) when the focused input's keyboard
    // lacks one of the keys, or while an alert takes the keyboard; a key that brings up an
    // alert ends the typing there.
    bool type(const std::string& text);
    // The same keys from a keyboard attached to the phone, which has every key whatever the
    // field's keyboard type: what reaches a field's own checks beyond its on-screen keyboard.
    bool typeOnHardwareKeyboard(const std::string& text);
    bool backspace(int count = 1);
    bool answerAlert(const std::string& buttonTitle);
    // The back button, else the left bar button that stands in for it, whatever its title;
    // nothing on a tab's first screen, whose left bar button is no way back.
    bool back();
    // A swipe (SwipeDirection) on what, or on the first thing on the screen that takes it when
    // what is empty: a swipe recogniser for that direction, a table row (swipe to delete), or a
    // page of a carousel, a scroll view or a page control (a swipe to the left shows the next
    // page, a swipe upwards what lies further down).
    bool swipe(const std::string& what, unsigned direction);
    bool scroll(const std::string& what, double dy);
    // A finger drag on the list holding what (or the first list on the screen) by dy points
    // (positive: the content moves up, showing what lies further down) that lets go without a
    // flick. Unlike scroll it is not held inside the content: at an end the content bounces
    // back, and the list's delegate sees the drag begin, move and end.
    bool drag(const std::string& what, double dy);
    // Pulls the list holding what (or the first list on the screen that has a refresh control)
    // down past its top far enough that its refresh control starts refreshing.
    bool pull(const std::string& what);
    // Chooses the segment with this title (or its key) in a segmented control on the screen.
    bool selectSegment(const std::string& title);
    // Picks a photo in the photo picker on the screen: image, or the picker's prepared one.
    bool pickPhoto(const std::shared_ptr<plat::Image>& image = nullptr);
    // The page in the web view on the screen follows a link to url. A web view that fetches
    // its pages is waited for until the page has loaded or failed (at most kPageSeconds); in
    // the injected mode the page the web view goes on to load finishes at once. Tapping a
    // page's link or form button waits the same way.
    bool followLink(const std::string& url);
    static constexpr double kPageSeconds = 35;

    // The application's life cycle as the system drives it; false when the application is
    // not in a state the step starts from (activate: inactive; resign: active; background:
    // not in the background; foreground: in the background).
    bool resignActive();
    bool becomeActive();
    bool enterBackground();
    bool enterForeground();

    // The device: permissions the person grants or refuses ("contacts", "location", "photos",
    // "notifications", "bluetooth"): the answer to the system's question when the application
    // asks, or the setting changed afterwards once it has asked. The network and the Bluetooth
    // radio switched on or off.
    bool answerPermission(const std::string& kind, bool grant);
    void setNetworkReachable(bool reachable);
    void setBluetoothPowered(bool on);
    // Lets time pass: the manual clock advances; on the real clock the main loop runs.
    void wait(double seconds);
    // The screen shows what: its identifier, an element's text (or its key) or accessibility
    // identifier, an alert's title, message or button, or the newest notification's title,
    // text (or their keys) or one of its actions' identifiers.
    bool shows(const std::string& what) const;
    // The newest delivered notification's title or text (or their keys), or one of its actions'
    // identifiers, is what.
    bool notificationShows(const std::string& what) const;
    // A plain view over the whole window (a loading overlay) that takes every touch; nullptr
    // when there is none.
    std::shared_ptr<View> overlay() const;
    // The topmost modal view on the screen (a pop-over, an AccessibilityModal): what it covers
    // is out of reach until it goes, and back escapes it; nullptr when none is up.
    std::shared_ptr<View> popover() const;
    // The modal view a finger aiming at the element would touch instead; nullptr when the
    // element is within reach.
    std::shared_ptr<View> coveringPopover(const Element& element) const;
    // Lets time pass until the screen, at rest (nothing moving, no request under way) and free
    // of an overlay, shows what; false (lastError says) when it does not within seconds.
    bool waitFor(const std::string& what, double seconds);
    // Runs what is due now.
    void settle();
    // What keeps a person from reading the screen as it is drawn (see screenProblems in
    // ScreenCheck.h), the alerts over it included: each alert's box is drawn as saveScreen draws
    // it, so a line of its title, message or buttons that does not fit the box is reported.
    std::vector<std::string> screenProblems() const;

    // Why the last action failed: a text key and its values, worded by whoever shows it.
    Problem lastError;

private:
    bool fail(std::string key, std::vector<Problem> values = {});
    // The one gate of every action a finger stands for: false (lastError says why, as activate
    // says it) while the application is in the background, out of the person's reach whatever
    // its window still holds, or while it ignores interaction events. Each action asks it first,
    // so the person hears that reason before any other, and every touch asks it again, so a
    // key or a step that sends the application away stops the rest of the action there.
    bool takesTouches();
    // Runs what is due now, then asks the gate: how every action begins.
    bool ready();
    bool typeKeys(const std::string& text, bool onScreenKeyboard);
    // An alert is up and the focused input is not one of its fields.
    bool keyboardTakenByAlert() const;
    bool tapElement(const Element& element);
    // True when the element named what is not covered by a pop-over; else false, lastError set.
    bool withinReach(const Element& element, const std::string& what);
    const Element* find(const std::vector<Element>& list, const std::string& what) const;
    // As find, but what a pop-over covers comes only after what a finger reaches.
    const Element* findWithinReach(const std::vector<Element>& list, const std::string& what) const;
    // The views that may move for an action on what: from the element named up to the window,
    // or from every element on the screen; none (lastError set) when what is not there.
    std::optional<std::vector<View*>> movableCandidates(const std::string& what);
    // Drags the first list from what up (or on the screen) that takes a drag, and for a pull
    // has a refresh control, by the finger movement fingerDy gives for it; fails with nothing.
    bool dragFirstList(const std::string& what, bool pulling, const std::function<double(const ScrollView&)>& fingerDy,
                       const char* nothing);
    // A person's finger, the one way every action reaches the application: the touch begins on
    // view at from through the application's event path, which sees every touch first, as on
    // the phone (no view: a key of the keyboard or an alert's button, which lie outside the
    // views the stand-in keeps). Whatever the stand-in plays out itself while the finger is down
    // (a bar button, a tab or a key pressed, a list moved, a page turned) runs in act, which
    // answers how the touch ends: at to on the view, which then decides what it does (a tap, a
    // swipe), or cancelled for the view, as what the finger moved or pressed took it over, or
    // as nothing took it. Without act the touch ends at to. False, with nothing sent and act
    // not run, when the gate refuses the touch (lastError says why).
    enum class TouchEnd { OnView, Cancelled };
    [[nodiscard]] bool touch(const std::shared_ptr<View>& view, Point from, Point to,
                             const std::function<TouchEnd()>& act = nullptr);
    // A finger pressed on view (or on the keyboard or an alert without one) while the stand-in
    // plays out act; the touch is cancelled for the view. Returns what act returns; nothing
    // when the gate refused the touch (lastError says why).
    [[nodiscard]] std::optional<bool> press(const std::shared_ptr<View>& view, const std::function<bool()>& act);
    // Presses as above and settles when the press did something; otherwise fails with `key` (the
    // app's own refusal when it took no touch).
    bool pressOrFail(const std::shared_ptr<View>& view, const std::function<bool()>& act, std::string key,
                     std::vector<Problem> values = {});
    // Where a finger lands for an action on what: the element's view, else the screen.
    std::shared_ptr<View> fingerOn(const std::string& what, const std::vector<View*>& candidates) const;
    // Whether the swipe took; nothing when the gate refused the touch.
    std::optional<bool> swipeView(const std::shared_ptr<View>& view, View* chainStart, unsigned direction);
    void finishMoving(View& view);
    void waitForPage(WebView& web);
};

}  // namespace plat::ui
