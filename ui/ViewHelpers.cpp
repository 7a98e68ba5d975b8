#include "ui/ViewHelpers.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace tovan::ViewHelpers {

double applicationWindowWidth() {
    if (auto* window = plat::ui::Application::sharedApplication().keyWindow()) return window->frame.size.width;
    return plat::ui::Screen::mainScreen().bounds.size.width;
}

std::shared_ptr<plat::Image> picture(const std::string& name) {
    if (auto image = plat::Image::imageNamed(name)) return image;
    return std::make_shared<plat::Image>();
}

void showImageNamed(plat::ui::ImageView& view, const std::string& name) {
    view.image = plat::Image::imageNamed(name);
    view.imageName = name;
}

}  // namespace tovan::ViewHelpers
