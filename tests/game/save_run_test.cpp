// The save and load screens end to end: the real program, headless, on the demo folder in both
// layouts. On the page with the event picture F5 opens the save screen on its first page of
// ten empty slots; slot 3 answered yes shows its number, date and the event's table thumbnail;
// slot 3 again asks the overwrite question (answered no); Escape closes. Two pages on, F6,
// slot 3 and yes bring the saved page back as it was; back at the title through the system
// menu, the title's load button, slot 3 and yes do the same. The files: the slot, one
// "history" save for the visit, the last saved slot in the global save data. Then rounds of
// the program killed at seeded random moments while it saves without pause (quick saves,
// slot 3, the settings page's OK): every save file and the global data is always its old
// version or a new one that loads, the load screen lists no temporary file, at most one
// temporary file stays per target, and a last run quick-loads the saved page. Hostile game
// folders: links in place of the saves and "config.cfg" (their targets never written) and
// pipes in place of the global data and the quick save (never waited on).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "run_checks.h"
#include "platform/present.h"
#include "tools/common/demo_common.h"
#include "tools/common/demo_save.h"
#include "tools/common/demo_title.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

std::string At(int32_t ms) { return std::to_string(ms); }
std::string Key(int32_t ms, const std::string& key) {
    return At(ms) + " key " + key + " down\n" + At(ms + 40) + " key " + key + " up\n";
}
// A click at (x, y), the pointer moved onto it first (the list focuses what a moving pointer
// is over).
std::string ClickAt(int32_t ms, int32_t x, int32_t y) {
    return At(ms - 60) + " move " + At(x - 5) + " " + At(y) + "\n" + At(ms - 30) + " move " + At(x) + " " + At(y) + "\n" +
           At(ms) + " button left down\n" + At(ms + 50) + " button left up\n";
}
// Slot n (1 .. 10) of the screen's page: two columns of five rows.
KestDemoRect SlotCell(int32_t n) {
    const int32_t col = (n - 1) % 2, row = (n - 1) / 2;
    const int32_t left = kDemoSaveList.left + col * kDemoSaveCellW, top = kDemoSaveList.top + row * kDemoSaveCellH;
    return {left, top, left + kDemoSaveCellW, top + kDemoSaveCellH};
}
std::string ClickSlot(int32_t ms, int32_t n) {
    const KestDemoRect c = SlotCell(n);
    return ClickAt(ms, c.left + 150, c.top + 45);
}
// The confirmation's yes: the focus from no to yes, then the confirm key.
std::string Yes(int32_t ms) { return Key(ms, "left") + Key(ms + 100, "return"); }
// A row through the confirmation below its buttons (the dialog stands in the middle of the
// screen).
constexpr int32_t kDialogRow = 345;
// The middle of a slot's thumbnail: the event picture's middle, the fountain's pool, flat in
// its colour there.
constexpr int32_t kThumbMiddleX = (kDemoSaveItemThumb.left + kDemoSaveItemThumb.right) / 2;
constexpr int32_t kThumbMiddleY = (kDemoSaveItemThumb.top + kDemoSaveItemThumb.bottom) / 2;
// The title's load button (its second).
constexpr int32_t kTitleLoadButton = 1;
std::string Capture(int32_t ms, const fs::path& file) { return At(ms) + " capture " + file.string() + "\n"; }

// The story from its first page to the page with the event picture (the ninth: each click
// turns a page whose text has long been shown), the pointer resting in the middle.
constexpr int32_t kEventPageMs = 26000;
std::string ToTheEventPage() {
    std::string script = "3000 move 400 300\n";
    for (int32_t t = 6000; t < 6000 + 8 * 2500; t += 2500) script += At(t) + " button left down\n" + At(t + 50) + " button left up\n";
    return script;
}

std::vector<uint32_t> Frame(const fs::path& file) {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(kp::ReadPng(file.string(), pixels, w, h)) << file;
    EXPECT_EQ(w * h, 800 * 600) << file;
    pixels.resize(800 * 600);
    return pixels;
}
uint32_t Pixel(const std::vector<uint32_t>& frame, int32_t x, int32_t y) { return frame[static_cast<size_t>(y) * 800 + x] & 0xFFFFFFu; }

// The box around the pixels where two frames differ: {left, top, right, bottom}, all -1 when
// they are equal.
std::array<int32_t, 4> DiffBox(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::array<int32_t, 4> box{-1, -1, -1, -1};
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            if (Pixel(a, x, y) == Pixel(b, x, y)) continue;
            if (box[0] < 0) box = {x, y, x + 1, y + 1};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    }
    return box;
}

// How many pixels of the rectangle differ from the colour.
int32_t Ink(const std::vector<uint32_t>& frame, const KestDemoRect& r, uint32_t ground) {
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) n += Pixel(frame, x, y) != (ground & 0xFFFFFFu);
    }
    return n;
}

size_t FilesIn(const fs::path& folder) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

TEST(SaveRun, SaveOnTheEventPageAndLoadItBackInBothLayouts) {
    for (const std::string layout : {"folders", "archives"}) {
        SCOPED_TRACE(layout);
        kest_test::TempDir dir;
        MakeLayoutFolder(dir, layout);
        if (HasFatalFailure()) return;
        const fs::path out = dir / "out";
        fs::create_directories(out);

        std::string body = ToTheEventPage() + Capture(kEventPageMs, out / "before.png");
        // The save screen: its first page of empty slots; slot 3, the question, yes.
        body += Key(26500, "f5") + Capture(27500, out / "empty.png");
        body += ClickSlot(28000, 3) + Capture(28450, out / "ask.png") + Yes(28500) + Capture(29500, out / "saved.png");
        // Slot 3 again: the overwrite question, answered no; Escape closes.
        body += ClickSlot(30000, 3) + Capture(30450, out / "ask-again.png") + Key(30500, "escape") + Key(31300, "escape");
        // Two pages on; the load screen, slot 3, yes: the saved page again.
        body += "32800 button left down\n32850 button left up\n35300 button left down\n35350 button left up\n";
        body += Capture(37300, out / "later.png") + Key(37800, "f6") + ClickSlot(38800, 3) + Yes(39300);
        body += Capture(46300, out / "after.png");
        // Back to the title: the right button opens the system menu at the pointer, its first
        // entry "タイトルへ戻る" (16 below the menu's top, 26 high), the question answered yes. The
        // title's opening runs uncut; its load button, slot 3 and yes: the saved page again.
        body += "46600 move 100 100\n46620 move 101 100\n46700 button right down\n46750 button right up\n";
        body += ClickAt(47550, 160, 129) + Yes(48300);
        body += ClickAt(58500, kDemoTitleButtonX + kDemoTitleButtonW / 2, kDemoTitleButtonY(kTitleLoadButton) + kDemoTitleButtonH / 2);
        body += Capture(60900, out / "title-load.png") + ClickSlot(61000, 3) + Yes(61500);
        body += Capture(68500, out / "after-title.png") + "69500 answer ok\n69500 close\n";
        const std::string script = FromNewGame(body);
        kest_test::WriteFile(dir / "script.txt", script);
        const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
        // The only box is the close's question; nothing these screens open is missing.
        ExpectCleanRun(run, layout, {"messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？"});
        if (run.status != 0) return;

        // Ten empty slots, each with its own number (slot 1, the first of equal times, is
        // selected: its face is lit).
        const std::vector<uint32_t> empty = Frame(out / "empty.png");
        std::vector<uint32_t> numbers;
        for (int32_t n = 1; n <= 10; ++n) {
            const KestDemoRect c = SlotCell(n);
            const uint32_t face = Pixel(empty, c.left + 150, c.top + 60);
            if (n > 1) {
                EXPECT_EQ(face, kDemoSaveEmptyColour & 0xFFFFFFu) << "slot " << n;
            }
            const KestDemoRect number{c.left + kDemoSaveItemNum.left, c.top + kDemoSaveItemNum.top, c.left + kDemoSaveItemNum.right + 2,
                                      c.top + kDemoSaveItemNum.bottom + 2};
            EXPECT_GT(Ink(empty, number, face), 0) << "slot " << n << " shows its number";
            uint32_t sum = 0;
            for (int32_t y = number.top; y < number.bottom; ++y) {
                for (int32_t x = number.left; x < number.right; ++x) sum = sum * 31 + (Pixel(empty, x, y) != face);
            }
            numbers.push_back(sum);
        }
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end()) << "the numbers differ";

        // Saved: slot 3 shows the used face, its date and the event's table thumbnail.
        const std::vector<uint32_t> saved = Frame(out / "saved.png");
        const KestDemoRect s3 = SlotCell(3);
        const uint32_t face = Pixel(saved, s3.left + 200, s3.top + 60);
        EXPECT_TRUE(face == (kDemoSaveFaceColour & 0xFFFFFFu) || face == ((kDemoSaveFaceColour + 0x202020u) & 0xFFFFFFu) ||
                    face == ((kDemoSaveFaceColour + 0x101828u) & 0xFFFFFFu) || face == ((kDemoSaveFaceColour + 0x303040u) & 0xFFFFFFu))
            << std::hex << face << ": a used slot's face";
        EXPECT_EQ(Pixel(saved, s3.left + kThumbMiddleX, s3.top + kThumbMiddleY),
                  kDemoEventThumbColour & 0xFFFFFFu);
        const KestDemoRect date{s3.left + kDemoSaveItemDate.left, s3.top + kDemoSaveItemDate.top, s3.left + kDemoSaveItemDate.right,
                                s3.top + kDemoSaveItemDate.bottom};
        EXPECT_GT(Ink(saved, date, kDemoSaveFaceColour), 20) << "the date is drawn";
        EXPECT_EQ(Ink(empty, date, kDemoSaveEmptyColour), 0) << "an empty slot has no date";

        // The second question is the overwrite question, three characters longer: its dialog
        // (centred, as wide as its text) reaches further right. Measured on a row through the
        // dialog below its buttons, against the screen without it.
        const std::vector<uint32_t> ask = Frame(out / "ask.png");
        const std::vector<uint32_t> again = Frame(out / "ask-again.png");
        const auto rightEdge = [](const std::vector<uint32_t>& withDialog, const std::vector<uint32_t>& without) {
            int32_t right = -1;
            for (int32_t x = 400; x < 800; ++x) right = Pixel(withDialog, x, kDialogRow) != Pixel(without, x, kDialogRow) ? x : right;
            return right;
        };
        const int32_t askRight = rightEdge(ask, empty);
        EXPECT_GT(askRight, 400 + kDemoCmnYesNoW / 4) << "the question shows";
        EXPECT_GT(rightEdge(again, saved), askRight + 20) << "the overwrite question";

        // The loaded page is the saved one, but for the wait cursor's place: loaded during play
        // and from the title's load screen (slot 3 showing the event's thumbnail there).
        const std::vector<uint32_t> before = Frame(out / "before.png");
        EXPECT_GE(DiffBox(before, Frame(out / "later.png"))[0], 0) << "the pages on differ";
        EXPECT_EQ(Pixel(Frame(out / "title-load.png"), s3.left + kThumbMiddleX, s3.top + kThumbMiddleY),
                  kDemoEventThumbColour & 0xFFFFFFu)
            << "the title's load screen";
        for (const char* loaded : {"after.png", "after-title.png"}) {
            const std::array<int32_t, 4> box = DiffBox(before, Frame(out / loaded));
            if (box[0] < 0) continue;
            EXPECT_LE(box[2] - box[0], 40) << loaded << ": " << box[0] << "," << box[1];
            EXPECT_LE(box[3] - box[1], 40) << loaded << ": " << box[0] << "," << box[1];
            EXPECT_GE(box[1], 400) << loaded << ": in the text window";
        }

        // The files: the slot, one history save, the last saved slot.
        const kest_test::ToolRun info = kest_test::Kesttool(dir, "save info '" + (GameDir(dir) / "save/data003.sav").string() + "'");
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("app Halvenne\ntitle SaveData\n"), std::string::npos) << info.out;
        EXPECT_EQ(FilesIn(GameDir(dir) / "savestream"), 1u);
        const std::string last = GlobalSaveLine(dir, "lastsave");
        EXPECT_EQ(last.substr(last.find('=') + 1), "3") << last;
    }
}

// The kill rounds. The script saves without pause on the first page: the toolbar's quick-save
// button ("save/quick.sav" and a "history" save), the save screen into slot 3 (the slot, a
// "history" save, the global save data as the screen closes) and the settings page's OK after
// a text-speed step (the global save data), over and over. KEST_KILL_ROUNDS asks for more
// rounds than the suite's few.
constexpr int32_t kCycleMs = 12500;
std::string SaveCycle(int32_t t, const PageLayout& settings, bool up) {
    std::string s = ClickBarButton(t, 6) + At(t + 950) + " move 400 300\n";
    s += Key(t + 1500, "f5") + ClickSlot(t + 2500, 3) + Yes(t + 3000) + Key(t + 4000, "escape");
    // The system menu at the pointer; its second entry opens the settings page, whose controls
    // stand 2500 ms later.
    s += At(t + 5400) + " move 100 100\n" + At(t + 5420) + " move 101 100\n" + At(t + 5500) + " button right down\n" + At(t + 5550) +
         " button right up\n" + ClickAt(t + 6300, 160, 155);
    const auto row = settings.Point("row 1 list "), ok = settings.Point("button ok ");
    s += ClickAt(t + 8800, row.first + 120, row.second + 16) + Key(t + 9400, up ? "up" : "down") + Key(t + 9600, "return");
    return s + ClickAt(t + 10800, ok.first + 20, ok.second + 10);
}

int KillRounds() {
    const char* asked = std::getenv("KEST_KILL_ROUNDS");
    const int n = asked != nullptr ? std::atoi(asked) : 0;
    return n > 0 ? n : 6;
}

// The save files of the game folder (the global data, the slots, the quick save and the
// "history" saves) and their bytes.
std::map<std::string, std::string> SaveFiles(const fs::path& game) {
    std::map<std::string, std::string> files;
    for (const char* folder : {"save", "savestream"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(game / folder, ec)) {
            if (e.is_regular_file() && e.path().extension() == ".sav") {
                files[std::string(folder) + "/" + e.path().filename().string()] = kest_test::ReadFile(e.path());
            }
        }
    }
    return files;
}

// The temporary files of the atomic replace left in the game folder, "save/" and "savestream/"
// (a save's or a settings file's name and more: "data003.sav.tmpAb12Cd"), per target.
std::map<std::string, std::set<std::string>> Leftovers(const fs::path& game) {
    std::map<std::string, std::set<std::string>> targets;
    for (const char* folder : {"", "save", "savestream"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(game / folder, ec)) {
            const std::string name = e.path().filename().string();
            size_t end = name.find(".sav.");
            if (end == std::string::npos) end = name.find(".cfg.");
            if (end == std::string::npos || end == 0) continue;
            targets[(fs::path(folder) / name.substr(0, end + 4)).string()].insert(name);
        }
    }
    return targets;
}

// Whether a changed save file loads: a slot, the quick save or a "history" save passes
// `kesttool save info`, the global data unseals and dumps.
bool Loads(const kest_test::TempDir& dir, const std::string& file, std::string& why) {
    const fs::path path = GameDir(dir) / file;
    if (file == "save/data0000.sav") {
        const kest_test::ToolRun unseal = kest_test::Kesttool(dir, "unseal '" + path.string() + "' '" + (dir / "g.cdbd").string() + "'");
        const kest_test::ToolRun dump = kest_test::Kesttool(dir, "cdb dump '" + (dir / "g.cdbd").string() + "'");
        why = unseal.err + dump.err;
        return unseal.status == 0 && dump.status == 0 && !dump.out.empty();
    }
    const kest_test::ToolRun info = kest_test::Kesttool(dir, "save info '" + path.string() + "'");
    why = info.err + info.out.substr(0, 200);
    return info.status == 0 && info.out.rfind("app Halvenne\ntitle ", 0) == 0;
}

// The saves the load screen lists ("<ms> entry ... <path> exists ..." of `kesttool game
// saveload`), as paths in the game folder.
std::vector<std::string> ListedSaves(const kest_test::TempDir& dir) {
    kest_test::WriteFile(dir / "list.txt", "1500 key escape down\n1550 key escape up\n");
    const kest_test::ToolRun run =
        kest_test::Kesttool(dir, "game saveload '" + GameDir(dir).string() + "' --mode load --script '" + (dir / "list.txt").string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> listed;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        const size_t exists = line.find(" exists date ");
        if (line.find(" entry ") == std::string::npos || exists == std::string::npos) continue;
        std::string path = line.substr(line.rfind(' ', exists - 1) + 1, exists - line.rfind(' ', exists - 1) - 1);
        std::replace(path.begin(), path.end(), '\\', '/');
        listed.push_back(path);
    }
    return listed;
}

// Rounds of the program killed with SIGKILL at seeded random moments while it saves: every
// save file and the global data is the round's previous version or a new one that loads, the
// load screen lists no temporary file, and at most one temporary file stays per target. A
// round waits for a change of its target (the quick save, the slot or the global data: a
// temporary file appears or the file is replaced), then kills at once (often during the
// write) or a seeded random time up to 1.5 s later (after it, or around the next writes).
// A last run quick-loads the saved page and plays the next one.
TEST(SaveRun, KillRoundsLeaveEverySaveOldOrNew) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const PageLayout settings = ConfigLayout(dir, "settings");
    if (HasFailure()) return;
    fs::remove_all(GameDir(dir) / "save");
    const fs::path game = GameDir(dir);

    // A first run to its end writes every file once.
    std::string first = "3000 move 400 300\n" + SaveCycle(4000, settings, true);
    first += At(4000 + kCycleMs) + " answer ok\n" + At(4000 + kCycleMs) + " close\n";
    kest_test::WriteFile(dir / "first.txt", FromNewGame(first));
    int status = 0;
    pid_t child = StartGame(dir, dir / "first.txt");
    ASSERT_GT(child, 0);
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const char* file : {"save/quick.sav", "save/data003.sav", "save/data0000.sav"}) ASSERT_TRUE(fs::exists(game / file)) << file;

    std::string body = "3000 move 400 300\n";
    for (int32_t i = 0; i < 4; ++i) body += SaveCycle(4000 + i * kCycleMs, settings, i % 2 == 1);
    body += At(4000 + 4 * kCycleMs) + " answer ok\n" + At(4000 + 4 * kCycleMs) + " close\n";
    kest_test::WriteFile(dir / "rounds.txt", FromNewGame(body));

    // The rounds' targets and whether they kill at once; the table repeats. A target killed
    // during its write twice leaves its temporary file twice (rounds 0 and 2 when the kills
    // land there): only one may stay.
    struct Plan {
        const char* target;
        bool atOnce;
    };
    const Plan plans[] = {{"quick.sav", true},     {"data003.sav", false}, {"quick.sav", true},
                          {"data0000.sav", true}, {"data003.sav", true},  {"data0000.sav", false}};
    SeededRandom random{54};
    int olds = 0, news = 0, cut = 0;
    const int rounds = KillRounds();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Plan plan = plans[round % 6];
        const std::map<std::string, std::string> before = SaveFiles(game);
        const std::string unchanged = SaveFileState(game / "save", plan.target);
        const std::set<std::string> leftBefore = Leftovers(game)[std::string("save/") + plan.target];
        child = StartGame(dir, dir / "rounds.txt");
        ASSERT_GT(child, 0);
        const uint32_t delayMs = random.Next() % 1500;
        KillAfter(child, [&] { return SaveFileState(game / "save", plan.target) != unchanged; }, plan.atOnce ? 0 : delayMs * 1000);

        // Each file: its old bytes, or a new version that loads; none vanished.
        const std::map<std::string, std::string> after = SaveFiles(game);
        for (const auto& [file, bytes] : before) EXPECT_TRUE(after.count(file) == 1) << file << " vanished";
        for (const auto& [file, bytes] : after) {
            const auto old = before.find(file);
            if (old != before.end() && old->second == bytes) {
                ++olds;
                continue;
            }
            std::string why;
            EXPECT_TRUE(Loads(dir, file, why)) << file << ": " << why;
            ++news;
        }
        // At most one temporary file per target.
        std::map<std::string, std::set<std::string>> left = Leftovers(game);
        for (const auto& [target, names] : left) EXPECT_LE(names.size(), 1u) << target;
        cut += left[std::string("save/") + plan.target] != leftBefore && !left[std::string("save/") + plan.target].empty() ? 1 : 0;
        // The load screen lists save files only, each of them a file that is there.
        for (const std::string& listed : ListedSaves(dir)) {
            EXPECT_EQ(fs::path(listed).extension(), ".sav") << listed;
            EXPECT_TRUE(after.count(listed) == 1) << listed << " is listed but is no save file";
        }
        if (HasFailure()) return;
    }
    // Kills landed before writes (files kept their old bytes) and after them (new versions).
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
    std::printf("kill rounds: %d, files kept %d, files new %d, rounds that cut their target's write %d\n", rounds, olds, news, cut);

    // A last run: four pages on from the first, the quick-load button answered yes brings the
    // quick-saved first page back; a click plays the next page; back at the title through the
    // system menu, the end button. No box.
    const fs::path out = dir / "out";
    fs::create_directories(out);
    std::string last = "3000 move 400 300\n" + Capture(5500, out / "first.png");
    for (int32_t t : {6000, 8500, 11000, 13500}) last += At(t) + " button left down\n" + At(t + 50) + " button left up\n";
    last += Capture(15500, out / "later.png") + ClickBarButton(16500, 7) + "17000 move 400 300\n" + Yes(17100);
    last += Capture(22000, out / "loaded.png") + "23000 button left down\n23050 button left up\n" + Capture(25500, out / "played.png");
    last += "26000 move 100 100\n26020 move 101 100\n26100 button right down\n26150 button right up\n" + ClickAt(26950, 160, 129) + Yes(27700);
    kest_test::WriteFile(dir / "last.txt", FromNewGame(last) + QuitAtTitle(30000));
    const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "last.txt").string() + "'");
    ExpectCleanRun(run, "folders");
    const std::vector<uint32_t> firstPage = Frame(out / "first.png"), later = Frame(out / "later.png"), loaded = Frame(out / "loaded.png");
    const std::array<int32_t, 4> back = DiffBox(firstPage, loaded);
    EXPECT_TRUE(back[0] < 0 || back[1] >= 400) << "the loaded page's picture is the first page's: " << back[0] << "," << back[1];
    EXPECT_LT(DiffBox(firstPage, later)[1], 400) << "four pages on, the picture changed";
    const std::array<int32_t, 4> played = DiffBox(loaded, Frame(out / "played.png"));
    EXPECT_GE(played[1], 380) << "the next page was played: " << played[0] << "," << played[1];
}

// A game folder whose global data, quick save, slot 3 and "config.cfg" are links to files
// outside it (a save pack someone else made): the quick save, the slot save and the exit write
// all four, and every link's target keeps its bytes; the names hold the game's own files now.
TEST(SaveRun, LinksInPlaceOfSavesAndSettingsAreNeverWrittenThrough) {
    kest_test::TempDir dir;
    MakeLayoutFolder(dir, "folders");
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    fs::create_directories(game / "save");
    std::map<std::string, std::string> targets = {
        {"save/data0000.sav", "someone else's global data"},
        {"save/quick.sav", "someone else's quick save"},
        {"save/data003.sav", "someone else's slot"},
        {"config.cfg", kest_test::ReadFile(game / "config.cfg")},
    };
    fs::remove(game / "config.cfg");
    for (const auto& [name, bytes] : targets) {
        const fs::path target = outside / fs::path(name).filename();
        kest_test::WriteFile(target, bytes);
        fs::create_symlink(target, game / name);
    }

    // As the kill rounds save: the toolbar's quick save, then the save screen's slot 3.
    std::string body = "3000 move 400 300\n" + ClickBarButton(4000, 6) + "4950 move 400 300\n";
    body += Key(5500, "f5") + ClickSlot(6500, 3) + Yes(7000) + Key(8000, "escape");
    body += "10000 answer ok\n10000 close\n";
    kest_test::WriteFile(dir / "script.txt", FromNewGame(body));
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    ExpectCleanRun(run, "folders", {"messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？"});

    for (const auto& [name, bytes] : targets) {
        EXPECT_EQ(kest_test::ReadFile(outside / fs::path(name).filename()), bytes) << name << ": the link's target";
        EXPECT_FALSE(fs::is_symlink(game / name)) << name;
        EXPECT_TRUE(fs::is_regular_file(game / name)) << name;
    }
    std::string why;
    for (const char* save : {"save/quick.sav", "save/data003.sav", "save/data0000.sav"}) EXPECT_TRUE(Loads(dir, save, why)) << save << why;
    EXPECT_NE(kest_test::ReadFile(game / "config.cfg").find("[setting]"), std::string::npos);
}

// Pipes named like the global data and the quick save: the game never waits on them (it reaches
// the story, quick-loads nothing and ends), and leaves them as they are. The global data could
// not be written, so the run ends with status 1 and says why.
TEST(SaveRun, PipesInPlaceOfSavesAreTreatedAsMissing) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    fs::create_directories(game / "save");
    for (const char* pipe : {"save/data0000.sav", "save/quick.sav"}) ASSERT_EQ(mkfifo((game / pipe).c_str(), 0600), 0);
    std::string body = "3000 move 400 300\n" + ClickBarButton(4000, 7) + "4950 move 400 300\n";
    body += "7000 answer ok\n7000 close\n";
    kest_test::WriteFile(dir / "script.txt", FromNewGame(body));
    // A run that waits on a pipe would never end: `timeout` ends it and the status says so.
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "' timeout 60");
    EXPECT_EQ(run.status, 1) << run.err.substr(0, 4000);
    EXPECT_EQ(LinesWithPrefix(run.err, "messagebox: "), std::vector<std::string>{"messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？"});
    EXPECT_EQ(LinesWithPrefix(run.err, "script: "), std::vector<std::string>{});
    EXPECT_NE(run.err.find("halvenne: global save data: the last write of save/data0000.sav failed"), std::string::npos) << run.err;
    for (const char* pipe : {"save/data0000.sav", "save/quick.sav"}) {
        EXPECT_EQ(fs::status(game / pipe).type(), fs::file_type::fifo) << pipe;
    }
    const std::string log = kest_test::ReadFile(game / "log_system.txt");
    EXPECT_NE(log.find("save/data0000.sav is not a regular file"), std::string::npos) << log;
    EXPECT_NE(log.find("save/quick.sav is not a regular file"), std::string::npos) << log;
}

// A file named "save" where the save folder goes: the start says so once, and the quick save
// and the slot save that cannot be written each name the system's cause; nothing calls the file
// a damaged archive. The global data cannot be written either: its notice comes first (the
// name query waits for it) and the run ends with status 1.
TEST(SaveRun, AFileInPlaceOfTheSaveFolderIsNamedAndEachSaveSaysWhy) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    fs::remove_all(game / "save");
    kest_test::WriteFile(game / "save", "not a folder");

    // The notice of the global data goes with the first click; "keep" is clicked again after it.
    constexpr int32_t kNoticeMs = 2000;
    std::string body = "3000 move 400 300\n" + ClickBarButton(4000, 6) + "4950 move 400 300\n";
    body += Key(5500, "f5") + ClickSlot(6500, 3) + Yes(7000) + Key(8000, "escape");
    body += "10000 answer ok\n10000 close\n";
    const std::string script = TitleNewGameLines() + ShiftScript(NameQueryKeepLines(), kNameQueryMs) +
                               ShiftScript("0 move 460 350\n30 move 464 350\n100 button left down\n150 button left up\n", kNameQueryMs + kNoticeMs - 500) +
                               ShiftScript(body, kNewGameMs + kNoticeMs);
    kest_test::WriteFile(dir / "script.txt", script);
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(kest_test::ReadFile(game / "save"), "not a folder");

    const std::string log = kest_test::ReadFile(game / "log_system.txt");
    EXPECT_EQ(Occurrences(log, "save folder: \"save\" is a file, not a folder: the saves kept there can be neither read nor written\n"), 1u)
        << log;
    EXPECT_EQ(log.find("archive \"save\""), std::string::npos) << log;
    for (const std::string unwritten : {"quick save: cannot write save/quick.sav: ", "save: cannot write save/data003.sav: "}) {
        const size_t at = log.find(unwritten);
        ASSERT_NE(at, std::string::npos) << unwritten << "\n" << log;
        EXPECT_NE(log.substr(at, log.find('\n', at) - at).find("(Not a directory)"), std::string::npos) << log;
    }
}

}  // namespace
