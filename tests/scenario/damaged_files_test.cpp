// The files the game writes and reads back of its own: a save (the quick save and the save
// folder's slots are the same file) and the global save data. Every damaged copy (a bit flipped
// in each part, a zero byte in each part, cut short in each part, grown past its end) is either
// refused with its cause named, or read as it was written: nothing reads otherwise.
// The global data's settings that the game cannot use are named (the settings file's own faults
// are in tests/platform/profile_test.cpp and tests/core/settings_test.cpp; the game never reads
// its log back).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "save_fixture.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_settings.h"

using namespace kest_scenario_test;

namespace {

std::string DumpOf(IKCDBNode* node) {
    if (node == nullptr) return "(none)";
    ref_ptr<KestMemStream> text(new KestMemStream());
    node->Dump(text.get(), 1);
    return Contents(text.get());
}

// A named byte range of a file.
struct Part {
    std::string name;
    size_t from, to;
};

// The damaged copies of `good`: in each part, at up to `perPart` places spread over it, the
// lowest bit flipped, the byte made zero and the file cut there; then the file grown by 4 KiB.
struct Damaged {
    std::string what;
    std::string bytes;
};
std::vector<Damaged> DamagedCopies(const std::string& good, const std::vector<Part>& parts, size_t perPart) {
    std::vector<Damaged> out;
    for (const Part& p : parts) {
        const size_t step = std::max<size_t>(1, (p.to - p.from) / perPart);
        for (size_t at = p.from; at < p.to; at += step) {
            const std::string where = p.name + " at byte " + std::to_string(at);
            std::string flipped = good;
            flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
            out.push_back({"a bit flipped in " + where, flipped});
            if (good[at] != '\0') {
                std::string zero = good;
                zero[at] = '\0';
                out.push_back({"a zero byte in " + where, zero});
            }
            out.push_back({"cut short in " + where, good.substr(0, at)});
        }
    }
    out.push_back({"grown by 4 KiB", good + std::string(4096, 'x')});
    return out;
}

// The damaged copies of a save whose header fields are changed in each of their bits (from the
// header's own sum to its end: the body's sizes, the key blocks, the info size, the thumbnail's
// size), and whose info block is given every other length up to 16 bytes past its own, the
// info size set to match (a shorter block, or one that takes in the bytes after it).
std::vector<Damaged> DamagedHeaderFields(const std::string& good) {
    std::vector<Damaged> out;
    for (uint32_t at = KEST_SAVE_CHECKSUM_OFFSET; at < KEST_SC_SAVE_HEADER_SIZE; at += 4) {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            out.push_back({"bit " + std::to_string(bit) + " of the header's field at byte " + std::to_string(at),
                           WithField(good, at, Field(good, at) ^ (1u << bit))});
        }
    }
    const uint32_t info = Field(good, KEST_SAVE_INFO_OFFSET);
    const std::string before = good.substr(0, KEST_SC_SAVE_HEADER_SIZE);
    const std::string after = good.substr(KEST_SC_SAVE_HEADER_SIZE + info);
    for (uint32_t length = 0; length <= info + 16; ++length) {
        if (length == info) continue;
        const std::string block = length < info ? good.substr(KEST_SC_SAVE_HEADER_SIZE, length)
                                                : good.substr(KEST_SC_SAVE_HEADER_SIZE, info) + std::string(length - info, '\0');
        out.push_back({"an info block of " + std::to_string(length) + " bytes, not " + std::to_string(info),
                       WithField(before, KEST_SAVE_INFO_OFFSET, length) + block + after});
    }
    return out;
}

class DamagedFiles : public SaveTest {};

TEST_F(DamagedFiles, ASaveIsRefusedWithItsCauseOrReadAsWritten) {
    ThumbnailSavePoint(4, 3);
    player->DefineVariable("$v", true, 5, true);
    player->UpdateSavePoint();
    const std::string good = MakeSaveWithPageInfo();
    const auto read = [&](const std::string& bytes, std::string& info, std::string& body, std::string& cause) {
        IKCDBNode* infoTree = nullptr;
        IKCDBNode* bodyTree = nullptr;
        IKBg* picture = nullptr;
        cause.clear();
        if (FAILED(player->CheckSaveLoads(StreamOf(bytes).get(), &cause))) return false;
        EXPECT_EQ(player->ReadSaveInfo(StreamOf(bytes).get(), nullptr, &picture, &infoTree), S_OK);
        EXPECT_EQ(player->ReadSaveBody(StreamOf(bytes).get(), nullptr, &bodyTree), S_OK);
        info = DumpOf(infoTree) + (picture != nullptr ? std::to_string(picture->GetRowTable()[2][3]) : "");
        body = DumpOf(bodyTree);
        for (IUnknown* object : {static_cast<IUnknown*>(infoTree), static_cast<IUnknown*>(bodyTree),
                                 static_cast<IUnknown*>(picture)})
            if (object != nullptr) object->Release();
        return true;
    };
    std::string info, body, cause;
    ASSERT_TRUE(read(good, info, body, cause)) << cause;

    const size_t infoEnd = KEST_SC_SAVE_HEADER_SIZE + Field(good, KEST_SAVE_INFO_OFFSET);
    const size_t thumbEnd = infoEnd + 4 * 3 * 4;
    const std::vector<Part> parts = {
        {"the magic", 0, KEST_SAVE_APP_OFFSET},
        {"the application name", KEST_SAVE_APP_OFFSET, KEST_SAVE_TITLE_OFFSET},
        {"the title", KEST_SAVE_TITLE_OFFSET, KEST_SAVE_CHECKSUM_OFFSET},
        {"the header's sum", KEST_SAVE_CHECKSUM_OFFSET, KEST_SAVE_PLAIN_OFFSET},
        {"the body's sizes", KEST_SAVE_PLAIN_OFFSET, KEST_SAVE_KEYS_OFFSET},
        {"the key blocks", KEST_SAVE_KEYS_OFFSET, KEST_SAVE_INFO_OFFSET},
        {"the info size", KEST_SAVE_INFO_OFFSET, KEST_SAVE_CX_OFFSET},
        {"the thumbnail size", KEST_SAVE_CX_OFFSET, KEST_SC_SAVE_HEADER_SIZE},
        {"the info block", KEST_SC_SAVE_HEADER_SIZE, infoEnd},
        {"the thumbnail", infoEnd, thumbEnd},
        {"the body block", thumbEnd, good.size()},
    };
    std::vector<Damaged> damaged = DamagedCopies(good, parts, 24);
    for (Damaged& d : DamagedHeaderFields(good)) damaged.push_back(std::move(d));
    size_t refused = 0;
    for (const Damaged& d : damaged) {
        std::string dInfo, dBody, dCause;
        if (!read(d.bytes, dInfo, dBody, dCause)) {
            EXPECT_FALSE(dCause.empty()) << d.what;
            ++refused;
            continue;
        }
        EXPECT_EQ(dInfo, info) << d.what;
        EXPECT_EQ(dBody, body) << d.what;
    }
    EXPECT_GT(refused, 0u);
}

using DamagedGlobalData = ServicesTest;

TEST_F(DamagedGlobalData, TheGlobalDataIsRefusedAndNamedOrReadAsWritten) {
    const std::string file = "save/data0000.sav";
    player->DefineVariable("$g", false, 42, true);
    ASSERT_EQ(player->SaveGlobalData(), S_OK);
    const std::string good = kest_test::ReadFile(dir / file);
    const std::string written = DumpOf(player->GetGlobalNode());
    size_t refused = 0;
    for (const Damaged& d : DamagedCopies(good, {{"the file", 0, good.size()}}, 200)) {
        kest_test::WriteFile(dir / file, d.bytes);
        KestSystemLog().Close();
        std::filesystem::remove(dir / "log_system.txt");
        player->GetGlobalNode()->GetLong("flags/$g")->Set(7);
        if (FAILED(player->LoadGlobalData())) {
            KestSystemLog().Close();
            const std::string log = kest_test::ReadFile(dir / "log_system.txt");
            EXPECT_NE(log.find("global save data: " + file + " could not be read ("), std::string::npos) << d.what << log;
            EXPECT_EQ(LongAt(player->GetGlobalNode(), "flags/$g"), 7) << d.what;
            ++refused;
            continue;
        }
        EXPECT_EQ(DumpOf(player->GetGlobalNode()), written) << d.what;
    }
    EXPECT_GT(refused, 0u);
}

// The global data's settings, validly sealed, holding every setting with a value the game cannot
// use: each is named once as the data loads, with its key, the value (escaped) and what the game
// uses instead, which is what the setting's reader gives every user of it; the data keeps the
// values as written. The values are this test's own: the once-per-run guard spans the program.
TEST_F(DamagedGlobalData, EverySettingTheGameCannotUseIsNamedOnceAndKeptAsWritten) {
    const std::string kSpeaker = std::string("config/volume/name/") + kp::Lit("ルサネ");
    const auto Count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    const std::string kButtons = "message_skip, system_menu, window_hide, skip_to_menu, autoplay, mute_switch";
    enum Kind { kWord, kNumber, kCount };
    struct Case {
        std::string key;
        Kind kind;
        std::string text;  // the stored text; a number when `number` is set
        std::optional<int32_t> number;
        std::string named;  // the line after the key and the quoted value
        std::string uses;   // what the setting's reader gives
    } cases[] = {
        {"config/key_config/right_button", kWord, "system_menX", {}, "is none of " + kButtons +
         ": the game uses nothing: the right button is bound to no action", ""},
        {"config/key_config/middle_button", kWord, "Autoplay", {}, "is none of " + kButtons +
         ": the game uses nothing: the middle button is bound to no action", ""},
        {"config/system/max_save/autosave", kCount, "-01", {}, "is none of infinite, 100, 30, 20, 10, 0: the game uses 0: no save is kept", "0"},
        {"config/system/max_save/history", kCount, "999", {}, "is none of infinite, 500, 200, 100, 50, 0: the game uses 999 saves", "999"},
        {"config/screen/toolbar_position", kWord, "\x1b[2Jtop", {}, "is none of up, bottom, top: the game uses \"bottom\"", "bottom"},
        {"config/screen/toolbar_fix", kWord, "fixed", {}, "is none of fix, free: the game uses \"free\"", "free"},
        {"config/screen/screen", kWord, "full24", {}, "is none of window, full16, full32: the game uses nothing: the screen mode in use stays", ""},
        {"config/screen/text_speed", kWord, "", 3, "is not a word (high, normal): the game uses \"normal\"", ""},
        {"config/screen/screen_effect", kWord, "fast", {}, "is none of high, normal, none: the game uses \"normal\"", "normal"},
        {"config/screen/mouse_move", kWord, "on", {}, "is none of enable, disable: the game uses \"disable\"", "disable"},
        {"config/screen/mouse_hide", kWord, "4sec", {}, "is none of 2sec, 5sec, 10sec, disable: the game uses nothing: the cursor's hide delay in use stays", ""},
        {"config/screen/textwindow_alpha", kWord, "-7", {}, "is none of 1, 0, -1: the game uses its number, -7 (the opacity 48 times it plus 207, held to 0 to 255)", "-7"},
        {"config/avg/message_skip", kWord, "read", {}, "is none of readonly, all: the game uses \"all\"", "all"},
        {"config/avg/music_over_voice", kWord, "up", {}, "is none of down_more, down, disable: the game uses \"disable\"", "disable"},
        {"config/history/screen_replay", kWord, "yes", {}, "is none of enable, disable: the game uses \"disable\"", "disable"},
        {"config/history/voice_auto_replay", kWord, "no", {}, "is none of enable, disable: the game uses \"disable\"", "disable"},
        {"config/system/cpu_share", kWord, "7", {}, "is none of -2, -1, 0, 1, 2, max: the game uses nothing: the frame intervals in use stay", ""},
        {"config/avg/autoplay_speed", kNumber, "", 9, "is outside -5 to 5: the game uses 5", "5"},
        {"config/volume/master", kNumber, "", 2, "is outside -10 to 0: the game uses 0", "0"},
        {"config/volume/bgm", kNumber, "", -11, "is outside -10 to 0: the game uses -10", "-10"},
        {"config/volume/se", kNumber, "loud", {}, "is not a number: the game uses 0", "0"},
        {"config/volume/voice", kNumber, "", 40, "is outside -10 to 0: the game uses 0", "0"},
        {kSpeaker, kNumber, "", -30, "is outside -10 to 0: the game uses -10", "-10"},
        {"config/volume/mute", kNumber, "", -4, "is outside 0 to 1: the game uses 1 (any value but 0 is on)", "1"},
    };
    IKCDBNode* global = player->GetGlobalNode();
    for (const Case& c : cases) {
        global->DeleteData(c.key.c_str());
        if (c.number) global->GetLong(c.key.c_str())->Set(*c.number);
        else global->GetString(c.key.c_str())->Set(c.text.c_str());
    }
    ASSERT_EQ(player->SaveGlobalData(), S_OK);
    const std::string written = DumpOf(global);
    KestSystemLog().Close();
    std::filesystem::remove(dir / "log_system.txt");
    ASSERT_EQ(player->LoadGlobalData(), S_OK);
    ASSERT_EQ(player->LoadGlobalData(), S_OK);  // named once for the run
    KestSystemLog().Close();
    const std::string log = kest_test::ReadFile(dir / "log_system.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string shown = c.number ? std::to_string(*c.number) : c.text;
        if (const size_t esc = shown.find('\x1b'); esc != std::string::npos) shown.replace(esc, 1, "\\x1b");
        const std::string line = "settings: global save data " + c.key + " \"" + shown + "\" " + c.named + "\n";
        EXPECT_EQ(Count(log, line), 1u) << log;
        const std::string uses = c.kind == kWord     ? KestScSettingWord(global, c.key.c_str())
                                 : c.kind == kCount  ? std::to_string(KestScSaveCount(global, c.key.c_str()))
                                                     : std::to_string(KestScSettingNumber(global, c.key.c_str(), 0));
        EXPECT_EQ(uses, c.uses);
    }
    EXPECT_EQ(Count(log, "\n"), std::size(cases)) << log;
    EXPECT_EQ(DumpOf(global), written) << "kept as written";
}

}  // namespace
