// libFuzzer target: received texts of the developer mode's script receiver on arbitrary bytes:
// the message handler's copy and marker scan, then KestScParseDebugPayload.
//
// What the parser accepted as "exec_this" is sent again in the shape the sender writes (header,
// "exec_this", "begin", the collected lines, "end", trailer) and must come back the same; an
// "exec_from" keeps its file name when the name holds no comma.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scenario/sc_debug_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = KestScDebugText(std::string_view(reinterpret_cast<const char*>(data), size));
    const bool accepted = KestScIsDebugText(text);
    const KestScDebugPayload payload = KestScParseDebugPayload(text);
    if (!accepted) return 0;
    const std::string header = std::string(kKestScDebugBegin) + "\r\n";
    const std::string trailer = std::string(kKestScDebugEnd);
    // A collected line "end" (its break a lone LF) would end the collection when sent again:
    // the sender refuses such files, so they are not sent again here.
    auto hasEndLine = [](const std::string& script) {
        for (size_t at = 0; at < script.size();) {
            const size_t next = script.find("\r\n", at);
            std::string line = script.substr(at, next - at);
            for (char& c : line) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (line == "end") return true;
            at = next == std::string::npos ? script.size() : next + 2;
        }
        return false;
    };
    if (payload.kind == KestScDebugPayload::kExecThis && !hasEndLine(payload.script)) {
        const std::string again = header + "exec_this\r\nbegin\r\n" + payload.script + "end\r\n" + trailer;
        if (!KestScIsDebugText(again)) std::abort();
        const KestScDebugPayload second = KestScParseDebugPayload(again);
        if (second.kind != KestScDebugPayload::kExecThis || second.script != payload.script) std::abort();
    } else if (payload.kind == KestScDebugPayload::kExecFrom && payload.file.find_first_of(",\r\n") == std::string::npos) {
        const std::string again = header + "exec_from," + payload.file + "," + std::to_string(payload.row) + "\r\n" + trailer;
        const KestScDebugPayload second = KestScParseDebugPayload(again);
        if (second.kind != KestScDebugPayload::kExecFrom || second.file != payload.file || second.row != payload.row) {
            std::abort();
        }
    }
    return 0;
}
