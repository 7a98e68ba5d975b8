#pragma once

namespace plat {

// Runs the main loop's due tasks and waits for new ones until the file descriptor fd has
// something to read (or has ended or failed, so that a read of it returns at once) or
// timeoutSeconds of wall time have passed, sleeping until then or until the next task falls
// due. Returns whether fd is ready. What a program reads from outside (a person typing) waits
// so without holding the app still. Main thread only.
bool runMainLoopUntilReadable(int fd, double timeoutSeconds);

}  // namespace plat
