#include "platform/ui/Driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <fstream>
#include <sstream>

#include "platform/base/Files.h"
#include "platform/base/Localization.h"
#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/AddressBook.h"
#include "platform/devices/CentralManager.h"
#include "platform/devices/LocationManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ViewRenderer.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/AccessibilityModal.h"
#include "platform/ui/Application.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenCheck.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"

namespace plat::ui {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

// Composed characters: marks, selectors, skin tones and joined emoji stay with their base.
std::vector<std::string> keystrokes(const std::string& text) {
    auto extends = [](char32_t cp) {
        return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
               cp == 0x200D || (cp >= 0xE0020 && cp <= 0xE007F);
    };
    std::vector<std::string> keys;
    std::vector<char32_t> current;
    char32_t previous = 0;
    for (char32_t cp : utf16::codePoints(text)) {
        if (!current.empty() && (extends(cp) || previous == 0x200D)) {
            current.push_back(cp);
        } else {
            if (!current.empty()) keys.push_back(utf16::fromCodePoints(current));
            current = {cp};
        }
        previous = cp;
    }
    if (!current.empty()) keys.push_back(utf16::fromCodePoints(current));
    return keys;
}

// What a person names a shown text by: the text itself, or its text key (what --keys shows in
// its place), which holds whatever the phone's language.
class ShownName {
public:
    explicit ShownName(const std::string& what) : what_(what) {
        if (auto text = Localization::tableText(what); text && !text->empty() && *text != what) keyText_ = *text;
    }
    bool isText(const std::string& shown) const { return !what_.empty() && shown == what_; }
    bool isKeyOf(const std::string& shown) const { return keyText_ && shown == *keyText_; }
    bool names(const std::string& shown) const { return isText(shown) || isKeyOf(shown); }

private:
    std::string what_;
    std::optional<std::string> keyText_;
};

// The class's name without its namespace, as a person reading the screen needs it.
std::string className(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string text = status == 0 && name ? name.get() : type.name();
    if (const auto colons = text.rfind("::"); colons != std::string::npos) text = text.substr(colons + 2);
    return text;
}

bool horizontal(unsigned direction) { return (direction & (SwipeDirection::Left | SwipeDirection::Right)) != 0; }

std::string directionName(unsigned direction) {
    if (direction & SwipeDirection::Left) return "left";
    if (direction & SwipeDirection::Right) return "right";
    if (direction & SwipeDirection::Up) return "up";
    return "down";
}

// A swipe turns one page of the view it moves: its own width or height. A swipe to the left
// brings what lies to the right, a swipe upwards what lies further down.
Point swipeDistance(const View& view, unsigned direction) {
    const Size size = view.bounds().size;
    Point d{0, 0};
    if (direction & SwipeDirection::Left) d.x = size.width;
    if (direction & SwipeDirection::Right) d.x = -size.width;
    if (direction & SwipeDirection::Up) d.y = size.height;
    if (direction & SwipeDirection::Down) d.y = -size.height;
    return d;
}

// Something on the screen still moves: an animation block, a presentation or dismissal, a
// navigation push or pop.
bool screenInMotion() {
    if (View::runningAnimationCount() > 0) return true;
    for (const auto& w : Application::sharedApplication().windows()) {
        for (auto vc = w->rootViewController(); vc; vc = vc->presentedViewController()) {
            if (vc->isBeingPresented() || vc->isBeingDismissed()) return true;
            if (auto* nav = dynamic_cast<NavigationController*>(vc.get()); nav && nav->isTransitioning()) return true;
        }
    }
    return false;
}

// Seconds the real-clock driver waits at most for the screen to come to rest.
constexpr double kLongestMotion = 2.0;

// The navigation shows a tab's first screen: a tab bar controller on top of it, or its root
// screen when the navigation is a tab of its own.
bool isTabsFirstScreen(NavigationController* nav) {
    if (!nav) return false;
    const auto top = nav->topViewController();
    if (dynamic_cast<TabBarController*>(top.get())) return true;
    return nav->viewControllers().size() == 1 && nav->tabBarController() != nullptr;
}

void addBarElements(NavigationController& nav, std::vector<Driver::Element>& out) {
    auto top = nav.topViewController();
    if (!top || nav.isNavigationBarHidden()) return;
    const NavigationItem& item = top->navigationItem;
    const auto& stack = nav.viewControllers();
    // A bar button whose own view is hidden is not on the screen (the mini store's Back on its
    // first page).
    auto shown = [](const BarButtonItem& button) { return !button.customView || !button.customView->hidden; };
    if (!item.leftBarButtonItems.empty()) {
        for (const auto& left : item.leftBarButtonItems)
            if (shown(*left))
                out.push_back({"nav-left", left->displayText(), {}, left->enabled, left->accessibilityIdentifier,
                               left->tag, nullptr, left, 0, &nav});
    }
    if ((item.leftBarButtonItems.empty() || item.leftItemsSupplementBackButton) && stack.size() > 1 &&
        !item.hidesBackButton) {
        const auto& previous = stack[stack.size() - 2];
        std::string text = previous->navigationItem.backBarButtonItem
                               ? previous->navigationItem.backBarButtonItem->title
                               : previous->navigationItem.title;
        if (text.empty()) text = "Back";
        out.push_back({"back", text, {}, true, "back", 0, nullptr, nullptr, 0, &nav});
    }
    if (!item.titleView && !item.title.empty()) out.push_back({"nav-title", item.title, {}, true, {}, 0, nullptr, nullptr, 0, &nav});
    for (const auto& right : item.rightBarButtonItems)
        if (shown(*right))
            out.push_back({"nav-right", right->displayText(), {}, right->enabled, right->accessibilityIdentifier,
                           right->tag, nullptr, right, 0, &nav});
}

void walk(const std::shared_ptr<View>& view, std::vector<Driver::Element>& out) {
    if (!view || view->hidden || view->alpha <= 0.01) return;
    if (dynamic_cast<NavigationBar*>(view.get())) return;  // listed with its controller
    if (auto* tabBar = dynamic_cast<TabBar*>(view.get())) {
        auto* tabs = dynamic_cast<TabBarController*>(view->superview() ? view->superview()->viewController() : nullptr);
        for (size_t i = 0; i < tabBar->items.size(); ++i) {
            const auto& item = tabBar->items[i];
            std::string detail;
            if (tabs && tabs->selectedIndex() == i) detail = "selected";
            if (item->badgeValue()) detail += (detail.empty() ? "" : ", ") + std::string("badge ") + *item->badgeValue();
            Driver::Element e{"tab", item->title, detail, item->enabled, item->accessibilityIdentifier, item->tag,
                              nullptr, nullptr, i, tabs};
            out.push_back(e);
        }
        return;
    }
    if (auto* nav = dynamic_cast<NavigationController*>(view->viewController())) {
        addBarElements(*nav, out);
        if (auto titleView = nav->topViewController() ? nav->topViewController()->navigationItem.titleView : nullptr)
            walk(titleView, out);
    }
    if (auto element = view->visibleElement()) {
        out.push_back({element->kind, element->text, element->detail, element->enabled, view->accessibilityIdentifier,
                       view->tag, view, nullptr, 0, nullptr});
    }
    if (!view->driverWalksSubviews()) return;
    auto children = view->subviews();
    for (const auto& child : children) walk(child, out);
}

bool isModal(const View& view) { return dynamic_cast<const AccessibilityModal*>(&view) != nullptr; }

// The modal view laid over v: a shown, touchable modal sibling of v or of one of its
// ancestors, above it, whose area holds v's centre. A finger aimed at v lands on it instead.
std::shared_ptr<View> modalOver(const View& v) {
    const Point centre = v.convertPointToView(v.bounds().center(), nullptr);
    for (const View* a = &v; a->superview(); a = a->superview()) {
        const auto& siblings = a->superview()->subviews();
        auto it = std::find_if(siblings.begin(), siblings.end(), [a](const auto& x) { return x.get() == a; });
        if (it == siblings.end()) continue;
        for (++it; it != siblings.end(); ++it) {
            const auto& x = *it;
            if (!isModal(*x) || x->hidden || x->alpha <= 0.01 || !x->userInteractionEnabled) continue;
            if (x->bounds().contains(x->convertPointFromView(centre, nullptr))) return x;
        }
    }
    return nullptr;
}

// Depth first is the order of painting: the last modal view found lies on top.
void findModal(const std::shared_ptr<View>& view, std::shared_ptr<View>& top) {
    if (!view || view->hidden || view->alpha <= 0.01) return;
    if (isModal(*view) && view->userInteractionEnabled) top = view;
    for (const auto& child : view->subviews()) findModal(child, top);
}

// What a person calls a pop-over: its spoken label, else its identifier, else its class.
std::string popoverName(const View& view) {
    if (!view.accessibilityLabel.empty()) return view.accessibilityLabel;
    if (!view.accessibilityIdentifier.empty()) return view.accessibilityIdentifier;
    return className(typeid(view));
}

}  // namespace

std::shared_ptr<View> Driver::popover() const {
    auto* key = window();
    if (!key) return nullptr;
    std::shared_ptr<View> top;
    for (const auto& w : Application::sharedApplication().windows()) {
        if (w->hidden) continue;
        if (w.get() != key && w->windowLevel <= key->windowLevel) continue;
        for (const auto& child : w->subviews()) findModal(child, top);
    }
    return top;
}

std::shared_ptr<View> Driver::coveringPopover(const Element& element) const {
    // A bar's items are reached where the bar is.
    std::shared_ptr<View> at = element.view;
    if (!at) {
        if (auto* nav = dynamic_cast<NavigationController*>(element.owner)) at = nav->navigationBar();
        else if (auto* tabs = dynamic_cast<TabBarController*>(element.owner)) at = tabs->tabBar();
    }
    return at ? modalOver(*at) : nullptr;
}

std::shared_ptr<View> Driver::overlay() const {
    // A plain view laid over the whole window (a blocking overlay, not a screen) takes every
    // touch meant for what lies below it, the navigation bar included. In the background the
    // one there is the cover laid over the window on the way out: nothing to wait for, and
    // nothing a finger reaches anyway.
    auto* w = window();
    if (!w || Application::sharedApplication().applicationState() == ApplicationState::Background) return nullptr;
    const auto views = w->subviews();
    for (size_t i = 1; i < views.size(); ++i) {
        const auto& v = views[i];
        if (v->viewController() || v->hidden || v->alpha <= 0.01 || !v->userInteractionEnabled) continue;
        if (v->frame.size.width >= w->bounds().size.width && v->frame.size.height >= w->bounds().size.height) return v;
    }
    return nullptr;
}

bool Driver::fail(std::string key, std::vector<Problem> values) {
    lastError = Problem(std::move(key), std::move(values));
    return false;
}

bool Driver::takesTouches() {
    auto& app = Application::sharedApplication();
    // Worded as activate's refusal: what the person must do first is the same.
    if (app.applicationState() == ApplicationState::Background) return fail("CONSOLE_APP_IN_BACKGROUND");
    if (app.isIgnoringInteractionEvents()) return fail("CONSOLE_TOUCHES_IGNORED");
    return true;
}

bool Driver::ready() {
    settle();
    return takesTouches();
}

Window* Driver::window() const { return Application::sharedApplication().keyWindow(); }

namespace {

// The screen of a window under the alerts and share sheets presented over it.
ViewController* screenUnderAlerts(const Window& w) {
    ViewController* top = w.topViewController();
    while (top && dynamic_cast<Alert*>(top) && top->presentingViewController()) {
        ViewController* below = top->presentingViewController();
        top = below->visibleContentController();
    }
    return top;
}

// A window of its own that only hosts alerts over an empty screen (the app's alert wrapper):
// what a person sees below the alert is the application's window under it.
bool onlyHostsAlerts(const Window& w) {
    ViewController* top = screenUnderAlerts(w);
    return top && top != w.topViewController() && top == w.rootViewController().get() &&
           w.windowLevel > WindowLevel::Normal;
}

// The application's window below such a window: the newest shown at the normal level.
Window* windowBelowAlerts() {
    const auto all = Application::sharedApplication().windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!(*it)->hidden && (*it)->windowLevel <= WindowLevel::Normal) return it->get();
    return nullptr;
}

}  // namespace

ViewController* Driver::topScreen() const {
    auto* w = window();
    if (!w) return nullptr;
    ViewController* top = screenUnderAlerts(*w);
    // An alert shown in a window of its own, over the application's window, belongs to the
    // screen a person sees below it, not to the empty screen that hosts it.
    if (onlyHostsAlerts(*w)) {
        if (auto* below = windowBelowAlerts()) return screenUnderAlerts(*below);
    }
    return top;
}

std::string Driver::screenIdentifier() const {
    auto* top = topScreen();
    if (!top) return "-";
    if (!top->storyboardIdentifier.empty()) return top->storyboardIdentifier;
    if (!top->restorationIdentifier.empty()) return top->restorationIdentifier;
    // Without an identifier the screen goes by its class.
    return className(typeid(*top));
}

std::string Driver::screenTitle() const {
    auto* top = topScreen();
    if (!top) return {};
    return top->navigationItem.title.empty() ? top->title() : top->navigationItem.title;
}

std::vector<Driver::Element> Driver::elements() const {
    std::vector<Element> out;
    auto* key = window();
    if (!key) return out;
    for (const auto& w : Application::sharedApplication().windows()) {
        if (w->hidden) continue;
        if (w.get() != key && w->windowLevel <= key->windowLevel) continue;
        auto children = w->subviews();
        for (const auto& child : children) walk(child, out);
    }
    return out;
}

std::shared_ptr<Alert> Driver::alert() const {
    auto alerts = Application::sharedApplication().visibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}

std::string Driver::screenText() const {
    std::ostringstream os;
    os << "screen " << screenIdentifier() << " " << quoted(screenTitle());
    // A tab's screen names the tab bar it belongs to, when that has an identifier of its own.
    if (auto* top = topScreen()) {
        if (auto* tabs = top->tabBarController(); tabs && !tabs->storyboardIdentifier.empty())
            os << " in " << tabs->storyboardIdentifier;
    }
    os << "\n";
    // Its window still holds the last screen under the cover laid over it on the way out: the
    // line says the application itself is out of reach, and stands for that cover.
    if (Application::sharedApplication().applicationState() == ApplicationState::Background)
        os << "background " << quoted(Problem("CONSOLE_SCREEN_IN_BACKGROUND").text()) << "\n";
    if (const auto cover = overlay()) {
        std::string name = cover->accessibilityIdentifier;
        if (name.empty()) {
            const auto& shown = *cover;
            name = className(typeid(shown));
        }
        os << "overlay " << quoted(name) << " takes the touches\n";
    }
    if (const auto cover = popover()) os << "popover " << quoted(popoverName(*cover)) << " covers what lies below it\n";
    for (const auto& e : elements()) {
        os << e.kind << " " << quoted(e.text);
        if (!e.detail.empty()) os << " " << e.detail;
        if (!e.enabled) os << " disabled";
        if (coveringPopover(e)) os << " covered";
        os << "\n";
    }
    for (const auto& a : Application::sharedApplication().visibleAlerts()) {
        // An alert without a title is read by its message, as a person reads it.
        const std::string title = a->alertTitle();
        const std::string message = a->alertMessage();
        os << a->kind() << " " << quoted(title.empty() ? message : title) << "\n";
        if (!title.empty() && !message.empty()) os << "  message " << quoted(message) << "\n";
        for (const auto& f : a->alertTextFields()) {
            if (auto e = f->visibleElement()) {
                os << "  field " << quoted(e->text);
                if (!e->detail.empty()) os << " " << e->detail;
                os << "\n";
            }
        }
        for (const auto& b : a->shownButtonTitles()) os << "  button " << quoted(b) << "\n";
    }
    return os.str();
}

namespace {

// An alert as a box in the middle of the screen: title, message, then one line per button.
// Each text is as tall as the lines it is drawn in at the picture's scale, which wrap on the
// real glyphs, wider than the fixed metric counts them. A message too long for the screen is
// cut at the last line that fits (the screen check reports it), so the box stays on the screen.
constexpr double kAlertMargin = 20;

std::shared_ptr<View> alertBox(const Alert& alert, Size screen, double scale) {
    const double width = std::min(270.0, screen.width - 20);
    const double inner = width - 30;
    const Font titleFont = Font::boldSystemFontOfSize(17);
    const Font messageFont = Font::systemFontOfSize(13);
    const Font buttonFont = Font::systemFontOfSize(17);
    const auto drawnHeight = [&](const std::string& text, const Font& font) {
        return double(drawnLineCount(text, font, inner, scale)) * font.lineHeight();
    };
    const auto buttons = alert.shownButtonTitles();
    const double titleHeight = drawnHeight(alert.alertTitle(), titleFont);
    std::vector<double> buttonHeights;
    for (const auto& button : buttons) buttonHeights.push_back(drawnHeight(button, buttonFont));
    double messageHeight = drawnHeight(alert.alertMessage(), messageFont);
    {
        double rest = 15 + 7;
        if (!alert.alertTitle().empty()) rest += titleHeight + 8;
        if (!alert.alertMessage().empty()) rest += 8;
        for (const double height : buttonHeights) rest += height + 20;
        const double room = screen.height - 2 * kAlertMargin - rest;
        if (messageHeight > room) {
            const double line = messageFont.lineHeight();
            messageHeight = std::max(line, std::floor(room / line) * line);
        }
    }
    auto box = std::make_shared<View>(Rect{0, 0, width, 0});
    box->backgroundColor = Color::white(0.97);
    box->layer.cornerRadius = 12;
    box->setClipsToBounds(true);
    double y = 15;
    auto addText = [&](const std::string& text, const Font& font, double height, Color color, bool topLine) {
        if (text.empty()) return;
        if (topLine) {
            auto line = std::make_shared<View>(Rect{0, y, width, 0.5});
            line->backgroundColor = Color::lightGrayColor();
            box->addSubview(line);
        }
        auto label = std::make_shared<Label>(Rect{15, y + (topLine ? 10 : 0), inner, height});
        label->setText(text);
        label->font = font;
        label->textColor = color;
        label->textAlignment = TextAlignment::Center;
        label->numberOfLines = 0;
        box->addSubview(label);
        y += height + (topLine ? 20 : 8);
    };
    addText(alert.alertTitle(), titleFont, titleHeight, Color::blackColor(), false);
    addText(alert.alertMessage(), messageFont, messageHeight, Color::blackColor(), false);
    y += 7;
    for (size_t i = 0; i < buttons.size(); ++i)
        addText(buttons[i], buttonFont, buttonHeights[i], Color::rgba(0, 0.478, 1), true);
    box->frame = {(screen.width - width) / 2, std::max(0.0, (screen.height - y) / 2), width, y};
    return box;
}

double screenScale() { return Screen::mainScreen().scale > 0 ? Screen::mainScreen().scale : 1; }

}  // namespace

std::shared_ptr<plat::Image> Driver::screenImage() const {
    auto* key = window();
    if (!key) return nullptr;
    const Size size = key->frame.size;
    const double scale = screenScale();
    // The windows are drawn one by one into pictures that are stacked in a frame of the
    // screen's size, so no window moves in its own tree. An alert in a window of its own is
    // drawn over the screen below it, as every alert is: its window's empty screen is not.
    const Window* base = key;
    if (onlyHostsAlerts(*key)) {
        if (auto* below = windowBelowAlerts()) base = below;
    }
    auto frame = std::make_shared<View>(Rect{{0, 0}, size});
    frame->backgroundColor = Color::blackColor();
    for (const auto& w : Application::sharedApplication().windows()) {
        if (w->hidden) continue;
        if (w.get() != base && (w->windowLevel <= base->windowLevel || onlyHostsAlerts(*w))) continue;
        if (auto picture = renderView(*w, w->frame.size, scale)) {
            auto layer = std::make_shared<ImageView>(std::move(picture));
            layer->frame = w->frame;
            frame->addSubview(layer);
        }
    }
    const auto alerts = Application::sharedApplication().visibleAlerts();
    for (const auto& a : alerts) {
        auto dim = std::make_shared<View>(Rect{{0, 0}, size});
        dim->backgroundColor = Color::blackColor().withAlpha(0.4);
        frame->addSubview(dim);
        frame->addSubview(alertBox(*a, size, scale));
    }
    return renderView(*frame, size, scale);
}

std::vector<std::string> Driver::screenProblems() const {
    auto* key = window();
    if (!key) return {};
    auto found = plat::ui::screenProblems(*key);
    // Each alert's box alone, drawn as the picture draws it: at the screen's scale, whose
    // hinted glyphs decide where its lines wrap.
    const double scale = screenScale();
    for (const auto& a : Application::sharedApplication().visibleAlerts()) {
        const auto box = alertBox(*a, key->frame.size, scale);
        for (auto& problem : plat::ui::screenProblems(*box, 3.0, scale)) found.push_back("alert: " + problem);
    }
    return found;
}

bool Driver::saveScreen(const std::string& path) {
    const auto picture = screenImage();
    if (!picture) return fail("CONSOLE_NO_SCREEN_TO_SAVE");
    const auto png = imagePNGRepresentation(*picture);
    if (!png) return fail("CONSOLE_SCREEN_NOT_DRAWN");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    out.close();
    if (!out) return fail("CONSOLE_CANNOT_WRITE", {files::quotedValue(path)});
    return true;
}

const Driver::Element* Driver::find(const std::vector<Element>& list, const std::string& what) const {
    // Nothing named is nothing found: an empty text would match the first unlabelled element.
    if (what.empty()) return nullptr;
    if (what.size() > 1 && what[0] == '#') {
        const int64_t tag = loose::integerValue(what.substr(1));
        for (const auto& e : list)
            if (e.tag == tag && (e.view || e.item)) return &e;
        for (const auto& e : list)
            if (e.view)
                if (auto v = e.view->viewWithTag(tag)) return &e;
    }
    const ShownName name(what);
    for (const auto& e : list)
        if (name.isText(e.text)) return &e;
    for (const auto& e : list)
        if (!e.identifier.empty() && e.identifier == what) return &e;
    for (const auto& e : list)
        if (name.isKeyOf(e.text)) return &e;
    return nullptr;
}

const Driver::Element* Driver::findWithinReach(const std::vector<Element>& list, const std::string& what) const {
    // With a pop-over up, a finger meets what lies on it (or beside its panel) before anything
    // it covers: a row of the pop-over goes before a covered element of the same name.
    if (popover()) {
        std::vector<Element> reachable;
        std::vector<size_t> at;
        for (size_t i = 0; i < list.size(); ++i) {
            if (coveringPopover(list[i])) continue;
            reachable.push_back(list[i]);
            at.push_back(i);
        }
        if (const Element* e = find(reachable, what)) return &list[at[static_cast<size_t>(e - reachable.data())]];
    }
    return find(list, what);
}

bool Driver::touch(const std::shared_ptr<View>& view, Point from, Point to, const std::function<TouchEnd()>& act) {
    if (!takesTouches()) return false;
    auto& app = Application::sharedApplication();
    const auto keep = view;
    Touch touch;
    touch.view = view;
    if (auto* key = window()) touch.window = std::static_pointer_cast<Window>(key->weak_from_this().lock());
    touch.timestamp = Clock::now();
    touch.phase = TouchPhase::Began;
    touch.locationInWindow = from;
    Event began;
    began.timestamp = touch.timestamp;
    began.touches = {touch};
    app.sendEvent(began);
    const TouchEnd end = act ? act() : TouchEnd::OnView;
    touch.phase = end == TouchEnd::OnView ? TouchPhase::Ended : TouchPhase::Cancelled;
    touch.locationInWindow = end == TouchEnd::OnView ? to : from;
    touch.timestamp = Clock::now();
    Event ended;
    ended.timestamp = touch.timestamp;
    ended.touches = {touch};
    app.sendEvent(ended);
    return true;
}

std::optional<bool> Driver::press(const std::shared_ptr<View>& view, const std::function<bool()>& act) {
    Point at{0, 0};
    if (view) {
        at = view->convertPointToView(view->bounds().center(), nullptr);
    } else if (auto& app = Application::sharedApplication(); app.isKeyboardVisible()) {
        at = app.keyboardFrame().center();
    } else if (auto* key = window()) {
        at = key->bounds().center();
    }
    bool done = false;
    if (!touch(view, at, at, [&] {
            done = act();
            return TouchEnd::Cancelled;
        }))
        return std::nullopt;
    return done;
}

std::shared_ptr<View> Driver::fingerOn(const std::string& what, const std::vector<View*>& candidates) const {
    if (!what.empty() && !candidates.empty()) return candidates.front()->weak_from_this().lock();
    if (auto* top = topScreen()) return top->view();
    auto* key = window();
    return key ? key->weak_from_this().lock() : nullptr;
}

bool Driver::pressOrFail(const std::shared_ptr<View>& view, const std::function<bool()>& act, std::string key,
                         std::vector<Problem> values) {
    const auto done = press(view, act);
    if (!done) return false;
    if (!*done) return fail(std::move(key), std::move(values));
    settle();
    return true;
}

bool Driver::tapView(const std::shared_ptr<View>& view) {
    if (!takesTouches()) return false;
    if (!view) return fail("CONSOLE_NOTHING_TO_TAP");
    if (!view->isVisibleOnScreen()) return fail("CONSOLE_NOT_VISIBLE");
    std::shared_ptr<View> target = view;
    while (target && !target->userInteractionEnabled) {
        View* up = target->superview();
        target = up ? up->shared_from_this() : nullptr;
    }
    if (!target) return fail("CONSOLE_TAKES_NO_TOUCHES");
    for (View* v = target.get(); v; v = v->superview())
        if (!v->userInteractionEnabled) return fail("CONSOLE_TAKES_NO_TOUCHES");
    if (const auto cover = modalOver(*target))
        return fail("CONSOLE_VIEW_UNDER_POPOVER", {Problem::verbatim(popoverName(*cover))});
    bool gestures = false;
    if (auto* control = dynamic_cast<Control*>(target.get())) {
        if (!control->enabled) return fail("CONSOLE_DISABLED");
        gestures = true;  // a control answers the touch itself
    } else {
        for (View* v = target.get(); v && !gestures; v = v->superview())
            for (const auto& g : v->gestureRecognizers())
                if (g->enabled) gestures = true;
    }
    // Without a gesture to see it, the row (or the search bar) under the finger takes the tap
    // as the stand-in plays it; otherwise the touch ends where it began and the view decides.
    const Point center = target->convertPointToView(target->bounds().center(), nullptr);
    if (!touch(target, center, center, [&] {
            if (!gestures)
                for (View* v = target.get(); v; v = v->superview())
                    if (v->driverTap()) return TouchEnd::Cancelled;
            return TouchEnd::OnView;
        }))
        return false;
    settle();
    return true;
}

namespace {

WebView* enclosingWebView(View* view) {
    for (View* v = view; v; v = v->superview())
        if (auto* web = dynamic_cast<WebView*>(v)) return web;
    return nullptr;
}

}  // namespace

bool Driver::withinReach(const Element& element, const std::string& what) {
    const auto cover = coveringPopover(element);
    if (!cover) return true;
    return fail("CONSOLE_UNDER_POPOVER", {Problem::verbatim(what), Problem::verbatim(popoverName(*cover))});
}

bool Driver::tapElement(const Element& e) {
    if (!e.enabled) return fail("CONSOLE_IS_DISABLED", {Problem::verbatim(e.text)});
    // A bar's buttons and tabs are pressed where the bar is.
    if (e.kind == "back") {
        auto* nav = dynamic_cast<NavigationController*>(e.owner);
        if (!nav) return fail("CONSOLE_NO_BACK_BUTTON");
        return pressOrFail(nav->navigationBar(), [nav] { return nav->tapBackButton(); }, "CONSOLE_NO_BACK_BUTTON");
    }
    if (e.item) {
        auto* nav = dynamic_cast<NavigationController*>(e.owner);
        const auto item = e.item;
        return pressOrFail(nav ? nav->navigationBar() : nullptr, [item] { return item->tap(); }, "CONSOLE_DID_NOTHING",
                           {Problem::verbatim(e.text)});
    }
    if (e.kind == "tab") {
        auto* tabs = dynamic_cast<TabBarController*>(e.owner);
        const size_t index = e.tabIndex;
        if (!tabs) return fail("CONSOLE_TAB_REFUSED");
        return pressOrFail(tabs->tabBar(), [tabs, index] { return tabs->selectTabByUser(index); }, "CONSOLE_TAB_REFUSED");
    }
    // A link or a form's button of a page: the page it leads to is waited for.
    WebView* web = e.view ? enclosingWebView(e.view.get()) : nullptr;
    if (!web || !web->fetchesPages) return tapView(e.view);
    const auto keep = web->shared_from_this();
    if (!tapView(e.view)) return false;
    waitForPage(*web);
    return true;
}

bool Driver::tap(const std::string& what) {
    if (what.empty()) return fail("CONSOLE_SAY_WHAT_TO_TAP");
    if (!ready()) return false;
    if (auto a = alert()) {
        auto titles = a->shownButtonTitles();
        const ShownName name(what);
        for (size_t i = 0; i < titles.size(); ++i)
            if (name.names(titles[i])) {
                if (!press(nullptr, [&a, i] { return a->tapShownButton(i); })) return false;
                settle();
                return true;
            }
        return fail("CONSOLE_ALERT_IN_WAY_OF", {Problem::verbatim(what)});
    }
    if (overlay()) return fail("CONSOLE_OVERLAY_TAKES_TOUCH", {Problem::verbatim(what)});
    auto list = elements();
    const Element* e = findWithinReach(list, what);
    if (!e) return fail("CONSOLE_NOTHING_CALLED", {Problem::verbatim(what)});
    if (!withinReach(*e, what)) return false;
    if (what.size() > 1 && what[0] == '#' && e->view && e->view->tag != loose::integerValue(what.substr(1)))
        return tapView(e->view->viewWithTag(loose::integerValue(what.substr(1))));
    return tapElement(*e);
}

namespace {

KeyboardType keyboardOf(Responder* focus) {
    if (auto* field = dynamic_cast<TextField*>(focus)) return field->keyboardType;
    if (auto* textView = dynamic_cast<TextView*>(focus)) return textView->keyboardType;
    return KeyboardType::Default;
}

Problem keyName(const std::string& key) {
    return key == "\n" ? Problem("CONSOLE_KEY_RETURN") : Problem("CONSOLE_QUOTED", {Problem::verbatim(key)});
}

}  // namespace

bool Driver::keyboardTakenByAlert() const {
    const auto shown = alert();
    if (!shown) return false;
    // A field of the alert itself keeps the keyboard.
    auto* focus = Responder::currentFirstResponder();
    for (const auto& f : shown->alertTextFields())
        if (f.get() == focus) return false;
    return true;
}

bool Driver::type(const std::string& text) { return typeKeys(text, true); }

bool Driver::typeOnHardwareKeyboard(const std::string& text) { return typeKeys(text, false); }

bool Driver::typeKeys(const std::string& text, bool onScreenKeyboard) {
    if (!ready()) return false;
    if (keyboardTakenByAlert()) return fail("CONSOLE_ALERT_NOTHING_TYPED");
    auto* focus = Responder::currentFirstResponder();
    if (!dynamic_cast<TextField*>(focus) && !dynamic_cast<TextView*>(focus)) return fail("CONSOLE_NO_FOCUSED_INPUT");
    const auto keys = keystrokes(text);
    // Every key is looked for before the first is pressed, so a refused text types nothing.
    const KeyboardType keyboard = onScreenKeyboard ? keyboardOf(focus) : KeyboardType::Default;
    for (const auto& key : keys)
        if (!Keyboard::offersKey(keyboard, key))
            return fail("CONSOLE_KEYBOARD_LACKS_KEY", {Problem(Keyboard::nameKey(keyboard)), keyName(key)});
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& key = keys[i];
        // What a key brings up (an alert, another input) decides where the next one goes.
        if (i > 0 && keyboardTakenByAlert())
            return fail("CONSOLE_ALERT_AFTER_KEYS",
                        {Problem::verbatim(std::to_string(i)), Problem::verbatim(std::to_string(keys.size()))});
        focus = Responder::currentFirstResponder();
        auto* field = dynamic_cast<TextField*>(focus);
        auto* textView = dynamic_cast<TextView*>(focus);
        if (!field && !textView) return fail("CONSOLE_FOCUS_LEFT_INPUT");
        if (onScreenKeyboard && !Keyboard::offersKey(keyboardOf(focus), key))
            return fail("CONSOLE_FOCUS_MOVED_LACKS_KEY", {Problem(Keyboard::nameKey(keyboardOf(focus))), keyName(key)});
        if (!press(nullptr, [&] {
                if (field) {
                    if (key == "\n")
                        field->tapReturnKey();
                    else
                        field->insertText(key);
                } else {
                    textView->insertText(key);
                }
                return true;
            }))
            return false;
        settle();
    }
    return true;
}

bool Driver::backspace(int count) {
    if (!ready()) return false;
    if (keyboardTakenByAlert()) return fail("CONSOLE_ALERT_NOTHING_DELETED");
    for (int i = 0; i < count; ++i) {
        if (i > 0 && keyboardTakenByAlert()) return fail("CONSOLE_ALERT_REST_NOT_DELETED");
        auto* focus = Responder::currentFirstResponder();
        auto* field = dynamic_cast<TextField*>(focus);
        auto* textView = dynamic_cast<TextView*>(focus);
        if (!field && !textView) return fail("CONSOLE_NO_FOCUSED_INPUT");
        if (!press(nullptr, [field, textView] {
                if (field)
                    field->deleteBackward();
                else
                    textView->deleteBackward();
                return true;
            }))
            return false;
        settle();
    }
    return true;
}

bool Driver::answerAlert(const std::string& buttonTitle) {
    if (!ready()) return false;
    auto a = alert();
    if (!a) return fail("CONSOLE_NO_ALERT");
    auto titles = a->shownButtonTitles();
    const ShownName name(buttonTitle);
    for (size_t i = 0; i < titles.size(); ++i)
        if (name.names(titles[i])) {
            return pressOrFail(nullptr, [&a, i] { return a->tapShownButton(i); }, "CONSOLE_IS_DISABLED",
                               {Problem::verbatim(buttonTitle)});
        }
    return fail("CONSOLE_ALERT_NO_BUTTON", {Problem::verbatim(buttonTitle)});
}

bool Driver::back() {
    if (!ready()) return false;
    if (alert()) return fail("CONSOLE_ALERT_IN_WAY");
    // A pop-over goes first, as with the escape gesture: it closes and the screen under it
    // stays where it is.
    if (const auto cover = popover()) {
        return pressOrFail(cover, [&cover] { return dynamic_cast<AccessibilityModal&>(*cover).accessibilityPerformEscape(); },
                           "CONSOLE_POPOVER_STAYS", {Problem::verbatim(popoverName(*cover))});
    }
    const auto list = elements();
    for (const auto& e : list)
        if (e.kind == "back") return tapElement(e);
    // A screen that puts its own button in place of the back button ("Back", "Home", "Cancel")
    // is left through it, as a person would. A tab's first screen has nowhere to go back to:
    // its left bar button is its own (the profile), not a way back.
    for (const auto& e : list) {
        if (e.kind != "nav-left") continue;
        if (isTabsFirstScreen(dynamic_cast<NavigationController*>(e.owner)))
            return fail("CONSOLE_FIRST_SCREEN_OF_TAB");
        return tapElement(e);
    }
    return fail("CONSOLE_NO_BACK_BUTTON");
}

bool Driver::swipe(const std::string& what, unsigned direction) {
    if (!ready()) return false;
    if (alert()) return fail("CONSOLE_ALERT_IN_WAY");
    auto list = elements();
    std::vector<std::shared_ptr<View>> starts;
    if (!what.empty()) {
        const Element* e = findWithinReach(list, what);
        if (!e || !e->view) return fail("CONSOLE_NOTHING_CALLED", {Problem::verbatim(what)});
        if (!withinReach(*e, what)) return false;
        starts.push_back(e->view);
    } else {
        for (const auto& e : list)
            if (e.view && !coveringPopover(e)) starts.push_back(e.view);
    }
    for (const auto& start : starts) {
        const auto swiped = swipeView(start, what.empty() ? nullptr : start.get(), direction);
        if (!swiped) return false;
        if (*swiped) {
            settle();
            return true;
        }
    }
    const std::string way = directionName(direction);
    if (what.empty()) return fail("CONSOLE_NOTHING_SWIPES", {Problem::verbatim(way)});
    return fail("CONSOLE_DOES_NOT_SWIPE", {Problem::verbatim(what), Problem::verbatim(way)});
}

// The swipe goes to the first view from the touched one up that takes it. chainStart is the
// view a person named; only a named row is swiped (to delete), never the first row found. A
// swipe recogniser or a row takes the finger's own movement; a carousel, a scroll view or a
// page control turns its page as the stand-in plays it.
std::optional<bool> Driver::swipeView(const std::shared_ptr<View>& view, View* chainStart, unsigned direction) {
    const Point from = view->convertPointToView(view->bounds().center(), nullptr);
    Point to = from;
    if (direction & SwipeDirection::Right) to.x += 100;
    if (direction & SwipeDirection::Left) to.x -= 100;
    if (direction & SwipeDirection::Down) to.y += 100;
    if (direction & SwipeDirection::Up) to.y -= 100;
    bool swiped = false;
    View* turned = nullptr;
    const bool touched = touch(view, from, to, [&] {
        for (View* v = view.get(); v; v = v->superview()) {
            for (const auto& g : v->gestureRecognizers()) {
                auto* recognizer = dynamic_cast<SwipeGestureRecognizer*>(g.get());
                if (recognizer && recognizer->enabled && (recognizer->direction & direction)) {
                    swiped = true;
                    return TouchEnd::OnView;
                }
            }
            if (dynamic_cast<TableView*>(v) && horizontal(direction) && chainStart && v != chainStart) {
                swiped = true;
                return TouchEnd::OnView;
            }
            if (auto* pages = dynamic_cast<PageControl*>(v); pages && horizontal(direction)) {
                const int64_t before = pages->currentPage;
                if (pages->userInteractionEnabled) pages->tapNext((direction & SwipeDirection::Left) != 0);
                if (pages->currentPage != before) {
                    swiped = true;
                    return TouchEnd::Cancelled;
                }
                continue;
            }
            const Point d = swipeDistance(*v, direction);
            if (v->driverScroll(d.x, d.y)) {
                swiped = true;
                turned = v;
                return TouchEnd::Cancelled;
            }
        }
        return TouchEnd::Cancelled;
    });
    if (!touched) return std::nullopt;
    if (turned) finishMoving(*turned);
    return swiped;
}

// A page turn or a drag ends on the clock; the next action sees where it came to rest.
void Driver::finishMoving(View& view) {
    auto keep = view.weak_from_this().lock();
    const auto moving = [&view] {
        if (auto* carousel = dynamic_cast<Carousel*>(&view)) return carousel->isScrolling() || carousel->isDragging();
        if (auto* scroll = dynamic_cast<ScrollView*>(&view)) return scroll->isDecelerating() || scroll->isDragging();
        return false;
    };
    for (int step = 0; step < 50 && moving(); ++step) wait(0.1);
}

std::optional<std::vector<View*>> Driver::movableCandidates(const std::string& what) {
    auto list = elements();
    std::vector<View*> candidates;
    if (!what.empty()) {
        const Element* e = findWithinReach(list, what);
        if (!e || !e->view) {
            fail("CONSOLE_NOTHING_CALLED", {Problem::verbatim(what)});
            return std::nullopt;
        }
        if (!withinReach(*e, what)) return std::nullopt;
        for (View* v = e->view.get(); v; v = v->superview()) candidates.push_back(v);
    } else {
        for (const auto& e : list)
            if (e.view && !coveringPopover(e))
                for (View* v = e.view.get(); v; v = v->superview()) candidates.push_back(v);
    }
    return candidates;
}

bool Driver::scroll(const std::string& what, double dy) {
    if (!ready()) return false;
    const auto candidates = movableCandidates(what);
    if (!candidates) return false;
    View* moved = nullptr;
    if (!press(fingerOn(what, *candidates), [&] {
            for (View* v : *candidates)
                if (v->driverScroll(0, dy)) {
                    moved = v;
                    return true;
                }
            return false;
        }))
        return false;
    if (!moved) return fail("CONSOLE_NOTHING_SCROLLS");
    finishMoving(*moved);
    settle();
    return true;
}

bool Driver::dragFirstList(const std::string& what, bool pulling,
                           const std::function<double(const ScrollView&)>& fingerDy, const char* nothing) {
    if (!ready()) return false;
    if (alert()) return fail("CONSOLE_ALERT_IN_WAY");
    const auto candidates = movableCandidates(what);
    if (!candidates) return false;
    std::shared_ptr<View> dragged;
    const auto pressed = press(fingerOn(what, *candidates), [&] {
        for (View* v : *candidates) {
            auto* scrollView = dynamic_cast<ScrollView*>(v);
            if (!scrollView || !scrollView->scrollEnabled || !scrollView->userInteractionEnabled) continue;
            if (pulling) {
                auto* control = scrollView->refreshControl.get();
                if (!control || !control->enabled) continue;
            }
            auto keep = scrollView->weak_from_this().lock();
            if (!scrollView->simulateDrag(Point{0, fingerDy(*scrollView)})) continue;
            dragged = keep;
            return true;
        }
        return false;
    });
    if (!pressed) return false;
    if (!dragged) return fail(nothing);
    finishMoving(*dragged);
    settle();
    return true;
}

bool Driver::drag(const std::string& what, double dy) {
    return dragFirstList(what, false, [dy](const ScrollView&) { return -dy; }, "CONSOLE_NOTHING_DRAGS");
}

bool Driver::pull(const std::string& what) {
    // Down from where the content rests to just past the distance that pulls the control.
    const auto past = [](const ScrollView& list) {
        return std::max(1.0, list.contentOffset().y + list.contentInset.top + ScrollView::kRefreshPullDistance + 1);
    };
    return dragFirstList(what, true, past, "CONSOLE_NOTHING_REFRESHES");
}

bool Driver::selectSegment(const std::string& title) {
    if (!ready()) return false;
    if (title.empty()) return fail("CONSOLE_SAY_WHICH_SEGMENT");
    if (alert()) return fail("CONSOLE_ALERT_IN_WAY");
    const ShownName name(title);
    for (const auto& e : elements()) {
        auto* segments = dynamic_cast<SegmentedControl*>(e.view.get());
        if (!segments) continue;
        for (size_t i = 0; i < segments->numberOfSegments(); ++i) {
            if (!name.names(segments->titleForSegmentAtIndex(i))) continue;
            if (!withinReach(e, title)) return false;
            return pressOrFail(e.view, [segments, i] { return segments->tapSegment(i); }, "CONSOLE_SEGMENT_DISABLED",
                               {Problem::verbatim(title)});
        }
    }
    return fail("CONSOLE_NO_SEGMENT", {Problem::verbatim(title)});
}

bool Driver::pickPhoto(const std::shared_ptr<plat::Image>& image) {
    if (!ready()) return false;
    auto* picker = dynamic_cast<ImagePickerController*>(topScreen());
    if (!picker) return fail("CONSOLE_NO_PHOTO_PICKER");
    auto keep = picker->weak_from_this().lock();
    if (!press(picker->view(), [&] {
            if (image)
                picker->simulatePickImage(image);
            else
                picker->simulatePickPreparedImage();
            return true;
        }))
        return false;
    settle();
    return true;
}

bool Driver::followLink(const std::string& url) {
    if (!ready()) return false;
    if (url.empty()) return fail("CONSOLE_SAY_WHICH_LINK");
    if (alert()) return fail("CONSOLE_ALERT_IN_WAY");
    std::shared_ptr<WebView> web;
    for (const auto& e : elements())
        if (!coveringPopover(e) && (web = std::dynamic_pointer_cast<WebView>(e.view))) break;
    if (!web) return fail("CONSOLE_NO_WEB_PAGE");
    if (!press(web, [&] {
            web->simulateNavigation(url);
            return true;
        }))
        return false;
    settle();
    if (web->fetchesPages) {
        waitForPage(*web);
        return true;
    }
    // The page the web view goes on to load (unless the application stopped the link) arrives.
    if (web->isLoading()) web->simulateFinish();
    settle();
    return true;
}

void Driver::waitForPage(WebView& web) {
    const auto keep = web.shared_from_this();
    RunLoop::main().runUntil([&web] { return !web.isLoading(); }, kPageSeconds);
    settle();
}

bool Driver::resignActive() {
    auto& app = Application::sharedApplication();
    if (app.applicationState() != ApplicationState::Active) return fail("CONSOLE_APP_NOT_ACTIVE");
    app.resignActive();
    settle();
    return true;
}

bool Driver::becomeActive() {
    auto& app = Application::sharedApplication();
    if (app.applicationState() == ApplicationState::Active) return fail("CONSOLE_APP_ALREADY_ACTIVE");
    if (app.applicationState() == ApplicationState::Background)
        return fail("CONSOLE_APP_IN_BACKGROUND");
    app.becomeActive();
    settle();
    return true;
}

bool Driver::enterBackground() {
    auto& app = Application::sharedApplication();
    if (app.applicationState() == ApplicationState::Background) return fail("CONSOLE_APP_ALREADY_BACKGROUND");
    app.enterBackground();
    settle();
    return true;
}

bool Driver::enterForeground() {
    auto& app = Application::sharedApplication();
    if (app.applicationState() != ApplicationState::Background) return fail("CONSOLE_APP_NOT_BACKGROUND");
    app.enterForeground();
    settle();
    return true;
}

bool Driver::answerPermission(const std::string& kind, bool grant) {
    using namespace plat::devices;
    if (kind == "contacts") {
        AddressBook::setPromptAnswer(grant);
        if (AddressBook::authorizationStatus() != AddressBookAuthorizationStatus::NotDetermined)
            AddressBook::setAuthorizationStatus(grant ? AddressBookAuthorizationStatus::Authorized
                                                      : AddressBookAuthorizationStatus::Denied);
    } else if (kind == "location") {
        LocationManager::setPromptAnswer(grant);
        if (LocationManager::authorizationStatus() != AuthorizationStatus::NotDetermined)
            LocationManager::setAuthorizationStatus(grant ? AuthorizationStatus::AuthorizedAlways
                                                          : AuthorizationStatus::Denied);
    } else if (kind == "photos") {
        AssetsLibrary::setPromptAnswer(grant);
        if (AssetsLibrary::authorizationStatus() != AssetsLibraryAuthorizationStatus::NotDetermined)
            AssetsLibrary::setAuthorizationStatus(grant ? AssetsLibraryAuthorizationStatus::Authorized
                                                        : AssetsLibraryAuthorizationStatus::Denied);
    } else if (kind == "notifications") {
        auto& center = plat::notify::UserNotificationCenter::currentNotificationCenter();
        center.setPromptAnswer(grant);
        if (center.settings().authorizationStatus != plat::notify::AuthorizationStatus::NotDetermined)
            center.setAuthorizationStatus(grant ? plat::notify::AuthorizationStatus::Authorized
                                                : plat::notify::AuthorizationStatus::Denied);
    } else if (kind == "bluetooth") {
        // The radio answers a central that may not use it as unauthorised.
        CentralManager::setRadioState(grant ? ManagerState::PoweredOn : ManagerState::Unauthorized);
    } else {
        return fail("CONSOLE_NO_PERMISSION", {Problem::verbatim(kind)});
    }
    settle();
    return true;
}

void Driver::setNetworkReachable(bool reachable) {
    plat::net::Reachability::setReachable(reachable);
    settle();
}

void Driver::setBluetoothPowered(bool on) {
    plat::devices::CentralManager::setRadioState(on ? plat::devices::ManagerState::PoweredOn
                                                    : plat::devices::ManagerState::PoweredOff);
    settle();
}

void Driver::wait(double seconds) {
    if (Clock::isManual()) {
        Clock::advance(seconds);
    } else {
        RunLoop::main().runUntil([] { return false; }, seconds);
    }
}

bool Driver::shows(const std::string& what) const {
    if (what.empty()) return false;
    if (screenIdentifier() == what) return true;
    if (auto* top = topScreen(); top && top->tabBarController() && top->tabBarController()->storyboardIdentifier == what)
        return true;
    const ShownName name(what);
    for (const auto& e : elements())
        if (name.names(e.text) || (!e.identifier.empty() && e.identifier == what)) return true;
    for (const auto& a : Application::sharedApplication().visibleAlerts()) {
        if (name.names(a->alertTitle()) || name.names(a->alertMessage())) return true;
        for (const auto& b : a->shownButtonTitles())
            if (name.names(b)) return true;
    }
    return notificationShows(what);
}

// The phone shows the newest notification too, on the lock screen as well and whatever covers
// the app's window: a script that answers it waits for its title, its text or an action.
bool Driver::notificationShows(const std::string& what) const {
    if (what.empty()) return false;
    auto& center = plat::notify::UserNotificationCenter::currentNotificationCenter();
    const auto delivered = center.deliveredNotifications();
    if (delivered.empty()) return false;
    const auto& content = delivered.back().request.content;
    const ShownName name(what);
    if (name.names(content.title) || name.names(content.body)) return true;
    for (const auto& category : center.categories()) {
        if (category.identifier != content.categoryIdentifier) continue;
        for (const auto& action : category.actions)
            if (action.identifier == what) return true;
    }
    return false;
}

bool Driver::waitFor(const std::string& what, double seconds) {
    if (what.empty()) return fail("CONSOLE_SAY_WHAT_TO_WAIT_FOR");
    // At rest: nothing moves, no overlay takes the touches and no request is under way whose
    // answer could still change the screen.
    const auto seen = [&] {
        return notificationShows(what) ||
               (!screenInMotion() && !overlay() && plat::net::HttpClient::transfersInFlight() == 0 && shows(what));
    };
    settle();
    bool found = seen();
    if (Clock::isManual()) {
        constexpr double kStep = 0.1;
        for (double waited = 0; !found && waited < seconds; waited += kStep) {
            Clock::advance(std::min(kStep, seconds - waited));
            found = seen();
        }
    } else {
        // A request's count drops on its worker before its answer reaches the main loop, so
        // the screen counts as shown once it still is after that answer has run.
        const double deadline = Clock::now() + seconds;
        for (;;) {
            if (found) {
                RunLoop::main().drain();
                if (seen()) break;
            }
            const double left = deadline - Clock::now();
            if (left <= 0) {
                found = false;
                break;
            }
            found = RunLoop::main().runUntil(seen, left);
        }
    }
    settle();
    if (found) return true;
    std::ostringstream number;
    number << seconds;
    const Problem within(seconds == 1 ? "CONSOLE_ONE_SECOND" : "CONSOLE_SECONDS", {Problem::verbatim(number.str())});
    return fail("CONSOLE_DID_NOT_SHOW",
                {Problem::verbatim(what), within, shows(what) ? Problem("CONSOLE_FREE_OF_OVERLAY") : Problem()});
}

void Driver::settle() {
    if (Clock::isManual()) {
        Clock::advance(0);
        return;
    }
    // On the real clock transitions end on their timers; the next action and the next look
    // at the screen see where they came to rest.
    RunLoop::main().drain();
    RunLoop::main().runUntil([] { return !screenInMotion(); }, kLongestMotion);
}

}  // namespace plat::ui
