#include <gtest/gtest.h>

#include "platform/base/Device.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePicker.h"
#include "tests/support/TovanTest.h"

namespace {

using namespace plat::ui;

struct Screen : ImagePickerControllerDelegate, ImagePickerControllerDidFinishPickingMediaWithInfo,
                ImagePickerControllerDidCancel {
    std::shared_ptr<plat::Image> picked;
    std::shared_ptr<plat::Image> edited;
    int cancels = 0;
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&, const PickedMediaInfo& info) override {
        picked = info.originalImage;
        edited = info.editedImage;
    }
    void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancels; }
};

using ImagePickerTest = tovan::test::TovanTest;

std::shared_ptr<Button> buttonTitled(ViewController& vc, const std::string& title) {
    for (auto& v : vc.view()->subviews())
        if (auto b = std::dynamic_pointer_cast<Button>(v); b && b->currentTitle() == title) return b;
    return nullptr;
}

TEST_F(ImagePickerTest, PickAndCancelReachTheDelegate) {
    Screen screen;
    auto picker = std::make_shared<ImagePickerController>();
    picker->delegate = &screen;
    picker->allowsEditing = true;
    auto image = plat::Image::withPixels(plat::PixelBuffer(300, 200), 2.0);
    picker->simulatePickImage(image);
    EXPECT_EQ(screen.picked, image);
    EXPECT_EQ(screen.edited, image);

    picker->simulateCancel();
    EXPECT_EQ(screen.cancels, 1);

    // A person works the picker screen through its buttons.
    Screen person;
    auto second = std::make_shared<ImagePickerController>();
    second->delegate = &person;
    ImagePickerController::setImageToPick(image);
    ASSERT_TRUE(buttonTitled(*second, "Choose"));
    buttonTitled(*second, "Choose")->sendActionsForControlEvents(ControlEvents::TouchUpInside);
    EXPECT_EQ(person.picked, image);
    EXPECT_EQ(person.edited, nullptr) << "no editing allowed";
    buttonTitled(*second, "Cancel")->sendActionsForControlEvents(ControlEvents::TouchUpInside);
    EXPECT_EQ(person.cancels, 1);

    // The picker is the phone's screen: on a Norwegian phone it speaks Norwegian.
    plat::Device::setPreferredLanguages({"nb-NO"});
    auto norwegian = std::make_shared<ImagePickerController>();
    norwegian->delegate = &person;
    EXPECT_TRUE(buttonTitled(*norwegian, "Velg"));
    EXPECT_TRUE(buttonTitled(*norwegian, "Avbryt"));
}

TEST_F(ImagePickerTest, CameraAvailabilityIsPerDevice) {
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType::PhotoLibrary));
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType::Camera));
    ImagePickerController::setCameraAvailable(true);
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType::Camera));
}

TEST_F(ImagePickerTest, UndecidedLibraryAsksOnceAndFollowsTheAnswer) {
    EXPECT_EQ(AssetsLibrary::authorizationStatus(), AssetsLibraryAuthorizationStatus::NotDetermined);
    AssetsLibrary::setPromptAnswer(false);
    AssetsLibrary library;
    int64_t failure = 0;
    int groups = 0;
    library.enumerateGroupsWithTypesUsingBlockFailureBlock(
        0, [&](const AssetsGroup*, bool*) { ++groups; }, [&](int64_t code) { failure = code; });
    EXPECT_EQ(failure, 0) << "the answer comes on the loop";
    plat::RunLoop::main().drain();
    EXPECT_EQ(failure, AssetsLibrary::kAccessUserDeniedError);
    EXPECT_EQ(AssetsLibrary::authorizationStatus(), AssetsLibraryAuthorizationStatus::Denied);

    // Decided: no second prompt; a granted library lists its groups, then null, unless stopped.
    AssetsLibrary::setAuthorizationStatus(AssetsLibraryAuthorizationStatus::Authorized);
    std::vector<bool> seen;
    library.enumerateGroupsWithTypesUsingBlockFailureBlock(
        0, [&](const AssetsGroup* g, bool* stop) { seen.push_back(g != nullptr); }, nullptr);
    library.enumerateGroupsWithTypesUsingBlockFailureBlock(
        0,
        [&](const AssetsGroup*, bool* stop) {
            ++groups;
            *stop = true;
        },
        nullptr);
    plat::RunLoop::main().drain();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(AssetsLibrary::promptCount(), 1);
}

}  // namespace
