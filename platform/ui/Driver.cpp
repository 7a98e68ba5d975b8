#include "platform/ui/Driver.h"

#include <cmath>
#include <sstream>

#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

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

void addBarElements(NavigationController& nav, std::vector<Driver::Element>& out) {
    auto top = nav.topViewController();
    if (!top || nav.isNavigationBarHidden()) return;
    const NavigationItem& item = top->navigationItem;
    const auto& stack = nav.viewControllers();
    if (!item.leftBarButtonItems.empty()) {
        for (const auto& left : item.leftBarButtonItems)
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

}  // namespace

bool Driver::fail(std::string message) {
    lastError = std::move(message);
    return false;
}

Window* Driver::window() const { return Application::sharedApplication().keyWindow(); }

ViewController* Driver::topScreen() const {
    auto* w = window();
    if (!w) return nullptr;
    ViewController* top = w->topViewController();
    // An alert or share sheet is presented over the screen it belongs to.
    while (top && dynamic_cast<Alert*>(top) && top->presentingViewController()) {
        ViewController* below = top->presentingViewController();
        top = below->visibleContentController();
    }
    return top;
}

std::string Driver::screenIdentifier() const {
    auto* top = topScreen();
    if (!top) return "-";
    if (!top->storyboardIdentifier.empty()) return top->storyboardIdentifier;
    if (!top->restorationIdentifier.empty()) return top->restorationIdentifier;
    return "-";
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
    for (const auto& e : elements()) {
        os << e.kind << " " << quoted(e.text);
        if (!e.detail.empty()) os << " " << e.detail;
        if (!e.enabled) os << " disabled";
        os << "\n";
    }
    for (const auto& a : Application::sharedApplication().visibleAlerts()) {
        os << a->kind() << " " << quoted(a->alertTitle()) << "\n";
        if (!a->alertMessage().empty()) os << "  message " << quoted(a->alertMessage()) << "\n";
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

const Driver::Element* Driver::find(const std::vector<Element>& list, const std::string& what) const {
    if (what.size() > 1 && what[0] == '#') {
        const int64_t tag = loose::integerValue(what.substr(1));
        for (const auto& e : list)
            if (e.tag == tag && (e.view || e.item)) return &e;
        for (const auto& e : list)
            if (e.view)
                if (auto v = e.view->viewWithTag(tag)) return &e;
    }
    for (const auto& e : list)
        if (e.text == what) return &e;
    for (const auto& e : list)
        if (!e.identifier.empty() && e.identifier == what) return &e;
    return nullptr;
}

void Driver::sendTouches(const std::shared_ptr<View>& view, Point from, Point to) {
    auto& app = Application::sharedApplication();
    Touch touch;
    touch.view = view;
    touch.timestamp = Clock::now();
    touch.phase = TouchPhase::Began;
    touch.locationInWindow = from;
    Event began;
    began.timestamp = touch.timestamp;
    began.touches = {touch};
    app.sendEvent(began);
    touch.phase = TouchPhase::Ended;
    touch.locationInWindow = to;
    Event ended;
    ended.timestamp = touch.timestamp;
    ended.touches = {touch};
    app.sendEvent(ended);
}

bool Driver::tapView(const std::shared_ptr<View>& view) {
    if (!view) return fail("nothing to tap");
    if (!view->isVisibleOnScreen()) return fail("not visible");
    std::shared_ptr<View> target = view;
    while (target && !target->userInteractionEnabled) {
        View* up = target->superview();
        target = up ? up->shared_from_this() : nullptr;
    }
    if (!target) return fail("does not take touches");
    for (View* v = target.get(); v; v = v->superview())
        if (!v->userInteractionEnabled) return fail("does not take touches");
    if (Application::sharedApplication().isIgnoringInteractionEvents()) return fail("touches are ignored");
    if (auto* control = dynamic_cast<Control*>(target.get())) {
        if (!control->enabled) return fail("disabled");
    } else {
        bool gestures = false;
        for (View* v = target.get(); v && !gestures; v = v->superview())
            for (const auto& g : v->gestureRecognizers())
                if (g->enabled) gestures = true;
        if (!gestures)
            for (View* v = target.get(); v; v = v->superview())
                if (v->driverTap()) {
                    settle();
                    return true;
                }
    }
    const Point center = target->convertPointToView(target->bounds().center(), nullptr);
    sendTouches(target, center, center);
    settle();
    return true;
}

bool Driver::tapElement(const Element& e) {
    if (!e.enabled) return fail("\"" + e.text + "\" is disabled");
    if (e.kind == "back") {
        auto* nav = dynamic_cast<NavigationController*>(e.owner);
        if (!nav || !nav->tapBackButton()) return fail("no back button");
        settle();
        return true;
    }
    if (e.item) {
        if (!e.item->tap()) return fail("\"" + e.text + "\" did nothing");
        settle();
        return true;
    }
    if (e.kind == "tab") {
        auto* tabs = dynamic_cast<TabBarController*>(e.owner);
        if (!tabs || !tabs->selectTabByUser(e.tabIndex)) return fail("tab refused");
        settle();
        return true;
    }
    return tapView(e.view);
}

bool Driver::tap(const std::string& what) {
    settle();
    if (auto a = alert()) {
        auto titles = a->shownButtonTitles();
        for (size_t i = 0; i < titles.size(); ++i)
            if (titles[i] == what) {
                a->tapShownButton(i);
                settle();
                return true;
            }
        return fail("an alert is in the way of \"" + what + "\"");
    }
    auto list = elements();
    const Element* e = find(list, what);
    if (!e) return fail("nothing called \"" + what + "\" on the screen");
    if (what.size() > 1 && what[0] == '#' && e->view && e->view->tag != loose::integerValue(what.substr(1)))
        return tapView(e->view->viewWithTag(loose::integerValue(what.substr(1))));
    return tapElement(*e);
}

bool Driver::type(const std::string& text) {
    settle();
    auto* focus = Responder::currentFirstResponder();
    auto* field = dynamic_cast<TextField*>(focus);
    auto* textView = dynamic_cast<TextView*>(focus);
    if (!field && !textView) return fail("no text input has the focus");
    for (const auto& key : keystrokes(text)) {
        focus = Responder::currentFirstResponder();
        field = dynamic_cast<TextField*>(focus);
        textView = dynamic_cast<TextView*>(focus);
        if (field) {
            if (key == "\n")
                field->tapReturnKey();
            else
                field->insertText(key);
        } else if (textView) {
            textView->insertText(key);
        } else {
            return fail("the focus left the input while typing");
        }
        settle();
    }
    return true;
}

bool Driver::backspace(int count) {
    for (int i = 0; i < count; ++i) {
        auto* focus = Responder::currentFirstResponder();
        if (auto* field = dynamic_cast<TextField*>(focus))
            field->deleteBackward();
        else if (auto* textView = dynamic_cast<TextView*>(focus))
            textView->deleteBackward();
        else
            return fail("no text input has the focus");
        settle();
    }
    return true;
}

bool Driver::answerAlert(const std::string& buttonTitle) {
    settle();
    auto a = alert();
    if (!a) return fail("no alert is shown");
    auto titles = a->shownButtonTitles();
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == buttonTitle) {
            if (!a->tapShownButton(i)) return fail("\"" + buttonTitle + "\" is disabled");
            settle();
            return true;
        }
    return fail("the alert has no button \"" + buttonTitle + "\"");
}

bool Driver::back() {
    settle();
    if (alert()) return fail("an alert is in the way");
    for (const auto& e : elements())
        if (e.kind == "back") return tapElement(e);
    return fail("no back button");
}

bool Driver::swipe(const std::string& what, unsigned direction) {
    settle();
    if (alert()) return fail("an alert is in the way");
    auto list = elements();
    const Element* e = find(list, what);
    if (!e || !e->view) return fail("nothing called \"" + what + "\" on the screen");
    auto view = e->view;
    const Point c = view->convertPointToView(view->bounds().center(), nullptr);
    Point to = c;
    if (direction & SwipeDirection::Right) to.x += 100;
    if (direction & SwipeDirection::Left) to.x -= 100;
    if (direction & SwipeDirection::Down) to.y += 100;
    if (direction & SwipeDirection::Up) to.y -= 100;
    sendTouches(view, c, to);
    settle();
    return true;
}

bool Driver::scroll(const std::string& what, double dy) {
    settle();
    auto list = elements();
    std::shared_ptr<View> start;
    if (!what.empty()) {
        const Element* e = find(list, what);
        if (!e || !e->view) return fail("nothing called \"" + what + "\" on the screen");
        start = e->view;
    }
    std::vector<View*> candidates;
    if (start) {
        for (View* v = start.get(); v; v = v->superview()) candidates.push_back(v);
    } else {
        for (const auto& e : list)
            if (e.view)
                for (View* v = e.view.get(); v; v = v->superview()) candidates.push_back(v);
    }
    for (View* v : candidates)
        if (v->driverScroll(0, dy)) {
            settle();
            return true;
        }
    return fail("nothing scrolls there");
}

void Driver::wait(double seconds) {
    if (Clock::isManual()) {
        Clock::advance(seconds);
    } else {
        RunLoop::main().runUntil([] { return false; }, seconds);
    }
}

void Driver::settle() {
    if (Clock::isManual())
        Clock::advance(0);
    else
        RunLoop::main().drain();
}

}  // namespace plat::ui
