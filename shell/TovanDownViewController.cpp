#include "shell/TovanDownViewController.h"

#include "core/Localized.h"
#include "platform/base/Settings.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

std::shared_ptr<plat::ui::Label> line(Rect frame, const std::string& text) {
    auto label = std::make_shared<plat::ui::Label>(frame);
    label->setText(text);
    label->textAlignment = plat::ui::TextAlignment::Center;
    label->font = Font::fontWithNameSize("FedraSansAltPro-Book", 15);
    label->adjustsFontSizeToFitWidth = true;
    return label;
}

}  // namespace

void TovanDownViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    designAllUI();
}

void TovanDownViewController::designAllUI() {
    const Rect screen = view()->bounds();
    const double width = screen.size.width;
    const double height = screen.size.height;
    const double ratio = AppDelegate::sharedDelegate().ratioHeight;
    view()->backgroundColor = Color::whiteColor();

    fullView = std::make_shared<plat::ui::View>(screen);
    view()->addSubview(fullView);
    dataView = std::make_shared<plat::ui::View>(Rect{0, height / 3, width, height / 3});
    dataView->backgroundColor = Color::clearColor();
    fullView->addSubview(dataView);

    infoLabel = line({0, 0, width, 20}, L("TOVAN_DOWN_SORRY_MESSAGE"));
    dataView->addSubview(infoLabel);
    tovanImage = plat::Image::imageNamed("sad_smiley");
    const double pictureHeight = tovanImage ? tovanImage->size.height : 0;
    tovanImageView = std::make_shared<plat::ui::ImageView>(Rect{0, 20 * ratio, width, pictureHeight});
    tovanImageView->image = tovanImage;
    tovanImageView->imageName = "sad_smiley";
    tovanImageView->contentMode = plat::ui::ContentMode::Center;
    tovanImageView->backgroundColor = Color::clearColor();
    dataView->addSubview(tovanImageView);
    infoLabel1 = line({0, tovanImageView->frame.maxY() + 10, width, 20}, L("TOVAN_DOWN_REMAINING_MESSAGE_INFO1"));
    dataView->addSubview(infoLabel1);
    infoLabel2 = line({0, infoLabel1->frame.maxY(), width, 20}, L("TOVAN_DOWN_REMAINING_MESSAGE_INFO2"));
    dataView->addSubview(infoLabel2);
    infoLabel3 = line({0, infoLabel2->frame.maxY(), width, 20}, "");
    dataView->addSubview(infoLabel3);

    btnNavigation = std::make_shared<plat::ui::Button>(Rect{25, height - 90 * ratio, width - 50, 45});
    btnNavigation->exclusiveTouch = true;
    btnNavigation->backgroundColor = Color::rgb255(0, 114, 114);
    btnNavigation->layer.cornerRadius = 3;
    // The title is a label over the button, as the layout draws it; the button carries the
    // same text for whoever reads it.
    auto title = std::make_shared<plat::ui::Label>(Rect{0, 0, width - 50, 45});
    title->setText(L("GO_TO_TOVAN_NO_TEXT"));
    title->textAlignment = plat::ui::TextAlignment::Center;
    title->font = Font::fontWithNameSize("FedraSansAltPro-Book", 20);
    title->textColor = Color::rgb255(249, 249, 249);
    title->backgroundColor = Color::clearColor();
    title->userInteractionEnabled = false;
    btnNavigation->setTitleForState(title->text(), plat::ui::ControlState::Normal);
    btnNavigation->setTitleColorForState(Color::clearColor(), plat::ui::ControlState::Normal);
    btnNavigation->addSubview(title);
    btnNavigation->accessibilityIdentifier = "goToTovanButton";
    btnNavigation->addTargetActionForControlEvents(
        this, [this](plat::ui::Control&) { navigateToTovanPage(); }, plat::ui::ControlEvents::TouchUpInside);
    fullView->addSubview(btnNavigation);
}

void TovanDownViewController::navigateToTovanPage() {
    // When the platform cannot open it, nothing else happens: the screen stays.
    plat::ui::Application::sharedApplication().openURL(plat::Settings::string("informationPageURL"));
}

}  // namespace tovan
