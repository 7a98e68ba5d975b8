#pragma once
#include <functional>
#include <memory>

#include "platform/base/Error.h"
#include "platform/ui/Object.h"

namespace plat::devices {

// One device-motion reading: the attitude's pitch in radians and the user acceleration in g.
struct DeviceMotion {
    double pitch = 0;
    struct {
        double x = 0, y = 0, z = 0;
    } userAcceleration;
};

// Device-motion updates. The device has no sensors here: tests and the driver push readings
// (pushReading), which reach every updating manager's handler on the main thread at a later
// turn, in the order pushed. A reading may come with an error instead.
class MotionManager : public ui::Object {
public:
    using Handler = std::function<void(const DeviceMotion* motion, ErrorPtr error)>;

    MotionManager();
    ~MotionManager() override;
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isDeviceMotionAvailable() const { return true; }
    void startDeviceMotionUpdatesToMainQueueWithHandler(Handler handler);
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const { return static_cast<bool>(handler_); }

    // --- the driver and tests (main thread)
    static void pushReading(const DeviceMotion& motion, ErrorPtr error = nullptr);

private:
    Handler handler_;
};

}  // namespace plat::devices
