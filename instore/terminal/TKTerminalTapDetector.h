#pragma once
#include <memory>

#include "instore/terminal/TKTerminal.h"
#include "platform/base/Error.h"
#include "platform/ui/Object.h"

namespace tovan {

class TKTerminalTapDetector;

// Both optional.
class TKTerminalTapDetectorDelegate : public virtual plat::ui::Object {
public:
    virtual void terminalDetectorDidDetectTerminal(TKTerminalTapDetector& detector,
                                                   const std::shared_ptr<TKTerminal>& terminal) {}
    virtual void terminalDetectorDidFailWithError(TKTerminalTapDetector& detector, plat::ErrorPtr error) {}
};

// Finds the terminal the phone is held against. A report (a terminal or a failure) stops
// detection before the delegate hears it, so each start gives at most one.
class TKTerminalTapDetector : public virtual plat::ui::Object {
public:
    explicit TKTerminalTapDetector(TKTerminalTapDetectorDelegate* delegate) : delegate(delegate) {}
    ~TKTerminalTapDetector() override = default;

    virtual void startDetection() { detecting = true; }
    virtual void stopDetection() { detecting = false; }
    bool isDetecting() const { return detecting; }
    // The phone is in the person's hand: a terminal it was left lying at counts again as soon
    // as it is held there. A detector that holds no terminal back has nothing to do.
    virtual void releaseHeldTerminal() {}

    plat::ui::Weak<TKTerminalTapDetectorDelegate> delegate;

protected:
    void notifyDelegateTerminalDetected(const std::shared_ptr<TKTerminal>& terminal) {
        stopDetection();
        if (auto* d = delegate.get()) d->terminalDetectorDidDetectTerminal(*this, terminal);
    }
    void notifyDelegateDetectionFailedWithError(plat::ErrorPtr error) {
        stopDetection();
        if (auto* d = delegate.get()) d->terminalDetectorDidFailWithError(*this, std::move(error));
    }
    bool detecting = false;
};

}  // namespace tovan
