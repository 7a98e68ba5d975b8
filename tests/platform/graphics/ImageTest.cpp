/*
 * Checks pictures from encoded bytes to drawn pixels: PNG and JPEG coding, the pixel budget,
 * points against pixels, drawing contexts and lookup by name. Generated pixel buffers serve as
 * input and as expected result, so most checks compare exact colours at known coordinates. Damaged
 * files are made by encoding a good picture and then cutting or patching its bytes. The budget and
 * lookup tests use fixtures because they depend on settings, the environment or files on disk.
 */
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/base/Device.h"
#include "platform/base/Settings.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageContext.h"
#include "tests/support/TovanTest.h"

namespace {

using plat::Bytes;
using plat::Color;
using plat::Image;
using plat::ImageContext;
using plat::PixelBuffer;
using plat::Rect;
using plat::Size;
using Rgba = PixelBuffer::Rgba;

// Distinct pixels everywhere, including semi-transparent ones, so a swapped channel, a
// shifted row or lost alpha shows.
PixelBuffer pattern(int w, int h, bool opaque = false) {
    // The casts wrap modulo 256, so larger buffers stay valid: x = 7, y = 0 gives red 259, stored
    // as 3. Alpha falls by 9 per step from 255 and wraps once x + y passes 28. Pass opaque for
    // JPEG comparisons, since that format stores no alpha.
    PixelBuffer p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.set(x, y, Rgba{uint8_t(x * 37 + y), uint8_t(y * 53 + 7), uint8_t((x ^ y) * 19),
                             uint8_t(opaque ? 255 : 255 - (x + y) * 9)});
    return p;
}

PixelBuffer smoothGradient(int w, int h) {
    // Neighbouring pixels differ by only a few levels, which JPEG keeps well; the jumps in
    // pattern() would not survive its quantisation closely enough to compare.
    PixelBuffer p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.set(x, y, Rgba{uint8_t(x * 255 / w), uint8_t(y * 255 / h), 128, 255});
    return p;
}

// value() relies on the encoding having succeeded, so these two helpers are for non-empty buffers.
Bytes pngBytes(const PixelBuffer& p) { return plat::codec::encodePng(p).value(); }
Bytes jpegBytes(const PixelBuffer& p, double q = 0.9) { return plat::codec::encodeJpeg(p, q).value(); }

TEST(ImageCodec, PngRoundTripKeepsEveryPixelAndAlpha) {
    PixelBuffer original = pattern(7, 5);
    auto decoded = plat::codec::decodePng(pngBytes(original));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, original);
}

TEST(ImageCodec, JpegRoundTripKeepsSizeAndIsCloseAtHighQuality) {
    PixelBuffer original = smoothGradient(32, 24);
    auto decoded = plat::codec::decodeJpeg(jpegBytes(original, 1.0));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width(), 32);
    ASSERT_EQ(decoded->height(), 24);
    int worst = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            Rgba a = original.at(x, y), b = decoded->at(x, y);
            // The bytes are promoted to int before the subtraction, so a negative difference is
            // not wrapped.
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            EXPECT_EQ(b.a, 255);
        }
    // Even at the highest quality, colour conversion and quantisation round, so equality cannot be
    // asked for.
    EXPECT_LE(worst, 8);
    // Shows that the quality argument takes effect, on a busy picture where it matters most.
    EXPECT_LT(jpegBytes(pattern(64, 64, true), 0.1).size(), jpegBytes(pattern(64, 64, true), 1.0).size());
}

TEST(ImageCodec, JpegDropsAlphaByCompositingOntoBlack) {
    PixelBuffer p(8, 8);
    // Fully transparent light grey tells the two behaviours apart: composited onto black it
    // becomes 0, whereas dropping the alpha byte alone would leave 200.
    p.fill(Rgba{200, 200, 200, 0});
    auto decoded = plat::codec::decodeJpeg(jpegBytes(p, 1.0));
    ASSERT_TRUE(decoded);
    EXPECT_LE(decoded->at(4, 4).r, 2);
    EXPECT_EQ(decoded->at(4, 4).a, 255);
}

TEST(ImageCodec, GarbageAndTruncatedBytesDecodeToNothing) {
    Bytes png = pngBytes(pattern(16, 16));
    Bytes jpeg = jpegBytes(pattern(16, 16, true));
    // Copies the first n bytes; n must not exceed the size of the input.
    auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); };
    Bytes corruptPng = png;
    corruptPng[40] ^= 0xFF;  // inside the pixel data: the chunk's CRC no longer matches
    Bytes corruptJpeg = jpeg;
    // In a JPEG stream 0xFF introduces a marker, so a run of them in the middle breaks the
    // compressed data.
    for (size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 16; ++i) corruptJpeg[i] = 0xFF;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The cuts follow the formats. A PNG has an 8-byte signature, then a 25-byte IHDR chunk
    // (length 4, type 4, data 13, CRC 4), hence 33 for the header. Its closing IEND chunk is empty
    // and takes 12 bytes. A JPEG ends in a 2-byte marker. A file that lacks only its end must be
    // refused too, not shown as a partial picture.
    const Case cases[] = {
        {"empty", {}},
        {"text", plat::toBytes("not a picture at all")},
        {"png signature only", cut(png, 8)},
        {"png header only", cut(png, 33)},
        {"png half", cut(png, png.size() / 2)},
        {"png without its end chunk", cut(png, png.size() - 12)},
        {"png last byte missing", cut(png, png.size() - 1)},
        {"png corrupt", corruptPng},
        {"jpeg marker only", cut(jpeg, 3)},
        {"jpeg header only", cut(jpeg, 200)},
        {"jpeg half", cut(jpeg, jpeg.size() / 2)},
        {"jpeg without end marker", cut(jpeg, jpeg.size() - 2)},
        {"jpeg corrupt", corruptJpeg},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(plat::codec::decode(c.bytes)) << c.name;
        // The same bytes go through the Image factory, which must report failure as a null pointer
        // and not as an image without pixels.
        EXPECT_EQ(Image::imageWithData(c.bytes), nullptr) << c.name;
    }
}

// A real picture whose header now declares another size; the rest of the file is unchanged.
Bytes pngDeclaring(uint32_t w, uint32_t h) {
    Bytes png = pngBytes(pattern(1, 1));
    // IHDR data starts at 16: width and height, big-endian; its CRC follows the 13 data bytes.
    for (int i = 0; i < 4; ++i) {
        // The shift takes the highest byte first: 100000 is 0x000186A0 and is stored as 00 01 86
        // A0.
        png[16 + size_t(i)] = uint8_t(w >> (24 - 8 * i));
        png[20 + size_t(i)] = uint8_t(h >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and data, 4 + 13 = 17 bytes from offset 12, so it is stored at
    // 29. Without a matching CRC the decoder would refuse the file for that reason and the size
    // check would go untested.
    uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

Bytes jpegDeclaring(uint16_t w, uint16_t h) {
    Bytes jpeg = jpegBytes(pattern(16, 16, true));
    // The baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // JPEG stores the height before the width, the reverse of PNG.
            jpeg[i + 5] = uint8_t(h >> 8), jpeg[i + 6] = uint8_t(h);
            jpeg[i + 7] = uint8_t(w >> 8), jpeg[i + 8] = uint8_t(w);
            return jpeg;
        }
    }
    // Records a failure and carries on, so the caller gets the unpatched picture and the test
    // still ends as failed.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Adds nothing of its own; it gives the tests below the set-up and tear-down of TovanTest.
class ImageBudgetTest : public tovan::test::TovanTest {};

// A few bytes may declare any size: above the budget nothing is allocated or decoded.
TEST_F(ImageBudgetTest, PicturesDeclaringMorePixelsThanTheBudgetAreRefused) {
    EXPECT_EQ(plat::codec::pixelBudget(), size_t{4096} * 4096);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Sizes just past the limit stand beside extreme ones: 4097 x 4096 exceeds the budget by a
    // single column. 100000 x 100000 is 10^10 pixels, more than 32 bits can count, so a product
    // that wrapped could slip under the limit.
    const Case cases[] = {
        {"png 100000 x 100000", pngDeclaring(100000, 100000)},
        {"png 8192 x 8192", pngDeclaring(8192, 8192)},
        {"png 4097 x 4096", pngDeclaring(4097, 4096)},
        {"jpeg 65535 x 65535", jpegDeclaring(65535, 65535)},
        {"jpeg 8192 x 8192", jpegDeclaring(8192, 8192)},
        {"jpeg 4096 x 4097", jpegDeclaring(4096, 4097)},
    };
    for (const auto& c : cases) {
        EXPECT_LT(c.bytes.size(), 1000u) << c.name;
        EXPECT_FALSE(plat::codec::decode(c.bytes)) << c.name;
    }
}

// Within the budget the declared size passes, and the missing lines end the decoding.
TEST_F(ImageBudgetTest, PicturesWithTooLittleDataForTheirSizeAreRefused) {
    // 4096 x 4096 equals the budget exactly and so is allowed; the refusal must come from the
    // missing data.
    EXPECT_FALSE(plat::codec::decode(pngDeclaring(4096, 4096)));
    EXPECT_FALSE(plat::codec::decode(jpegDeclaring(4096, 4096)));
    // One line more than was encoded needs another row of blocks, which the file does not have.
    EXPECT_FALSE(plat::codec::decode(jpegDeclaring(16, 17)));
}

TEST_F(ImageBudgetTest, TheBudgetIsASetting) {
    // The limit is inclusive: 16 x 16 = 256 passes and 16 x 17 = 272 does not. Each change below
    // takes effect at the next call, so the budget must not be remembered from an earlier one.
    plat::Settings::set("maxPicturePixels", 16 * 16);
    EXPECT_TRUE(plat::codec::decode(pngBytes(pattern(16, 16))));
    EXPECT_TRUE(plat::codec::decode(jpegBytes(pattern(16, 16, true))));
    EXPECT_FALSE(plat::codec::decode(pngBytes(pattern(16, 17))));
    EXPECT_FALSE(plat::codec::decode(jpegBytes(pattern(17, 16, true))));
    // Not a positive number: the default; never above the buffer's own limit.
    plat::Settings::set("maxPicturePixels", "lots");
    EXPECT_EQ(plat::codec::pixelBudget(), plat::codec::kDefaultPixelBudget);
    plat::Settings::set("maxPicturePixels", 0);
    EXPECT_EQ(plat::codec::pixelBudget(), plat::codec::kDefaultPixelBudget);
    plat::Settings::set("maxPicturePixels", uint64_t{1} << 40);
    EXPECT_EQ(plat::codec::pixelBudget(), PixelBuffer::kMaxPixels);
}

TEST(ImageCodec, EmptyBuffersDoNotEncode) {
    EXPECT_FALSE(plat::codec::encodePng(PixelBuffer{}));
    EXPECT_FALSE(plat::codec::encodeJpeg(PixelBuffer{}, 1.0));
    // A default image has neither pixels nor a recorded picture, and both representations must
    // answer with nothing.
    Image empty;
    EXPECT_FALSE(empty.hasBitmap());
    EXPECT_FALSE(plat::imagePNGRepresentation(empty));
    EXPECT_FALSE(plat::imageJPEGRepresentation(empty, 0.5));
}

TEST(Image, SizeIsInPointsAtTheGivenScale) {
    auto image = Image::imageWithData(pngBytes(pattern(40, 20)), 2.0);
    ASSERT_TRUE(image);
    // 40 x 20 pixels at scale 2 are 20 x 10 points. Encoding goes by pixels, so the files made
    // below keep the full 40 x 20.
    EXPECT_EQ(image->size, (Size{20, 10}));
    EXPECT_EQ(image->pixelWidth(), 40);
    auto png = plat::imagePNGRepresentation(*image);
    ASSERT_TRUE(png);
    EXPECT_EQ(*plat::codec::decodePng(*png), pattern(40, 20));
    auto jpeg = plat::imageJPEGRepresentation(*image, 0.7);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(plat::codec::decodeJpeg(*jpeg)->width(), 40);
}

TEST(Image, CropTakesExactPixelsAndClipsToTheImage) {
    auto image = Image::withPixels(pattern(10, 8), 2.0);
    // The rectangle is in pixels even though the image has scale 2: 4 x 2 pixels come out, which
    // is 2 x 1 points. Pixel (0, 0) of the crop is (2, 3) of the source, and (3, 1) is (5, 4).
    auto crop = image->croppedToRect(Rect{2, 3, 4, 2});
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->pixelWidth(), 4);
    EXPECT_EQ(crop->pixelHeight(), 2);
    EXPECT_EQ(crop->scale, 2.0);
    EXPECT_EQ(crop->size, (Size{2, 1}));
    EXPECT_EQ(crop->pixels->at(0, 0), pattern(10, 8).at(2, 3));
    EXPECT_EQ(crop->pixels->at(3, 1), pattern(10, 8).at(5, 4));

    // Columns 8 to 12 are cut to 8 and 9, rows -2 to 2 are cut to 0 to 2, which leaves 2 x 3.
    auto edge = image->croppedToRect(Rect{8, -2, 5, 5});
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->pixelWidth(), 2);
    EXPECT_EQ(edge->pixelHeight(), 3);
    // Starts at the first column past the right edge, so nothing overlaps and there is no image to
    // return.
    EXPECT_EQ(image->croppedToRect(Rect{10, 0, 3, 3}), nullptr);
}

TEST(Image, ScaleGivesTheRequestedPixelSizeAndKeepsFlatColour) {
    PixelBuffer flat(6, 4);
    flat.fill(Rgba{10, 200, 30, 255});
    auto image = Image::withPixels(flat);
    struct Case {
        Size points;
        double scale;
        int w, h;
    };
    // Pixel size is points times scale: 5 x 5 at 3 gives 15 x 15. That case also changes the
    // proportions, so the size asked for wins over the aspect ratio.
    for (const Case& c : {Case{{3, 2}, 1, 3, 2}, Case{{12, 8}, 2, 24, 16}, Case{{5, 5}, 3, 15, 15}}) {
        auto scaled = image->scaledToSize(c.points, c.scale);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->pixelWidth(), c.w);
        EXPECT_EQ(scaled->pixelHeight(), c.h);
        EXPECT_EQ(scaled->size, c.points);
        // The last corner is where sampling past the edge would mix in another colour or lose
        // alpha.
        EXPECT_EQ(scaled->pixels->at(c.w - 1, c.h - 1), (Rgba{10, 200, 30, 255}));
    }
    // Same size: a pixel-exact copy, semi-transparent pixels included.
    auto same = Image::withPixels(pattern(5, 5))->scaledToSize(Size{5, 5}, 1);
    EXPECT_EQ(*same->pixels, pattern(5, 5));
}

TEST(ImageContext, DrawingCutsOffWhatFallsOutsideAndBlendsAlpha) {
    ImageContext opaque(Size{4, 4}, true, 1);
    // An opaque context starts as solid black, a non-opaque one as fully transparent.
    EXPECT_EQ(opaque.pixels().at(0, 0), (Rgba{0, 0, 0, 255}));

    ImageContext ctx(Size{4, 4}, false, 1);
    EXPECT_EQ(ctx.pixels().at(0, 0), (Rgba{0, 0, 0, 0}));
    ctx.fillRect(Rect{0, 0, 4, 4}, Color::rgb255(255, 0, 0));
    ctx.fillRect(Rect{0, 0, 2, 4}, Color::white(1.0, 0.5));
    // Half-transparent white over red: red stays at 255, green and blue rise from 0 to 127.5,
    // stored as 128, and the opaque ground keeps alpha at 255.
    EXPECT_EQ(ctx.pixels().at(0, 0), (Rgba{255, 128, 128, 255}));
    EXPECT_EQ(ctx.pixels().at(2, 0), (Rgba{255, 0, 0, 255}));

    // An image drawn half outside: the visible half lands, the rest is cut off.
    auto img = Image::withPixels(pattern(4, 4, true));
    ImageContext cut(Size{4, 4}, false, 1);
    cut.drawImage(*img, Rect{-2, 1, 4, 4});
    // The picture starts at (-2, 1), so context pixel (0, 1) shows its pixel (2, 0). It ends
    // before column 2 and begins below row 0, so the last two checks find untouched pixels.
    EXPECT_EQ(cut.pixels().at(0, 1), pattern(4, 4, true).at(2, 0));
    EXPECT_EQ(cut.pixels().at(1, 3), pattern(4, 4, true).at(3, 2));
    EXPECT_EQ(cut.pixels().at(2, 1).a, 0);
    EXPECT_EQ(cut.pixels().at(0, 0).a, 0);
}

// Fills and pictures drawn pixel for pixel take shortcuts (tables for opaque pixels, whole
// spans); they must give the bytes that blending one pixel at a time gives.
TEST(ImageContext, FillsAndPixelForPixelDrawingsBlendAsSinglePixelsDo) {
    // Every other column opaque, the rest semi-transparent.
    const PixelBuffer ground = [] {
        PixelBuffer p = pattern(9, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; x += 2) p.pixel(x, y)[3] = 255;
        return p;
    }();
    // Covers half alpha, the values next to both ends, fully opaque and fully transparent, where a
    // shortcut is most likely to differ by one.
    const Rgba colours[] = {{200, 10, 90, 128}, {0, 0, 0, 1}, {255, 255, 255, 254}, {30, 60, 90, 255}, {1, 2, 3, 0}};
    for (const Rgba colour : colours) {
        ImageContext ctx(Size{9, 7}, false, 1);
        // Puts the ground in directly, without drawing, so only the fill under test blends. The
        // buffer must have the context's pixel size.
        ctx.pixels() = ground;
        ctx.fillRect(Rect{1, 2, 6, 4}, Color::rgb255(colour.r, colour.g, colour.b, colour.a / 255.0));
        PixelBuffer expected = ground;
        // The expected colour takes the same conversion as the fill, so a mismatch points to the
        // blending and not to rounding of the alpha.
        const Rgba source = PixelBuffer::fromColor(Color::rgb255(colour.r, colour.g, colour.b, colour.a / 255.0));
        for (int y = 2; y < 6; ++y)
            for (int x = 1; x < 7; ++x) expected.blend(x, y, source);
        // Comparing whole buffers also catches writes outside the rectangle.
        EXPECT_EQ(ctx.pixels(), expected) << int(colour.a);
    }
    // A semi-transparent picture at its own size, half outside on the left and at the bottom.
    const PixelBuffer picture = pattern(5, 4);
    ImageContext ctx(Size{9, 7}, false, 1);
    ctx.pixels() = ground;
    ctx.drawImage(*Image::withPixels(picture), Rect{-2, 5, 5, 4});
    PixelBuffer expected = ground;
    // Of the 5 x 4 picture, columns 2 to 4 and rows 0 to 1 are visible: 3 x 2 pixels in the bottom
    // left corner.
    for (int y = 5; y < 7; ++y)
        for (int x = 0; x < 3; ++x) expected.blend(x, y, picture.at(x + 2, y - 5));
    EXPECT_EQ(ctx.pixels(), expected);
}

TEST(ImageContext, TranslationClipAndRecordedPictureReplay) {
    ImageContext ctx(Size{10, 10}, false, 2, /*recordOnly=*/true);
    EXPECT_TRUE(ctx.pixels().empty());
    ctx.saveState();
    ctx.translateBy(5, 0);
    // The clip is given in translated coordinates, so it covers x from 5 to 10 and y from 0 to 5
    // in points.
    ctx.clipToRect(Rect{0, 0, 5, 5});
    ctx.fillRect(Rect{0, 0, 10, 10}, Color::rgb255(0, 0, 255));
    ctx.drawText("Hello", Rect{1, 1, 3, 1}, Color::blackColor());
    ctx.restoreState();
    ctx.mark("UILabel", Rect{0, 0, 1, 1});
    // The fill, the text and the mark are recorded; saving, translating, clipping and restoring
    // add no commands. The text's x of 1 is stored as 6, with the translation applied.
    ASSERT_EQ(ctx.picture().commands.size(), 3u);
    EXPECT_EQ(ctx.picture().commands[1].text, "Hello");
    EXPECT_EQ(ctx.picture().commands[1].rect, (Rect{6, 1, 3, 1}));

    auto image = ctx.image();
    EXPECT_TRUE(image->hasBitmap());
    // No pixels are held yet, though hasBitmap() is true: bitmap() makes them from the recorded
    // commands.
    EXPECT_FALSE(image->pixels);
    PixelBuffer bitmap = image->bitmap();
    // At scale 2 the clip covers pixels 10 to 19 across and 0 to 9 down. The checks take its first
    // and last pixel, then one just left of it and one just below.
    ASSERT_EQ(bitmap.width(), 20);
    // The record keeps the fill as drawn (translated), and replay cuts it to its clip.
    EXPECT_EQ(bitmap.at(10, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(bitmap.at(19, 9), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(bitmap.at(9, 0).a, 0);
    EXPECT_EQ(bitmap.at(10, 10).a, 0);
}

TEST(ImageContext, ClipLimitsPixels) {
    ImageContext ctx(Size{4, 4}, false, 1);
    ctx.clipToRect(Rect{1, 1, 2, 2});
    ctx.fillRect(Rect{0, 0, 4, 4}, Color::blackColor());
    EXPECT_EQ(ctx.pixels().at(0, 0).a, 0);
    // The clip covers pixels 1 and 2 in both directions, so 3 is already outside.
    EXPECT_EQ(ctx.pixels().at(1, 1).a, 255);
    EXPECT_EQ(ctx.pixels().at(3, 3).a, 0);
}

// Builds a small image folder in the temporary directory and points TOVAN_RESOURCES at it for one
// test.
class ImageNamed : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        auto images = tempDir / "resources" / "images";
        std::filesystem::create_directories(images);
        setenv("TOVAN_RESOURCES", (tempDir / "resources").c_str(), 1);
        // 8 x 6 pixels at scale 2 and 4 x 3 at scale 1 have the same size in points, so the tests
        // tell the variants apart by scale or pixel width.
        write(images / "icon@2x.png", pngBytes(pattern(8, 6)));
        write(images / "icon.png", pngBytes(pattern(4, 3)));
        write(images / "photo.jpg", jpegBytes(pattern(5, 5, true)));
        write(images / "broken.png", plat::toBytes("nope"));
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the variable has to go before other
        // tests run.
        unsetenv("TOVAN_RESOURCES");
        TovanTest::TearDown();
    }
    static void write(const std::filesystem::path& path, const Bytes& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a test reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
};

TEST_F(ImageNamed, PrefersTheScreenScaleVariantAndFallsBack) {
    plat::Device::setScreenScale(2.0);
    auto icon = Image::imageNamed("icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->scale, 2.0);
    EXPECT_EQ(icon->size, (Size{4, 3}));

    plat::Device::setScreenScale(1.0);
    auto plain = Image::imageNamed("icon");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->scale, 1.0);
    EXPECT_EQ(plain->pixelWidth(), 4);
    plat::Device::setScreenScale(3.0);
    EXPECT_EQ(Image::imageNamed("icon")->scale, 2.0) << "no @3x file: the @2x variant is next";

    // Without an extension the lookup finds a .jpg as well as a .png.
    auto photo = Image::imageNamed("photo");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->pixelWidth(), 5);
    // The screen scale is still 3 here. A name with an extension means exactly that file, so the
    // @2x variant is not taken.
    EXPECT_TRUE(Image::imageNamed("icon.png"));
    EXPECT_EQ(Image::imageNamed("icon.png")->scale, 1.0);
}

// The image folder is listed once per resource folder: answers follow a change of folder and
// of screen scale, and a name below the folder is still found.
TEST_F(ImageNamed, AnswersFollowTheResourceFolderAndReachBelowIt) {
    plat::Device::setScreenScale(2.0);
    ASSERT_TRUE(Image::imageNamed("icon"));
    // Asked before the folder changes, so that a remembered miss would show up as a failure
    // further down.
    EXPECT_EQ(Image::imageNamed("other"), nullptr);

    const auto other = tempDir / "other-resources";
    std::filesystem::create_directories(other / "images" / "sub");
    write(other / "images" / "other.png", pngBytes(pattern(3, 3)));
    write(other / "images" / "sub" / "deep@2x.png", pngBytes(pattern(6, 2)));
    // From here on a listing kept from the first folder would be wrong both ways: it lacks "other"
    // and still has "icon".
    setenv("TOVAN_RESOURCES", other.c_str(), 1);
    ASSERT_TRUE(Image::imageNamed("other"));
    EXPECT_EQ(Image::imageNamed("icon"), nullptr);
    auto deep = Image::imageNamed("sub/deep");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->size, (Size{3, 1}));
    EXPECT_EQ(Image::imageNamed("sub/missing"), nullptr);

    // Folder and scale both change back before the next lookup, which must then find the plain
    // file and not the @2x one found at the start.
    setenv("TOVAN_RESOURCES", (tempDir / "resources").c_str(), 1);
    plat::Device::setScreenScale(1.0);
    auto icon = Image::imageNamed("icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->scale, 1.0);
    EXPECT_EQ(Image::imageNamed("other"), nullptr);
}

TEST_F(ImageNamed, MissingBrokenOrEscapingNamesGiveNothing) {
    // "broken" exists but does not decode. The path through ".." leads to a real picture and is
    // still refused, as is an absolute path.
    for (const char* name : {"missing", "broken", "", "../images/icon.png", "/etc/passwd"})
        EXPECT_EQ(Image::imageNamed(name), nullptr) << name;
}

}  // namespace
