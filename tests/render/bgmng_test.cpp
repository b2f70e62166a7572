// The picture manager with the real loader module: loader choice, the shared cache, and the
// warnings of a failed load.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/ifcash.h"
#include "core/report.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "data/picture_bmp.h"
#include "data/picture_pgx.h"
#include "picture_fixture.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "support/support.h"

using namespace kest_picture_test;

namespace {

class BgMngTest : public ::testing::Test {
protected:
    BgMngTest() : scope_(dir_.str()) {
        std::filesystem::create_directories(dir_ / "pic");
        Write("pic/a.png", png_);
        kp::headless::ClearMessageBoxes();
        EXPECT_EQ(scope_.loaded, S_OK);
        EXPECT_EQ(KestCreateInstance<IKBgMng>(CLSID_KestBgMng, mng_), S_OK);
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { kest_test::WriteFile(dir_ / name, Str(bytes)); }

    // The texts of the message boxes shown so far (all must be warnings).
    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& box : kp::headless::MessageBoxes()) {
            EXPECT_EQ(box.caption, kp::Lit("エラー"));
            texts.push_back(box.text);
        }
        return texts;
    }

    kest_test::TempDir dir_;
    LoaderScope scope_;
    ref_ptr<IKBgMng> mng_;
    const std::vector<uint8_t> png_ = Png(2, 1, 8, 0, {0x10, 0xF0});
};

// What a failed call must leave in out.
IKBg* const kUntouched = reinterpret_cast<IKBg*>(uintptr_t{0x1});

}  // namespace

TEST_F(BgMngTest, LoadCachesUnderBasePathAndNameAndSharesThePicture) {
    mng_->SetBasePath("pic/");
    IKBg* first = nullptr;
    ASSERT_EQ(mng_->Load("a.png", &first, 3), S_OK);
    ref_ptr<IKBg> hold;
    hold.attach(first);
    EXPECT_EQ(PixelsOf(first), (std::vector<uint32_t>{0x101010, 0xF0F0F0}));

    IKBg* found = nullptr;
    ASSERT_EQ(mng_->FindCached("pic/a.png", &found), S_OK);
    EXPECT_EQ(found, first);
    found->Release();
    EXPECT_EQ(mng_->FindCached("a.png", &found), E_FAIL);

    // The second load never reaches the file.
    std::filesystem::remove(dir_ / "pic/a.png");
    IKBg* second = nullptr;
    ASSERT_EQ(mng_->Load("a.png", &second, 3), S_OK);
    EXPECT_EQ(second, first);
    second->Release();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(BgMngTest, TheExtensionChoosesTheLoaderWhateverItsCase) {
    Write("pic/b.PNG", png_);
    Write("pic/c.gif", png_);
    Write("pic/noext", png_);
    Write("pic.png/inner", png_);
    ref_ptr<IKBg> bg;
    ASSERT_EQ(mng_->Load("pic/b.PNG", reinterpret_cast<IKBg**>(bg.receive()), 0), S_OK);
    EXPECT_TRUE(bg.get());
    for (const char* name : {"pic/c.gif", "pic/noext", "pic.png/inner"}) {
        IKBg* out = kUntouched;
        EXPECT_EQ(mng_->Load(name, &out, 0), E_FAIL) << name;
        EXPECT_EQ(out, kUntouched);
    }
    // A name no loader reads gets the box of a picture that cannot be opened.
    const std::string open = kp::Lit("ファイルがオープンできません (");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{open + "pic/c.gif)", open + "pic/noext)", open + "pic.png/inner)"}));

    const std::string table = kp::Lit("表");  // its trail byte is a backslash
    struct Case {
        std::string name;
        std::string extension;
    };
    const Case cases[] = {
        {"a.png", ".png"},
        {"a.b.JPG", ".JPG"},
        {"dir.png/name", ""},
        {"dir.png\\name", ""},
        {"dir.bmp" + table + "x", ".bmp" + table + "x"},
        {"noext", ""},
        {"dir/.pgx", ".pgx"},
    };
    for (const Case& c : cases) EXPECT_EQ(KestBgMng::ExtensionOf(c.name.c_str()), c.extension) << c.name;
}

TEST_F(BgMngTest, AStreamRefusedByTheFirstLoaderIsLoadedByTheSecond) {
    kp::PictureData picture = Pattern(3, 2, false);
    std::vector<uint8_t> bmp;
    ASSERT_EQ(KestEncodeBmp(picture, 24, false, bmp), S_OK);
    ref_ptr<KestMemStream> stream = StreamOf(bmp);
    IKBg* bg = nullptr;
    ASSERT_EQ(mng_->LoadFromStream(stream.get(), &bg, "memory/one", 0), S_OK);
    ref_ptr<IKBg> hold;
    hold.attach(bg);
    EXPECT_EQ(PixelsOf(bg), picture.pixels);

    // Cached under the key given: another stream under that key is not read.
    ref_ptr<KestMemStream> other = StreamOf(Bytes("not a picture"));
    IKBg* again = nullptr;
    ASSERT_EQ(mng_->LoadFromStream(other.get(), &again, "memory/one", 0), S_OK);
    EXPECT_EQ(again, bg);
    again->Release();
    // A stream no loader accepts gets the box of a picture that cannot be opened, under its key.
    IKBg* none = kUntouched;
    EXPECT_EQ(mng_->LoadFromStream(other.get(), &none, "memory/two", 0), E_FAIL);
    EXPECT_EQ(none, kUntouched);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kp::Lit("ファイルがオープンできません (") + std::string("memory/two)")});
}

TEST_F(BgMngTest, AFailedLoadWarnsWithItsReason) {
    Write("pic/wrong.jpg", png_);
    Write("pic/cut.png", std::vector<uint8_t>(png_.begin(), png_.end() - 20));
    mng_->SetBasePath("pic/");
    // The box keeps its text; the log line beside it names the file and the cause.
    struct Case {
        const char* name;
        std::string box;
        const char* logged;
    };
    const Case cases[] = {
        {"missing.png", std::string(kp::Lit("ファイルがオープンできません (")) + "missing.png)", ""},
        {"wrong.gif", std::string(kp::Lit("ファイルがオープンできません (")) + "wrong.gif)",
         "picture \"pic/wrong.gif\": no loader reads \".gif\" pictures; the loaders read .pgx, .bmp, .jpg and .png "
         "pictures\n"},
        {"wrong.jpg", std::string(kp::Lit("ファイルが異常です CanLoad (")) + "80004005)",
         "picture \"pic/wrong.jpg\": not a picture its loader accepts (CanLoad 80004005)\n"},
        {"cut.png", std::string(kp::Lit("ロード失敗 Load (")) + "80004005)",
         "picture \"pic/cut.png\": damaged or cut short, its loader cannot decode it (Load 80004005)\n"},
    };
    for (const Case& c : cases) {
        kp::headless::ClearMessageBoxes();
        KestSystemLog().Close();
        std::filesystem::remove(dir_ / "log_system.txt");
        IKBg* out = kUntouched;
        EXPECT_EQ(mng_->Load(c.name, &out, 0), E_FAIL) << c.name;
        EXPECT_EQ(out, kUntouched);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.name;
        EXPECT_EQ(mng_->FindCached((std::string("pic/") + c.name).c_str(), &out), E_FAIL);
        KestSystemLog().Close();
        const bool logged = std::filesystem::exists(dir_ / "log_system.txt");
        // Beside the box (which is in the log too), the cause's line.
        EXPECT_EQ(logged ? kest_test::ReadLogWithoutBoxes(dir_ / "log_system.txt") : std::string(), c.logged) << c.name;
    }
}

TEST_F(BgMngTest, UncachedLoadsLeaveTheCacheAlone) {
    ref_ptr<IKBg> bg;
    ASSERT_EQ(mng_->LoadUncached("pic/a.png", reinterpret_cast<IKBg**>(bg.receive())), S_OK);
    EXPECT_TRUE(bg.get());
    IKBg* out = kUntouched;
    EXPECT_EQ(mng_->FindCached("pic/a.png", &out), E_FAIL);
    // A name that cannot be opened fails at once, without a box; a stream no loader reads gets
    // the box of a picture that cannot be opened.
    EXPECT_EQ(mng_->LoadUncached("pic/missing.png", &out), E_FAIL);
    EXPECT_TRUE(Boxes().empty());
    ref_ptr<KestMemStream> junk = StreamOf(Bytes("junk"));
    EXPECT_EQ(mng_->LoadStreamUncached(junk.get(), &out), E_FAIL);
    EXPECT_EQ(out, kUntouched);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kp::Lit("ファイルがオープンできません (") + std::string("(stream))")});
    kp::headless::ClearMessageBoxes();
    // A stream a loader accepts but cannot read warns.
    ref_ptr<KestMemStream> cut = StreamOf(std::vector<uint8_t>(png_.begin(), png_.end() - 20));
    EXPECT_EQ(mng_->LoadStreamUncached(cut.get(), &out), E_FAIL);
    EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(kp::Lit("ロード失敗 Load (")) + "80004005)"});
}

TEST_F(BgMngTest, EveryManagerSharesOneLimitedCache) {
    ref_ptr<IKIfCash1> cache;
    ASSERT_EQ(KestQueryInstance<IKIfCash1>(IID_KestBgCashInstance, cache), S_OK);
    EXPECT_EQ(cache->GetLimit(), 10000000u);
    ref_ptr<IKBgMng> second;
    ASSERT_EQ(KestCreateInstance<IKBgMng>(CLSID_KestBgMng, second), S_OK);
    ref_ptr<IKIfCash1> same;
    KestQueryInstance<IKIfCash1>(IID_KestBgCashInstance, same);
    EXPECT_EQ(same.get(), cache.get());

    ref_ptr<IKBg> held;
    ASSERT_EQ(mng_->Load("pic/a.png", reinterpret_cast<IKBg**>(held.receive()), 0), S_OK);
    ref_ptr<IKBg> loose = KestCreateBg();
    loose->Create(4, 4, false, false);
    ASSERT_EQ(second->AddToCache("loose", loose.get(), 0), S_OK);
    loose.release();
    IKBg* out = nullptr;
    ASSERT_EQ(mng_->FindCached("loose", &out), S_OK);
    out->Release();

    // Over the limit, only pictures nobody else holds go.
    second->SetCacheLimit(0);
    EXPECT_EQ(mng_->CollectCache(), S_OK);
    EXPECT_EQ(mng_->FindCached("loose", &out), E_FAIL);
    ASSERT_EQ(mng_->FindCached("pic/a.png", &out), S_OK);
    EXPECT_EQ(out, held.get());
    out->Release();
    EXPECT_EQ(mng_->ClearCache(), S_OK);
    EXPECT_EQ(second->FindCached("pic/a.png", &out), E_FAIL);
}

TEST_F(BgMngTest, KestLoadBgGoesThroughThePublishedManager) {
    KestRegisterInstance(IID_KestBgMngInstance, mng_.get());
    ref_ptr<IKBg> bg = KestLoadBg("pic/a.png", 1);
    ASSERT_TRUE(bg.get());
    IKBg* cached = nullptr;
    ASSERT_EQ(mng_->FindCached("pic/a.png", &cached), S_OK);
    EXPECT_EQ(cached, bg.get());
    cached->Release();
    EXPECT_FALSE(KestLoadBg("pic/c.gif", 1).get());
}

// A picture whose description cannot hold (cells that do not fit, a rect that is not four
// numbers) is named in the log with each fault when it is loaded, once for the run: the
// readers would otherwise draw the wrong cells or skip a layer without naming the picture.
TEST_F(BgMngTest, ADescriptionThatCannotHoldIsNamedOncePerPicture) {
    const auto write = [&](const std::string& name, const std::function<void(IKCDBNode*)>& describe) {
        ref_ptr<IKCDBNode> info = KestCreateCDBNode();
        describe(info.get());
        IKBuffer* raw = nullptr;
        info->SaveToBuffer(&raw);
        ref_ptr<IKBuffer> image;
        image.attach(raw);
        std::vector<uint8_t> out;
        ASSERT_EQ(KestEncodePgx(Pattern(60, 10, true), image->GetData(), image->GetSize(), out), S_OK);
        Write(name, out);
    };
    write("pic/cells.pgx", [](IKCDBNode* info) {
        info->GetLong("PgxInfo/num")->Set(2147483647);
        info->GetLong("PgxInfo/width")->Set(10);
        info->GetLong("PgxInfo/height")->Set(10);
        info->GetLongArray("LayerInfo/%btn/0/rect")->SetAt(5, 0);
    });
    write("pic/gap.pgx", [](IKCDBNode* info) {  // entry 2 past a gap: never counted
        info->GetLongArray("LayerInfo/%btn/0/rect")->SetAt(0, 3);
        info->GetLongArray("LayerInfo/%btn/2/rect")->SetAt(0, 3);
    });
    write("pic/good.pgx", [](IKCDBNode* info) {
        info->GetLong("PgxInfo/num")->Set(6);
        info->GetLong("PgxInfo/width")->Set(10);
        info->GetLong("PgxInfo/height")->Set(10);
    });
    KestSystemLog().Close();
    std::filesystem::remove(dir_ / "log_system.txt");
    for (int round = 0; round < 2; ++round) {
        for (const char* name : {"pic/cells.pgx", "pic/gap.pgx", "pic/good.pgx"}) {
            ref_ptr<IKBg> bg;
            ASSERT_EQ(mng_->Load(name, reinterpret_cast<IKBg**>(bg.receive()), 0), S_OK) << name;
        }
        mng_->ClearCache();  // the second round loads the files again
    }
    KestSystemLog().Close();
    EXPECT_EQ(kest_test::ReadFile(dir_ / "log_system.txt"),
              "picture \"pic/cells.pgx\": description PgxInfo/num 2147483647 cells of 10 x 10 do not fit the picture "
              "of 60 x 10 (room for 6)\n"
              "picture \"pic/cells.pgx\": description LayerInfo/%btn/0/rect is not four numbers (left, top, right, "
              "bottom); the layer is not drawn\n"
              "picture \"pic/gap.pgx\": description LayerInfo/%btn/2/rect is never read: the layer's entries are "
              "numbered 0, 1, 2, ... without gaps, and it has entries 0 to 0\n");
    EXPECT_TRUE(Boxes().empty());
}
