#pragma once
#include <cstdint>

#include "platform/ui/ViewController.h"

namespace tovan {

// The contact picker of a payment. Only what the tab screens use is here until the people
// screens are built.
class TovanContactSearchViewController : public plat::ui::ViewController {
public:
    TovanContactSearchViewController() { setTitle("TovanContactSearchViewController"); }

    int64_t searchType = 0;  // 1 send money, 2 request money
    void setSearchType(int64_t type) { searchType = type; }
};

}  // namespace tovan
