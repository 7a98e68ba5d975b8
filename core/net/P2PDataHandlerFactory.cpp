#include "core/net/P2PDataHandlerFactory.h"

#include "core/net/ApplicationDataHandler.h"
#include "core/net/DataHandler.h"
#include "core/net/JsonSerializer.h"
#include "core/net/SynchronousDataHandler.h"

namespace tovan {

namespace {

// A new JsonSerializer and a new accessor, and the caller as owner when there is one.
template <typename Accessor>
void wire(BaseDataHandler& handler, std::shared_ptr<iSerializableProtocol> caller, bool withCaller) {
    if (withCaller) {
        handler.assignSerializerAndWithDataAccesserAndOwnerReference(std::make_shared<JsonSerializer>(),
                                                                     std::make_shared<Accessor>(), std::move(caller));
    } else {
        handler.assignSerializerAndWithDataAccesser(std::make_shared<JsonSerializer>(), std::make_shared<Accessor>());
    }
}

template <typename Handler, typename Accessor>
std::shared_ptr<Handler> make(std::shared_ptr<iSerializableProtocol> caller, bool withCaller) {
    auto handler = std::make_shared<Handler>();
    wire<Accessor>(*handler, std::move(caller), withCaller);
    return handler;
}

P2PDataHandlerFactory::TransactionDataHandlerMaker& transactionDataHandlerMaker() {
    static P2PDataHandlerFactory::TransactionDataHandlerMaker maker;
    return maker;
}

P2PDataHandlerFactory::PeopleDataHandlerMaker& peopleDataHandlerMaker() {
    static P2PDataHandlerFactory::PeopleDataHandlerMaker maker;
    return maker;
}

// The registered handler, wired like the others; none before the registration.
template <typename Accessor, typename Maker>
auto makeRegistered(const Maker& maker, std::shared_ptr<iSerializableProtocol> caller, bool withCaller)
    -> decltype(maker()) {
    if (!maker) return {};
    auto made = maker();
    if (!made.base) return {};
    wire<Accessor>(*made.base, std::move(caller), withCaller);
    return made;
}

template <typename Accessor>
P2PDataHandlerFactory::MadeTransactionDataHandler makeTransactionDataHandler(std::shared_ptr<iSerializableProtocol> caller,
                                                                            bool withCaller) {
    return makeRegistered<Accessor>(transactionDataHandlerMaker(), std::move(caller), withCaller);
}

}  // namespace

void P2PDataHandlerFactory::registerTransactionDataHandlerMaker(TransactionDataHandlerMaker maker) {
    transactionDataHandlerMaker() = std::move(maker);
}

void P2PDataHandlerFactory::registerPeopleDataHandlerMaker(PeopleDataHandlerMaker maker) {
    peopleDataHandlerMaker() = std::move(maker);
}

std::shared_ptr<TransactionDataHandler> P2PDataHandlerFactory::createTransactionDataHandlerForType(int64_t type) {
    if (type != 0) return nullptr;
    return makeTransactionDataHandler<DataHandler>(nullptr, false).handler;
}

std::shared_ptr<TransactionDataHandler> P2PDataHandlerFactory::createTransactionDataHandlerForTypeWithCallerReference(
    int64_t type, std::shared_ptr<iSerializableProtocol> caller) {
    if (type != 0 && type != 1) return nullptr;
    return makeTransactionDataHandler<DataHandler>(std::move(caller), true).handler;
}

std::shared_ptr<BaseDataHandler> P2PDataHandlerFactory::createTransactionDataHandlerBaseForTypeWithCallerReference(
    int64_t type, std::shared_ptr<iSerializableProtocol> caller) {
    if (type != 0 && type != 1) return nullptr;
    return makeTransactionDataHandler<DataHandler>(std::move(caller), true).base;
}

std::shared_ptr<TransactionDataHandler>
P2PDataHandlerFactory::createTransactionDataHandlerForLockScreenPaymentWithCallerReference(
    int64_t, std::shared_ptr<iSerializableProtocol> caller) {
    return makeTransactionDataHandler<SynchronousDataHandler>(std::move(caller), true).handler;
}

std::shared_ptr<IP2PTransactionDataHandler>
P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(
    int64_t type, std::shared_ptr<iSerializableProtocol> caller) {
    if (type != 1) return nullptr;
    return makeRegistered<DataHandler>(peopleDataHandlerMaker(), std::move(caller), true).handler;
}

std::shared_ptr<BaseDataHandler> P2PDataHandlerFactory::createTransactionDataHandlerBaseForTypeForPeopleWithCallerReference(
    int64_t type, std::shared_ptr<iSerializableProtocol> caller) {
    if (type != 1) return nullptr;
    return makeRegistered<DataHandler>(peopleDataHandlerMaker(), std::move(caller), true).base;
}

std::shared_ptr<ApplicationDataHandler> P2PDataHandlerFactory::createApplictionDataHandlerForType(int64_t type) {
    if (type != 0 && type != 1) return nullptr;
    return make<ApplicationDataHandler, DataHandler>(nullptr, false);
}

std::shared_ptr<ApplicationDataHandler> P2PDataHandlerFactory::createApplictionDataHandlerForTypeWithCallerReference(
    int64_t type, std::shared_ptr<iSerializableProtocol> caller) {
    if (type != 0 && type != 1) return nullptr;
    return make<ApplicationDataHandler, DataHandler>(std::move(caller), true);
}

}  // namespace tovan
