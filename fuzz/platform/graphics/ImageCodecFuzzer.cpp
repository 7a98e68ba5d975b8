// PNG and JPEG decoding of downloaded pictures: any bytes give a picture or nothing, and a
// small picture decoded survives a PNG round trip unchanged and a JPEG one in shape.
#include <fuzzer/FuzzedDataProvider.h>

#include "platform/graphics/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace codec = plat::codec;
    FuzzedDataProvider input(data, size);
    const int decoder = input.ConsumeIntegralInRange(0, 2);
    const plat::Bytes bytes = input.ConsumeRemainingBytes<uint8_t>();
    std::optional<plat::PixelBuffer> picture;
    switch (decoder) {
        case 0: picture = codec::decode(bytes); break;
        case 1: picture = codec::decodePng(bytes); break;
        default: picture = codec::decodeJpeg(bytes); break;
    }
    if (!picture) return 0;
    if (picture->empty() || picture->byteCount() != size_t(picture->width()) * picture->height() * 4) __builtin_trap();
    if (size_t(picture->width()) * picture->height() > 64 * 64) return 0;
    const auto png = codec::encodePng(*picture);
    if (!png || codec::sniff(*png) != codec::Format::Png) __builtin_trap();
    const auto again = codec::decodePng(*png);
    if (!again || *again != *picture) __builtin_trap();
    const auto jpeg = codec::encodeJpeg(*picture, 0.8);
    const auto shape = jpeg ? codec::decodeJpeg(*jpeg) : std::nullopt;
    if (!shape || shape->width() != picture->width() || shape->height() != picture->height()) __builtin_trap();
    return 0;
}
