#pragma once
#include "platform/net/HttpClient.h"

namespace plat::net {

// Sets "Accept-Language" to the device's preferred languages in order ("nb-NO, en-US"), as a
// phone asks in its person's languages; a header already there stays, and with no preferred
// language none is set.
void setDeviceLanguages(HeaderList& headers);

}  // namespace plat::net
