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

// A long value looked up without creating it; -999 when missing or of another type.
inline int32_t LongAt(IKCDBNode* node, const std::string& path) {
    IKCDBData* value = node != nullptr ? node->GetData(path.c_str()) : nullptr;
    return value != nullptr && value->GetType() == KEST_CDB_LONG ? static_cast<IKCDBDataLong*>(value)->Get() : -999;
}

// A string value in UTF-8, looked up without creating it; "<none>" when missing or of
// another type.
inline std::string TextAt(IKCDBNode* node, const std::string& path) {
    IKCDBData* value = node != nullptr ? node->GetData(path.c_str()) : nullptr;
    if (value == nullptr || value->GetType() != KEST_CDB_STRING) return "<none>";
    return Utf8(static_cast<IKCDBDataString*>(value)->Get());
}

// A long array as a vector; empty when missing.
inline std::vector<int32_t> LongsAt(IKCDBNode* node, const std::string& path) {
    std::vector<int32_t> out;
    IKCDBData* value = node != nullptr ? node->GetData(path.c_str()) : nullptr;
    if (value == nullptr || value->GetType() != KEST_CDB_LONGARRAY) return out;
    auto* array = static_cast<IKCDBDataLongArray*>(value);
    for (int32_t i = 0; i < array->GetCount(); ++i) out.push_back(array->GetAt(i));
    return out;
}

// The names of a node's children in enumeration order (in UTF-8).
inline std::vector<std::string> ChildNames(IKCDBNode* node) {
    std::vector<std::string> out;
    if (node == nullptr) return out;
    KestCDBNodeEnum* position = node->BeginNodeEnum();
    while (IKCDBNode* child = node->NextNode(position)) out.push_back(Utf8(child->GetName()));
    node->EndEnum(position);
    return out;
}

// The names of a node's values in enumeration order (in UTF-8).
inline std::vector<std::string> ValueNames(IKCDBNode* node) {
    std::vector<std::string> out;
    if (node == nullptr) return out;
    KestCDBDataEnum* position = node->BeginDataEnum();
    while (IKCDBData* value = node->NextData(position)) out.push_back(Utf8(value->GetName()));
    node->EndEnum(position);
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

    // Writes a table or script given as UTF-8 CSV into the game folder as CP932 ("scenario/x.csv").
    void WriteGameFile(const std::string& name, const std::string& utf8Csv) {
        kest_test::WriteFile(dir / name, Script(utf8Csv));
    }

    kest_test::TempDir dir;
    KestInterfaceMng mng;
    ref_ptr<KestScenario> player;
    ref_ptr<IKCDBNode> settings;
};

}  // namespace kest_scenario_test
