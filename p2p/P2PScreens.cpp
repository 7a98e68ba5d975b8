/*
 * Fills two registries at start: one makes screens by storyboard and identifier, the other makes
 * the person-to-person data handler.
 */
#include "p2p/P2PScreens.h"

#include "core/net/P2PDataHandlerFactory.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "p2p/IP2PTransactionDataHandler.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PProcessViewController.h"
#include "people/MessageViewController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

// The names must match those used at lookup, as in navigateTo3durlPage. A name that is already
// taken keeps its earlier screen.
void registerP2PScreens() {
    registerScreenUnlessTaken<InitiatePaymentViewController>("P2PPayment", "InitiatePaymentViewController");
    registerScreenUnlessTaken<P2PProcessViewController>("P2PPayment", "P2PProcessViewController");
    registerScreenUnlessTaken<D3SecureVerifyViewController>("MainStoryboard", "D3SecureVerifyViewController");
    // The conversation with the person, which the flow opens after a payment.
    registerScreenUnlessTaken<MessageViewController>("P2PPayment", "MessageViewController");
}


// Must run before the first transaction request, which gets its handler from the factory.
void registerP2PModels() { P2PDataHandlerFactory::registerPeopleDataHandlerClass<IP2PTransactionDataHandler>(); }
}  // namespace tovan
