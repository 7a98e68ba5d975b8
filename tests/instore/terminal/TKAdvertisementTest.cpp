/*
 * Pins down the small pieces that tap detection rests on: reading a terminal's manufacturer data,
 * turning signal strength into a distance, testing provider bitmasks, averaging recent samples,
 * and the settings and error values around them. The txPower that the parser reads is the
 * reference level the distance calculation divides by. The parser tests build their input with one
 * helper and then break one property at a time. The sampler tests move plat::Clock by hand, so the
 * ages of their samples are exact.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "instore/terminal/TKConfig.h"
#include "instore/terminal/TKDistanceCalculator.h"
#include "instore/terminal/TKError.h"
#include "instore/terminal/TKProviderSupportCheck.h"
#include "instore/terminal/TKTerminalAdvertisementDataParser.h"
#include "instore/terminal/TKValueSampler.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

// Lays out header, variant, version, merchant length, merchant id, a two-byte provider mask, a
// two-byte connection id, optional filler and txPower. The length byte is passed separately from
// the text so that a test can make the two disagree. With no merchant id the result is 10 bytes.
plat::Bytes advertisement(int8_t merchantLength, const std::string& merchant, size_t extra = 0) {
    std::string data = "TK\x01\x01";
    data += static_cast<char>(merchantLength);
    data += merchant;
    // The explicit count of 4 is needed: the literal starts with a NUL, so without it the string
    // would be empty.
    data += std::string("\x00\x03\x12\x34", 4);
    data += std::string(extra, '\xAA');
    // 0xC5 read as a signed byte is 197 - 256 = -59, the txPower the tests expect.
    data += '\xC5';
    return plat::toBytes(data);
}

TEST(TKAdvertisementTest, ParsesTheTerminalsManufacturerData) {
    const auto plain = TKTerminalAdvertisementDataParser::parseData(advertisement(0, ""));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->variant, 1u);
    EXPECT_EQ(plain->version, 1u);
    EXPECT_FALSE(plain->merchantId);
    EXPECT_EQ(plain->supportedPaymentProvidersBitmask, 3u);
    EXPECT_EQ(plain->bleConnectionId, 0x1234u);
    EXPECT_EQ(plain->txPower, -59);

    const auto named = TKTerminalAdvertisementDataParser::parseData(advertisement(4, "1234"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->merchantId, "1234");
    EXPECT_EQ(named->bleConnectionId, 0x1234u);
    EXPECT_EQ(named->txPower, -59);
    EXPECT_TRUE(TKTerminalAdvertisementDataParser::parseData(advertisement(8, "12345678")));
    // txPower is the last byte, wherever that is.
    EXPECT_EQ(TKTerminalAdvertisementDataParser::parseData(advertisement(0, "", 5))->txPower, -59);
    // A negative length goes out as 0xFF or 0x80. It has to mean "no merchant id", not a length of
    // 255 or 128, and the rest must still parse.
    for (int8_t negative : {int8_t(-1), int8_t(-128)}) {
        const auto none = TKTerminalAdvertisementDataParser::parseData(advertisement(negative, ""));
        ASSERT_TRUE(none);
        EXPECT_FALSE(none->merchantId);
    }
}

TEST(TKAdvertisementTest, RefusesWhatIsNotATerminal) {
    auto lower = advertisement(0, "");
    lower[0] = 't';
    lower[1] = 'k';
    auto variant2 = advertisement(0, "");
    variant2[2] = 2;
    auto version0 = advertisement(0, "");
    version0[3] = 0;
    auto nine = advertisement(0, "");
    // Ten bytes is the least that parses, even when there is no merchant id.
    nine.pop_back();
    // A merchant id longer than the data holds.
    plat::Bytes truncated{'T', 'K', 1, 1, 8, '1', '2', '3', '4', '5', 0};
    const plat::Bytes cases[] = {lower, variant2, version0, nine, advertisement(9, "123456789"), truncated, {}};
    for (const auto& c : cases) EXPECT_FALSE(TKTerminalAdvertisementDataParser::parseData(c)) << c.size();
    EXPECT_FALSE(TKTerminalAdvertisementDataParser::parseData(nullptr));
    // Every length of manufacturer data up to 255 bytes is read without a read past the end.
    for (size_t size = 0; size <= 255; ++size) {
        // Below five bytes the header itself is incomplete. From five on, the data claims a
        // merchant id of 8, so it needs 5 + 8 + 2 + 2 = 17 bytes before the mask and the
        // connection id are whole.
        plat::Bytes data(size, 0x08);
        if (size >= 5) data = {'T', 'K', 1, 1, 8};
        // Assigning the header shrank the vector to five bytes; this brings it back to the size
        // under test.
        data.resize(size, 0x31);
        const auto parsed = TKTerminalAdvertisementDataParser::parseData(data);
        EXPECT_EQ(parsed.has_value(), size >= 17) << size;
    }
}

TEST(TKAdvertisementTest, DistanceFromSignalStrength) {
    using Calc = TKDistanceCalculator;
    // At equal levels the ratio is 1 and the formula with the constant applies. The power of ten
    // used for stronger signals would give exactly 1.0 here.
    EXPECT_DOUBLE_EQ(Calc::distanceFromSourceWithTxPowerRssiDeviceFactor(-59, -59, 1.0), 0.89976 + 0.111);  // about 1.011
    EXPECT_NEAR(Calc::distanceFromSourceWithTxPowerRssiDeviceFactor(-59, -50, 1.0), std::pow(50.0 / 59.0, 10), 1e-12);
    EXPECT_NEAR(Calc::distanceFromSourceWithTxPowerRssiDeviceFactor(-59, -50, 1.0), 0.19, 0.005);
    // An rssi of 0 is no usable reading, so it must come out as far away, not as 0 to the tenth
    // power, which would look like touching.
    EXPECT_EQ(Calc::distanceFromSourceWithTxPowerRssiDeviceFactor(-59, 0, 1.0), std::numeric_limits<double>::max());
    EXPECT_TRUE(std::isinf(Calc::distanceFromSourceWithTxPowerRssiDeviceFactor(0, -40, 1.0)));
    // A weaker signal is farther; a larger device factor too.
    EXPECT_GT(Calc::distanceFromSourceWithTxPowerRssiDeviceFactor(-59, -75, 1.0), 2.0);
    EXPECT_GT(Calc::distanceFromSourceWithTxPowerRssiDeviceFactor(-59, -45, 1.5),
              Calc::distanceFromSourceWithTxPowerRssiDeviceFactor(-59, -45, 1.0));
}

TEST(TKAdvertisementTest, ProviderBitmasks) {
    // 3 is 1 + 2, two providers; 4 is a single one, whatever its value.
    EXPECT_TRUE(TKProviderSupportCheck::supportsMultipleProviders(3));
    EXPECT_FALSE(TKProviderSupportCheck::supportsMultipleProviders(4));
    EXPECT_FALSE(TKProviderSupportCheck::supportsMultipleProviders(0));
    // 6 is 4 + 2, so it holds 2 but not 1.
    EXPECT_TRUE(TKProviderSupportCheck::isProviderSupportedByBitmask(2, 6));
    EXPECT_FALSE(TKProviderSupportCheck::isProviderSupportedByBitmask(1, 6));
}

class TKSamplerTest : public test::TovanTest {};

TEST_F(TKSamplerTest, WindowKeepsTheNewestAndDropsExpiredSamples) {
    TKValueSampler sampler(20, 2000);
    EXPECT_TRUE(std::isnan(sampler.movingAverage()));
    // Steps of 0.125 s are exact in binary, so sample 15 ends up exactly 2.0 s old: it is added at
    // 1.75 s and the loop ends at 3.75 s.
    for (int i = 1; i <= 30; ++i) {
        sampler.addSample(i);
        plat::Clock::advance(0.125);
    }
    // Sample 11 was already 2.375 s old when 30 was added, yet it is still here: adding trims by
    // count, and reading the average drops by age. The newest sample is at the front.
    ASSERT_EQ(sampler.samples.size(), 20u);
    EXPECT_EQ(sampler.samples.front().value, 30);
    EXPECT_EQ(sampler.samples.back().value, 11);
    // Samples 11 to 15 are 2.0 s old or older (15 exactly): they no longer count, for good.
    EXPECT_DOUBLE_EQ(sampler.movingAverage(), (16.0 + 30.0) / 2.0);
    EXPECT_EQ(sampler.samples.size(), 15u);

    plat::Clock::advance(2.0);
    sampler.addSample(-70);
    EXPECT_DOUBLE_EQ(sampler.movingAverage(), -70);
    EXPECT_EQ(sampler.samples.size(), 1u);
}

TEST_F(TKSamplerTest, AverageIsTheNewestFirstSumWhateverTheReadingsWereBefore) {
    TKValueSampler sampler(3, 2000);
    for (double v : {0.1, 0.2, 0.3}) sampler.addSample(v);
    // Exact equality on purpose: 0.3 + 0.2 + 0.1 and 0.1 + 0.2 + 0.3 differ in the last bit, so
    // the order of summing matters.
    EXPECT_EQ(sampler.movingAverage(), (0.3 + 0.2 + 0.1) / 3);
    for (double v : {-64.0, -60.0, -62.0}) sampler.addSample(v);
    EXPECT_EQ(sampler.movingAverage(), -62.0);
    // A NaN spoils the average while it is in the window. A running total would stay NaN after it
    // left; summing afresh recovers.
    sampler.addSample(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(sampler.movingAverage()));
    for (double v : {-59.0, -60.0, -61.5}) sampler.addSample(v);
    EXPECT_EQ(sampler.movingAverage(), (-61.5 + -60.0 + -59.0) / 3);  // the unreadable one has left
    for (double v : {1e300, -1e300, -70.0}) sampler.addSample(v);
    // Newest first, -70 is lost beside -1e300 and the sum is 0; oldest first would leave -70.
    EXPECT_EQ(sampler.movingAverage(), (-70.0 + -1e300 + 1e300) / 3);
}

class TKConfigTest : public test::TovanTest {};

TEST_F(TKConfigTest, DefaultsAndChangeNotificationsOnlyOnRealChange) {
    const auto config = TKConfig::configWithVendorInfo(TKVendorInfo::fromSettings());
    EXPECT_FALSE(config->shakeEnabled());
    EXPECT_EQ(config->maxDetectionDistance(), 0.875);
    EXPECT_EQ(config->maxDistanceDelay(), 3.0);
    EXPECT_EQ(config->initialDetectionDistance(), 0.2);
    EXPECT_EQ(config->deviceFactor(), 1.0);
    EXPECT_EQ(config->vendorInfo()->appId, "tovan-no-1");
    EXPECT_EQ(config->vendorInfo()->providerBitmask, 1u);

    int posts = 0;
    int owner = 0;
    // The address of owner is the key for removing the observer. The callback captures locals by
    // reference, so it must be removed before they go out of scope.
    plat::NotificationCenter::defaultCenter().addObserver(&owner, kTKConfigDidChangeNotification,
                                                          [&](const plat::Notification& note) {
                                                              EXPECT_EQ(note.object, config.get());
                                                              ++posts;
                                                          });
    config->setShakeEnabled(false);
    config->setDeviceFactor(1.0);
    config->setMaxDetectionDistance(0.875);
    EXPECT_EQ(posts, 0);
    config->setShakeEnabled(true);
    config->setInitialDetectionDistance(0.3);
    config->setMaxDistanceDelay(3.5);
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(config->initialDetectionDistance(), 0.3);
    plat::NotificationCenter::defaultCenter().removeObserver(&owner);

    // The full initialiser fills its values in order.
    const auto full = TKConfig::
        initWithVendorInfoShakeEnabledMaxDetectionDistanceMaxDistanceTimeDelayDetectionDistanceThresholdDeviceFactor(
            config->vendorInfo(), true, 1.0, 2.0, 0.4, 1.2);
    // The values passed in are all different, so two swapped arguments would show up here.
    EXPECT_EQ(full->maxDistanceDelay(), 2.0);
    EXPECT_EQ(full->initialDetectionDistance(), 0.4);
    EXPECT_EQ(full->deviceFactor(), 1.2);
}

TEST(TKErrorTest, CodesOfTheTerminalDomain) {
    const auto cause = plat::makeError("CBErrorDomain", 7);
    // Code 0 means no error, so nothing is made even though a cause is given.
    EXPECT_FALSE(TKError::terminalErrorWithCodeUnderlyingError(0, cause));
    // Code 2 is what the detector reports when Bluetooth is powered off; 3 is what a session gets
    // when its connection gives up.
    const auto unavailable = TKError::terminalErrorWithCodeUnderlyingError(2, nullptr);
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->domain, "TerminalDomain");
    EXPECT_EQ(unavailable->code, 2);
    EXPECT_FALSE(unavailable->underlying);
    const auto failed = TKError::terminalErrorWithCodeUnderlyingError(3, cause);
    EXPECT_EQ(failed->underlying, cause);
}

}  // namespace
}  // namespace tovan
