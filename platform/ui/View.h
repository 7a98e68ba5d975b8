#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

namespace plat {
class Image;  // platform/graphics/Image.h
struct Picture;  // platform/graphics/Picture.h
}

namespace plat::ui {

class GestureRecognizer;
class LayoutConstraint;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
    TopLeft, TopRight, BottomLeft, BottomRight
};

// Options of View::animate (bit set).
namespace AnimationOptions {
inline constexpr unsigned LayoutSubviews = 1u << 0;
inline constexpr unsigned AllowUserInteraction = 1u << 1;
inline constexpr unsigned BeginFromCurrentState = 1u << 2;
inline constexpr unsigned Repeat = 1u << 3;
inline constexpr unsigned Autoreverse = 1u << 4;
inline constexpr unsigned CurveEaseInOut = 0;
inline constexpr unsigned CurveEaseIn = 1u << 16;
inline constexpr unsigned CurveEaseOut = 2u << 16;
inline constexpr unsigned CurveLinear = 3u << 16;
inline constexpr unsigned TransitionFlipFromLeft = 1u << 20;
inline constexpr unsigned TransitionFlipFromRight = 2u << 20;
inline constexpr unsigned TransitionCurlUp = 3u << 20;
inline constexpr unsigned TransitionCurlDown = 4u << 20;
inline constexpr unsigned TransitionCrossDissolve = 5u << 20;
inline constexpr unsigned TransitionFlipFromTop = 6u << 20;
inline constexpr unsigned TransitionFlipFromBottom = 7u << 20;
}  // namespace AnimationOptions

// What a person sees of one view, for the driver's listing. kind is "label", "button",
// "field", "image", "switch", ... ; a view with nothing of its own answers nullopt.
struct VisibleElement {
    std::string kind;
    std::string text;
    std::string detail;   // state worth printing: "selected", "off", "3 of 5", ...
    bool enabled = true;
};

// A view of the retained tree. Properties are plain data; the tree, layout and animation
// are operations. Views are always held by std::shared_ptr (create them with make_shared).
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(Rect frame);
    ~View() override;

    // Geometry: frame in the superview's coordinates; bounds are (boundsOrigin, frame.size).
    Rect frame;
    Point boundsOrigin;
    AffineTransform transform;
    Rect bounds() const { return {boundsOrigin, frame.size}; }
    void setBounds(const Rect& bounds);  // keeps the centre
    Point center() const { return frame.center(); }
    void setCenter(Point center);

    bool hidden = false;
    double alpha = 1;
    std::optional<Color> backgroundColor;  // nullopt: clear
    std::optional<Color> tintColor;
    bool opaque = false;
    bool userInteractionEnabled = true;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    bool autoresizesSubviews = true;
    bool translatesAutoresizingMaskIntoConstraints = true;
    unsigned autoresizingMask = 0;
    ContentMode contentMode = ContentMode::ScaleToFill;
    int64_t tag = 0;
    std::string accessibilityIdentifier;
    std::string accessibilityLabel;
    bool isAccessibilityElement = false;
    Layer layer;

    bool clipsToBounds() const { return layer.masksToBounds; }
    void setClipsToBounds(bool clips) { layer.masksToBounds = clips; }

    // The tree.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Up-links are plain pointers: a view is owned by its superview, so the superview
    // outlives the link (and clears it when it goes).
    View* superview() const { return superview_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    // Depth first, this view included.
    std::shared_ptr<View> viewWithTag(int64_t tag);
    std::shared_ptr<View> viewWithAccessibilityIdentifier(const std::string& identifier);
    bool isDescendantOfView(const View* view) const;
    // The window this view is in, if any.
    Window* window() const;
    // Hidden or transparent itself or through an ancestor, or in no window.
    bool isVisibleOnScreen() const;

    // The controller whose root view this is (set by ViewController).
    ViewController* viewController() const;

    // Layout.
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // Runs layoutSubviews here when layout is needed, then in every subview.
    void layoutIfNeeded();
    virtual void layoutSubviews();
    virtual Size sizeThatFits(Size size) const { return frame.size; }
    void sizeToFit();
    virtual Size intrinsicContentSize() const { return {-1, -1}; }
    virtual void setNeedsDisplay() {}
    // A view that draws itself keeps what its last display pass drew (in its own coordinates),
    // so that a picture of the screen shows it; nullptr for the views that do not.
    virtual const plat::Picture* ownDrawing() const { return nullptr; }
    void endEditing(bool force);  // resigns a first responder among this view and its subviews

    // Hooks around moves in the tree.
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) {}
    virtual void willRemoveSubview(View* subview) {}

    // Coordinates.
    Point convertPointToView(Point point, const View* view) const;     // view null: the window
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;
    // Deepest visible, interactive descendant containing the point (in this view's coordinates).
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;

    // Constraints are named numeric constants; changes take effect at the next layout.
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
    void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    // Searches this view and its subviews.
    std::shared_ptr<LayoutConstraint> constraintWithIdentifier(const std::string& identifier) const;

    // Gestures.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);

    // Animations: the changes apply at once; the completion runs with finished YES on the
    // clock after delay + duration (at the next turn when both are 0).
    static void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = nullptr);
    static void animateWithDurationAnimations(double duration, const std::function<void()>& animations);
    static void animateWithDurationAnimationsCompletion(double duration, const std::function<void()>& animations,
                                                        std::function<void(bool)> completion);
    static void animateWithDurationDelayOptionsAnimationsCompletion(double duration, double delay, unsigned options,
                                                                    const std::function<void()>& animations,
                                                                    std::function<void(bool)> completion);
    static void animateWithDurationDelayUsingSpringWithDampingInitialSpringVelocityOptionsAnimationsCompletion(
        double duration, double delay, double damping, double velocity, unsigned options,
        const std::function<void()>& animations, std::function<void(bool)> completion);
    static void transitionWithViewDurationOptionsAnimationsCompletion(const std::shared_ptr<View>& view, double duration,
                                                                      unsigned options,
                                                                      const std::function<void()>& animations,
                                                                      std::function<void(bool)> completion);
    static void performWithoutAnimation(const std::function<void()>& actions);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // Animation blocks whose completion has not run yet.
    static int runningAnimationCount();

    // The driver.
    virtual std::optional<VisibleElement> visibleElement() const { return std::nullopt; }
    // False for views that list their content themselves (the driver does not walk into them).
    virtual bool driverWalksSubviews() const { return true; }
    // A tap the view handles itself when the driver taps it (cells select their row). True when handled.
    virtual bool driverTap() { return false; }
    // Scrolls content by the given points when the view scrolls (lists). True when it moved.
    virtual bool driverScroll(double dx, double dy) { return false; }

    Responder* nextResponder() const override;

private:
    friend class ViewController;
    void setSuperview(View* superview);
    void notifyMovedToWindow();
    Point originInWindow() const;

    std::vector<std::shared_ptr<View>> subviews_;
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    ViewController* viewController_ = nullptr;
    bool needsLayout_ = true;
};

}  // namespace plat::ui
