#pragma once
#include <string>

#include "platform/base/Types.h"

namespace tovan::service {

class LocalService;

// The picture requests: "SplitBillGroup/fetchRequestedImage" (a person's, a group's or the
// user's picture by "photoId") and "saleUnit/v1/image" (a merchant's logo by "logoId"). Each
// non-zero id has its own small PNG picture.
void installPictureRoutes(LocalService& service);

// The PNG picture the service serves for an id: 8 x 8 pixels of a colour made from the id.
plat::Bytes picturePngForId(const std::string& id);

}  // namespace tovan::service
