/*
 * Drives one terminal session by translating between message objects and the link's payloads.
 * connectWithTransactionRequest stores the request and starts a link, which reports back through
 * four callbacks; these update connectionStatus and pass the news to the delegate through notify.
 * The stored request goes out once the link is ready. Outgoing objects pass through
 * sendMessageWithSerializable, and incoming payloads are deserialized and dispatched by their
 * class. Disconnecting only asks the link: the status changes when the link reports the end.
 */
#include "instore/terminal/TKTerminalClient.h"

namespace tovan {

TKTerminalClient::TKTerminalClient(std::shared_ptr<TKConfig> config, std::shared_ptr<TKTerminal> terminal,
                                   std::shared_ptr<TKSerializer> serializer, TKTerminalClientDelegate* delegate)
    : config(std::move(config)), terminal(std::move(terminal)), delegate(delegate), serializer(std::move(serializer)) {}

std::shared_ptr<TKTerminalClient> TKTerminalClient::initWithConfigTerminalSerializerDelegate(
    std::shared_ptr<TKConfig> config, std::shared_ptr<TKTerminal> terminal, std::shared_ptr<TKSerializer> serializer,
    TKTerminalClientDelegate* delegate) {
    return std::make_shared<TKTerminalClient>(std::move(config), std::move(terminal), std::move(serializer), delegate);
}

// In a destructor the virtual disconnectWithReason resolves to this class's version, not to a
// subclass's override.
TKTerminalClient::~TKTerminalClient() { disconnectFromTerminal(); }

std::shared_ptr<TKTransactionRequest> TKTerminalClient::transactionRequestWithUserIdClientData(
    const std::string& userId, const TKDictionary& clientData) const {
    // Stays none without a config or vendor info; the request is still made.
    std::optional<std::string> appId;
    if (config && config->vendorInfo()) appId = config->vendorInfo()->appId;
    return TKTransactionRequest::initWithAppIdUserIdClientData(appId, userId, clientData);
}

void TKTerminalClient::connectWithTransactionRequest(std::shared_ptr<TKTransactionRequest> request) {
    transactionRequest = std::move(request);
    terminalConnection = TKTerminalConnection::initWithDelegate(this);
    terminalConnection->connect(terminal ? terminal->internalIdentifier : 0);
    // Stored after connect returns, so a link must report its outcome later and not from inside
    // connect, or Connecting would replace it.
    connectionStatus = Connecting;
    notify<TKClientRequestsConnection>([&](auto& d) { d.terminalClientDidRequestConnection(*this); });
}

// Only the status goes to the terminal. The transaction is for the delegate, which is told even
// when nothing could be sent.
void TKTerminalClient::reportTransactionStatusForTransaction(int64_t status,
                                                             const std::shared_ptr<TKTransaction>& transaction) {
    sendMessageWithSerializable(TKTransactionStatusReportRequest(status));
    notify<TKClientReportsStatus>(
        [&](auto& d) { d.terminalClientDidReportTransactionStatusForTransaction(*this, status, transaction); });
}

void TKTerminalClient::disconnectFromTerminal() {
    // While Connecting nothing is asked, in line with the link, whose disconnect has no effect
    // until it is connected.
    if (connectionStatus == Connected) disconnectWithReason(kDisconnectedByPhone);
}

void TKTerminalClient::disconnectWithReason(int64_t reason) {
    if (!terminalConnection) return;
    // Stored before the call, so it is in place even if the link reports the end from inside
    // disconnect().
    disconnectionReason = reason;
    terminalConnection->disconnect();
}

// Drops the object silently when there is no serializer, link or payload; the caller gets no sign
// of it.
void TKTerminalClient::sendMessageWithSerializable(const TKSerializable& object) {
    if (!serializer || !terminalConnection) return;
    auto payload = serializer->serializeSerializable(object);
    if (!payload) return;
    terminalConnection->sendMessage(TKMessage::messageWithTypePayload(0, std::move(*payload)));
}

void TKTerminalClient::didConnect() {
    // The delegate may drop its last hold on this client while being told.
    auto keep = weak_from_this().lock();
    // Set before the delegate is told, so a disconnectFromTerminal() made from its callback passes
    // the Connected check.
    connectionStatus = Connected;
    notify<TKClientConnects>([&](auto& d) { d.terminalClientDidConnect(*this); });
    notify<TKClientRequestsTransaction>(
        [&](auto& d) { d.terminalClientDidRequestTransactionWithRequest(*this, transactionRequest); });
    // Goes out after both delegate calls. Without a stored request nothing is sent, though the
    // delegate was still called, with a null pointer.
    if (transactionRequest) sendMessageWithSerializable(*transactionRequest);
}

void TKTerminalClient::failedToConnectWithError(plat::ErrorPtr error) {
    // lock() gives null instead of throwing when no shared pointer owns the client; the callback
    // then runs without the extra hold.
    auto keep = weak_from_this().lock();
    connectionStatus = Disconnected;
    notify<TKClientFailsToConnect>([&](auto& d) { d.terminalClientDidFailToConnectWithError(*this, error); });
}

void TKTerminalClient::disconnectedWithError(plat::ErrorPtr error) {
    auto keep = weak_from_this().lock();
    connectionStatus = Disconnected;
    // An error outranks the stored reason: after disconnectFromTerminal() on a connected link a
    // clean end gives 2, but an end with an error gives 0.
    const int64_t reason = error ? 0 : disconnectionReason;
    notify<TKClientDisconnects>([&](auto& d) { d.terminalClientDidDisconnectWithReasonError(*this, reason, error); });
}

void TKTerminalClient::didReceiveMessage(const TKMessage& message) {
    if (!serializer) return;
    auto keep = weak_from_this().lock();
    const auto object = serializer->deserializeData(message.payload);
    if (!object) return;
    // Cast as a shared pointer because the delegate receives one and may keep it. The kinds below
    // are used only while object lives, so plain pointers do. An object matching none of the casts
    // is ignored.
    if (auto transaction = std::dynamic_pointer_cast<TKTransaction>(object)) return didReceiveTransaction(transaction);
    if (auto* result = dynamic_cast<TKTransactionTerminalResultResponse*>(object.get()))
        return didReceiveTerminalTransactionResult(*result);
    if (auto* cancel = dynamic_cast<TKCancelTransactionRequest*>(object.get()))
        return didReceiveCancelTransactionRequest(*cancel);
    if (auto* loopback = dynamic_cast<TKLoopbackRequest*>(object.get())) return didReceiveLoopbackRequest(*loopback);
    if (auto* answer = dynamic_cast<TKLoopbackResponse*>(object.get())) return didReceiveLoopbackResponse(*answer);
}

void TKTerminalClient::didReceiveTransaction(const std::shared_ptr<TKTransaction>& transaction) {
    notify<TKClientReceivesTransaction>([&](auto& d) { d.terminalClientDidReceiveTransaction(*this, transaction); });
}

void TKTerminalClient::didReceiveTerminalTransactionResult(const TKTransactionTerminalResultResponse& response) {
    notify<TKClientReceivesResult>(
        [&](auto& d) { d.terminalClientDidReceiveReportTransactionResult(*this, response.terminalResult); });
}

void TKTerminalClient::didReceiveCancelTransactionRequest(const TKCancelTransactionRequest& request) {
    notify<TKClientReceivesCancellation>([&](auto& d) {
        d.terminalClientDidReceiveCancellationRequestForTransactionId(*this, request.transactionId);
    });
}

// Sends the same data back without telling the delegate.
void TKTerminalClient::didReceiveLoopbackRequest(const TKLoopbackRequest& request) {
    sendMessageWithSerializable(TKLoopbackResponse(request.loopbackData));
}

}  // namespace tovan
