#include "platform/ui/ImagePicker.h"

#include "platform/base/Device.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

namespace plat::ui {

namespace {

struct PickerState {
    AssetsLibraryAuthorizationStatus status = AssetsLibraryAuthorizationStatus::NotDetermined;
    bool promptAnswer = true;
    int prompts = 0;
    bool cameraAvailable = false;
    std::shared_ptr<plat::Image> imageToPick;
};

PickerState& state() {
    static PickerState* s = nullptr;
    if (!s) {
        s = new PickerState();
        ProcessState::registerReset([] {
            delete s;
            s = nullptr;
        });
    }
    return *s;
}

std::shared_ptr<plat::Image> defaultImage() {
    PixelBuffer pixels(640, 480);
    pixels.fill(PixelBuffer::Rgba{128, 128, 128, 255});
    return plat::Image::withPixels(std::move(pixels), 1.0);
}

// The picker is the system's own screen, so it speaks the phone's language, not the app's tables.
const char* pickerText(const char* english, const char* norwegian) {
    const auto language = Device::preferredLanguageCode();
    return language == "nb" || language == "no" || language == "nn" ? norwegian : english;
}

}  // namespace

AssetsLibraryAuthorizationStatus AssetsLibrary::authorizationStatus() { return state().status; }
void AssetsLibrary::setAuthorizationStatus(AssetsLibraryAuthorizationStatus status) { state().status = status; }
void AssetsLibrary::setPromptAnswer(bool grant) { state().promptAnswer = grant; }
int AssetsLibrary::promptCount() { return state().prompts; }

void AssetsLibrary::enumerateGroupsWithTypesUsingBlockFailureBlock(
    unsigned, std::function<void(const AssetsGroup*, bool*)> block, std::function<void(int64_t)> failure) {
    RunLoop::main().post([block = std::move(block), failure = std::move(failure)] {
        auto& s = state();
        if (s.status == AssetsLibraryAuthorizationStatus::NotDetermined) {
            ++s.prompts;
            s.status = s.promptAnswer ? AssetsLibraryAuthorizationStatus::Authorized
                                      : AssetsLibraryAuthorizationStatus::Denied;
        }
        if (s.status != AssetsLibraryAuthorizationStatus::Authorized) {
            if (failure)
                failure(s.status == AssetsLibraryAuthorizationStatus::Restricted ? kAccessGloballyDeniedError
                                                                                 : kAccessUserDeniedError);
            return;
        }
        if (!block) return;
        bool stop = false;
        const AssetsGroup groups[] = {{"Camera Roll", 1}};
        for (const auto& g : groups) {
            block(&g, &stop);
            if (stop) return;
        }
        block(nullptr, &stop);
    });
}

ImagePickerController::ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType type) {
    return type != ImagePickerControllerSourceType::Camera || state().cameraAvailable;
}

void ImagePickerController::setCameraAvailable(bool available) { state().cameraAvailable = available; }

void ImagePickerController::setImageToPick(std::shared_ptr<plat::Image> image) { state().imageToPick = std::move(image); }

void ImagePickerController::simulatePickImage(std::shared_ptr<plat::Image> image) {
    PickedMediaInfo info;
    info.originalImage = image;
    if (allowsEditing) info.editedImage = image;
    if (auto* d = delegate.as<ImagePickerControllerDidFinishPickingMediaWithInfo>())
        d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    else
        dismissViewControllerAnimatedCompletion(true);
}

void ImagePickerController::simulatePickPreparedImage() {
    simulatePickImage(state().imageToPick ? state().imageToPick : defaultImage());
}

void ImagePickerController::simulateCancel() {
    if (auto* d = delegate.as<ImagePickerControllerDidCancel>()) d->imagePickerControllerDidCancel(*this);
    else dismissViewControllerAnimatedCompletion(true);
}

void ImagePickerController::loadView() {
    ViewController::loadView();
    auto root = view();
    double width = root->frame.size.width > 0 ? root->frame.size.width : 320;
    auto cancel = Button::buttonWithType(ButtonType::System);
    cancel->frame = Rect{8, 20, 80, 44};
    cancel->setTitleForState(pickerText("Cancel", "Avbryt"), ControlState::Normal);
    cancel->addTargetActionForControlEvents(
        this, [this](Control&) { simulateCancel(); }, ControlEvents::TouchUpInside);
    root->addSubview(cancel);
    auto use = Button::buttonWithType(ButtonType::System);
    use->frame = Rect{width - 108, 20, 100, 44};
    use->setTitleForState(sourceType == ImagePickerControllerSourceType::Camera ? pickerText("Use Photo", "Bruk bilde")
                                                                             : pickerText("Choose", "Velg"),
                          ControlState::Normal);
    use->addTargetActionForControlEvents(
        this,
        [this](Control&) { simulatePickPreparedImage(); },
        ControlEvents::TouchUpInside);
    root->addSubview(use);
}

}  // namespace plat::ui
