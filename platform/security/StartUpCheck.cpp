#include "platform/security/StartUpCheck.h"

#include "platform/base/Files.h"
#include "platform/base/Settings.h"
#include "platform/security/Keychain.h"

namespace plat {

Problem startUpProblem() {
    if (Problem problem = Settings::problem()) return problem;
    if (Problem problem = files::dataDirectoryProblem()) return problem;
    if (Problem problem = KeychainStore::shared().problem()) return problem;
    if (Problem problem = files::writeTestProblem(KeychainStore::storePath()))
        return Problem("PROBLEM_KEYCHAIN_NOT_WRITABLE", {problem});
    return {};
}

}  // namespace plat
