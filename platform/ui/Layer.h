#pragma once
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace plat::ui {

// A recorded layer animation or transition. Nothing is drawn; the animation is kept under
// its key until it completes on the clock (duration × repeats, twice when it autoreverses,
// after beginTimeOffset), or is removed.
struct Animation {
    std::string keyPath;       // "opacity", "transform.rotation.z", "position", ...
    std::string type;          // transitions: "fade", "push", "moveIn", "reveal"
    std::string subtype;       // transitions: "fromLeft", "fromRight", "fromTop", "fromBottom"
    double duration = 0.25;
    double beginTimeOffset = 0;
    double repeatCount = 0;    // HUGE_VAL (infinity) repeats for ever
    bool autoreverses = false;
    bool removedOnCompletion = true;
    double fromValue = 0, toValue = 0, byValue = 0;
    std::optional<Point> fromPoint, toPoint;  // point-valued key paths ("position")
    // Transitions: the part of the transition that runs; an end below the start runs it
    // backwards.
    double startProgress = 0, endProgress = 1;
    std::vector<double> values;  // key-frame values
    std::string timingFunction;  // "linear", "easeIn", "easeOut", "easeInEaseOut", "default"
    std::function<void(bool finished)> completion;  // the animation delegate's did-stop

    static Animation basic(std::string keyPath) { Animation a; a.keyPath = std::move(keyPath); return a; }
    static Animation transition(std::string type, std::string subtype = {}) {
        Animation a; a.type = std::move(type); a.subtype = std::move(subtype); return a;
    }
    // Seconds until it completes; infinity when it repeats for ever.
    double totalDuration() const;
};

class Layer {
public:
    Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    ~Layer();

    double cornerRadius = 0;
    double borderWidth = 0;
    Color borderColor = Color::blackColor();
    bool masksToBounds = false;
    Color shadowColor = Color::blackColor();
    double shadowOpacity = 0;
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    double zPosition = 0;
    std::string name;
    // Geometry and fill of a layer that stands on its own, such as a sublayer. The layer a
    // view carries leaves these to its view (frame and background colour live there).
    Rect frame;
    std::optional<Color> backgroundColor;
    // A gradient layer's colours, top to bottom; empty for a plain layer.
    std::vector<Color> colors;

    // Sublayers, bottom to top. Adding puts the layer on top (one already here moves there).
    // Null, this layer and a layer that contains this one are refused, so no layer ever
    // contains itself.
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);

    // A key that is already in use replaces that animation (its completion gets finished NO).
    // An empty key gets a generated one, returned.
    std::string addAnimationForKey(Animation animation, const std::string& key);
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;  // in order of adding
    const Animation* animationForKey(const std::string& key) const;

    struct State;
private:
    bool contains(const Layer* layer) const;

    std::shared_ptr<State> state_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
};

}  // namespace plat::ui
