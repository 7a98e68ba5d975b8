#pragma once
#include "platform/ui/Object.h"

namespace plat::devices {

class CentralManager;

// The platform's numbers for the Bluetooth radio's state as a central sees it.
enum class ManagerState { Unknown = 0, Resetting = 1, Unsupported = 2, Unauthorized = 3, PoweredOff = 4, PoweredOn = 5 };

class CentralManagerDelegate : public virtual ui::Object {
public:
    virtual void centralManagerDidUpdateState(CentralManager& central) = 0;
};

// A Bluetooth LE central. Its callbacks run on the main thread (the only queue this stand-in
// offers). A new central reports Unknown until its first state update, which arrives at a
// later turn of the main loop; afterwards every change of the radio (setRadioState, from the
// driver or a test) reaches every living central's delegate, at a later turn, in the order the
// changes were made. A central destroyed before its update is due is not called.
class CentralManager : public ui::Object {
public:
    explicit CentralManager(ui::Weak<CentralManagerDelegate> delegate, bool showPowerAlert = true);
    ~CentralManager() override;
    CentralManager(const CentralManager&) = delete;
    CentralManager& operator=(const CentralManager&) = delete;

    ui::Weak<CentralManagerDelegate> delegate;  // main thread
    ManagerState state() const { return state_; }
    bool showPowerAlert() const { return showPowerAlert_; }

    // --- the driver and tests (any thread). The radio is powered on unless set.
    static void setRadioState(ManagerState state);

private:
    void deliver(ManagerState state);
    ManagerState state_ = ManagerState::Unknown;
    bool showPowerAlert_;
};

}  // namespace plat::devices
