// The phone's time zone read from TZ, whatever a shell puts there: a name the zone database
// knows, a path, a rule it does not name, or bytes that are none of these. Every one gives a
// zone that date texts can be written in, and the same TZ gives the same zone again.
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/base/Device.h"
#include "platform/base/Formatters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string tz(reinterpret_cast<const char*>(data), size);
    tz = tz.substr(0, tz.find('\0'));  // the environment holds no NUL
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
    const std::string zone = plat::Device::processTimeZone();
    if (zone.empty() || plat::Device::processTimeZone() != zone) __builtin_trap();
    const std::string shown = plat::DateFormatter("en_US", "yyyy-MM-dd HH:mm", zone).format(plat::Date{});
    if (shown.size() != 16) __builtin_trap();
    return 0;
}
