#pragma once
#include "platform/base/Problem.h"

namespace plat {

// Why the program must not start, as one line (none when it may): the settings file and host
// (Settings::problem), the data directory (files::dataDirectoryProblem) and the keychain
// (KeychainStore::problem, and whether its place can be written). Opening the keychain here
// also says on stderr where its key is kept.
Problem startUpProblem();

}  // namespace plat
