// The developer channel on the headless backend: delivery as WM_COPYDATA inside the pump,
// the size limits, dropped and stalled payloads, peers of other users, the folder and socket
// modes, and the folders it refuses to use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dev_channel.h"
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/path.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> received;
std::vector<uint32_t> receivedData;

LRESULT RecordCopyData(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kp::WM_COPYDATA) {
        const auto* data = static_cast<const kp::COPYDATASTRUCT*>(kp::MessagePointer(lParam));
        if (data != nullptr) {
            received.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
            receivedData.push_back(data->dwData);
        }
        return 1;
    }
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

std::string LittleEndian(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

class DevChannel : public ::testing::Test {
protected:
    void SetUp() override {
        received.clear();
        receivedData.clear();
        setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
        kp::SetGameDir(game.str());
        kp::headless::SetDevChannelPacing(false);
        kp::WNDCLASS wc;
        wc.className = "DevChannelTest";
        wc.proc = RecordCopyData;
        if (!kp::IsClassRegistered(wc.className.c_str())) kp::RegisterClass(wc);
        window = kp::CreateWindowEx(0, wc.className.c_str(), "t", kp::WS_VISIBLE, 0, 0, 100, 100, nullptr);
        ASSERT_TRUE(kp::DevChannelPath(game.str(), folder, socketPath));
    }
    void TearDown() override {
        kp::CloseDevChannel();
        kp::SetGameDir("");
    }

    bool Open() {
        return kp::OpenDevChannel(window, [this](const std::string& line) { reports.push_back(line); });
    }
    void Pump() {
        kp::MSG m;
        while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) kp::DispatchMessage(&m);
    }
    // Pumps until `done`, or half a minute of real time when something is wrong: a sender
    // that moves 16 MiB through the channel can take seconds on a loaded machine, and a pump
    // that gave up early would leave its thread waiting in join for good.
    template <typename F>
    void PumpUntil(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Sends through the real sender on another thread while this one pumps.
    kp::DevSendResult Send(const std::string& payload, std::string& answer) {
        kp::DevSendResult result = kp::DevSendResult::kFailed;
        bool finished = false;
        std::thread sender([&] {
            result = kp::SendDevPayload(game.str(), payload, 0, answer);
            finished = true;
        });
        PumpUntil([&] { return finished; });
        sender.join();
        return result;
    }
    // A raw client connected to the channel.
    int Connect() {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, socketPath.size());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }
    std::string ReadAnswer(int fd) {
        std::string answer;
        char c;
        bool finished = false;
        std::thread reader([&] {
            while (read(fd, &c, 1) == 1 && c != '\n') answer.push_back(c);
            finished = true;
        });
        PumpUntil([&] { return finished; });
        shutdown(fd, SHUT_RDWR);
        reader.join();
        return answer;
    }
    bool Reported(const std::string& part) const {
        for (const std::string& line : reports) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    kest_test::TempDir runtime;
    kest_test::TempDir game;
    HWND window = nullptr;
    std::string folder;
    std::string socketPath;
    std::vector<std::string> reports;
};

TEST_F(DevChannel, DeliversAPayloadAsCopyDataAndAnswers) {
    ASSERT_TRUE(Open());
    std::string answer;
    EXPECT_EQ(Send(std::string("line\0two", 8), answer), kp::DevSendResult::kDelivered);
    EXPECT_EQ(answer, "delivered 8");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::string("line\0two", 8));
    EXPECT_EQ(receivedData[0], 0u);
    // The next sender is served as well.
    EXPECT_EQ(Send("again", answer), kp::DevSendResult::kDelivered);
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(DevChannel, AnInjectedPayloadArrivesAtTheNextPump) {
    kp::headless::InjectCopyData("abc");
    EXPECT_TRUE(received.empty());
    Pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "abc");
}

TEST_F(DevChannel, SizeLimits) {
    ASSERT_TRUE(Open());
    std::string answer;
    EXPECT_EQ(Send(std::string(kp::kDevChannelCap, 'x'), answer), kp::DevSendResult::kDelivered);
    EXPECT_EQ(answer, "delivered 16777216");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].size(), kp::kDevChannelCap);

    struct Case {
        uint32_t length;
        const char* reason;
    } cases[] = {{kp::kDevChannelCap + 1, "refused: payload of 16777217 bytes is above the limit"},
                 {0, "refused: empty payload"}};
    for (const Case& c : cases) {
        // Only the length goes out: the answer comes before any payload byte is read.
        int fd = Connect();
        const std::string head = LittleEndian(c.length);
        ASSERT_EQ(write(fd, head.data(), 4), 4);
        EXPECT_EQ(ReadAnswer(fd).rfind(c.reason, 0), 0u) << c.length;
        close(fd);
        EXPECT_TRUE(Reported(c.reason)) << c.length;
    }
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(DevChannel, ACutPayloadIsDroppedAndAStalledOneDoesNotStopTheFrames) {
    ASSERT_TRUE(Open());
    int fd = Connect();
    const std::string cut = LittleEndian(10) + "12345";
    ASSERT_EQ(write(fd, cut.data(), cut.size()), static_cast<ssize_t>(cut.size()));
    close(fd);
    PumpUntil([&] { return Reported("cut short"); });
    EXPECT_TRUE(Reported("dropped a payload that was cut short (5 bytes came)"));

    kp::headless::SetDevChannelStallMs(300);
    fd = Connect();
    ASSERT_EQ(write(fd, "\x05\0", 2), 2);
    // The engine thread goes on pumping while the sender holds its payload back.
    const auto start = std::chrono::steady_clock::now();
    int turns = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100)) {
        Pump();
        ++turns;
    }
    EXPECT_GT(turns, 100);
    EXPECT_FALSE(Reported("stalled"));
    PumpUntil([&] { return Reported("stalled"); });
    EXPECT_TRUE(Reported("dropped a payload that stalled"));
    close(fd);
    std::string answer;
    EXPECT_EQ(Send("after", answer), kp::DevSendResult::kDelivered);
    EXPECT_EQ(received, std::vector<std::string>{"after"});
}

TEST_F(DevChannel, APeerOfAnotherUserIsClosedUnread) {
    ASSERT_TRUE(Open());
    if (geteuid() == 0) {
        // For real: a child that drops to another user. The folder and socket modes are opened
        // up here only so that it gets as far as the user check.
        chmod(folder.c_str(), 0711);
        chmod(socketPath.c_str(), 0666);
        pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            socketPath.copy(address.sun_path, socketPath.size());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
            const std::string message = LittleEndian(3) + "abc";
            // The channel may refuse and close before the message goes out: a write that meets
            // the closed end is "closed without an answer" too, not a signal that kills the child.
            if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) < 0) _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 4);
            char c;
            _exit(read(fd, &c, 1) <= 0 ? 0 : 5);  // closed (or reset) without an answer
        }
        int status = 0;
        bool done = false;
        PumpUntil([&] {
            done = done || waitpid(pid, &status, WNOHANG) == pid;
            return done;
        });
        ASSERT_TRUE(done);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(Reported("refused a peer of user id 65534"));
        chmod(folder.c_str(), 0700);
    } else {
        kp::headless::SetDevChannelPeerUid(static_cast<int64_t>(geteuid()) + 1);
        std::string answer;
        EXPECT_EQ(Send("abc", answer), kp::DevSendResult::kFailed);
        EXPECT_TRUE(Reported("refused a peer of user id " + std::to_string(geteuid() + 1)));
    }
    EXPECT_TRUE(received.empty());
}

TEST_F(DevChannel, ModesCloseOnExecAndRemovalOnClose) {
    ASSERT_TRUE(Open());
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(lstat(socketPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(runtime.str()));
    EXPECT_EQ(fs::path(folder).filename().string().size(), std::string("kest-receiver-").size() + 16);
    // Every socket of the process, the listening one and an accepted connection, is close-on-exec.
    int fd = Connect();
    ASSERT_EQ(write(fd, "\x01\0\0", 3), 3);
    PumpUntil([] { return true; });
    Pump();
    int sockets = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(entry.path(), ec).string();
        const int n = std::stoi(entry.path().filename().string());
        if (ec || target.rfind("socket:", 0) != 0 || n == fd) continue;
        ++sockets;
        EXPECT_TRUE(fcntl(n, F_GETFD) & FD_CLOEXEC) << n;
    }
    EXPECT_GE(sockets, 2);
    close(fd);
    kp::CloseDevChannel();
    EXPECT_FALSE(kp::IsDevChannelOpen());
    EXPECT_FALSE(fs::exists(folder));
    std::string answer;
    EXPECT_EQ(kp::SendDevPayload(game.str(), "x", 0, answer), kp::DevSendResult::kNoReceiver);
}

TEST_F(DevChannel, AStaleSocketIsReplaced) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);  // the file stays, nobody listens
    ASSERT_TRUE(Open());
    std::string answer;
    EXPECT_EQ(Send("fresh", answer), kp::DevSendResult::kDelivered);
}

TEST_F(DevChannel, RefusedFolders) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* report;
    };
    kest_test::TempDir elsewhere;
    const std::string target = (elsewhere / "real").string();
    const Case cases[] = {
        {"link", [&] { fs::create_directory(target); chmod(target.c_str(), 0700); fs::create_directory_symlink(target, folder); },
         "not a private folder"},
        {"0755", [&] { fs::create_directory(folder); chmod(folder.c_str(), 0755); }, "not a private folder"},
    };
    for (const Case& c : cases) {
        reports.clear();
        c.prepare();
        EXPECT_FALSE(Open()) << c.name;
        EXPECT_TRUE(Reported(c.report)) << c.name;
        EXPECT_FALSE(fs::exists(fs::path(folder) / "KestScenarioTest")) << c.name;
        struct stat st;
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        if (S_ISLNK(st.st_mode)) {
            EXPECT_TRUE(fs::is_empty(target));
        } else {
            EXPECT_EQ(st.st_mode & 07777, 0755u) << "the folder was changed";
        }
        fs::remove(folder);
    }
    // A runtime folder so deep that the socket path does not fit a socket address.
    fs::path deep = fs::path(runtime.str()) / std::string(60, 'd') / std::string(60, 'e');
    fs::create_directories(deep);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    reports.clear();
    EXPECT_FALSE(Open());
    EXPECT_TRUE(Reported("too long for a socket"));
}

TEST_F(DevChannel, TheHeadlessPumpKeepsPaceWithTheWallClockWhileOpen) {
    ASSERT_TRUE(Open());
    Pump();  // what the window's creation queued
    kp::headless::SetDevChannelPacing(true);
    const uint32_t before = kp::headless::Now();
    const auto start = std::chrono::steady_clock::now();
    kp::MsgWaitForMultipleObjects(0, nullptr, 0, 150, kp::QS_ALLINPUT);
    const auto real = std::chrono::steady_clock::now() - start;
    EXPECT_GE(real, std::chrono::milliseconds(140));
    EXPECT_GE(kp::headless::Now() - before, 150u);
    // Paced, a sender's payload wakes the wait at once.
    std::string answer;
    std::thread sender([&] { kp::SendDevPayload(game.str(), "wake", 2000, answer); });
    const auto waitStart = std::chrono::steady_clock::now();
    kp::MsgWaitForMultipleObjects(0, nullptr, 0, 5000, kp::QS_ALLINPUT);
    EXPECT_LT(std::chrono::steady_clock::now() - waitStart, std::chrono::milliseconds(3000));
    PumpUntil([&] { return !received.empty(); });
    sender.join();
    EXPECT_EQ(answer, "delivered 4");
    // Without the channel the clock is virtual again.
    kp::CloseDevChannel();
    const auto idle = std::chrono::steady_clock::now();
    kp::MsgWaitForMultipleObjects(0, nullptr, 0, 10000, kp::QS_ALLINPUT);
    EXPECT_LT(std::chrono::steady_clock::now() - idle, std::chrono::milliseconds(1000));
}

}  // namespace
