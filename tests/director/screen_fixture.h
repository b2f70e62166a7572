// The director's modal screens under test (choice menu, backlog): the director test frame plus
// a font maker whose default font sets are pictures of chosen metrics (double-byte characters
// 24 x 24, single bytes 12 x 24), so text layouts are exact, a published picture manager into
// whose cache the tests put the screens' pictures under their file names, and the lines of
// "log_system.txt" in the test's game folder.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/report.h"
#include "platform/path.h"
#include "render/bg_mng.h"
#include "render/blend_tables.h"
#include "sprite/font_maker.h"
#include "sprite/kest_font.h"
#include "support/support.h"
#include "tests/director/director_fixture.h"
#include "tests/sprite/picture_fixture.h"
#include "tests/sprite/text_fixture.h"

namespace director_test {

class ScreenTest : public DirectorTest {
public:
    void SetUp() override {
        kp::SetGameDir(dir.str());
        KestSystemLog().Close();
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        KestBuildBlendTables();
        maker = ref_ptr<KestFontMaker>(new KestFontMaker());
        KestRegisterInstance(IID_KestFontMakerTextInstance, maker.get());
        KestRegisterInstance(IID_KestFontMakerInstance, maker.get());
        font = ref_ptr<KestFont>(new KestFont());
        text_test::BindAll(font.get(), 24, 12, 24, 20);
        KestFontStyle plain;
        plain.flags = KEST_FONTSTYLE_FILL;
        plain.fill = KestFontColor{255, 255, 255, 255};
        maker->RegisterFontSet(FONTSET_DefaultText, font.get(), &plain);
        maker->RegisterFontSet(FONTSET_DefaultRuby, font.get(), &plain);
        pictures = ref_ptr<KestBgMng>(new KestBgMng());
        KestRegisterInstance(IID_KestBgMngInstance, pictures.get());
    }
    void TearDown() override {
        DirectorTest::TearDown();
        if (pictures.get() != nullptr) pictures->ClearCache();
        KestRegisterInstance(IID_KestBgMngInstance, nullptr);
        KestRegisterInstance(IID_KestFontMakerTextInstance, nullptr);
        KestRegisterInstance(IID_KestFontMakerInstance, nullptr);
        held.clear();
        pictures.release();
        font.release();
        maker.release();
        KestSystemLog().Close();
        kp::SetGameDir("");
    }

    // Puts a picture into the manager's cache under its file name, as a load would.
    void Cache(const std::string& name, const ref_ptr<IKBg>& picture) {
        held.push_back(picture);
        ASSERT_EQ(pictures->AddToCache(name.c_str(), picture.get(), 5), S_OK);
    }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::istringstream in(kest_test::ReadFile(dir / "log_system.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The first child of the root job of type T, or null.
    template <class T>
    T* FindUnderRoot() {
        for (KestJob* job : Children(root.get())) {
            if (T* found = dynamic_cast<T*>(job)) return found;
        }
        return nullptr;
    }

    kest_test::TempDir dir;
    ref_ptr<KestFontMaker> maker;
    ref_ptr<KestFont> font;
    ref_ptr<KestBgMng> pictures;
    std::vector<ref_ptr<IKBg>> held;
};

}  // namespace director_test
