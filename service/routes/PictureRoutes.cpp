/*
 * Answers picture requests with PNG bytes that are mostly made on the spot from the requested id.
 * A handler reads the id from the JSON body or the query, and picturePngForId hashes it into one
 * flat colour. Only the photoId route looks further, asking the world for an uploaded picture
 * first. The two JSON routes send the PNG as base64 in an envelope, the page route as a raw body.
 */
#include "service/routes/PictureRoutes.h"

#include <functional>

#include "platform/base/LooseValue.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PixelBuffer.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/Replies.h"

namespace tovan::service {

namespace {

using detail::base64;
using detail::bodyOf;

// The id as the request sent it; empty when the body is not a JSON object or lacks it.
std::string idOf(const Request& request, const char* member) {
    const plat::Json body = bodyOf(request);
    if (!body.contains(member)) return {};
    return plat::loose::nullSafeMember(body, member);
}

constexpr int kNoPicture = 1001;

bool isPictureId(const std::string& id) { return plat::loose::integerValue(id) != 0; }

}  // namespace

plat::Bytes picturePngForId(const std::string& id) {
    // The three lowest hash bytes become red, green and blue: a hash ending in 0x123456 gives
    // (0x56, 0x34, 0x12). Ids whose hashes differ only in higher bits share a colour.
    const size_t hash = std::hash<std::string>{}(id);
    plat::PixelBuffer pixels(8, 8);
    pixels.fill({static_cast<uint8_t>(hash), static_cast<uint8_t>(hash >> 8), static_cast<uint8_t>(hash >> 16), 255});
    return plat::codec::encodePng(pixels).value_or(plat::Bytes{});
}

void installPictureRoutes(LocalService& service) {
    LocalService* owner = &service;
    // The pictures of the information card's pages, plain PNG over GET.
    service.setRoute("pages/infocard-picture", [](const Request& request) {
        Reply reply;
        // The prefix keeps a page's query from hashing as the same text as a bare id.
        const plat::Bytes png = picturePngForId("infocard-" + request.query);
        reply.headers = {{"Content-Type", "image/png"}};
        reply.body.assign(png.begin(), png.end());
        return reply;
    });
    service.setRoute("SplitBillGroup/fetchRequestedImage", [owner](const Request& request) {
        const std::string id = idOf(request, "photoId");
        // Uploads go first because their ids (9001 and up) are non-zero too and would otherwise
        // get the made-up colour.
        if (auto uploaded = owner->world().uploadedPicture(id)) {
            return detail::envelope(detail::kSuccess, {{"requestedImage", base64(*uploaded)}}, "Success");
        }
        if (!isPictureId(id)) {
            return detail::envelope(kNoPicture, {{"requestedImage", nullptr}}, "No picture");
        }
        return detail::envelope(detail::kSuccess, {{"requestedImage", base64(picturePngForId(id))}}, "Success");
    });
    service.setRoute("saleUnit/v1/image", [](const Request& request) {
        const std::string id = idOf(request, "logoId");
        if (!isPictureId(id)) {
            return detail::envelope(kNoPicture, nullptr, "No logo");
        }
        return detail::envelope(detail::kSuccess, {{"logoId", id}, {"logo", base64(picturePngForId(id))}}, "Success");
    });
}

}  // namespace tovan::service
