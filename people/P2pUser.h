#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "core/store/HXDBDataBaseCacheProtocol.h"
#include "platform/ui/IndexPath.h"
#include "ui/TVNMenuProtocol.h"

namespace tovan {

// A person the user can pay, ask for money or chat with. Text fields hold a text or nothing.
class P2pUser : public HXDBDataBaseCacheProtocol, public TVNMenuProtocol {
public:
    std::optional<std::string> strProfileId;
    std::optional<std::string> strUserName;
    std::optional<std::string> strRegisterInP2P;
    std::optional<std::string> strMobileNumber;
    std::optional<std::string> profileStatus;
    std::optional<std::string> profilePhotoId;
    std::optional<std::string> ProfilePhotoUpdatedTime;
    // File path of the cached picture once it is loaded.
    std::optional<std::string> profileImage;
    bool isImageLoaded = false;
    bool isImageAvailable = false;

    // The person has a server picture: a photo id that is neither empty nor "0".
    bool isImageSentFromServer() const;
    // The mobile number: the person's identity in the recent-items lists.
    std::string fetchUniqueId() const override;

    // --- the menu strip
    // The list row that shows the person now (written by the strip).
    std::optional<plat::ui::IndexPath> index;
    // The user name, or "+47 " and the mobile number when the name is empty.
    std::string getMenuTitle() const override;
    std::string getMenuImageId() const override { return profilePhotoId.value_or(""); }
    // Called on the main thread with the person each time its picture has been loaded.
    using ImageUpdateCallback = std::function<void(P2pUser& person)>;
    void addImageUpdateCallback(ImageUpdateCallback callback);
    // The picture has been loaded: runs the callbacks.
    void imageDidUpdate();

private:
    std::vector<ImageUpdateCallback> imageUpdateCallbacks_;
};

}  // namespace tovan
