#include "platform/security/StartUpCheck.h"

#include "platform/base/Files.h"
#include "platform/base/Settings.h"
#include "platform/security/Keychain.h"

namespace plat {

std::string startUpProblem() {
    if (std::string problem = Settings::problem(); !problem.empty()) return problem;
    if (std::string problem = files::dataDirectoryProblem(); !problem.empty()) return problem;
    if (std::string problem = KeychainStore::shared().problem(); !problem.empty()) return problem;
    if (std::string problem = files::writeTestProblem(KeychainStore::storePath()); !problem.empty()) {
        return "the keychain cannot be written: " + problem;
    }
    return {};
}

}  // namespace plat
