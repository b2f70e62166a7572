// Fixtures of the picture-description, builder and picture-sprite tests: an interface manager
// with the engine's classes, pictures with a description made by the configuration
// database's own writer, a spy picture that records the blits it is asked for, and the
// lines of "log_system.txt" in a temporary game folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/report.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "platform/path.h"
#include "render/bg.h"
#include "support/support.h"

namespace picture_test {

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        kp::SetGameDir(dir.str());
        KestSystemLog().Close();  // the next line opens the log in this folder
        ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
    }
    void TearDown() override {
        KestReleaseInterfaceMng();
        kp::SetGameDir("");
    }

    // The lines written to "log_system.txt" so far.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::istringstream in(kest_test::ReadFile(dir / "log_system.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    kest_test::TempDir dir;
};

// A description under construction: values set by path.
class Description {
public:
    Description() : root_(KestCreateCDBNode()) {}
    Description& Long(const char* path, int32_t v) {
        root_->GetLong(path)->Set(v);
        return *this;
    }
    Description& Longs(const char* path, std::initializer_list<int32_t> values) {
        IKCDBDataLongArray* a = root_->GetLongArray(path);
        int32_t i = 0;
        for (int32_t v : values) a->SetAt(v, i++);
        return *this;
    }
    Description& Text(const char* path, const char* text) {
        root_->GetString(path)->Set(text);
        return *this;
    }
    Description& Cells(int32_t num, int32_t w, int32_t h) {
        return Long("PgxInfo/num", num).Long("PgxInfo/width", w).Long("PgxInfo/height", h);
    }
    IKCDBNode* Node() { return root_.get(); }

private:
    ref_ptr<IKCDBNode> root_;
};

// Stores the description as the picture's named data "info", as the loaders do.
inline void Describe(IKBg* picture, Description& d) {
    IKBuffer* raw = nullptr;
    d.Node()->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    ASSERT_EQ(picture->SetNamedData("info", image.get()), S_OK);
    ASSERT_NE(picture->GetInfo(), nullptr);
}

// A picture of w x h whose pixel (x, y) is 0xFF000000 | (y << 8) | x (with alpha).
template <class T = KestBg>
ref_ptr<T> Coded(int32_t w, int32_t h, bool alpha = true) {
    ref_ptr<T> bg(new T());
    EXPECT_EQ(bg->Create(w, h, alpha, false), S_OK);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bg->GetRowTable()[y][x] = 0xFF000000u | (uint32_t(y) << 8) | uint32_t(x);
    return bg;
}

inline ref_ptr<IKBg> Described(int32_t w, int32_t h, Description& d) {
    ref_ptr<IKBg> bg = Coded(w, h);
    Describe(bg.get(), d);
    return bg;
}

inline std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

inline std::string Text(const POINT* p, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
    return out;
}

// A picture that records the blits it is asked for, as text, and performs none.
class SpyBg : public KestBg {
public:
    std::vector<std::string> calls;

    HRESULT Blt(IKBg*, int32_t x, int32_t y, int32_t opacity, const RECT* srcRect, const SIZE* dstSize,
                const RECT* clip, int32_t type) override {
        calls.push_back("blt " + std::to_string(x) + "," + std::to_string(y) + " src " +
                        (srcRect ? Text(*srcRect) : "-") + " size " +
                        (dstSize ? std::to_string(dstSize->cx) + "x" + std::to_string(dstSize->cy) : "-") +
                        " clip " + (clip ? Text(*clip) : "-") + " op " + std::to_string(opacity) + " type " +
                        std::to_string(type));
        return S_OK;
    }
    HRESULT BltAffine(IKBg*, const RECT* srcRect, const POINT* dst, int32_t opacity, const RECT*,
                      int32_t type) override {
        calls.push_back("affine src " + Text(*srcRect) + " dst " + Text(dst, 4) + " op " + std::to_string(opacity) +
                        " type " + std::to_string(type));
        return S_OK;
    }
    HRESULT BltQuad(IKBg*, const POINT* src, const POINT* dst, int32_t opacity, const RECT*, uint8_t stepFlag,
                    int32_t type) override {
        calls.push_back("quad src " + Text(src, 4) + " dst " + Text(dst, 4) + " op " + std::to_string(opacity) +
                        " step " + std::to_string(stepFlag) + " type " + std::to_string(type));
        return S_OK;
    }
};

inline uint32_t At(IKBg* bg, int32_t x, int32_t y) { return bg->GetRowTable()[y][x]; }

}  // namespace picture_test
