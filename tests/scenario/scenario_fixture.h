// Shared fixtures of the scenario player's tests: CP932 text from UTF-8, script files in
// memory, a player with an interface manager in a temporary game folder, and the messages
// that reached the error box or a log stream.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "platform/headless.h"
#include "platform/path.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "support/support.h"

namespace kest_scenario_test {

// The CP932 form of a UTF-8 text (the fixtures are written as UTF-8).
inline std::string Sjis(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(kp::Utf8ToSjis(utf8, out)) << utf8;
    return out;
}

// A script table written as UTF-8 lines ending in "\n": the CP932 bytes with the rows ended
// by "\r\n", as the table reader expects them.
inline std::string Script(const std::string& utf8Lines) {
    std::string crlf;
    for (char c : utf8Lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return Sjis(crlf);
}

inline std::string Utf8(const std::string& sjis) { return kp::SjisToUtf8Lossy(sjis); }

// A growable memory stream holding the bytes, positioned at the start.
inline ref_ptr<KestMemStream> StreamOf(const std::string& bytes) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    s->Seek(0);
    return s;
}

// The whole content of a memory stream.
inline std::string Contents(KestMemStream* s) {
    std::string text(s->GetSize(), '\0');
    s->Seek(0);
    if (!text.empty()) s->Read(text.data(), static_cast<uint32_t>(text.size()));
    return text;
}

// The texts of the error boxes shown since the last call, in UTF-8.
inline std::vector<std::string> TakeBoxes() {
    std::vector<std::string> out;
    for (const auto& box : kp::headless::MessageBoxes()) out.push_back(Utf8(box.text));
    kp::headless::ClearMessageBoxes();
    return out;
}

// A player made through its factory in a fresh game folder, with a settings node.
class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() {
        kp::SetGameDir(dir.str());
        KestRegisterScenarioFactory();
        ref_ptr<IKScPlayer> made;
        EXPECT_EQ(KestCreateInstance(CLSID_KestScenario, made), S_OK);
        player.reset(static_cast<KestScenario*>(made.get()));
        settings = KestCreateCDBNode();
        kp::headless::ClearMessageBoxes();
    }
    ~PlayerTest() override {
        player.release();
        kp::SetGameDir("");
    }

    // Appends a script written as UTF-8 CSV under the name.
    HRESULT Append(const std::string& utf8Csv, const char* name) {
        ref_ptr<KestMemStream> s = StreamOf(Script(utf8Csv));
        return player->AppendFile(s.get(), name);
    }

    kest_test::TempDir dir;
    KestInterfaceMng mng;
    ref_ptr<KestScenario> player;
    ref_ptr<IKCDBNode> settings;
};

}  // namespace kest_scenario_test
