#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Object.h"
#include "platform/ui/ViewController.h"

namespace plat {
class Image;
}

namespace plat::ui {

class ImagePickerController;

enum class ImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class ImagePickerControllerCameraDevice { Rear = 0, Front = 1 };

// Keys of the picked media's info.
inline constexpr const char* ImagePickerControllerMediaType = "UIImagePickerControllerMediaType";
inline constexpr const char* ImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";
inline constexpr const char* ImagePickerControllerEditedImage = "UIImagePickerControllerEditedImage";

struct PickedMediaInfo {
    std::string mediaType = "public.image";
    std::shared_ptr<plat::Image> originalImage;
    std::shared_ptr<plat::Image> editedImage;  // only when the picker allows editing
};

// The platform's photo-library permission (the asset library's authorisation).
enum class AssetsLibraryAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

struct AssetsGroup {
    std::string name;
    int64_t numberOfAssets = 0;
};

// The photo library. Enumerating its groups while the permission is undecided makes the
// platform ask the person; the answer (set by tests and the driver with setPromptAnswer,
// granted unless told otherwise) arrives on the main loop at its next turn. A granted
// library calls the block once per group and then once with null (unless *stop was set);
// a refused one calls the failure block with code -3311 (user denied).
class AssetsLibrary {
public:
    static constexpr int64_t kAccessUserDeniedError = -3311;
    static constexpr int64_t kAccessGloballyDeniedError = -3312;

    static AssetsLibraryAuthorizationStatus authorizationStatus();
    // For tests and the driver.
    static void setAuthorizationStatus(AssetsLibraryAuthorizationStatus status);
    static void setPromptAnswer(bool grant);
    static int promptCount();

    void enumerateGroupsWithTypesUsingBlockFailureBlock(
        unsigned types, std::function<void(const AssetsGroup* group, bool* stop)> block,
        std::function<void(int64_t errorCode)> failure);
};

// Not answered: the picker dismisses itself, as the platform's does.
class ImagePickerControllerDelegate : public virtual Object {};
class ImagePickerControllerDidFinishPickingMediaWithInfo {
public:
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                    const PickedMediaInfo& info) = 0;
};
class ImagePickerControllerDidCancel {
public:
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

// The system's photo picker screen. Its view shows a Cancel button and a Use Photo button
// that picks the prepared image, so the driver can work it like a person; tests call
// simulatePickImage and simulateCancel.
class ImagePickerController : public ViewController {
public:
    ImagePickerController();

    ImagePickerControllerSourceType sourceType = ImagePickerControllerSourceType::PhotoLibrary;
    ImagePickerControllerCameraDevice cameraDevice = ImagePickerControllerCameraDevice::Rear;
    bool allowsEditing = false;
    std::vector<std::string> mediaTypes{"public.image"};
    Weak<ImagePickerControllerDelegate> delegate;

    // Camera availability is per device; the photo library and album are always there.
    static bool isSourceTypeAvailable(ImagePickerControllerSourceType type);
    static void setCameraAvailable(bool available);  // tests and the driver; default no camera
    // The image "Use Photo" picks (a 640 x 480 grey picture unless set).
    static void setImageToPick(std::shared_ptr<plat::Image> image);

    void simulatePickImage(std::shared_ptr<plat::Image> image);
    // What "Use Photo" does: picks the prepared image.
    void simulatePickPreparedImage();
    void simulateCancel();

    void loadView() override;
};

}  // namespace plat::ui
