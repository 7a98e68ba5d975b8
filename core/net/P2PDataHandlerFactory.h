#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "core/net/iSerializableProtocol.h"

namespace tovan {

class BaseDataHandler;
class TransactionDataHandler;
class IP2PTransactionDataHandler;
class ApplicationDataHandler;

// Makes a data handler with a new JsonSerializer and a new accessor. With a caller, the
// caller becomes the handler's owner (bmoObject). Types outside the accepted ones give none.
// The merchant handler's class belongs to the merchant subsystem and the people handler's to
// the person-to-person subsystem, which register their makers at start-up; until then those
// handlers are none.
class P2PDataHandlerFactory {
public:
    // A new, unwired handler of a later subsystem: the same object as its class and as its base.
    template <class Handler>
    struct MadeHandler {
        std::shared_ptr<Handler> handler;
        std::shared_ptr<BaseDataHandler> base;
    };
    using MadeTransactionDataHandler = MadeHandler<TransactionDataHandler>;
    using MadePeopleDataHandler = MadeHandler<IP2PTransactionDataHandler>;
    using TransactionDataHandlerMaker = std::function<MadeTransactionDataHandler()>;
    using PeopleDataHandlerMaker = std::function<MadePeopleDataHandler()>;
    // Register the makers; a later registration replaces one. They are the program's wiring,
    // the same in every process, so they outlive ProcessState resets.
    static void registerTransactionDataHandlerMaker(TransactionDataHandlerMaker maker);
    static void registerPeopleDataHandlerMaker(PeopleDataHandlerMaker maker);
    template <class Handler>
    static void registerTransactionDataHandlerClass() {
        registerTransactionDataHandlerMaker([] {
            auto handler = std::make_shared<Handler>();
            return MadeTransactionDataHandler{handler, handler};
        });
    }
    template <class Handler>
    static void registerPeopleDataHandlerClass() {
        registerPeopleDataHandlerMaker([] {
            auto handler = std::make_shared<Handler>();
            return MadePeopleDataHandler{handler, handler};
        });
    }

    // Type 0; DataHandler; no owner.
    static std::shared_ptr<TransactionDataHandler> createTransactionDataHandlerForType(int64_t type);
    // Types 0 and 1; DataHandler.
    static std::shared_ptr<TransactionDataHandler> createTransactionDataHandlerForTypeWithCallerReference(
        int64_t type, std::shared_ptr<iSerializableProtocol> caller);
    // Any type; the blocking SynchronousDataHandler.
    static std::shared_ptr<TransactionDataHandler> createTransactionDataHandlerForLockScreenPaymentWithCallerReference(
        int64_t type, std::shared_ptr<iSerializableProtocol> caller);
    // Type 1; DataHandler.
    static std::shared_ptr<IP2PTransactionDataHandler> createTransactionDataHandlerForTypeForPeopleWithCallerReference(
        int64_t type, std::shared_ptr<iSerializableProtocol> caller);
    // The same handler as its base, for the layers that post through it without knowing its
    // class.
    static std::shared_ptr<BaseDataHandler> createTransactionDataHandlerBaseForTypeForPeopleWithCallerReference(
        int64_t type, std::shared_ptr<iSerializableProtocol> caller);
    // Types 0 and 1; DataHandler; no owner.
    static std::shared_ptr<ApplicationDataHandler> createApplictionDataHandlerForType(int64_t type);
    // Types 0 and 1; DataHandler.
    static std::shared_ptr<ApplicationDataHandler> createApplictionDataHandlerForTypeWithCallerReference(
        int64_t type, std::shared_ptr<iSerializableProtocol> caller);
    // The merchant handler of types 0 and 1 (DataHandler) as its base, for the layers that
    // post through it without knowing its class.
    static std::shared_ptr<BaseDataHandler> createTransactionDataHandlerBaseForTypeWithCallerReference(
        int64_t type, std::shared_ptr<iSerializableProtocol> caller);
};

}  // namespace tovan
