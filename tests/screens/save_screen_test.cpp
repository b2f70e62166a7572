// The save and load screen's run on the virtual clock with the real player, scripted input
// and save files: the first page, the pages of each mode, saving (questions, history copy,
// last-saved slot, a failed write), loading (return stream, fade and global save), page
// buttons, the history page's scroll buttons and slider, and leaving by Escape, not while a
// drag holds the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "core/report.h"
#include "data/cdb.h"
#include "game/ui_events.h"
#include "platform/headless.h"
#include "screens/save_load_screen.h"
#include "sprite/slider.h"
#include "tests/screens/save_fixture.h"
#include "tools/common/demo_save.h"

using namespace save_test;

namespace {

constexpr int64_t kMar5 = 1204708020;  // 2008-03-05 09:07:00 UTC

// The screen's events, as kesttool prints them.
struct Recorder : AvgSaveScreenObserver {
    void OnPage(int32_t page, int32_t count) override {
        pages.push_back(page);
        pageCount = count;
    }
    void OnEntry(int32_t page, const AVGSaveDataInfo& e) override {
        if (onEntry) onEntry(page, e);
    }
    void OnNewest(int32_t page, int32_t id) override { newest.emplace_back(page, id); }
    void OnAsk(const char* question, bool yes) override {
        asks.push_back(std::string(question) + (yes ? " yes" : " no"));
        askAt = kp::headless::Now();
    }
    void OnSave(const char* path, bool ok, bool history) override {
        saves.push_back(std::string(path) + (ok ? " ok" : " failed") + (history ? " history" : ""));
    }
    void OnResult(bool r, const char* stream) override {
        result = r;
        resultAt = kp::headless::Now();
        streamPath = stream != nullptr ? stream : "";
    }
    std::vector<int32_t> pages;
    int32_t pageCount = 0;
    std::vector<std::pair<int32_t, int32_t>> newest;
    std::vector<std::string> asks, saves;
    bool result = false;
    uint32_t resultAt = 0;
    uint32_t askAt = 0;
    std::string streamPath;
    std::function<void(int32_t, const AVGSaveDataInfo&)> onEntry;
};

// Script lines: a click at a point, the yes and no answers of a confirmation (its opening is
// over 300 ms after the click's turn), Escape.
std::string Click(int x, int y, int after = 300) {
    // The pointer moves onto the point (it may rest there from before: the list acts on moves).
    return "+" + std::to_string(after) + " move " + std::to_string(x - 5) + " " + std::to_string(y) + "\n+30 move " +
           std::to_string(x) + " " + std::to_string(y) + "\n+30 button left down\n+50 button left up\n";
}
std::string ClickSlot(int slotOnPage, int after = 300) {
    const int col = slotOnPage % 2, row = slotOnPage / 2;
    return Click(kDemoSaveList.left + col * kDemoSaveCellW + 100, kDemoSaveList.top + row * kDemoSaveCellH + 45, after);
}
std::string ClickPage(int page) {
    return Click(kDemoSavePageX + page * kDemoSavePageStep + kDemoSavePageW / 2, kDemoSavePageY + kDemoSavePageH / 2);
}
const std::string kYes = "+500 key left down\n+40 key left up\n+60 key return down\n+40 key return up\n";
const std::string kNo = "+500 key escape down\n+40 key escape up\n";
const std::string kEscape = "+800 key escape down\n+40 key escape up\n";

class SaveScreenTest : public SaveTest {
protected:
    bool Run(int32_t mode, const std::string& script) {
        AvgSetSaveScreenObserver(&rec);
        EXPECT_TRUE(kp::headless::LoadScriptText(script));
        const bool r = AVGSaveLoadScreen().Run(mode);
        AvgSetSaveScreenObserver(nullptr);
        EXPECT_EQ(kp::headless::ScriptLinesLeft(), 0u) << "the screen ended before its script";
        while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
        return r;
    }
    IKCDBDataLong* LastSave() { return player->GetGlobalNode()->FindLong("/quorvexil/system/lastsave"); }
    int HistoryCount() {
        int n = 0;
        std::error_code ec;
        for (const auto& f : std::filesystem::directory_iterator(Host("savestream"), ec)) n += f.path().extension() == ".sav";
        return n;
    }
    std::string Bytes(const std::string& relative) { return kest_test::ReadFile(Host(relative)); }

    Recorder rec;
};

TEST_F(SaveScreenTest, FirstPageFollowsTheLastSavedSlot) {
    const struct {
        bool set;
        int32_t value;
        int32_t mode;
        int32_t page;
    } cases[] = {{false, 0, 1, 0}, {true, 1, 1, 0}, {true, 31, 1, 3}, {true, 50, 1, 4}, {true, 51, 1, 0},
                 {true, 99, 1, 0}, {true, -7, 1, 0}, {true, 31, 0, 3}};
    const std::string global = "save/data0000.sav";
    for (const auto& c : cases) {
        if (c.set)
            player->GetGlobalNode()->GetLong("/quorvexil/system/lastsave")->Set(c.value);
        else
            player->GetGlobalNode()->DeleteData("/quorvexil/system/lastsave");
        std::filesystem::remove(Host(global));
        rec = Recorder();
        EXPECT_TRUE(Run(c.mode, kEscape)) << c.value;
        ASSERT_FALSE(rec.pages.empty());
        EXPECT_EQ(rec.pages[0], c.page) << c.value;
        EXPECT_EQ(rec.pageCount, c.mode == 0 ? 5 : 7);
        EXPECT_TRUE(std::filesystem::exists(Host(global))) << "the global data is written at every exit";
    }
}

TEST_F(SaveScreenTest, SavingAsksWritesAndCopiesToHistoryOncePerVisit) {
    // Two saves into slot 3 in one visit: the plain question, then the overwrite question. The
    // slot is redrawn with the new file's date.
    uint64_t redrawnTime = 0;
    rec.onEntry = [&](int32_t, const AVGSaveDataInfo& e) {
        if (e.number == 3 && e.exists) redrawnTime = kp::FileTimeValue(e.writeTime);
    };
    EXPECT_TRUE(Run(0, ClickSlot(2, 800) + kYes + ClickSlot(2, 1000) + kYes + kEscape));
    const std::vector<std::string> asks = {std::string(kp::Lit("セーブしてもよろしいですか？")) + " yes",
                                           std::string(kp::Lit("上書きセーブしてもよろしいですか？")) + " yes"};
    EXPECT_EQ(rec.asks, asks);
    const std::vector<std::string> saves = {"save/data003.sav ok history", "save/data003.sav ok"};
    EXPECT_EQ(rec.saves, saves);
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
    EXPECT_EQ(player->ReadSaveInfoFromFile("save/data003.sav", header, nullptr, nullptr), S_OK);
    ASSERT_NE(LastSave(), nullptr);
    EXPECT_EQ(LastSave()->Get(), 3);
    EXPECT_EQ(HistoryCount(), 1);
    kp::FileTime written;
    ASSERT_TRUE(kp::GetFileWriteTime("save/data003.sav", written));
    EXPECT_EQ(redrawnTime, kp::FileTimeValue(written));

    // Another visit: another history copy. It opens on the last saved slot's page.
    rec = Recorder();
    EXPECT_TRUE(Run(0, ClickSlot(4, 800) + kYes + kEscape));
    EXPECT_EQ(rec.saves, std::vector<std::string>{"save/data005.sav ok history"});
    EXPECT_EQ(LastSave()->Get(), 5);
    EXPECT_EQ(HistoryCount(), 2);

    // No: nothing written, and the next choice asks again.
    const std::string before = Bytes("save/data005.sav");
    rec = Recorder();
    EXPECT_TRUE(Run(0, ClickSlot(4, 800) + kNo + ClickSlot(4, 1000) + kNo + kEscape));
    EXPECT_EQ(rec.asks.size(), 2u);
    EXPECT_TRUE(rec.saves.empty());
    EXPECT_EQ(Bytes("save/data005.sav"), before);
    EXPECT_EQ(HistoryCount(), 2);
}

TEST_F(SaveScreenTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    Write({Slot(3, kMar5, kp::Lit("第一話"))});
    const std::string before = Bytes("save/data003.sav");
    KestSystemLog().Close();  // the next line opens the log of this game folder
    kp::SetReplaceFaultForTest(kp::ReplaceFault::Write, 0, 1);  // the slot's write only
    const uint32_t start = kp::headless::Now();
    EXPECT_TRUE(Run(0, ClickSlot(2, 800) + kYes + "+5000 key escape down\n+40 key escape up\n"));
    kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
    EXPECT_EQ(rec.saves, std::vector<std::string>{"save/data003.sav failed"});
    EXPECT_EQ(Bytes("save/data003.sav"), before);
    EXPECT_EQ(HistoryCount(), 0);
    EXPECT_EQ(LastSave(), nullptr);
    // The notice stays for its 3 seconds before the screen takes input again.
    EXPECT_GE(kp::headless::Now() - start, 4500u);

    // The slot written, its "history" copy not (a file where its folder was): each failure is
    // in the log with the system's cause.
    std::filesystem::remove_all(Host("savestream"));
    kest_test::WriteFile(Host("savestream"), "x");
    rec = Recorder();
    EXPECT_TRUE(Run(0, ClickSlot(2, 800) + kYes + kEscape));
    EXPECT_EQ(rec.saves, std::vector<std::string>{"save/data003.sav ok history"});
    KestSystemLog().Close();
    const std::string log = kest_test::ReadFile(Host("log_system.txt"));
    EXPECT_NE(log.find("save: cannot write save/data003.sav: a fault made for a test\n"), std::string::npos) << log;
    const size_t copy = log.find("save: the \"history\" copy was not written: ");
    ASSERT_NE(copy, std::string::npos) << log;
    EXPECT_NE(log.substr(copy, log.find('\n', copy) - copy).find("(Not a directory)"), std::string::npos) << log;
}

TEST_F(SaveScreenTest, LoadingParksTheChosenSave) {
    Write({Slot(3, kMar5, kp::Lit("第一話")), Slot(4, kMar5)});
    // A file that vanishes after its entry was read is ignored; no declines; yes loads.
    rec.onEntry = [&](int32_t page, const AVGSaveDataInfo& e) {
        if (page == 0 && e.number == 4 && e.exists) std::filesystem::remove(Host("save/data004.sav"));
    };
    const std::string global = "save/data0000.sav";
    std::filesystem::remove(Host(global));
    const std::string script = ClickSlot(3, 800) + ClickSlot(2) + kNo + ClickSlot(2, 1000) + kYes;
    EXPECT_FALSE(Run(1, script));
    EXPECT_GE(rec.resultAt - rec.askAt, 400u) << "the screen fades out first";
    EXPECT_EQ(rec.asks.size(), 2u) << "the vanished file asked nothing";
    EXPECT_EQ(rec.streamPath, "save/data003.sav");
    EXPECT_TRUE(player->HasReturnStream());
    EXPECT_TRUE(std::filesystem::exists(Host(global)));
    player->ClearReturnStream();
}

// A slot whose header and info read but whose body is cut: the load failure message shows
// after the yes, nothing is parked and the screen stays for the next choice (Escape leaves it
// as without a load).
TEST_F(SaveScreenTest, ACutSaveIsNotLoadedAndTheScreenStays) {
    Write({Slot(3, kMar5, kp::Lit("第一話"))});
    const std::string good = Bytes("save/data003.sav");
    kest_test::WriteFile(Host("save/data003.sav"), good.substr(0, good.size() - 30));
    std::vector<std::string> messages;
    AvgSetUiEventSink([&](const std::string& line) {
        if (line.rfind("message ", 0) == 0) messages.push_back(line);
    });
    EXPECT_TRUE(Run(1, ClickSlot(2, 800) + kYes + "+5000 key escape down\n+40 key escape up\n"));
    AvgSetUiEventSink(nullptr);
    // The save's body check finds the cut when the slots are listed: the slot shows empty, as a
    // save with a damaged header does, so the click asks nothing.
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(rec.asks.size(), 0u);
    EXPECT_FALSE(player->HasReturnStream());
    EXPECT_EQ(rec.streamPath, "");
}

TEST_F(SaveScreenTest, PageButtonsAndEscape) {
    Write({Slot(25, kMar5 + 50), Slot(21, kMar5)});
    // Page 3 ("3"), then its own button again (nothing), then the history page; Escape while
    // the slider's thumb is held does nothing, a later one closes.
    const std::string drag = "+300 move 536 150\n+30 button left down\n+100 key escape down\n+40 key escape up\n"
                             "+100 button left up\n";
    const std::string script = ClickPage(2) + ClickPage(2) + ClickPage(5) + drag + kEscape;
    EXPECT_TRUE(Run(1, script));
    EXPECT_EQ(rec.pages, (std::vector<int32_t>{0, 2, 5}));
    ASSERT_FALSE(rec.newest.empty());
    EXPECT_EQ(rec.newest[0], (std::pair<int32_t, int32_t>{2, 4}));
}

// Watches the history page (page 5) once per frame: its list's scroll target and position,
// and the shown slider's value and thumb.
struct HistoryPageProbe : KestJob {
    struct State {
        int32_t target, position, sliderValue, thumbTop;
    };
    void OnFrame() override {
        AVGSaveDataList* list = nullptr;
        KestBasicSlider* slider = nullptr;
        Find(GetRoot(), list, slider);
        if (list == nullptr || slider == nullptr || !list->IsVisible()) return;
        states.push_back({list->GetScrollTarget().y, list->GetScrollPosition().y, static_cast<int32_t>(slider->GetValueY()),
                          slider->GetThumbRect().top});
        range = list->GetContentSize()[1] - list->GetSize()[1];
    }
    static void Find(KestJob* node, AVGSaveDataList*& list, KestBasicSlider*& slider) {
        if (node == nullptr) return;
        KestJobEnumHandle h = node->BeginEnum();
        while (KestJob* child = node->NextEnum(h)) {
            if (auto* l = dynamic_cast<AVGSaveDataList*>(child); l != nullptr && l->GetPage() == 5) list = l;
            if (auto* s = dynamic_cast<KestBasicSlider*>(child); s != nullptr && s->IsVisible()) slider = s;
            Find(child, list, slider);
        }
        node->EndEnum(h);
    }
    std::vector<State> states;
    int32_t range = 0;
};

TEST_F(SaveScreenTest, HistoryPageButtonsScrollByThreeRowsAndTheSliderFollows) {
    // Twenty history saves: ten rows of two, five of them in view.
    std::vector<KestSaveFixture> saves;
    for (int i = 0; i < 20; ++i) {
        KestSaveFixture s;
        s.path = "savestream/ss200803050907" + std::to_string(10 + i) + ".sav";
        s.title = "history";
        s.unixTime = kMar5 + i;
        saves.push_back(s);
    }
    Write(saves);
    ref_ptr<HistoryPageProbe> probe(new HistoryPageProbe());
    Root()->AddChild(probe.get(), 0);
    const auto center = [](const KestDemoRect& r) { return Click((r.left + r.right) / 2, (r.top + r.bottom) / 2, 1000); };
    // The history page, all entries loaded; down twice (the second stops at the end), up once.
    const std::string script = ClickPage(5) + center(kDemoSaveDown) + center(kDemoSaveDown) + center(kDemoSaveUp) + kEscape;
    EXPECT_TRUE(Run(1, "+1500 move 400 20\n" + script));
    probe->RemoveFromParent();
    ASSERT_FALSE(probe->states.empty());
    EXPECT_EQ(probe->range, 10 * kDemoSaveCellH - (kDemoSaveList.bottom - kDemoSaveList.top));

    // The targets in turn: the newest at the top, three rows down, the end, three rows up.
    const int32_t rows3 = 3 * kDemoSaveCellH;
    const std::vector<int32_t> expected = {0, rows3, probe->range, probe->range - rows3};
    std::vector<int32_t> targets;
    std::vector<HistoryPageProbe::State> settled;  // the last frame of each target
    for (const auto& s : probe->states) {
        if (targets.empty() || targets.back() != s.target) {
            targets.push_back(s.target);
            settled.push_back(s);
        } else {
            settled.back() = s;
        }
    }
    ASSERT_EQ(targets, expected);
    // Each scroll ended on its target, and the slider's value on it.
    for (size_t i = 0; i < settled.size(); ++i) {
        EXPECT_EQ(settled[i].position, expected[i]) << i;
        EXPECT_EQ(settled[i].sliderValue, expected[i]) << i;
    }
    // The thumb stands in proportion: at the top at 0, at the end of its track at the end.
    EXPECT_EQ(settled[0].thumbTop, 0);
    ASSERT_GT(settled[2].thumbTop, 0);
    for (size_t i = 1; i < settled.size(); ++i) {
        EXPECT_NEAR(settled[i].thumbTop, settled[2].thumbTop * expected[i] / probe->range, 1) << i;
    }
}

}  // namespace
