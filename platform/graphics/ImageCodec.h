#pragma once
#include <optional>

#include "platform/base/Types.h"
#include "platform/graphics/PixelBuffer.h"

namespace plat::codec {

enum class Format { Unknown, Png, Jpeg };
// Judged from the first bytes (the signature), not from a name.
Format sniff(const Bytes& data);

// Pictures come from servers and files, and a header of a few bytes may declare any size, so
// decoding refuses, before it allocates or decodes a line, a picture of more pixels than this
// budget: the setting "maxPicturePixels" (a positive integer), else 4096 x 4096; never more
// than PixelBuffer::kMaxPixels.
inline constexpr size_t kDefaultPixelBudget = size_t{4096} * 4096;
size_t pixelBudget();

// Decoders return nullopt for anything that is not a complete, well-formed picture within the
// pixel budget: garbage, truncated files, corrupt data. They stop at the first line that cannot
// be decoded and never abort.
std::optional<PixelBuffer> decodePng(const Bytes& data);
std::optional<PixelBuffer> decodeJpeg(const Bytes& data);
std::optional<PixelBuffer> decode(const Bytes& data);

// nullopt for an empty buffer. PNG keeps alpha; JPEG has none, so pixels are composited onto
// black first (as a premultiplied bitmap would come out). quality runs from 0 to 1.
std::optional<Bytes> encodePng(const PixelBuffer& pixels);
std::optional<Bytes> encodeJpeg(const PixelBuffer& pixels, double quality);

}  // namespace plat::codec
