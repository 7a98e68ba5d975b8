/*
 * Joins the app's terminal connection to simulated terminal engines inside one process, and offers
 * helpers that run a whole payment over that joint. Connecting looks up an engine by its
 * connection id, and from then on messages travel as chunks in both directions, each posted to the
 * main loop. Nothing moves until that loop runs, so a caller starts a session and then drains the
 * loop to let the exchange play out. Posted blocks hold the link weakly and check its state again
 * when they run, because it may have closed or gone in between.
 */
#include "tests/support/InMemoryTerminalLink.h"

#include "instore/terminal/TKConfig.h"
#include "instore/terminal/TKError.h"
#include "instore/terminal/TKMessageChunker.h"
#include "instore/terminal/TKProviderSupportCheck.h"
#include "instore/terminal/TKTerminalAdvertisementDataParser.h"
#include "instore/terminal/TKTerminalClient.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "service/devices/SimulatedTerminals.h"

namespace tovan::test {

InMemoryTerminalLink::InMemoryTerminalLink(TKTerminalConnectionDelegate* delegate, InMemoryLinkOptions options)
    : TKTerminalConnection(delegate), options_(options) {}

InMemoryTerminalLink::~InMemoryTerminalLink() {
    // The engine may be destroyed before the link; engine() then gives null and there is nobody
    // left to tell.
    if (connected_ && engine()) engine()->phoneDisconnected();
}

void InMemoryTerminalLink::connect(uint64_t bleConnectionId) {
    plat::ui::Weak<InMemoryTerminalLink> self(this);
    plat::dispatchMainAsync([self, bleConnectionId, failConnect = options_.failConnect] {
        if (!self) return;
        if (failConnect) {
            if (self->delegate)
                self->delegate->failedToConnectWithError(TKError::terminalErrorWithCodeUnderlyingError(
                    TKError::kConnectFailed, plat::makeError("CBErrorDomain", 7, "The connection has failed.")));
            return;
        }
        // Only the low 16 bits of the id take part in the lookup: 65537 would look for terminal 1.
        auto* engine = service::SimulatedTerminals::shared().findByConnectionId(static_cast<uint16_t>(bleConnectionId));
        // Nobody advertises that id, or another phone holds the terminal: keep looking, as a scan would.
        if (!engine || engine->phonePresent()) return;
        self->engine_ = engine;
        // The raw pointer is usable only while this token lives, which is why other methods go
        // through engine() and not engine_.
        self->engineLife_ = engine->lifeToken();
        self->connected_ = true;
        engine->phoneConnected(
            [self](bool header, const plat::Bytes& chunk) {
                // The connected_ test belongs inside the posted block: a chunk queued before the
                // link went down must not reach the delegate afterwards. The assembler yields a
                // message only once its chunks are complete, so most turns may deliver nothing.
                plat::dispatchMainAsync([self, header, chunk] {
                    if (!self || !self->connected_) return;
                    auto message = self->assembler_.addChunk(TKChunk(header ? TKChunk::kHeader : TKChunk::kData, chunk));
                    if (message && self->delegate) self->delegate->didReceiveMessage(*message);
                });
            },
            [self] {
                // Posting lets the engine finish its own call first, since linkDown() calls back
                // into it through phoneDisconnected().
                plat::dispatchMainAsync([self] {
                    if (self) self->linkDown();
                });
            });
        // Anything the engine sent during phoneConnected() is still queued here, so the delegate
        // hears of the connection before the first message.
        if (self->delegate) self->delegate->didConnect();
    });
}

void InMemoryTerminalLink::linkDown() {
    if (!connected_) return;
    // Cleared before the calls below, so a disconnect made from within them does nothing. If both
    // sides hang up at once, the second linkDown() returns early and the delegate is told once.
    connected_ = false;
    if (engine()) engine()->phoneDisconnected();
    if (delegate) delegate->disconnectedWithError(nullptr);
}

void InMemoryTerminalLink::disconnect() {
    if (!connected_) return;
    plat::ui::Weak<InMemoryTerminalLink> self(this);
    // Chunks queued by an earlier sendMessage() run ahead of this block, so they still reach the
    // engine.
    plat::dispatchMainAsync([self] {
        if (self) self->linkDown();
    });
}

void InMemoryTerminalLink::sendMessage(const TKMessage& message) {
    plat::ui::Weak<InMemoryTerminalLink> self(this);
    for (TKChunk& chunk : TKMessageChunker().chunkMessage(message)) {
        plat::dispatchMainAsync([self, chunk = std::move(chunk)] {
            // Chunks whose turn comes while the link is down are dropped without an error.
            if (self && self->connected_ && self->engine())
                self->engine()->receiveChunk(chunk.type == TKChunk::kHeader, chunk.data);
        });
    }
}

void useInMemoryTerminalLink(InMemoryLinkOptions options) {
    TKTerminalConnection::setFactory([options](TKTerminalConnectionDelegate* delegate) {
        return std::make_shared<InMemoryTerminalLink>(delegate, options);
    });
}

void settleMainLoop() {
    // A block that runs may post others, such as a reply to a chunk, so one pass is not enough;
    // the loop ends at the first pass that ran nothing.
    while (plat::RunLoop::main().drain() > 0) {
    }
}

std::shared_ptr<TKTerminal> terminalOf(const service::TerminalEngine& engine) {
    const auto advertised = TKTerminalAdvertisementDataParser::parseData(engine.manufacturerData());
    // Null when the engine's advertisement cannot be parsed.
    if (!advertised) return nullptr;
    return TKTerminal::initWithInternalIdentifierMerchantIdSupportsMultiplePaymentProviders(
        advertised->bleConnectionId, advertised->merchantId,
        TKProviderSupportCheck::supportsMultipleProviders(advertised->supportedPaymentProvidersBitmask));
}

std::shared_ptr<TKSession> payAtSimulatedTerminal(service::TerminalEngine& engine, uint64_t amountInOere,
                                                  const std::string& userId, int64_t answer) {
    engine.keyAmount(amountInOere);
    auto config = TKConfig::configWithVendorInfo(TKVendorInfo::fromSettings());
    auto session = TKSession::initWithIdentifierConfig("3F0C6D1E-2B4A-4C8E-9D7F-5A1B2C3D4E5F", config);
    auto& center = plat::NotificationCenter::defaultCenter();
    // Only the address matters: it identifies this call's observer for the removal below.
    int owner = 0;
    // Registered before the session starts, so that no event is missed, and limited to this
    // session's notifications.
    center.addObserver(
        &owner, kTKSessionEventNotification,
        [userId, answer](const plat::Notification& note) {
            const auto found = note.objects.find(kTKSessionEventKey);
            if (found == note.objects.end()) return;
            const auto event = std::any_cast<std::shared_ptr<TKSessionEvent>>(found->second);
            if (auto* tapped = dynamic_cast<TKTerminalTappedEvent*>(event.get())) {
                if (!tapped->error) tapped->startTransactionWithUserIdClientData(userId);
            } else if (auto* received = dynamic_cast<TKTransactionReceivedEvent*>(event.get())) {
                // Whatever is not 1, 2 or 5 declines, so 7 does and so would 3.
                if (answer == 1) received->acceptTransaction();
                else if (answer == 2) received->timeoutTransaction();
                else if (answer == 5) received->cancelTransaction();
                else received->declineTransaction();
            }
        },
        session.get());
    session->startSessionWithTerminalTerminalDetectionError(terminalOf(engine), nullptr);
    settleMainLoop();
    // Must happen before returning, as the key is the address of a local variable.
    center.removeObserver(&owner);
    return session;
}

std::vector<std::string> describeHistory(const TKSession& session) {
    std::vector<std::string> lines;
    for (const auto& event : session.eventHistory()) {
        std::string line = event->className();
        // An event without a transaction adds nothing here; a transaction of 500 without an id
        // gives " amountInCents=500 transactionId=".
        if (auto* received = dynamic_cast<const TKTransactionReceivedEvent*>(event.get()); received && received->transaction)
            line += " amountInCents=" + std::to_string(received->transaction->amountInCents) + " transactionId=" +
                    received->transaction->transactionId.value_or("");
        if (auto* status = dynamic_cast<const TKTransactionStatusReportedEvent*>(event.get()))
            line += " status=" + std::to_string(status->status);
        if (auto* result = dynamic_cast<const TKTransactionResultReceivedEvent*>(event.get()))
            line += " result=" + std::to_string(result->result);
        if (auto* cancel = dynamic_cast<const TKTransactionCancellationRequestEvent*>(event.get()))
            line += std::string(" canCancelTransaction=") + (cancel->canCancelTransaction ? "YES" : "NO");
        if (auto* down = dynamic_cast<const TKTerminalDisconnectedEvent*>(event.get()))
            line += " reason=" + std::to_string(down->disconnectionReason);
        // Applies to every class of event, so an error always ends the line.
        if (event->error) line += " error=" + event->error->domain + " " + std::to_string(event->error->code);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tovan::test
