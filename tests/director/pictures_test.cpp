// Background and event pictures by number through the project's tables: the file names asked
// for (with the view postfix), the seen marks, and one log line for a picture that does not
// load while the run goes on.
#include <gtest/gtest.h>

#include "platform/path.h"
#include "support/support.h"
#include "tests/director/director_fixture.h"

namespace {

using namespace director_test;

class PicturesTest : public DirectorTest {
protected:
    void SetUp() override {
        kp::SetGameDir(dir.str());
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        director->Init(player.get());
        player->table->GetString("cg/12/filename")->Set("ev12.pgx");
        player->table->GetString("cg/13/filename")->Set("ev13");
        player->table->GetString("bg/3/filename")->Set("bg/room.pgx");
    }
    void TearDown() override {
        DirectorTest::TearDown();
        kp::SetGameDir("");
    }
    std::string Log() { return kest_test::ReadFile(dir / "log_system.txt"); }

    kest_test::TempDir dir;
};

TEST_F(PicturesTest, NamesMarksAndMissingFiles) {
    struct Case {
        int32_t number;
        bool seen;
        const char* postfix;
        const char* logged;  // null: nothing asked for
        bool marked;
    };
    const Case cases[] = {
        {12, true, "_b", "\"ev12_b.pgx\" (pic/ev12_b.pgx)", true},
        {12, false, nullptr, "\"ev12.pgx\" (pic/ev12.pgx)", false},
        {13, false, "_b", "\"ev13\" (pic/ev13)", false},  // no "." in the name: no postfix
        {14, true, "_b", nullptr, false},      // no table entry: no mark either
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        player->global = KestCreateCDBNode();
        EXPECT_FALSE(director->LoadCgPicture(k.number, k.seen, k.postfix));
        const std::string log = Log();
        if (k.logged != nullptr) {
            EXPECT_NE(log.find(std::string("picture not loaded: ") + k.logged + "\n"), std::string::npos) << log;
        }
        IKCDBDataLong* mark = player->global->FindLong(("/cg/" + std::to_string(k.number)).c_str());
        EXPECT_EQ(mark != nullptr && mark->Get() == 1, k.marked);
    }
    // The sprites exist without their pictures.
    ref_ptr<KestSprite> bg = director->KestScDirector::CreateBgSprite(3, 1);
    ASSERT_TRUE(bg);
    EXPECT_NE(Log().find("the postfix \"_b\" is not used: the _cg file name \"ev13\" has no extension\n"),
              std::string::npos);
    EXPECT_NE(Log().find("picture not loaded: \"bg/room.pgx\" (pic/bg/room.pgx)"), std::string::npos);
    EXPECT_TRUE(director->KestScDirector::CreateCgSprite(99, true, nullptr));
    EXPECT_TRUE(director->KestScDirector::CreateStandSprite("a", "b", 0, 0, 0));  // empty: no table entry
}

}  // namespace
