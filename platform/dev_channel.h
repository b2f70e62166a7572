// The developer channel: how a script writer's tool reaches the live script receiver of a
// running game. The receiver opens it for its window; while it is open, every pump takes in
// what arrived, and a complete payload is dispatched to that window inside the pump as
// WM_COPYDATA (dwData 0), its COPYDATASTRUCT reachable through MessagePointer(lParam) for the
// duration of the call, as a window message sent by another program would be.
//
// The channel is a Unix-domain socket "KestScenarioTest" (mode 0600) in a folder
// "kest-receiver-<key>" (mode 0700) of the user's runtime folder; the key is 16 hexadecimal
// digits of a hash of the game folder's real path, so that a sender finds the receiver of the
// folder it names. Only peers of the same user id are served. A payload is a 4-byte
// little-endian length (1 to 16 MiB) and that many bytes; the answer is one line,
// "delivered <n>" or "refused: <reason>". One connection is served at a time and nothing
// blocks the engine thread; a payload that stalls 10 s or is cut short is dropped.
//
//   kp::OpenDevChannel(hwnd, [](const std::string& line) { log(line); });
//   ... frames: payloads arrive as WM_COPYDATA ...
//   kp::CloseDevChannel();   // the socket and its folder are removed
//
//   std::string answer;   // the sender (kesttool send)
//   kp::SendDevPayload(gameFolder, bytes, 5000, answer);
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/types.h"

namespace kp {

// The largest payload either side accepts.
constexpr uint32_t kDevChannelCap = 16u * 1024u * 1024u;

// Where the channel of a game folder (a host path; its real path is used) lives: the folder
// and the socket in it. False when the folder has no real path or there is no runtime folder.
bool DevChannelPath(const std::string& gameFolder, std::string& folder, std::string& socketPath);

// Receives one line for every refusal and dropped payload (plain ASCII, without line end).
using DevChannelReport = std::function<void(const std::string& line)>;

// Opens the channel of the current game folder for a window; false (with a report line) when
// it cannot be opened: the folder exists but is not a real folder of this user with mode
// 0700, the path does not fit a socket address, or a socket call fails. A socket left behind
// by a run that was killed is replaced. An open channel is closed first.
bool OpenDevChannel(HWND window, DevChannelReport report);
// Closes the channel and removes its socket and folder. Nothing when it is not open.
void CloseDevChannel();
bool IsDevChannelOpen();

// The sender's side. Connects to the channel of the game folder, retrying for waitMs when
// no receiver is there yet, checks that the receiver runs as this user, sends the payload
// and returns the receiver's answer line in `answer`.
enum class DevSendResult {
    kDelivered,   // answer: "delivered <n>"
    kRefused,     // answer: "refused: <reason>"
    kNoReceiver,  // nothing listens on the folder's channel (or its folder is not private)
    kFailed,      // answer: what went wrong
};
DevSendResult SendDevPayload(const std::string& gameFolder, const std::string& payload, uint32_t waitMs,
                             std::string& answer);

}  // namespace kp

namespace kp::headless {

// Queues a payload for the next pump, as if it had arrived on the channel (also without an
// open channel: then it goes to the foreground window). Its size is not checked here.
void InjectCopyData(const std::string& bytes);
// While the channel is open, the headless pump waits for real on the channel for as long as
// it moves the virtual clock on, so that an idle receiver uses no processor time and a sender
// can reach it. Unit tests turn this pacing off (it is on by default).
void SetDevChannelPacing(bool on);
// Test hooks: the peer user id the receiver sees (-1: the real one), and the stall limit.
void SetDevChannelPeerUid(int64_t uid);
void SetDevChannelStallMs(uint32_t ms);

}  // namespace kp::headless
