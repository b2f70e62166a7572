// kesttool send <game folder> exec_this <script.csv> [--wait <s>]
// kesttool send <game folder> exec_from <file> <row> [--wait <s>]
//
// The writer's side of the live script receiver: builds the received text of one command and
// hands it to the receiver of the game folder through the developer channel (only to the
// channel derived from that folder, and only when the receiver runs as this user). Nothing is
// run here. exec_this sends the lines of a script table (CP932 CSV, its first line the column
// header); exec_from names a loaded script file (UTF-8 on the command line) and a row.
// --wait retries the connection for that many seconds while no receiver is there yet.
//
// Prints "delivered <n> bytes"; failures are one "kesttool:" line with status 1 ("no receiver
// for <folder>", "refused: <reason>"), usage mistakes one with status 2. A text the receiver would not run as sent is refused
// before anything is sent: a script with a line "end" (it would end the collection early) or
// a zero byte, a file name with a comma.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dev_channel.h"
#include "platform/text.h"
#include "scenario/sc_debug_payload.h"
#include "tools/kesttool/command.h"

namespace kesttool {
namespace {

// The script's lines as the receiver collects them: every line ended by "\r\n", empty ones
// left out.
std::string CollectedLines(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out += text.substr(start, end - start) + "\r\n";
        start = end + 1;
    }
    return out;
}

int Send(const std::string& folder, const std::string& payload, uint32_t waitMs) {
    std::string answer;
    switch (kp::SendDevPayload(folder, payload, waitMs, answer)) {
    case kp::DevSendResult::kDelivered: {
        const std::string count = answer.substr(std::string("delivered ").size());
        std::printf("delivered %s bytes\n", count.c_str());
        return 0;
    }
    case kp::DevSendResult::kRefused: return Fail(answer);
    case kp::DevSendResult::kNoReceiver: return Fail("no receiver for " + folder);
    default: return Fail(answer);
    }
}

// An hour: longer than any developer waits for the game to start its receiver.
constexpr uint32_t kMostWaitSeconds = 3600;

int RunSend(const Args& args) {
    Args words = args;
    uint32_t waitMs = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "--wait") continue;
        uint32_t seconds = 0;
        if (i + 1 >= words.size()) return UsageError("send");
        if (!ParseU32(words[i + 1], seconds) || seconds > kMostWaitSeconds)
            return Misuse("--wait takes 0 to " + std::to_string(kMostWaitSeconds) + " seconds: " + words[i + 1]);
        waitMs = seconds * 1000;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        break;
    }
    if (words.size() < 3) return UsageError("send");
    const std::string& folder = words[0];
    const std::string head = std::string(kKestScDebugBegin) + "\r\n";
    const std::string tail = kKestScDebugEnd;
    std::string payload;
    if (words[1] == "exec_this" && words.size() == 3) {
        std::vector<uint8_t> bytes;
        // No payload the channel carries is larger than its cap: a larger script is refused by
        // its size before a byte of it is read.
        if (!ReadFile(words[2], bytes, {kp::kDevChannelCap, "any payload of the developer channel"})) {
            return Fail(CannotRead(words[2]));
        }
        const std::string text(bytes.begin(), bytes.end());
        const std::string lines = CollectedLines(text);
        if (lines.empty()) return Fail(words[2] + " holds no lines");
        payload = head + "exec_this\r\nbegin\r\n" + lines + "end\r\n" + tail;
        if (KestScDebugText(payload).size() != payload.size()) return Fail(words[2] + " holds a zero byte");
        const KestScDebugPayload parsed = KestScParseDebugPayload(payload);
        if (parsed.kind != KestScDebugPayload::kExecThis || parsed.script != lines) {
            return Fail(words[2] + " has a line \"end\", which would end the script there");
        }
    } else if (words[1] == "exec_from" && words.size() == 4) {
        std::string file;
        if (!kp::Utf8ToSjis(words[2], file) || file.empty() || file.find_first_of(",\r\n") != std::string::npos ||
            file.find('\0') != std::string::npos) {
            return Misuse("not a script file name: " + words[2]);
        }
        uint32_t row = 0;
        if (!ParseU32(words[3], row) || row > 0x7FFFFFFF) return Misuse("not a row number: " + words[3]);
        payload = head + "exec_from," + file + "," + std::to_string(row) + "\r\n" + tail;
    } else {
        return UsageError("send");
    }
    if (!KestScIsDebugText(payload)) return Fail("the text would not be taken by the receiver");
    return Send(folder, payload, waitMs);
}

}  // namespace

KESTTOOL_COMMAND("send",
                 "send <game folder> exec_this <script.csv> [--wait <s>] | "
                 "send <game folder> exec_from <file> <row> [--wait <s>]",
                 "Hands a script, or a start row, to the game running in developer mode on that folder.",
                 "send demo exec_this lines.csv\n"
                 "send demo exec_from main.csv 120 --wait 10",
                 RunSend);

}  // namespace kesttool
