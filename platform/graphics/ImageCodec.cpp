#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include "platform/base/Settings.h"

namespace plat::codec {

size_t pixelBudget() {
    const Json value = Settings::value("maxPicturePixels");
    size_t budget = kDefaultPixelBudget;
    if (value.is_number_unsigned() && value.get<uint64_t>() > 0) budget = value.get<size_t>();
    else if (value.is_number_integer() && value.get<int64_t>() > 0) budget = size_t(value.get<int64_t>());
    return std::min(budget, PixelBuffer::kMaxPixels);
}

namespace {

bool withinBudget(size_t width, size_t height) {
    return width > 0 && height > 0 && width * height <= pixelBudget();
}

}  // namespace

Format sniff(const Bytes& data) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0) return Format::Png;
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Format::Jpeg;
    return Format::Unknown;
}

std::optional<PixelBuffer> decode(const Bytes& data) {
    switch (sniff(data)) {
    case Format::Png: return decodePng(data);
    case Format::Jpeg: return decodeJpeg(data);
    case Format::Unknown: return std::nullopt;
    }
    return std::nullopt;
}

// libpng's simplified API reports every error through its return value and the image's
// message; it never longjmps into our frames.
std::optional<PixelBuffer> decodePng(const Bytes& data) {
    if (sniff(data) != Format::Png) return std::nullopt;
    // libpng stops once it has the pixels, so a file cut after its image data would pass;
    // a complete file ends with the IEND chunk (trailing bytes after it are tolerated).
    static const uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    if (std::search(data.begin() + 8, data.end(), kEnd, kEnd + 12) == data.end()) return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return std::nullopt;
    // The header alone declares the size: a few bytes may claim any number of pixels.
    if (!withinBudget(image.width, image.height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    PixelBuffer out(int(image.width), int(image.height));
    if (out.empty()) {
        png_image_free(&image);
        return std::nullopt;
    }
    if (!png_image_finish_read(&image, nullptr, out.data(), png_int_32(out.stride()), nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    png_image_free(&image);
    return out;
}

std::optional<Bytes> encodePng(const PixelBuffer& pixels) {
    if (pixels.empty()) return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(pixels.width());
    image.height = png_uint_32(pixels.height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), png_int_32(pixels.stride()), nullptr))
        return std::nullopt;
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), png_int_32(pixels.stride()),
                                   nullptr))
        return std::nullopt;
    out.resize(size);
    return out;
}

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: we jump back to
// the frame that set up the decoder. Warnings (corrupt or truncated data, which libjpeg would
// paper over with grey for every remaining line) are failures too, and end the decoding at
// once rather than after the last line.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) jpegErrorExit(cinfo);
}

void jpegOutputMessage(j_common_ptr) {}

void jpegIgnoreMessage(j_common_ptr, int) {}

// Decoding fails at the first warning; encoding our own pixels has nothing to warn about.
void installErrorManager(JpegError& err, bool warningsFail) {
    jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = warningsFail ? jpegEmitMessage : jpegIgnoreMessage;
    err.mgr.output_message = jpegOutputMessage;
}

// Everything that must survive a longjmp lives outside the frame that calls setjmp.
struct JpegDecodeState {
    jpeg_decompress_struct cinfo;
    JpegError err;
    PixelBuffer out;
    std::vector<uint8_t> scanline;
};

bool decodeJpegInto(JpegDecodeState& s, const Bytes& data) {
    s.cinfo.err = &s.err.mgr;
    if (setjmp(s.err.jump)) return false;
    jpeg_create_decompress(&s.cinfo);
    jpeg_mem_src(&s.cinfo, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK) return false;
    bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (!withinBudget(s.cinfo.image_width, s.cinfo.image_height)) return false;
    jpeg_start_decompress(&s.cinfo);
    int w = int(s.cinfo.output_width), h = int(s.cinfo.output_height), comps = s.cinfo.output_components;
    if ((cmyk && comps != 4) || (!cmyk && comps != 3)) return false;
    s.out = PixelBuffer(w, h);
    if (s.out.empty()) return false;
    s.scanline.resize(size_t(w) * size_t(comps));
    bool adobeInverted = cmyk && s.cinfo.saw_Adobe_marker;
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        int y = int(s.cinfo.output_scanline);
        JSAMPROW row = s.scanline.data();
        if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1) return false;
        uint8_t* dst = s.out.row(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* src = s.scanline.data() + size_t(x) * size_t(comps);
            if (cmyk) {
                int c = src[0], m = src[1], yy = src[2], k = src[3];
                if (!adobeInverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                dst[0] = uint8_t(c * k / 255);
                dst[1] = uint8_t(m * k / 255);
                dst[2] = uint8_t(yy * k / 255);
            } else {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
            dst[3] = 255;
            dst += 4;
        }
    }
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

struct JpegEncodeState {
    jpeg_compress_struct cinfo;
    JpegError err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> scanline;
};

bool encodeJpegInto(JpegEncodeState& s, const PixelBuffer& pixels, int quality) {
    s.cinfo.err = &s.err.mgr;
    if (setjmp(s.err.jump)) return false;
    jpeg_create_compress(&s.cinfo);
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
    s.cinfo.image_width = JDIMENSION(pixels.width());
    s.cinfo.image_height = JDIMENSION(pixels.height());
    s.cinfo.input_components = 3;
    s.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    s.scanline.resize(size_t(pixels.width()) * 3);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        const uint8_t* src = pixels.row(int(s.cinfo.next_scanline));
        for (int x = 0; x < pixels.width(); ++x, src += 4) {
            for (int c = 0; c < 3; ++c) s.scanline[size_t(x) * 3 + size_t(c)] = uint8_t((src[c] * src[3] + 127) / 255);
        }
        JSAMPROW row = s.scanline.data();
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    return true;
}

}  // namespace

std::optional<PixelBuffer> decodeJpeg(const Bytes& data) {
    if (sniff(data) != Format::Jpeg) return std::nullopt;
    auto s = std::make_unique<JpegDecodeState>();
    installErrorManager(s->err, true);
    bool ok = decodeJpegInto(*s, data);
    jpeg_destroy_decompress(&s->cinfo);
    if (!ok) return std::nullopt;
    return std::move(s->out);
}

std::optional<Bytes> encodeJpeg(const PixelBuffer& pixels, double quality) {
    if (pixels.empty()) return std::nullopt;
    int q = int(std::lround(std::clamp(std::isnan(quality) ? 0.0 : quality, 0.0, 1.0) * 100));
    auto s = std::make_unique<JpegEncodeState>();
    installErrorManager(s->err, false);
    bool ok = encodeJpegInto(*s, pixels, std::max(q, 1));
    jpeg_destroy_compress(&s->cinfo);
    std::optional<Bytes> out;
    if (ok && s->buffer) out = Bytes(s->buffer, s->buffer + s->size);
    std::free(s->buffer);
    return out;
}

}  // namespace plat::codec
