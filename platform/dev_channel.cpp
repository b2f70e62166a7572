// The developer channel (see dev_channel.h): the receiver's listening socket, polled from the
// pump, and the sender's connection.
#include "platform/dev_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <utility>

#include "platform/dialog.h"
#include "platform/internal.h"
#include "platform/message.h"
#include "platform/path.h"
#include "platform/runtime_folder.h"
#include "platform/window.h"

namespace kp {
namespace {

// The same for every game folder; the hashed folder name above it keeps the channels apart.
constexpr char kSocketName[] = "KestScenarioTest";

// A monotonic clock keeps stall times and deadlines right when the system time is changed. 12 s
// and 345678901 ns give 12345.
uint64_t MonotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// 64-bit FNV-1a: a stable key for a folder path (not a secret, only a name).
uint64_t HashPath(const std::string& path) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool FitsSocketAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because one byte must stay for the terminator.
    // The copy writes none; the zeroed structure supplies it.
    if (path.size() >= sizeof(address.sun_path)) return false;
    path.copy(address.sun_path, path.size());
    return true;
}

// Setting -1 makes a second call harmless and marks the slot as free for PollDevChannel.
void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Writes a short answer line; the peer only reads, so a non-blocking socket takes it at once.
void Answer(int fd, const std::string& line) {
    const std::string text = line + "\n";
    ssize_t n;
    do {
        n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
}

// The one connection being read. It fills the four length bytes first, then the body; headGot and
// got keep the place between polls, and fd -1 means that no connection is being read.
struct Incoming {
    int fd = -1;
    uint8_t head[4] = {};
    uint32_t headGot = 0;
    bool haveLength = false;
    std::string body;
    uint32_t got = 0;
    uint64_t lastProgress = 0;
};

// A complete payload not yet handed to a window. It owns fd: whoever takes it off the queue must
// answer and close it.
struct Waiting {
    std::string bytes;
    int fd;  // the connection to answer, -1 for an injected payload
};

struct Channel {
    bool open = false;
    HWND window = nullptr;
    DevChannelReport report;
    std::string folder;
    std::string socketPath;
    int listenFd = -1;
    Incoming incoming;
    std::deque<Waiting> waiting;
    // This and the two settings below outlast CloseDevChannel, so a test can set them before
    // opening and must put them back itself.
    bool pacing = true;
    int64_t peerUidOverride = -1;
    uint32_t stallMs = 10000;
};

Channel& Ch() {
    static Channel channel;
    return channel;
}

void Report(const std::string& line) {
    Channel& ch = Ch();
    if (ch.report) ch.report(line);
    if (IsDebugOutputEnabled()) std::fprintf(stderr, "%s\n", line.c_str());
}

void DropIncoming(const std::string& why) {
    Channel& ch = Ch();
    Report("developer channel: " + why);
    CloseFd(ch.incoming.fd);
    ch.incoming = Incoming{};
}

// The answer has to go out before DropIncoming closes the connection.
void Refuse(const std::string& reason) {
    Channel& ch = Ch();
    Answer(ch.incoming.fd, "refused: " + reason);
    DropIncoming("refused: " + reason);
}

void AcceptPeers() {
    Channel& ch = Ch();
    // Peers of other users are closed at once; keep taking until one of ours or none is left.
    for (;;) {
        int fd = accept4(ch.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        struct ucred cred{};
        socklen_t size = sizeof cred;
        // Stays -1 when the credentials cannot be read, which matches no user id, so such a peer
        // is turned away.
        int64_t uid = -1;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0) uid = cred.uid;
        if (ch.peerUidOverride >= 0) uid = ch.peerUidOverride;
        if (uid != static_cast<int64_t>(geteuid())) {
            close(fd);
            Report("developer channel: refused a peer of user id " + std::to_string(uid));
            continue;
        }
        ch.incoming = Incoming{};
        ch.incoming.fd = fd;
        ch.incoming.lastProgress = MonotonicMs();
        return;
    }
}

// Reads until the socket has no more for now, the payload is complete or the connection is
// dropped. The same loop serves both phases, with haveLength choosing where the bytes go.
void ReadIncoming() {
    Channel& ch = Ch();
    Incoming& in = ch.incoming;
    for (;;) {
        ssize_t n;
        if (!in.haveLength) {
            // The length may come in pieces: after three bytes only the fourth is asked for, so no
            // body byte lands in head.
            n = read(in.fd, in.head + in.headGot, 4 - in.headGot);
        } else {
            n = read(in.fd, in.body.data() + in.got, in.body.size() - in.got);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Measured from the last byte that came, not from the start, so a slow but steady
            // sender is not dropped.
            if (MonotonicMs() - in.lastProgress >= ch.stallMs) {
                DropIncoming("dropped a payload that stalled (" + std::to_string(in.got) + " bytes came)");
            }
            return;
        }
        if (n < 0) {
            DropIncoming("dropped a payload: read failed");
            return;
        }
        if (n == 0) {
            DropIncoming("dropped a payload that was cut short (" + std::to_string(in.got) + " bytes came)");
            return;
        }
        in.lastProgress = MonotonicMs();
        if (!in.haveLength) {
            in.headGot += static_cast<uint32_t>(n);
            if (in.headGot < 4) continue;
            // Lowest byte first: 2C 01 00 00 gives 44 + 1 * 256 = 300. The casts come before the
            // shifts, so a high top byte cannot run into a sign bit.
            const uint32_t length = static_cast<uint32_t>(in.head[0]) | static_cast<uint32_t>(in.head[1]) << 8 |
                                    static_cast<uint32_t>(in.head[2]) << 16 | static_cast<uint32_t>(in.head[3]) << 24;
            // Refused before a byte of the payload is read or any memory is taken for it.
            if (length == 0) {
                Refuse("empty payload");
                return;
            }
            if (length > kDevChannelCap) {
                Refuse("payload of " + std::to_string(length) + " bytes is above the limit of " +
                       std::to_string(kDevChannelCap));
                return;
            }
            in.haveLength = true;
            // Given its full size now, because read writes straight into the string and got is
            // compared with that size.
            in.body.assign(length, '\0');
            continue;
        }
        in.got += static_cast<uint32_t>(n);
        if (in.got == in.body.size()) {
            // The descriptor passes to the queue still open, for the answer after delivery. The
            // reset that follows only forgets it, so it must not become a DropIncoming, which
            // would close it.
            ch.waiting.push_back(Waiting{std::move(in.body), in.fd});
            in = Incoming{};
            return;
        }
    }
}

}  // namespace

namespace detail {

// Does not block: the listening and accepted sockets are both non-blocking. A connection accepted
// here is read in the same call, so a short payload can be complete after one poll.
void PollDevChannel() {
    Channel& ch = Ch();
    if (!ch.open) return;
    // One connection at a time: the next is accepted once this one is answered.
    if (ch.incoming.fd < 0 && ch.waiting.empty()) AcceptPeers();
    if (ch.incoming.fd >= 0) ReadIncoming();
}

bool DevPayloadWaiting() { return !Ch().waiting.empty(); }

void DeliverDevPayloads() {
    Channel& ch = Ch();
    while (!ch.waiting.empty()) {
        // Taken off the queue before it is sent. A window procedure that gets back into this
        // function, or closes the channel, then cannot deliver it twice or close its descriptor.
        Waiting w = std::move(ch.waiting.front());
        ch.waiting.pop_front();
        // Injected payloads can be queued while the channel is closed; they go to the front
        // window.
        HWND target = ch.open ? ch.window : FrontWindow();
        const bool live = target != nullptr && IsWindow(target);
        if (live) {
            // The size is passed along because the bytes may include zeros. The pointer leads into
            // w, so it holds only for the length of the message call.
            COPYDATASTRUCT data{0, static_cast<uint32_t>(w.bytes.size()), w.bytes.data()};
            SendMessagePtr(target, WM_COPYDATA, 0, &data);
        }
        if (w.fd >= 0) {
            // Says that the message was sent to a live window, not what the window made of it.
            Answer(w.fd, live ? "delivered " + std::to_string(w.bytes.size()) : "refused: no receiver window");
            close(w.fd);
        }
    }
}

// False means that no wait took place and waitedMs was left alone, so the caller has to do the
// waiting itself.
bool DevChannelWait(uint32_t maxMs, uint32_t& waitedMs) {
    Channel& ch = Ch();
    if (!ch.open || !ch.pacing) return false;
    waitedMs = 0;
    if (maxMs == 0) return true;
    // With a payload waiting for its dispatch there is nothing to watch: plain sleep (a wait
    // for messages has returned before it comes here).
    struct pollfd p{ch.incoming.fd >= 0 ? ch.incoming.fd : ch.listenFd, POLLIN, 0};
    const uint64_t start = MonotonicMs();
    // A descriptor count of 0 makes poll a plain sleep. Otherwise a byte from the current peer, or
    // a new peer when there is none, ends the wait early.
    const int ready = poll(&p, ch.waiting.empty() ? 1 : 0, maxMs > 60000 ? 60000 : static_cast<int>(maxMs));
    const uint64_t elapsed = MonotonicMs() - start;
    waitedMs = ready == 0 ? maxMs : static_cast<uint32_t>(elapsed < maxMs ? elapsed : maxMs);
    return true;
}

}  // namespace detail

// Both sides derive the path here, which is how they meet. realpath comes first so that a link or
// a relative spelling of the same folder hashes alike; the game folder must therefore exist.
bool DevChannelPath(const std::string& gameFolder, std::string& folder, std::string& socketPath) {
    char real[PATH_MAX];
    if (realpath(gameFolder.c_str(), real) == nullptr) return false;
    std::string runtime;
    if (!detail::RuntimeFolder(runtime)) return false;
    // Sixteen hex digits and the terminator; leading zeros keep the name's length fixed.
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(HashPath(real)));
    folder = runtime + "/kest-receiver-" + key;
    socketPath = folder + "/" + kSocketName;
    return true;
}

bool OpenDevChannel(HWND window, DevChannelReport report) {
    CloseDevChannel();
    Channel& ch = Ch();
    // Stored ahead of the first step that can fail, so the caller hears why opening was refused.
    ch.report = std::move(report);
    std::string folder, socketPath;
    if (!DevChannelPath(GameDir(), folder, socketPath)) {
        Report("developer channel: no private runtime folder for the game folder");
        return false;
    }
    sockaddr_un address;
    if (!FitsSocketAddress(socketPath, address)) {
        Report("developer channel: the path " + socketPath + " is too long for a socket");
        return false;
    }
    if (mkdir(folder.c_str(), 0700) == 0) {
        chmod(folder.c_str(), 0700);  // the mask may have taken bits away
    } else {
        struct stat st;
        // An existing folder is used only when it is a real folder of ours that nobody else
        // can enter; otherwise nothing is changed or followed.
        if (errno != EEXIST || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
            (st.st_mode & 07777) != 0700) {
            Report("developer channel: " + folder + " is not a private folder of this user; not opened");
            return false;
        }
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Report("developer channel: no socket");
        return false;
    }
    // A socket left by a run that was killed: the folder is ours alone, so it is simply replaced.
    unlink(socketPath.c_str());
    // The mode is set between bind and listen: nobody can connect before listen, and by then the
    // socket is already limited to this user.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(socketPath.c_str(), 0600) != 0 ||
        listen(fd, 4) != 0) {
        Report("developer channel: cannot listen on " + socketPath);
        close(fd);
        unlink(socketPath.c_str());
        rmdir(folder.c_str());
        return false;
    }
    // Set only once the socket listens. After an earlier return the channel counts as closed, and
    // PollDevChannel does nothing.
    ch.open = true;
    ch.window = window;
    ch.folder = folder;
    ch.socketPath = socketPath;
    ch.listenFd = fd;
    return true;
}

void CloseDevChannel() {
    Channel& ch = Ch();
    // On a closed channel nothing is touched, so injected payloads stay queued. On an open one
    // they are cleared with the rest, unanswered since they have no descriptor.
    if (!ch.open) return;
    // A payload still being read is closed without an answer; only complete ones are told that the
    // receiver stopped.
    CloseFd(ch.incoming.fd);
    ch.incoming = Incoming{};
    for (Waiting& w : ch.waiting) {
        if (w.fd >= 0) {
            Answer(w.fd, "refused: the receiver stopped");
            close(w.fd);
        }
    }
    ch.waiting.clear();
    CloseFd(ch.listenFd);
    // The socket goes first, since rmdir removes only an empty folder.
    unlink(ch.socketPath.c_str());
    rmdir(ch.folder.c_str());
    ch.open = false;
    ch.window = nullptr;
    ch.report = nullptr;
}

bool IsDevChannelOpen() { return Ch().open; }

// Blocks the caller: it retries the connection until waitMs has passed, sends the length and the
// payload, then waits for one answer line. The answer is set for each result but kNoReceiver,
// where it stays empty.
DevSendResult SendDevPayload(const std::string& gameFolder, const std::string& payload, uint32_t waitMs,
                             std::string& answer) {
    answer.clear();
    if (payload.empty() || payload.size() > kDevChannelCap) {
        answer = "the payload must hold 1 to " + std::to_string(kDevChannelCap) + " bytes";
        return DevSendResult::kFailed;
    }
    std::string folder, socketPath;
    if (!DevChannelPath(gameFolder, folder, socketPath)) return DevSendResult::kNoReceiver;
    sockaddr_un address;
    if (!FitsSocketAddress(socketPath, address)) return DevSendResult::kNoReceiver;
    // The deadline is looked at after an attempt, so waitMs 0 still tries once.
    const uint64_t deadline = MonotonicMs() + waitMs;
    int fd = -1;
    for (;;) {
        // The folder is checked as the receiver checks it, so a folder planted by someone else
        // is never used.
        struct stat st;
        if (detail::PrivateFolder(folder, true) && lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
            // Closed after each failed attempt and made anew for the next; fd may be -1 here,
            // which CloseFd accepts.
            CloseFd(fd);
        }
        if (MonotonicMs() >= deadline) return DevSendResult::kNoReceiver;
        usleep(100 * 1000);
    }
    struct ucred cred{};
    socklen_t size = sizeof cred;
    // The receiver makes the same check on its side, so neither end deals with another user's
    // process.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != geteuid()) {
        close(fd);
        answer = "the receiver does not run as this user";
        return DevSendResult::kFailed;
    }
    // Applies to each send or read, not to the whole exchange. A call that runs out of time
    // returns an error and ends its loop.
    struct timeval timeout{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const uint32_t length = static_cast<uint32_t>(payload.size());
    std::string message;
    message.reserve(4 + payload.size());
    // The byte order must match ReadIncoming: a length of 300 goes out as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) message.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    message += payload;
    size_t done = 0;
    while (done < message.size()) {
        ssize_t n = send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the receiver may have refused early: its answer is still read
        done += static_cast<size_t>(n);
    }
    char buffer[256];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
        // The line may come in pieces, so reading goes on to its newline. Without one it stops
        // past 1024 bytes, at 1280 at most.
        if (answer.find('\n') != std::string::npos || answer.size() > 1024) break;
    }
    close(fd);
    if (const size_t end = answer.find('\n'); end != std::string::npos) answer.resize(end);
    // These prefixes are the wording of the receiver's Answer calls; a change there has to be made
    // here too. Anything else, a closed connection included, becomes kFailed.
    if (answer.rfind("delivered ", 0) == 0) return DevSendResult::kDelivered;
    if (answer.rfind("refused: ", 0) == 0) return DevSendResult::kRefused;
    answer = done < message.size() ? "the payload could not be sent" : "the receiver did not answer";
    return DevSendResult::kFailed;
}

}  // namespace kp

namespace kp::headless {

// Goes straight to the queue, past the size limit and the check for an open channel; -1 means that
// nobody is answered.
void InjectCopyData(const std::string& bytes) { Ch().waiting.push_back(Waiting{bytes, -1}); }
void SetDevChannelPacing(bool on) { Ch().pacing = on; }
// A negative id brings back the peer's real one.
void SetDevChannelPeerUid(int64_t uid) { Ch().peerUidOverride = uid; }
void SetDevChannelStallMs(uint32_t ms) { Ch().stallMs = ms; }

}  // namespace kp::headless
