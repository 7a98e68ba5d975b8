#pragma once
#include <memory>

#include "instore/terminal/TKError.h"
#include "instore/terminal/TKTerminalTapDetector.h"
#include "platform/base/RunLoop.h"

namespace tovan {

// The simulated mode's detector: detectTerminalDelay seconds after a start it reports the
// terminal, or the error of the code when it is not 0. Its detecting flag stays off and a stop
// does nothing, as a report that is due still comes.
class TKMockTerminalDetector : public TKTerminalTapDetector {
public:
    using TKTerminalTapDetector::TKTerminalTapDetector;

    void startDetection() override {
        plat::ui::Weak<TKMockTerminalDetector> self(this);
        plat::dispatchMainAfter(detectTerminalDelay, [self] {
            if (!self) return;
            auto* d = self->delegate.get();
            if (!d) return;
            if (self->detectTerminalError == 0) d->terminalDetectorDidDetectTerminal(*self.get(), self->terminalToDetect);
            else d->terminalDetectorDidFailWithError(
                *self.get(), TKError::terminalErrorWithCodeUnderlyingError(self->detectTerminalError, nullptr));
        });
    }
    void stopDetection() override {}

    std::shared_ptr<TKTerminal> terminalToDetect;
    int64_t detectTerminalError = 0;
    double detectTerminalDelay = 0;
};

}  // namespace tovan
