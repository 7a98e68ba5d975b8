/*
 * Ties tap detection, beacon monitoring and the application's state to one current session.
 * Detection is started by the application or by entering a beacon's range, and in both cases the
 * session is created first, because a detected terminal or an error is handed to the current
 * session and dropped if there is none. isExplicitlyStartedSession_ remembers which of the two it
 * was and decides what leaving the range or returning to the foreground may end. A timer limits
 * detection started by a beacon or carried into the background, and a disconnect event releases
 * the session.
 */
#include "instore/terminal/TKFacade.h"

#include <cstdio>
#include <random>

#include "instore/terminal/TKBerTlvSerializer.h"
#include "instore/terminal/TKBleTerminalDetector.h"
#include "platform/base/ProcessState.h"
#include "platform/ui/Application.h"

namespace tovan {

namespace {

struct SharedFacade {
    std::shared_ptr<TKFacade> facade;
};
plat::ProcessLocal<SharedFacade> sharedFacade;

// Formats a random version 4 UUID: the fixed 4 opens the third group, and 0x8000 sets the variant
// bits of the fourth, so random bits 0x1234 there become 9234. The buffer holds 36 characters and
// the terminating null. Each thread has its own generator, so no lock is needed.
std::string freshUuid() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const uint64_t a = random(), b = random();
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-4%03X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return text;
}

}  // namespace

void TKFacade::initWithConfig(std::shared_ptr<TKConfig> config) {
    auto facade = std::make_shared<TKFacade>(std::move(config));
    // The detector is created before the facade is published, so that no caller of sharedInstance
    // gets this facade without it.
    facade->setUp();
    setSharedInstance(std::move(facade));
}

void TKFacade::setSharedInstance(std::shared_ptr<TKFacade> facade) {
    std::shared_ptr<TKFacade> previous;
    {
        std::lock_guard lock(sharedFacade.mutex());
        previous = std::exchange(sharedFacade.get().facade, std::move(facade));
    }
    // Released outside the lock: its destruction touches the notification centre.
    previous.reset();
}

// The returned pointer keeps the facade alive for the caller even if another one replaces it
// meanwhile. It is null until an instance has been set.
std::shared_ptr<TKFacade> TKFacade::sharedInstance() {
    std::lock_guard lock(sharedFacade.mutex());
    return sharedFacade.get().facade;
}

// The handlers capture a plain this, so the destructor has to remove them. Configuration changes
// are taken from this facade's own configuration, while session events are not tied to one sender.
TKFacade::TKFacade(std::shared_ptr<TKConfig> config) : config_(std::move(config)) {
    auto& center = plat::NotificationCenter::defaultCenter();
    center.addObserver(this, plat::ui::ApplicationDidEnterBackgroundNotification,
                       [this](const plat::Notification&) { didEnterBackground(); });
    center.addObserver(this, plat::ui::ApplicationWillEnterForegroundNotification,
                       [this](const plat::Notification&) { didBecomeActive(); });
    center.addObserver(this, kTKSessionEventNotification,
                       [this](const plat::Notification& note) { handleSessionEvent(note); });
    center.addObserver(this, kTKConfigDidChangeNotification, [this](const plat::Notification&) { handleConfigChanged(); },
                       config_.get());
}

// Until this has run there is no detector, which is why the other methods test for it.
void TKFacade::setUp() { terminalTapDetector_ = createTerminalTapDetectorWithDelegate(this); }

TKFacade::~TKFacade() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    stopTimeoutTimer();
}

// The values are copied into the detector; handleConfigChanged passes on later changes. Without
// vendor information the provider mask is 0.
std::unique_ptr<TKTerminalTapDetector> TKFacade::createTerminalTapDetectorWithDelegate(TKTerminalTapDetectorDelegate* delegate) {
    return std::make_unique<TKBleTerminalDetector>(config_->initialDetectionDistance(), config_->maxDetectionDistance(),
                                                   config_->maxDistanceDelay(), config_->shakeEnabled(),
                                                   config_->vendorInfo() ? config_->vendorInfo()->providerBitmask : 0,
                                                   config_->deviceFactor(), delegate);
}

std::shared_ptr<TKTerminalClient> TKFacade::createTerminalClientWithTerminalDelegate(std::shared_ptr<TKTerminal> terminal,
                                                                                   TKTerminalClientDelegate* delegate) {
    return TKTerminalClient::initWithConfigTerminalSerializerDelegate(config_, std::move(terminal),
                                                                      std::make_shared<TKBerTlvSerializer>(), delegate);
}

std::unique_ptr<TKTerminalBeaconMonitor> TKFacade::createBeaconMonitor() {
    auto& application = plat::ui::Application::sharedApplication();
    return std::make_unique<TKTerminalBeaconMonitor>(
        this, application.applicationState() == plat::ui::ApplicationState::Background,
        [] { return plat::ui::Application::sharedApplication().remainingBackgroundTime(); },
        [] {
            auto& app = plat::ui::Application::sharedApplication();
            // The expiration handler must exist before the task's identifier is known, so both
            // closures share a slot that receives it once the call returns.
            auto task = std::make_shared<uint64_t>(0);
            *task = app.beginBackgroundTaskWithExpirationHandler(
                [task] { plat::ui::Application::sharedApplication().endBackgroundTask(*task); });
            return std::function<void()>([task] { plat::ui::Application::sharedApplication().endBackgroundTask(*task); });
        });
}

// Created on first use, with the lock held so that concurrent first callers get the same monitor.
// createBeaconMonitor must therefore not call back into this method.
TKTerminalBeaconMonitor& TKFacade::terminalBeaconMonitor() {
    std::lock_guard lock(lock_);
    if (!terminalBeaconMonitor_) terminalBeaconMonitor_ = createBeaconMonitor();
    return *terminalBeaconMonitor_;
}

std::shared_ptr<TKSession> TKFacade::createSession() {
    auto session = TKSession::initWithIdentifierConfig(freshUuid(), config_);
    plat::ui::Weak<TKFacade> self(this);
    auto config = config_;
    // A session may outlive the facade, so the factory holds the facade weakly and the
    // configuration strongly, and can still build a client from the latter.
    session->clientFactory = [self, config](std::shared_ptr<TKTerminal> terminal, TKTerminalClientDelegate* delegate) {
        if (self) return self->createTerminalClientWithTerminalDelegate(std::move(terminal), delegate);
        return TKTerminalClient::initWithConfigTerminalSerializerDelegate(config, std::move(terminal),
                                                                          std::make_shared<TKBerTlvSerializer>(), delegate);
    };
    return session;
}

void TKFacade::startForegroundSession() {
    currentSession_ = createSession();
    isExplicitlyStartedSession_ = true;
    if (terminalTapDetector_) terminalTapDetector_->startDetection();
}

// Detection stops first, so that no new terminal reaches the session while it ends.
// currentSession_ stays set here; a disconnect event clears it.
void TKFacade::endForegroundSession() {
    if (terminalTapDetector_) terminalTapDetector_->stopDetection();
    if (currentSession_) currentSession_->endSession();
}

void TKFacade::releaseHeldTerminal() {
    if (terminalTapDetector_) terminalTapDetector_->releaseHeldTerminal();
}

// A result of either kind ends the wait that the timer limits. The local copy keeps the session
// alive through the call, as a disconnect event posted during it would clear currentSession_.
void TKFacade::startSessionWithTerminalTerminalDetectionError(std::shared_ptr<TKTerminal> terminal, plat::ErrorPtr error) {
    stopTimeoutTimer();
    if (auto session = currentSession_) session->startSessionWithTerminalTerminalDetectionError(std::move(terminal), std::move(error));
}

void TKFacade::terminalDetectorDidDetectTerminal(TKTerminalTapDetector&, const std::shared_ptr<TKTerminal>& terminal) {
    startSessionWithTerminalTerminalDetectionError(terminal, nullptr);
}

void TKFacade::terminalDetectorDidFailWithError(TKTerminalTapDetector&, plat::ErrorPtr error) {
    startSessionWithTerminalTerminalDetectionError(nullptr, std::move(error));
}

// Ignored while detection already runs or the current session has a link in any state but idle or
// disconnected, so a beacon does not replace a session in use.
void TKFacade::monitorDidEnterRangeOfBeacon(TKTerminalBeaconMonitor&) {
    if (terminalTapDetector_ && terminalTapDetector_->isDetecting()) return;
    const int64_t status = currentSession_ ? currentSession_->connectionStatus() : 0;
    if (status != TKTerminalClient::Idle && status != TKTerminalClient::Disconnected) return;
    isExplicitlyStartedSession_ = false;
    currentSession_ = createSession();
    if (terminalTapDetector_) terminalTapDetector_->startDetection();
    startTimeoutTimer();
}

// Leaving the beacons' reach ends the detection a beacon started. The detection the application
// started itself while in front stays: the monitor reports "outside" as soon as it starts, and
// a person who opens the app before walking up to the counter must still be detected there.
void TKFacade::monitorDidExitRangeOfBeacon(TKTerminalBeaconMonitor&) {
    if (!isExplicitlyStartedSession_) stopTerminalTapDetector();
}

// An earlier timer is cancelled first, so one runs at a time and the limit counts from the latest
// call.
void TKFacade::startTimeoutTimer() {
    stopTimeoutTimer();
    plat::ui::Weak<TKFacade> self(this);
    backgroundDetectionTimeoutTimer_ = plat::Timer::scheduled(kBackgroundDetectionTimeout, false, [self](plat::Timer&) {
        if (self) self->didTimeout();
    });
}

void TKFacade::stopTimeoutTimer() {
    if (backgroundDetectionTimeoutTimer_) backgroundDetectionTimeoutTimer_->invalidate();
    backgroundDetectionTimeoutTimer_.reset();
}

// Ends ranging and detection alike, whoever started the detection, but leaves the current session
// in place.
void TKFacade::didTimeout() {
    backgroundDetectionTimeoutTimer_.reset();
    terminalBeaconMonitor().stopRanging();
    stopTerminalTapDetector();
}

void TKFacade::stopTerminalTapDetector() {
    if (terminalTapDetector_) terminalTapDetector_->stopDetection();
}

// The limit also covers detection the application started itself: it goes on in the background
// until the time is up, unless a result or the return to the foreground cancels the timer.
void TKFacade::didEnterBackground() {
    startTimeoutTimer();
    terminalBeaconMonitor().appDidEnterBackground();
}

void TKFacade::didBecomeActive() {
    stopTimeoutTimer();
    // A session begun by a beacon whose last event is still the start of detection has found
    // nothing yet, so it is ended. One that has moved on to a later event continues in the
    // foreground.
    if (currentSession_ && !isExplicitlyStartedSession_ &&
        dynamic_cast<TKTerminalDetectionStartedEvent*>(currentSession_->lastEvent().get()))
        endForegroundSession();
    terminalBeaconMonitor().appDidBecomeActive();
}

void TKFacade::handleSessionEvent(const plat::Notification& notification) {
    const auto found = notification.objects.find(kTKSessionEventKey);
    if (found == notification.objects.end()) return;
    // The pointer form of any_cast gives null for another type instead of throwing. The stored
    // type must match exactly: a shared_ptr to a derived event class would not be recognised.
    const auto* event = std::any_cast<std::shared_ptr<TKSessionEvent>>(&found->second);
    if (event && dynamic_cast<TKTerminalDisconnectedEvent*>(event->get())) handleDisconnectionEvent();
}

void TKFacade::handleDisconnectionEvent() {
    // The session is posting this event: keep it alive until the post is over.
    auto ending = std::move(currentSession_);
    // The empty block exists for its capture: it holds the session until the main queue has run
    // it.
    if (ending) plat::dispatchMainAsync([ending] {});
    updateFromEnableBackgroundSession(enableBackgroundSession_);
}

void TKFacade::updateFromEnableBackgroundSession(bool enable) { terminalBeaconMonitor().setEnabled(enable); }

// Permission for constant location access is requested when the setting is turned on, not each
// time the stored value is applied again after a disconnect.
void TKFacade::setEnableBackgroundSession(bool enable) {
    enableBackgroundSession_ = enable;
    auto& monitor = terminalBeaconMonitor();
    monitor.setEnabled(enable);
    if (enable) monitor.requestAlwaysAuthorizationForLocationManager();
}

// Copies every adjustable setting whichever one changed. This does not disturb running detection,
// since setShakeEnabled restarts it just when shake goes from off to on. Another kind of detector
// is left alone, as these fields belong to the Bluetooth one.
void TKFacade::handleConfigChanged() {
    auto* detector = dynamic_cast<TKBleTerminalDetector*>(terminalTapDetector_.get());
    if (!detector) return;
    detector->setShakeEnabled(config_->shakeEnabled());
    detector->initialDetectionDistance = config_->initialDetectionDistance();
    detector->maxDetectionDistance = config_->maxDetectionDistance();
    detector->maxDistanceDelay = config_->maxDistanceDelay();
    detector->deviceFactor = config_->deviceFactor();
}

}  // namespace tovan
