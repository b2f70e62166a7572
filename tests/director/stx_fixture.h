// Standing-picture fixtures: the director test frame with the real cipher and loader modules
// and a published picture manager, and a builder of standing-picture files through the
// tools' writer (PNG members made from pixel lists).
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "director/stx_file.h"
#include "platform/headless.h"
#include "platform/path.h"
#include "platform/picture_codec.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "render/blend_tables.h"
#include "support/support.h"
#include "tests/render/picture_fixture.h"
#include "tests/director/director_fixture.h"
#include "tools/common/stx_writer.h"

namespace stx_test {

// A picture whose pixels differ: colour from a hash of (x, y, seed); with `holes`, every third
// pixel is fully transparent and the rest opaque.
inline kp::PictureData Picture(int32_t w, int32_t h, uint32_t seed, bool holes = false) {
    kp::PictureData p;
    p.width = w;
    p.height = h;
    p.alpha = true;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = ((uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed * 83492791u)) * 2654435761u;
            const bool hole = holes && (x + y * w) % 3 == 0;
            p.pixels.push_back((v >> 8 & 0x00FFFFFFu) | (hole ? 0u : 0xFF000000u));
        }
    }
    return p;
}

inline std::vector<uint8_t> Png(const kp::PictureData& p) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(kp::EncodePng(p, out));
    return out;
}

class StxBuilder {
public:
    explicit StxBuilder(RECT canvas = {0, 0, 40, 60}) : info(KestCreateCDBNode()) {
        SetRect("StxInfo/rect", canvas);
    }
    void SetRect(const std::string& path, const RECT& r) {
        IKCDBDataLongArray* a = info->GetLongArray(path.c_str());
        a->SetAt(r.left, 0);
        a->SetAt(r.top, 1);
        a->SetAt(r.right, 2);
        a->SetAt(r.bottom, 3);
    }
    // A layer with its picture as the member "<name>.png".
    void Layer(const std::string& name, const RECT& rect, const kp::PictureData& picture,
               const std::string& option = "") {
        const std::string node = "LayerInfo/" + name + "/0/";
        info->GetString((node + "filename").c_str())->Set((name + ".png").c_str());
        SetRect(node + "rect", rect);
        if (!option.empty()) info->GetString((node + "option").c_str())->Set(option.c_str());
        members.push_back({name + ".png", Png(picture)});
    }
    void Cloth(int32_t base, const std::string& cloth, const std::string& layer) {
        info->GetStringArray(("StxInfo/base/" + std::to_string(base) + "/cloth/" + cloth).c_str())->SetAt(layer.c_str(), 0);
    }
    void Face(int32_t face, int32_t base, std::initializer_list<const char*> layers) {
        info->GetLong(("StxInfo/face/" + std::to_string(face)).c_str())->Set(base);
        IKCDBDataStringArray* a =
            info->GetStringArray(("StxInfo/base/" + std::to_string(base) + "/face/" + std::to_string(face)).c_str());
        int32_t i = 0;
        for (const char* layer : layers) a->SetAt(layer, i++);
    }
    std::vector<uint8_t> Bytes(bool skipChecks = false) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_TRUE(KestWriteStx(info.get(), members, skipChecks, out, error)) << error;
        return out;
    }

    ref_ptr<IKCDBNode> info;
    std::vector<KestStxMember> members;
};

// The character of most tests: a 40 x 60 body in three cloths ("default" the second body); face 0 and 1 one layer each at
// (10, 10, 20, 20); face 2 three "eye" layers at (12, 8, 22, 14) with holes; face 3 two of the
// same eye layers; face 4 two layers without the option.
inline StxBuilder Character() {
    StxBuilder b;
    b.Layer("body", {0, 0, 40, 60}, Picture(40, 60, 1));
    b.Layer("body2", {0, 0, 40, 60}, Picture(40, 60, 2));
    b.Layer("f0", {10, 10, 20, 20}, Picture(10, 10, 3, true));
    b.Layer("f1", {10, 10, 20, 20}, Picture(10, 10, 4));
    b.Layer("e0", {12, 8, 22, 14}, Picture(10, 6, 5, true), "eye");
    b.Layer("e1", {12, 8, 22, 14}, Picture(10, 6, 6, true));
    b.Layer("e2", {12, 8, 22, 14}, Picture(10, 6, 7, true));
    b.Layer("g0", {12, 8, 22, 14}, Picture(10, 6, 8, true));
    b.Layer("g1", {12, 8, 22, 14}, Picture(10, 6, 9, true));
    b.Cloth(0, "casual", "body");
    b.Cloth(0, "formal", "body2");
    b.Cloth(0, "default", "body2");
    b.Face(0, 0, {"f0"});
    b.Face(1, 0, {"f1"});
    b.Face(2, 0, {"e0", "e1", "e2"});
    b.Face(3, 0, {"e0", "e1"});
    b.Face(4, 0, {"g0", "g1"});
    return b;
}

using kest_picture_test::PixelsOf;
using kest_picture_test::StreamOf;

// The director frame with both modules, a published picture manager and a game folder of its
// own.
class StxTest : public director_test::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        kp::SetGameDir(KEST_GAME_BUILD_DIR);
        ASSERT_GE(KestGetInterfaceMng()->LoadModule("module/secure.dll"), 0);
        ASSERT_GE(KestGetInterfaceMng()->LoadModule("module/loader.dll"), 0);
        kp::SetGameDir(dir.str());
        KestBuildBlendTables();
        pictures = ref_ptr<KestBgMng>(new KestBgMng());
        KestRegisterInstance(IID_KestBgMngInstance, pictures.get());
        kp::headless::ClearMessageBoxes();
    }
    void TearDown() override {
        // The log opens in the game folder of its first line: the next test's lines go to its own.
        KestSystemLog().Close();
        KestRegisterInstance(IID_KestBgMngInstance, nullptr);
        pictures = nullptr;
        DirectorTest::TearDown();
        kp::SetGameDir("");
    }
    ref_ptr<KestStxFile> Open(const std::vector<uint8_t>& bytes, HRESULT* result = nullptr) {
        ref_ptr<KestStxFile> file(new KestStxFile());
        const HRESULT hr = file->Open(StreamOf(bytes).get());
        if (result != nullptr) *result = hr;
        return file;
    }
    // The bytes as the game file pic/<name>, loaded by name (so its pictures are cached).
    ref_ptr<KestStxFile> Load(const std::vector<uint8_t>& bytes, const std::string& name = "a.stx") {
        WriteFile("pic/" + name, bytes);
        ref_ptr<KestStxFile> file(new KestStxFile());
        EXPECT_EQ(file->Load(("pic/" + name).c_str()), S_OK);
        return file;
    }
    void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
        kest_test::WriteFile(dir / relative, std::string(bytes.begin(), bytes.end()));
    }
    std::string Log() { return kest_test::ReadFile(dir / "log_system.txt"); }
    int Boxes(const char* utf8) {
        int n = 0;
        for (const auto& box : kp::headless::MessageBoxes()) n += box.text == kp::Lit(utf8);
        return n;
    }

    kest_test::TempDir dir;
    ref_ptr<KestBgMng> pictures;
};

}  // namespace stx_test
