#include "p2p/P2PScreens.h"

#include "p2p/D3SecureVerifyViewController.h"
#include "shell/ShellPlaceholderScreens.h"

namespace tovan {

void registerP2PScreens() {
    registerScreenUnlessTaken<D3SecureVerifyViewController>("MainStoryboard", "D3SecureVerifyViewController");
}

}  // namespace tovan
