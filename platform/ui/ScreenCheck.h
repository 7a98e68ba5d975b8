#pragma once
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace plat {
class Image;
}

namespace plat::ui {

class View;

// Texts of a drawn picture whose colour stands out less than minimum:1 from what lies under
// them, one line each: the text, its ratio and its rectangle. Texts covered or blurred by
// something drawn later, or set back under a shade across the whole of content (the screen
// between its bars; empty: the whole picture), are not judged.
std::vector<std::string> textsBelowContrast(const plat::Image& image, double minimum, Rect content = {});

// What keeps a person from reading a window, one line per problem: a text below
// minimumContrast:1, a text that does not fit its frame and shows cut, and an element (a text,
// button, picture, field, switch or segment bar) lying under the navigation bar, the status
// bar above it or the tab bar. Content a person scrolled under the navigation bar, a list's
// rows below the tab bar (scrolling brings them up), a picture across the window's width
// from its top under a see-through navigation bar (NavigationBar::seeThrough, a backdrop), and
// texts under a shade across the whole window between its bars (a loader's dimming, or the
// backdrop a pop-over lays over the screen: they are read once it is gone) or under a blur view
// are not counted.
// The window is drawn at scale (a box drawn at the screen's scale is judged as drawn there).
std::vector<std::string> screenProblems(const View& window, double minimumContrast = 3.0, double scale = 1);

}  // namespace plat::ui
