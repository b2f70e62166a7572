// Script diagnostics: Log with its position prefix, the log stream and the error box,
// ReportError, and the state report.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scenario_fixture.h"

using namespace kest_scenario_test;

namespace {

using Diagnostics = PlayerTest;

// The test walks the message through four destinations: the box by default, a stream alone, the
// box again, and nowhere. The prefix comes from the player's current frame, not straight from the
// stack, so each push, pop or clear of the call stack is followed by SyncCurrentFrame before the
// next message.
TEST_F(Diagnostics, LogPrefixStreamAndBox) {
    ref_ptr<KestMemStream> log(new KestMemStream());
    player->Log("100% sure");  // no frame: no prefix; "%" is shown as it is
    // TakeBoxes also empties the collected boxes, so each later check sees only the messages
    // logged since the one before.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"100% sure"});

    player->SetLogStream(log.get(), false);
    player->Log("to the stream");
    auto file = std::make_shared<KestScScriptFile>();
    // Names are held in Shift_JIS, so the literal is converted on the way in and the log is
    // converted back with Utf8 before it is compared.
    file->name = Sjis("第一話");
    // In the prefix the second value stands in parentheses and the third after the colon, so this
    // frame gives "[第一話(12):30]".
    player->GetCallStack().push_back(KestScCallFrame{file, 12, 30, {}});
    // A frame without a file is shown under the name "memory".
    player->GetCallStack().push_back(KestScCallFrame{nullptr, 3, 7, {}});
    player->SyncCurrentFrame();
    player->LogError("%s", "from memory");
    player->GetCallStack().pop_back();
    player->SyncCurrentFrame();
    // Unlike LogError, which formats its arguments, this call passes its text through untouched,
    // so "%d" must reach the stream as two characters.
    player->Log("%d");
    EXPECT_TRUE(TakeBoxes().empty());
    // Stream lines end in "\r\n". The first has no prefix because the call stack was still empty
    // when it was logged, and the last shows the outer frame again after the pop.
    EXPECT_EQ(Utf8(Contents(log.get())), "to the stream\r\n[memory(3):7] from memory\r\n[第一話(12):30] %d\r\n");

    // A null stream detaches the earlier one. The frame of 第一話 is still current, so the box text
    // carries the same prefix as a stream line would.
    player->SetLogStream(nullptr, true);
    player->Log("box again");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"[第一話(12):30] box again"});
    player->GetCallStack().clear();
    player->SyncCurrentFrame();

    // With neither a stream nor the box, nothing is written anywhere.
    player->SetLogStream(nullptr, false);
    player->Log("lost");
    EXPECT_TRUE(TakeBoxes().empty());
}

// A stream is attached and a frame is current, yet the box gets "bad [4]" without a position and
// the stream stays at zero bytes.
TEST_F(Diagnostics, ReportErrorReachesTheBoxOnly) {
    ref_ptr<KestMemStream> log(new KestMemStream());
    player->SetLogStream(log.get(), true);
    player->GetCallStack().push_back(KestScCallFrame{nullptr, 1, 2, {}});
    player->SyncCurrentFrame();
    player->ReportError("%s [%d]", "bad", 4);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"bad [4]"});
    EXPECT_EQ(log->GetSize(), 0u);
    player->GetCallStack().clear();
    player->SyncCurrentFrame();
}

TEST_F(Diagnostics, StateReportSectionsInOrder) {
    ref_ptr<KestMemStream> before(new KestMemStream());
    // Before Initialize these sections leave out even their headers, and the call still counts as
    // a success.
    EXPECT_EQ(player->WriteStateReport(before.get(), 0x2 | 0x4 | 0x10), S_OK);
    EXPECT_EQ(before->GetSize(), 0u);  // no page and no node exists yet

    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    ref_ptr<KestMemStream> history(new KestMemStream());
    // 0x100 selects the history summary, which prints its header even when the backlog is empty.
    player->WriteStateReport(history.get(), 0x100);
    EXPECT_EQ(Utf8(Contents(history.get())), "\n[ヒストリー要約]\n");

    ref_ptr<KestMemStream> all(new KestMemStream());
    // 0x1FF asks for every section at once. They do not come in bit order: the history summary has
    // the highest bit of the mask but stands fourth.
    EXPECT_EQ(player->WriteStateReport(all.get(), 0x1FF), S_OK);
    const std::string text = Utf8(Contents(all.get()));
    const char* headers[] = {"\n[シーケンス情報]\n", "\n[現在のページ情報]\n", "\n[一つ前のページ情報]\n",
                             "\n[ヒストリー要約]\n", "\n[ローカルCDB]\n",       "\n[グローバルCDB]\n",
                             "\n[テーブルCDB]\n",     "\n[システムCDB]\n"};
    size_t at = 0;
    for (const char* header : headers) {
        // Each search starts one character past the previous hit, so a header that is present but
        // out of order is reported as missing.
        const size_t found = text.find(header, at);
        ASSERT_NE(found, std::string::npos) << header;
        at = found + 1;
    }
    // With position 0, rfind can match only at the very start of the text, which makes this a
    // "starts with" test.
    EXPECT_EQ(text.rfind("\n[シーケンス情報]\n\n[現在のページ情報]\n", 0), 0u);  // empty stack: header only
}

TEST_F(Diagnostics, SequenceSectionMarksTheTopFrame) {
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    for (int i = 0; i < 3; ++i) {
        KestScCallFrame frame;
        frame.line = 10 + i;
        frame.label.key = "label" + std::to_string(i);
        player->GetCallStack().push_back(frame);
    }
    player->SyncCurrentFrame();
    ref_ptr<KestMemStream> report(new KestMemStream());
    player->WriteStateReport(report.get(), 0x1);
    // The title is shown as an empty pair of quotes while no chapter title is stored.
    const std::string tail = " （章タイトル:\"\"） \n";
    EXPECT_EQ(Utf8(Contents(report.get())), "\n[シーケンス情報]\n"
                                            "[  00] ラベル:label0 行番号:10" + tail +
                                            "[  01] ラベル:label1 行番号:11" + tail +
                                            "[★02] ラベル:label2 行番号:12" + tail);
    // The chapter title is read, never created.
    EXPECT_EQ(player->GetLocalNode()->GetData("system/chaptor/title"), nullptr);

    // GetString makes the missing entry, while the GetData call above returns null for it. That is
    // why the check for "never created" has to go through GetData.
    player->GetLocalNode()->GetString("system/chaptor/title")->Set(Sjis("序章").c_str());
    ref_ptr<KestMemStream> titled(new KestMemStream());
    player->WriteStateReport(titled.get(), 0x1);
    EXPECT_NE(Utf8(Contents(titled.get())).find("（章タイトル:\"序章\"） \n"), std::string::npos);
    player->GetCallStack().clear();
    player->SyncCurrentFrame();
}

// Twelve entries go in, each pushed to the front, so n11 is the newest and gets index 00. Index 09
// falls to n2, and n1 and n0 are left out.
TEST_F(Diagnostics, HistorySectionShowsTenNewestEntries) {
    for (int i = 0; i < 12; ++i) {
        ref_ptr<IKCDBNode> page = KestCreateCDBNode();
        page->GetString("text/name")->Set(("n" + std::to_string(i)).c_str());
        page->GetString("text/text")->Set(("t" + std::to_string(i)).c_str());
        player->GetBacklog().push_front(page);
    }
    ref_ptr<KestMemStream> report(new KestMemStream());
    player->WriteStateReport(report.get(), 0x100);
    const std::string text = Utf8(Contents(report.get()));
    // Name and text are separated by a full-width space, which the expected strings must contain
    // as well.
    EXPECT_EQ(text.rfind("\n[ヒストリー要約]\n[00]n11　t11\n[01]n10　t10\n", 0), 0u);
    EXPECT_NE(text.find("[09]n2　t2\n"), std::string::npos);
    EXPECT_EQ(text.find("[10]"), std::string::npos);
}

TEST_F(Diagnostics, ReportFile) {
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    // The name is taken relative to the test's folder, where the file is read back below.
    EXPECT_EQ(player->WriteStateReportToFile("report.txt", 0x2), S_OK);
    ref_ptr<KestMemStream> same(new KestMemStream());
    player->WriteStateReport(same.get(), 0x2);
    // The file must hold the same bytes as the stream report of the same sections, with nothing
    // added or converted.
    EXPECT_EQ(kest_test::ReadFile(dir / "report.txt"), Contents(same.get()));
    // A missing folder is an error and is not created on the way. A name that leads out of the
    // folder through ".." fails with the same code.
    EXPECT_EQ(player->WriteStateReportToFile("missing/report.txt", 0x2), E_FAIL);
    EXPECT_EQ(player->WriteStateReportToFile("../report.txt", 0x2), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
