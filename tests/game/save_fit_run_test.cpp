// Saves that parse but do not fit the loaded scripts, end to end: the game's own quick save is
// read back and written again through the engine's save writer with one position changed (the
// label of the top call-stack frame, a script file that is not loaded, a line the label does
// not have). Each goes in place of the quick save and of slot 1, and `kesttool scenario play
// --game` (the game's set-up, director and screens) asks for both loads: each is refused with
// the load failure message and the play stays where it was (the run goes on to its close),
// with the file and the cause in the system log. `kesttool scenario trace --load` refuses the
// same files with the same cause, and loads the game's own save. A save whose page to show
// names a label or line that is gone loads in both, with that position in the system log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "data/secure.h"
#include "game_fixture.h"
#include "platform/path.h"
#include "render/bg.h"
#include "scenario/sc_save_file.h"
#include "tour_script.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The save read with the build's cipher module, the body changed, and the save written again
// with the same header texts, info and thumbnail; empty when it does not read.
std::string RewrittenSave(const std::string& bytes, const std::function<void(IKCDBNode*)>& change) {
    static const bool loaded = [] {
        if (KestGetInterfaceMng() == nullptr) KestCreateInterfaceMng();
        kp::SetGameDir(KEST_GAME_BUILD_DIR);
        return KestGetInterfaceMng() != nullptr && SUCCEEDED(KestGetInterfaceMng()->LoadModule("module/secure.dll"));
    }();
    ref_ptr<IKSecureMng> ciphers = KestCreateSaveCiphers();
    std::string copy = bytes;
    ref_ptr<KestMemStream> in(new KestMemStream(copy.data(), static_cast<uint32_t>(copy.size())));
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
    ref_ptr<IKCDBNode> info, body;
    ref_ptr<IKBg> thumbnail;
    if (!loaded || FAILED(KestCheckSaveHeader(in.get(), header, nullptr)) ||
        FAILED(KestReadSaveInfoBlock(in.get(), header, false, info)) ||
        FAILED(KestReadSaveThumbBlock(in.get(), header, false, thumbnail)) ||
        FAILED(KestReadSaveBodyBlock(in.get(), header, ciphers.get(), body)))
        return "";
    change(body.get());
    const KestSaveHeaderFields fields = KestParseSaveHeader(header);
    KestSaveContent content;
    content.appName = fields.appName;
    content.title = fields.title;
    content.body = body.get();
    content.info = info.get();
    content.thumbnail = thumbnail.get();
    ref_ptr<KestMemStream> out(new KestMemStream());
    if (FAILED(KestWriteSave(out.get(), content, ciphers.get()))) return "";
    std::string written(out->GetSize(), '\0');
    out->Seek(0);
    out->Read(written.data(), static_cast<uint32_t>(written.size()));
    return written;
}

// The top frame of the save's call stack ("sequence/<n>").
IKCDBNode* TopFrame(IKCDBNode* body) {
    IKCDBNode* top = nullptr;
    for (int32_t k = 0;; ++k) {
        IKCDBNode* frame = body->FindNode(("sequence/" + std::to_string(k)).c_str());
        if (frame == nullptr) return top;
        top = frame;
    }
}

// The line of `text` that starts with `prefix`, without its line end; "" when none.
std::string LineStarting(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

kest_test::ToolRun Play(const kest_test::TempDir& dir, const std::string& body) {
    kest_test::WriteFile(dir / "script.txt", PlayFromNewGame(body));
    return kest_test::Kesttool(dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() +
                                        "' --game --events --keep-saves --script '" + (dir / "script.txt").string() + "'");
}

kest_test::ToolRun TraceLoad(const kest_test::TempDir& dir, const fs::path& save) {
    return kest_test::Kesttool(dir, "scenario trace '" + GameDir(dir).string() + "' --load '" + save.string() + "'");
}

TEST(SaveFitRun, OnlyACallStackThatDoesNotFitTheScriptsRefusesASave) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    fs::create_directories(dir / "out");
    const fs::path quick = GameDir(dir) / "save" / "quick.sav";
    const fs::path slot = GameDir(dir) / "save" / "data001.sav";

    // The game's own quick save once the first page has been turned (its page to show then
    // names the page's label and line): F7 asks; yes.
    kest_test::ToolRun run = Play(dir, "500 move 400 300\n2500 button left down\n2550 button left up\n"
                                       "3000 button left down\n3050 button left up\n" +
                                           tour::Key(5000, "f7") + tour::Yes(5600) + "8000 answer ok\n8000 close\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string good = kest_test::ReadFile(quick);
    ASSERT_FALSE(good.empty()) << run.out;
    fs::copy_file(quick, dir / "good.sav");
    run = TraceLoad(dir, dir / "good.sav");
    EXPECT_EQ(run.status, 0) << "the game's own save loads in the trace\n" << run.err;
    EXPECT_NE(run.out.find("\npage "), std::string::npos) << run.out;

    struct Case {
        const char* name;
        std::function<void(IKCDBNode*)> change;  // null: a bit of the stored body flipped
        const char* cause;  // a part of the cause both name
    } cases[] = {
        // Changed after it was written: refused as a damaged header is, the slot shown empty.
        {"changed", nullptr, "body checksum mismatch"},
        {"label", [](IKCDBNode* b) { TopFrame(b)->GetString("label")->Set("gone"); },
         "names the label \"gone\", which the loaded scripts do not hold"},
        {"file", [](IKCDBNode* b) { TopFrame(b)->GetString("label")->Set("__label_99__"); },
         "names the script file of index 99, which is not loaded"},
        {"row", [](IKCDBNode* b) { TopFrame(b)->GetLong("lineno")->Set(99999); }, "has no line 99999"},
    };
    // F7 answered no still enables the quick load; F8 and yes; the load screen (F6), slot 1 and
    // yes; Escape closes the screen; the window's close ends the run.
    const std::string loads = tour::Key(2500, "f7") + tour::Key(3100, "escape") + tour::Key(4000, "f8") + tour::Yes(4600) +
                              tour::Key(9000, "f6") + tour::ClickSlot(10500, 1) + tour::Yes(11000) +
                              tour::Key(15000, "escape") + "17000 answer ok\n17000 close\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        if (c.change) {
            bad = RewrittenSave(good, c.change);
        } else {
            bad[bad.size() - 10] = static_cast<char>(bad[bad.size() - 10] ^ 0x01);  // in the body block
        }
        ASSERT_FALSE(bad.empty());
        kest_test::WriteFile(dir / (std::string(c.name) + ".sav"), bad);
        kest_test::WriteFile(quick, bad);
        kest_test::WriteFile(slot, bad);
        fs::remove(GameDir(dir) / "log_system.txt");

        const kest_test::ToolRun traced = TraceLoad(dir, dir / (std::string(c.name) + ".sav"));
        EXPECT_EQ(traced.status, 1);
        const std::string refused = LineStarting(traced.err, "kesttool: the save did not load: " + (dir / c.name).string() + ".sav: ");
        ASSERT_NE(refused.find(c.cause), std::string::npos) << traced.err;
        const std::string cause = refused.substr(refused.find(".sav: ") + 6);

        run = Play(dir, loads);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("closed at "), std::string::npos) << "the play stayed until the close\n" << run.out;
        EXPECT_EQ(run.out.find("ended after "), std::string::npos) << run.out;
        const std::string events = kest_test::ReadFile(dir / "out" / "events.txt");
        size_t at = 0;
        std::vector<std::string> told = {"yesno クイックロードします。よろしいですか？ -> yes",
                                         "message ロードに失敗しました。\\nファイルが壊れている可能性があります"};
        if (c.change) told.insert(told.end(), {"yesno ロードしてもよろしいですか？ -> yes", told[1]});
        for (const std::string& line : told) {
            const size_t found = events.find(" " + line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << events;
            at = found + line.size();
        }
        // The game and the trace name the same cause; the saves are left as they were. A slot
        // whose save changed after it was written shows empty, its save named as refused.
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        if (!c.change) {
            EXPECT_EQ(events.find("yesno ロードしてもよろしいですか？"), std::string::npos) << events;
            EXPECT_NE(log.find("save file refused: body checksum mismatch\n"), std::string::npos) << log;
        }
        for (const char* file : {"save/quick.sav", "save/data001.sav"}) {
            if (!c.change && std::string(file) == "save/data001.sav") continue;
            EXPECT_NE(log.find(std::string("load refused: ") + file + ": " + cause + "; the play goes on\n"), std::string::npos)
                << file << "\n" << log;
        }
        EXPECT_EQ(kest_test::ReadFile(quick), bad);
    }

    // The page to show is restored as it was saved, whatever position it names: only the call
    // stack decides where the play resumes.
    const Case moved[] = {
        {"page-label", [](IKCDBNode* b) { b->GetString("page/exec_ptr/label")->Set("gone"); },
         "the page to show names the label \"gone\", which the loaded scripts do not hold"},
        {"page-row", [](IKCDBNode* b) { b->GetLong("page/exec_ptr/lineno")->Set(99999); },
         "the page to show: the label \""},
    };
    // The real program quick-loads it (the toolbar's quick-load button and yes) and plays on
    // to the close.
    kest_test::WriteFile(dir / "quick-load.txt", FromNewGame("3000 move 400 300\n" + ClickBarButton(5500, 7) + "6000 move 400 300\n" +
                                                             tour::Yes(6100) + "12000 answer ok\n12000 close\n"));
    for (const Case& c : moved) {
        SCOPED_TRACE(c.name);
        const std::string bad = RewrittenSave(good, c.change);
        ASSERT_FALSE(bad.empty());
        const fs::path save = dir / (std::string(c.name) + ".sav");
        kest_test::WriteFile(save, bad);
        kest_test::WriteFile(quick, bad);

        const kest_test::ToolRun traced = TraceLoad(dir, save);
        EXPECT_EQ(traced.status, 0) << traced.err;
        EXPECT_NE(traced.out.find("\npage "), std::string::npos) << traced.out;

        fs::remove(GameDir(dir) / "log_system.txt");
        const GameRun game = RunGame(dir, "KEST_SCRIPT='" + (dir / "quick-load.txt").string() + "'");
        EXPECT_EQ(game.status, 0) << game.err;
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        const std::string loaded = LineStarting(log, "save loaded: ");
        EXPECT_NE(loaded.find(c.cause), std::string::npos) << log;
        EXPECT_NE(loaded.find("; the page is restored as it was saved"), std::string::npos) << log;
        EXPECT_EQ(log.find("load refused: "), std::string::npos) << log;
    }
}

}  // namespace
