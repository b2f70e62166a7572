// Reporters and logs: the text helpers, the file logs, the warning box and the fatal path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "core/report.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/support.h"

namespace {

TEST(KestTrim, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\t abc \r\n", "abc"},
        {"a b", "a b"},
        {"", ""},
        {" \t\r\n\f", ""},
        {"\vabc\v", "\vabc\v"},  // vertical tab is not trimmed
        {"\f x\ty \n", "x\ty"},
        {"abc", "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(KestTrim(c.in), c.out) << '"' << c.in << '"';
}

TEST(KestFormatMessage, Table) {
    EXPECT_EQ(KestFormatMessage("%d,%d", 3, 4), "3,4");
    EXPECT_EQ(KestFormatMessage("%d,%d", 3, 4).size(), 3u);  // no terminator in the length
    EXPECT_EQ(KestFormatMessage("%s", ""), "");
    EXPECT_EQ(KestFormatMessage("%05.1f|%x|%s", 2.25, 255u, "abc"), "002.2|ff|abc");
    std::string big(5000, 'x');
    EXPECT_EQ(KestFormatMessage("<%s>", big.c_str()), "<" + big + ">");
    // A CP932 argument passes through byte for byte (trail byte 0x5C included).
    const char* hyo = kp::Lit("表");
    EXPECT_EQ(KestFormatMessage("[%s]", hyo), std::string("[") + hyo + "]");
}

TEST(KestFormatMessage, UnmeasurableTextComesBackUnformatted) {
    // A field width past INT_MAX, or a lone '%' at the end: the runtime cannot measure them.
    for (const char* format : {"%2147483648d", "abc%"}) EXPECT_EQ(KestFormatMessage(format, 1), format);
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override { kp::SetGameDir(dir.str()); }
    kest_test::TempDir dir;
};

TEST_F(LogFileTest, EachLineEndsInOneLineFeed) {
    KestLogFile log("log_device.txt", false);
    EXPECT_FALSE(log.IsOpen());
    log.Printf("mode %dx%d", 800, 600);
    log.Print("reset");
    log.Print("");
    EXPECT_EQ(kest_test::ReadFile(dir / "log_device.txt"), "mode 800x600\nreset\n\n");
}

TEST_F(LogFileTest, TruncatedAtTheFirstLineOfARunOnly) {
    kest_test::WriteFile(dir / "log_system.txt", "previous run\n");
    {
        KestLogFile quiet("log_system.txt", false);  // a run that writes nothing
    }
    EXPECT_EQ(kest_test::ReadFile(dir / "log_system.txt"), "previous run\n");
    {
        KestLogFile log("log_system.txt", false);
        log.Print("first");
        EXPECT_EQ(kest_test::ReadFile(dir / "log_system.txt"), "first\n");  // flushed at once
        log.Print("second");
    }
    EXPECT_EQ(kest_test::ReadFile(dir / "log_system.txt"), "first\nsecond\n");
}

TEST_F(LogFileTest, FailedOpenIsRetriedAtTheNextLine) {
    KestLogFile log("logs/log.txt", false);
    log.Print("lost");  // the folder does not exist yet
    EXPECT_FALSE(log.IsOpen());
    std::filesystem::create_directories(dir / "logs");
    log.Print("kept");
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(kest_test::ReadFile(dir / "logs" / "log.txt"), "kept\n");
}

// A log that cannot be written loses no line without a word: standard error says so once, with
// the cause, and takes the lines instead. A FIFO at the name is never opened (nothing blocks).
TEST_F(LogFileTest, ALogThatCannotBeWrittenIsNamedOnceAndItsLinesGoToStandardError) {
    const std::string notice = "halvenne: log.txt cannot be written (";
    const std::string meanwhile = "): its lines go to standard error while it cannot be written\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string cause;
    } cases[] = {
        {"a folder at the name", [&] { std::filesystem::create_directory(dir / "log.txt"); }, "a folder has its name"},
        {"a FIFO at the name", [&] { ASSERT_EQ(mkfifo((dir / "log.txt").c_str(), 0600), 0); },
         "something that is not a regular file has its name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "log.txt");
        c.make();
        KestLogFile log("log.txt", false);
        ::testing::internal::CaptureStderr();
        log.Print("load refused: save/quick.sav: body checksum mismatch");
        log.Printf("second \x1b[2J");
        // A line its caller shows by itself is not repeated.
        EXPECT_FALSE(log.PrintToFile("shown in a box"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  notice + c.cause + meanwhile + "halvenne: load refused: save/quick.sav: body checksum mismatch\n" +
                      "halvenne: second \\x1b[2J\n");
    }
}

// A write that fails (past the file-size limit here, as on a full disk) is said the same way;
// the file is not made anew (that would lose its lines), and the rest of the run goes to
// standard error.
TEST_F(LogFileTest, AFailedWriteIsNamedAndTheRestGoesToStandardError) {
    kp::IgnoreFileSizeSignal();
    KestLogFile log("log.txt", false);
    // The limit is the log's size after its first line: the captured standard error stays below it.
    const std::string first(400, 'k');
    log.Print(first);
    ::testing::internal::CaptureStderr();
    {
        kest_test::FileSizeLimit limit(first.size() + 1);
        log.Print("past the limit");
    }
    log.Print("after");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "halvenne: log.txt cannot be written (File too large): its lines go to standard error from here on\n"
              "halvenne: past the limit\nhalvenne: after\n");
    EXPECT_EQ(kest_test::ReadFile(dir / "log.txt"), first + "\n");
}

TEST_F(LogFileTest, OutsideTextIsNeverAFormat) {
    KestLogFile log("log.txt", false);
    log.Print("100% %s %n");
    EXPECT_EQ(kest_test::ReadFile(dir / "log.txt"), "100% %s %n\n");
}

// Every line the log writer writes shows its outside text safely, whoever wrote it: control
// bytes as escapes (an escape sequence never reaches a terminal, a line feed in a name never
// starts a line of its own), code page 932 pairs as they are, and a long name capped as a
// box's text is with the words around it kept.
TEST_F(LogFileTest, EveryLineIsEscapedAndItsLongNamesCapped) {
    const std::string longName = "scenario/" + std::string(5000000, 'a');
    const std::string hyo = kp::Lit("表示");
    const std::string ellipsis = kp::Lit("…");
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"an escape sequence", "alias \"pic\" to \"data/p\x1b[31mic\" is refused",
         "alias \"pic\" to \"data/p\\x1b[31mic\" is refused"},
        {"a line feed, a carriage return, a tab, DEL and a zero byte", std::string("a\nb\rc\td\x7f\0e", 10),
         "a\\x0ab\\x0dc\\x09d\\x7f\\x00e"},
        {"code page 932 pairs (a trail byte 0x5C among them)", hyo + " \x95\x5c", hyo + " \x95\x5c"},
        {"a name of 5,000,000 bytes", longName + ": the listed script file is missing",
         "scenario/" + std::string(503, 'a') + ellipsis + "(5000010 bytes) the listed script file is missing"},
        {"a name of 512 bytes stays whole", std::string(512, 'b') + " end", std::string(512, 'b') + " end"},
    };
    KestLogFile log("log.txt", false);
    std::string expected;
    for (const Case& c : cases) {
        log.Print(c.in);
        expected += c.out + "\n";
    }
    EXPECT_EQ(kest_test::ReadFile(dir / "log.txt"), expected);
}

// The program's own lines on standard error: its name first, then the line as the log shows
// it, in UTF-8.
TEST(ProcessReporters, ErrorLinesStartWithTheProgramsName) {
    struct Case {
        std::function<void()> write;
        std::string err;
    } cases[] = {
        {[] { KestErrorLine(std::string("global save data: cannot write ") + kp::Lit("表") + "\x1b[2J"); },
         "halvenne: global save data: cannot write 表\\x1b[2J\n"},
        {[] { KestHostErrorLine("the game folder \"/tmp/\xe8\xa1\xa8\x1b\" does not exist"); },
         "halvenne: the game folder \"/tmp/表\\x1b\" does not exist\n"},
        {[] {
             KestSetProgramName("kesttool");
             KestErrorLine("x");
             KestSetProgramName("halvenne");
         },
         "kesttool: x\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        c.write();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
    }
}

TEST(ProcessReporters, PathsAndCaption) {
    EXPECT_EQ(KestSystemLog().GetPath(), "log_system.txt");
    EXPECT_EQ(KestDeviceLog().GetPath(), "log_device.txt");
    EXPECT_EQ(&KestSystemLog(), &KestSystemLog());
}

}  // namespace

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/window.h"
#include "platform/dialog.h"
#include "platform/headless.h"

namespace {

TEST(ErrorBox, CaptionAndNoOwnerWithoutAWindow) {
    kp::headless::ClearMessageBoxes();
    KestWarning().Printf("%s:%d", "file.txt", 12);
    ASSERT_EQ(kp::headless::MessageBoxes().size(), 1u);
    const auto& box = kp::headless::MessageBoxes()[0];
    EXPECT_EQ(box.caption, kp::Lit("エラー"));
    EXPECT_EQ(box.text, "file.txt:12");
    EXPECT_EQ(box.type, kp::MB_OK);
    EXPECT_EQ(box.owner, nullptr);
}

TEST(ErrorBox, OwnedByThePublishedMainWindow) {
    ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
    {
        ref_ptr<KestWindow> window(new KestWindow());
        window->CreateEx(0, "main", kp::WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
        ASSERT_EQ(KestRegisterInstance(IID_KestWindowInstance, window.get()), S_OK);
        kp::headless::ClearMessageBoxes();
        KestWarning().Print("100%");
        ASSERT_EQ(kp::headless::MessageBoxes().size(), 1u);
        EXPECT_EQ(kp::headless::MessageBoxes()[0].owner, window->GetHandle());
        EXPECT_EQ(kp::headless::MessageBoxes()[0].text, "100%");
        KestRegisterInstance(IID_KestWindowInstance, nullptr);
    }
    KestReleaseInterfaceMng();
}

class FatalTest : public ::testing::Test {
protected:
    void SetUp() override { kp::SetGameDir(dir.str()); }
    kest_test::TempDir dir;
};

TEST_F(FatalTest, ShowsTwoBoxesFlushesTheLogsAndExitsWith255) {
    // Forked child: it shares this test's game folder, so the logs it leaves can be read here.
    ::testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            KestSystemLog().Print("before the end");
            KestDeviceLog().Print("device line");
            KestFatal().Printf("boom %d", 7);
        },
        ::testing::ExitedWithCode(255),
        "messagebox: システムエラー: boom 7.*messagebox: システムエラー: システムを終了します");
    // The box's text is in the log too, before the logs close.
    EXPECT_EQ(kest_test::ReadFile(dir / "log_system.txt"),
              "before the end\nmessagebox: " + std::string(kp::Lit("システムエラー")) + ": boom 7\n");
    EXPECT_EQ(kest_test::ReadFile(dir / "log_device.txt"), "device line\n");
}

}  // namespace
