#pragma once
#include "platform/ui/View.h"

namespace plat::ui {

enum class BlurEffectStyle { ExtraLight, Light, Dark };

// The platform's blur view: what lies under it shows blurred, too soft to read, under its
// style's tint. Its background colour and subviews draw over the blur as a plain view's do; its
// alpha fades the tint and what it draws over the blur, never the blur itself.
class VisualEffectView : public View {
public:
    explicit VisualEffectView(BlurEffectStyle style, Rect frame = {}) : View(frame), effectStyle(style) {}
    BlurEffectStyle effectStyle;
};

}  // namespace plat::ui
