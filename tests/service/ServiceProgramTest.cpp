// The tovan-service program, run as a person would run it beside the app.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/net/HttpClient.h"
#include "tests/support/FreshProcess.h"

namespace {

namespace fs = std::filesystem;

// A program built beside this test program; empty when it is not built.
std::string builtProgram(const std::string& name) {
    // /proc/self/exe links to the running test binary, so the lookup doesn't depend on the working
    // directory. readlink writes no terminating zero, so one byte of the buffer is held back for
    // the one added below.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = 0;
    const fs::path program = fs::path(self).parent_path() / name;
    return fs::exists(program) ? program.string() : std::string();
}

// The exit code stays -1 when the command could not be started or did not exit normally, so it
// matches none of the codes the tests expect.
struct Finished {
    int exitCode = -1;
    std::string output;  // standard output, and standard error when asked for
};

// Runs the command through the shell and blocks until it ends, with no time limit. The
// redirections are appended to the text, so paths with spaces or shell characters would need
// quoting by the caller.
Finished runToEnd(const std::string& command, bool withErrors = true) {
    Finished result;
    FILE* pipe = popen((command + " </dev/null" + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!pipe) return result;
    char buffer[256];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, got);
    // pclose closes the pipe before it waits, so it has to follow the loop that reads to the end:
    // closed earlier, a program still writing would get SIGPIPE and lose the rest of its output.
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A program running in the background with its input closed; its output is read line by line.
class Background {
public:
    // Forks and runs arguments[0] as a path, without a PATH search. Standard output and standard
    // error share one pipe, so the tests see both in the order they were written.
    explicit Background(std::vector<std::string> arguments) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, STDIN_FILENO);
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            std::vector<char*> argv;
            // argv only points into the strings of `arguments`, which must stay alive until execv
            // replaces the process.
            for (auto& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit ends the child without running the test
            // program's exit handlers or flushing its copied buffers a second time; 127 is the
            // shell's code for a command that was not found.
            _exit(127);
        }
        // The parent must give up its write end, or the read would never report the end of output
        // after the program has gone.
        close(fds[1]);
        out_ = fds[0];
    }
    // A test that fails an ASSERT leaves without calling stop, so the program is killed and
    // collected here and doesn't outlive its test.
    ~Background() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    // Output up to and including the first line that holds `text`; what came when the program
    // ended or the wait ran out.
    std::string readUntil(const std::string& text, double seconds = 60) {
        // The deadline is fixed once, so output that keeps arriving without the text can't prolong
        // the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            // The search covers what earlier calls read too, so text already seen returns at once.
            // A match whose line is still incomplete leads to another read.
            if (const auto at = output_.find(text); at != std::string::npos) {
                if (const auto end = output_.find('\n', at); end != std::string::npos) return output_.substr(0, end + 1);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return output_;
        }
    }

    // Sends the signal and waits for the end; the exit code, -1 when it did not exit by itself.
    int stop(int signal) {
        if (!reaped_) kill(pid_, signal);
        // Reading on to the end collects the program's last lines and keeps it from blocking on a
        // full pipe while it shuts down. The loop also gives up after 60 seconds of silence.
        while (readSome(60'000)) {
        }
        if (!reaped_) waitpid(pid_, &status_, 0);
        reaped_ = true;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    // Asks without blocking. If the program has ended, this call collects it and keeps its status,
    // which a later stop then reports.
    bool running() {
        if (pid_ <= 0 || reaped_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
        reaped_ = true;
        return false;
    }
    const std::string& output() const { return output_; }

private:
    bool readSome(int milliseconds) {
        pollfd p{out_, POLLIN, 0};
        // poll also wakes when the writer has closed; read then returns 0, so false stands for a
        // timeout, an error or the end of output alike.
        if (poll(&p, 1, milliseconds) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(out_, buffer, sizeof buffer);
        if (got <= 0) return false;
        output_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    // Set once waitpid has collected the process. After that its number may belong to another
    // process, so it must not be signalled or waited for again.
    bool reaped_ = false;
    int status_ = 0;
    std::string output_;
};

class ServiceProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = builtProgram("tovan-service");
        if (program.empty()) GTEST_SKIP() << "the tovan-service program is not built";
        scratch = tovan::test::makeTempFolder("tovan-service-program");
        ASSERT_FALSE(scratch.empty());
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped the test, hence the check for an empty path. With
        // the error code, a failed removal doesn't throw.
        std::error_code ec;
        if (!scratch.empty()) fs::remove_all(scratch, ec);
    }
    fs::path write(const std::string& name, const std::string& content) {
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // disk before the path is returned.
        std::ofstream(scratch / name, std::ios::binary) << content;
        return scratch / name;
    }

    std::string program;
    fs::path scratch;
};

TEST_F(ServiceProgramTest, AnswersHelpAndRefusesBadArgumentsAndFiles) {
    const Finished help = runToEnd(program + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage: tovan-service", 0), 0u) << help.output;

    const std::string broken = write("broken.json", R"({"user": {"pin": )").string();
    const std::string unknown = write("unknown.json", R"({"user": {"password": "x"}})").string();
    const std::string notSettings = write("settings.txt", "restHost=x\n").string();
    // 0 and 65536 lie just outside the range, and 80x begins with a valid number, so the whole
    // value must be parsed.
    const struct { std::string arguments; std::string says; } cases[] = {
        {"--fly", "unknown option \"--fly\""},
        {"--port", "--port needs a value"},
        {"--port 0", "from 1 to 65535"},
        {"--port 65536", "from 1 to 65535"},
        {"--port 80x", "from 1 to 65535"},
        {"--world " + (scratch / "missing.json").string(), "missing.json"},
        {"--world " + broken, "not JSON"},
        {"--world " + unknown, "unknown member \"password\""},
        {"--settings-out " + notSettings, "is not a settings file"},
    };
    for (const auto& c : cases) {
        const Finished run = runToEnd(program + " " + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
    std::ifstream kept(notSettings);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "restHost=x\n") << "left as it was";
}

// The settings it writes are all the app needs: the app, given only them, talks to this service
// through its self-signed certificate and shows the introduction, not the service-down screen.
// The service outlives its closed input and ends on a signal.
TEST_F(ServiceProgramTest, HandsTheAppItsSettingsAndStopsOnASignal) {
    const fs::path settings = write("settings.json", R"({"databaseSalt": "keptsaltkeptsalt", "restHost": "old"})");
    Background service({program, "--settings-out", settings.string()});
    const std::string started = service.readUntil("settings are in");
    ASSERT_NE(started.find("settings are in"), std::string::npos) << started;

    struct stat info {};
    ASSERT_EQ(stat(settings.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(settings);
    const plat::Json json = plat::Json::parse(in, nullptr, false);
    ASSERT_TRUE(json.is_object());
    const std::string host = json.value("restHost", "");
    EXPECT_EQ(host.rfind("https://127.0.0.1:", 0), 0u) << host;
    EXPECT_EQ(host.back(), '/');
    EXPECT_NE(started.find("listening on " + host), std::string::npos) << started;
    EXPECT_EQ(json.value("pinnedModulus", "").size(), 512u);
    EXPECT_EQ(json.value("pinnedExponent", ""), "010001");
    EXPECT_EQ(json.value("fieldIV", "").size(), 16u) << "the service and the app share it";
    EXPECT_EQ(json.value("databaseSalt", ""), "keptsaltkeptsalt") << "the app's other settings stay";

    // A second service cannot take the same port.
    const std::string port = host.substr(std::string("https://127.0.0.1:").size(), host.size() - 19);
    // The prefix has 18 characters and the closing slash makes 19, so a 23-character host leaves
    // the 4 of "8443". The first service still holds that port.
    const Finished twin = runToEnd(program + " --port " + port);
    EXPECT_EQ(twin.exitCode, 1) << twin.output;
    EXPECT_NE(twin.output.find("cannot bind to 127.0.0.1:" + port), std::string::npos) << twin.output;

    if (const std::string app = builtProgram("tovan"); !app.empty()) {
        const fs::path script = write("script", "screen\nquit\n");
        // Home, keychain and settings all point into the scratch folder, apart from the user's
        // own. Standard error is left out because the output must begin with the screen's line.
        const Finished run = runToEnd("TOVAN_HOME=" + (scratch / "home").string() +
                                      " TOVAN_KEYCHAIN=" + (scratch / "keychain").string() +
                                      " TOVAN_SETTINGS=" + settings.string() + " " + app + " --keys --script " +
                                      script.string(),
                                      /*withErrors=*/false);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.rfind("screen DemoViewController", 0), 0u) << run.output;
        EXPECT_NE(run.output.find("button \"SIGN_UP_TEXT\""), std::string::npos) << run.output;
    }

    EXPECT_TRUE(service.running()) << service.output();
    // Exit code 0 shows that the program handles the signal: ended by SIGTERM's default action, it
    // would give -1 here.
    EXPECT_EQ(service.stop(SIGTERM), 0);
    EXPECT_NE(service.output().find("tovan-service: stopped"), std::string::npos) << service.output();
}

// With --log-requests it prints a line per request: the route, the token's person (none here)
// and the code, and nothing of the body.
TEST_F(ServiceProgramTest, PrintsEachRequestOnDemandWithoutItsBody) {
    Background service({program, "--log-requests"});
    const std::string started = service.readUntil("listening on ");
    const size_t at = started.find("listening on ");
    ASSERT_NE(at, std::string::npos) << started;
    // "listening on " has 13 characters; the address runs from there to the line's end.
    const std::string root = started.substr(at + 13, started.find('\n', at) - at - 13);
    plat::net::HttpRequest request;
    request.method = "POST";
    request.url = root + "p2pMobileWebService/pin/validatePIN";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = plat::toBytes(R"({"tokenID": "not-a-token", "pinNumber": "c2VjcmV0UGlu"})");
    // Only the address matters here; the certificate is the program's fresh one.
    const auto result = plat::net::HttpClient::sendBlocking(request, [](const plat::Bytes&) { return true; });
    ASSERT_TRUE(result.ok());
    const std::string line = service.readUntil("validatePIN", 10);
    EXPECT_NE(line.find("POST p2pMobileWebService/pin/validatePIN person none code 1003"), std::string::npos)
        << line;
    // Stopping first drains the output, so the two searches below also cover what is printed
    // during shutdown.
    EXPECT_EQ(service.stop(SIGTERM), 0);
    EXPECT_EQ(service.output().find("c2VjcmV0UGlu"), std::string::npos) << service.output();
    EXPECT_EQ(service.output().find("not-a-token"), std::string::npos) << service.output();
}

}  // namespace
