#pragma once
#include <memory>
#include <string>

namespace plat {
class Image;
}
namespace plat::ui {
class ImageView;
}

// Small helpers shared by the application's views.
namespace tovan::ViewHelpers {

// The width of the key window, or of the main screen when there is no key window.
double applicationWindowWidth();

// A picture of the application's resources; an empty picture stands in for a missing file, so
// a control or an animation keeps its frame count.
std::shared_ptr<plat::Image> picture(const std::string& name);

// Shows the application image `name` in `view` and records the name the driver reports.
void showImageNamed(plat::ui::ImageView& view, const std::string& name);

}  // namespace tovan::ViewHelpers
