#pragma once
#include <memory>
#include <mutex>

#include "instore/terminal/TKConfig.h"
#include "instore/terminal/TKSession.h"
#include "instore/terminal/TKTerminalBeaconMonitor.h"
#include "instore/terminal/TKTerminalClient.h"
#include "instore/terminal/TKTerminalTapDetector.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"

namespace tovan {

// The terminal link's entry point: owns the tap detector, the beacon monitor and the current
// session. A foreground session runs while the application asks for it; a beacon that wakes
// the phone in the background starts one by itself, detecting taps for at most 180 s. The
// session is forgotten when its link goes down. Main thread only.
class TKFacade : public TKTerminalTapDetectorDelegate, public TKTerminalBeaconMonitorDelegate {
public:
    static constexpr double kBackgroundDetectionTimeout = 180.0;

    // Makes a facade of the configuration the process's shared one (replacing the previous).
    static void initWithConfig(std::shared_ptr<TKConfig> config);
    static std::shared_ptr<TKFacade> sharedInstance();
    // Replaces the shared facade with one the caller made (the simulated mode, tests).
    static void setSharedInstance(std::shared_ptr<TKFacade> facade);

    explicit TKFacade(std::shared_ptr<TKConfig> config);
    ~TKFacade() override;
    // Builds the detector; separate from the constructor so that a subclass supplies its own.
    void setUp();

    void startForegroundSession();
    void endForegroundSession();
    // The person has the phone in hand: the terminal it was left at is a new tap when held to.
    void releaseHeldTerminal();
    void setEnableBackgroundSession(bool enable);

    const std::shared_ptr<TKConfig>& config() const { return config_; }
    const std::shared_ptr<TKSession>& currentSession() const { return currentSession_; }
    bool enableBackgroundSession() const { return enableBackgroundSession_; }
    TKTerminalTapDetector* terminalTapDetector() const { return terminalTapDetector_.get(); }
    TKTerminalBeaconMonitor& terminalBeaconMonitor();
    bool isExplicitlyStartedSession() const { return isExplicitlyStartedSession_; }
    const std::shared_ptr<plat::Timer>& backgroundDetectionTimeoutTimer() const { return backgroundDetectionTimeoutTimer_; }

    // Factories: the detector and the client the facade's sessions use.
    virtual std::unique_ptr<TKTerminalTapDetector> createTerminalTapDetectorWithDelegate(TKTerminalTapDetectorDelegate* delegate);
    virtual std::shared_ptr<TKTerminalClient> createTerminalClientWithTerminalDelegate(std::shared_ptr<TKTerminal> terminal,
                                                                                     TKTerminalClientDelegate* delegate);

    void terminalDetectorDidDetectTerminal(TKTerminalTapDetector& detector,
                                           const std::shared_ptr<TKTerminal>& terminal) override;
    void terminalDetectorDidFailWithError(TKTerminalTapDetector& detector, plat::ErrorPtr error) override;
    void monitorDidEnterRangeOfBeacon(TKTerminalBeaconMonitor& monitor) override;
    void monitorDidExitRangeOfBeacon(TKTerminalBeaconMonitor& monitor) override;

protected:
    virtual std::unique_ptr<TKTerminalBeaconMonitor> createBeaconMonitor();
    std::shared_ptr<TKConfig> config_;

private:
    std::shared_ptr<TKSession> createSession();
    void startSessionWithTerminalTerminalDetectionError(std::shared_ptr<TKTerminal> terminal, plat::ErrorPtr error);
    void startTimeoutTimer();
    void stopTimeoutTimer();
    void didTimeout();
    void stopTerminalTapDetector();
    void handleDisconnectionEvent();
    void updateFromEnableBackgroundSession(bool enable);
    void didEnterBackground();
    void didBecomeActive();
    void handleSessionEvent(const plat::Notification& notification);
    void handleConfigChanged();

    std::shared_ptr<TKSession> currentSession_;
    std::unique_ptr<TKTerminalTapDetector> terminalTapDetector_;
    std::unique_ptr<TKTerminalBeaconMonitor> terminalBeaconMonitor_;
    bool isExplicitlyStartedSession_ = false;
    bool enableBackgroundSession_ = false;
    std::shared_ptr<plat::Timer> backgroundDetectionTimeoutTimer_;
    std::mutex lock_;
};

}  // namespace tovan
