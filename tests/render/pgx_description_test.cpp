// kesttool pgx info --description: a picture's description printed as the lines "pgx make"
// reads, so that a picture made from them carries an equal description; and what those lines
// cannot hold, refused with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/picture_pgx.h"
#include "picture_fixture.h"
#include "platform/text.h"
#include "support/support.h"

using namespace kest_picture_test;

namespace {

using kest_test::Kesttool;
using kest_test::ToolRun;

// The description image a ".pgx" file carries.
std::string PgxDescriptionImage(const std::filesystem::path& file) {
    const std::vector<uint8_t> bytes = Bytes(kest_test::ReadFile(file));
    kp::PictureData picture;
    const uint8_t* description = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(KestDecodePgx(bytes.data(), bytes.size(), picture, &description, &size), S_OK) << file;
    return description != nullptr ? std::string(description, description + size) : std::string();
}

// A value path of that many segments ("d/d/.../d").
std::string DeepPath(int segments) {
    std::string path = "d";
    for (int i = 1; i < segments; ++i) path += "/d";
    return path;
}

void WriteSourcePng(const std::filesystem::path& file, const kp::PictureData& picture) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(picture, png));
    kest_test::WriteFile(file, Str(png));
}

TEST(PgxDescription, InfoThenMakeGivesBackAnEqualDescription) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    WriteSourcePng(dir / "in.png", Pattern(32, 6, true));
    // Cells, named layers (names with "=", a leading "#", and code page 932 characters whose
    // second byte is "\"), the frame options of "%zoom", one-element lists, texts with blanks,
    // quotes, backslashes and "=".
    kest_test::WriteFile(dir / "first.txt",
                         "PgxInfo/num = 4\n"
                         "PgxInfo/width = 8\n"
                         "PgxInfo/height = 6\n"
                         "LayerInfo/%zoom/0/rect = 2, 1, 6, 5\n"
                         "LayerInfo/%zoom/0/option = \"false;true\"\n"
                         "LayerInfo/%名前/0/option = \"名前 \\\"引用\\\" a=b \\\\ 表\"\n"
                         "LayerInfo/%表示/0/marks = 7,\n"
                         "\"LayerInfo/%a=b/0/rect\" = -2147483648, 0, 2147483647, -1\n"
                         "\"#top\" = 5\n"
                         "LayerInfo/%text/0/names = \"  x y  \",\n"
                         "LayerInfo/%text/1/names = \"\", \"ソ\", \"'\"\n");
    ToolRun run = Kesttool(dir, "pgx make " + p + "/in.png " + p + "/a.pgx " + p + "/first.txt");
    ASSERT_EQ(run.status, 0) << run.err;

    const ToolRun first = Kesttool(dir, "pgx info " + p + "/a.pgx --description");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    for (const char* line : {"PgxInfo/num = 4\n", "LayerInfo/%zoom/0/option = \"false;true\"\n",
                             "LayerInfo/%名前/0/option = \"名前 \\\"引用\\\" a=b \\\\ 表\"\n",
                             "LayerInfo/%表示/0/marks = 7,\n",
                             "\"LayerInfo/%a=b/0/rect\" = -2147483648, 0, 2147483647, -1\n", "\"#top\" = 5\n",
                             "LayerInfo/%text/0/names = \"  x y  \",\n",
                             "LayerInfo/%text/1/names = \"\", \"ソ\", \"'\"\n"}) {
        EXPECT_NE(first.out.find(line), std::string::npos) << line << "in\n" << first.out;
    }

    // The printed lines make a second picture whose description is the first one's, byte for byte.
    kest_test::WriteFile(dir / "a.txt", first.out);
    run = Kesttool(dir, "pgx make " + p + "/in.png " + p + "/b.pgx " + p + "/a.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PgxDescriptionImage(dir / "b.pgx"), PgxDescriptionImage(dir / "a.pgx"));
    const ToolRun second = Kesttool(dir, "pgx info --description " + p + "/b.pgx");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(Kesttool(dir, "pgx info " + p + "/b.pgx").out, Kesttool(dir, "pgx info " + p + "/a.pgx").out);

    // A picture without a description prints nothing.
    ASSERT_EQ(Kesttool(dir, "pgx make " + p + "/in.png " + p + "/plain.pgx").status, 0);
    run = Kesttool(dir, "pgx info " + p + "/plain.pgx --description");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

// What the lines cannot hold is refused with the value's path and nothing printed, never
// printed as something that would make another picture.
TEST(PgxDescription, InfoRefusesWhatTheLinesCannotHold) {
    kest_test::TempDir dir;
    KestInterfaceMng mng;
    struct Case {
        const char* name;
        void (*fill)(IKCDBNode* root);
        const char* error;
    };
    const Case cases[] = {
        {"binary", [](IKCDBNode* r) { r->GetBinary("LayerInfo/%a/0/data")->SetData("x", 1); },
         "LayerInfo/%a/0/data: a binary value"},
        {"empty node", [](IKCDBNode* r) { r->CreateNode("LayerInfo/%empty"); }, "LayerInfo/%empty: an empty node"},
        {"line break", [](IKCDBNode* r) { r->GetString("LayerInfo/%a/0/option")->Set("one\ntwo"); },
         "LayerInfo/%a/0/option: a text with a line break"},
        {"empty list", [](IKCDBNode* r) { r->GetLongArray("LayerInfo/%a/0/rect"); }, "LayerInfo/%a/0/rect: an empty list"},
        // Not code page 932, and a character with two code page 932 forms of which UTF-8 gives back the other.
        {"not cp932", [](IKCDBNode* r) { r->GetString("LayerInfo/%a/0/option")->Set("\x80"); },
         "LayerInfo/%a/0/option: the text's code page 932 bytes would not come back"},
        {"two forms", [](IKCDBNode* r) { r->GetString("LayerInfo/%a/0/option")->Set("\xED\x40"); },
         "LayerInfo/%a/0/option: the text's code page 932 bytes would not come back"},
    };
    const kp::PictureData picture = Pattern(4, 4, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ref_ptr<IKCDBNode> root = KestCreateCDBNode();
        ASSERT_TRUE(root.get());
        root->GetLong("PgxInfo/num")->Set(1);
        c.fill(root.get());
        IKBuffer* raw = nullptr;
        root->SaveToBuffer(&raw);
        ref_ptr<IKBuffer> image;
        image.attach(raw);
        ASSERT_TRUE(image.get());
        std::vector<uint8_t> file;
        ASSERT_EQ(KestEncodePgx(picture, image->GetData(), image->GetSize(), file), S_OK);
        kest_test::WriteFile(dir / "x.pgx", Str(file));
        const ToolRun run = Kesttool(dir, "pgx info " + dir.str() + "/x.pgx --description");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // A damaged description image makes the picture one the reader refuses.
    const std::vector<uint8_t> damaged = {'C', 'D', 'B', 'D', 0xFF, 0xFF, 0xFF, 0x7F};
    std::vector<uint8_t> file;
    ASSERT_EQ(KestEncodePgx(picture, damaged.data(), static_cast<uint32_t>(damaged.size()), file), S_OK);
    kest_test::WriteFile(dir / "x.pgx", Str(file));
    const ToolRun run = Kesttool(dir, "pgx info " + dir.str() + "/x.pgx --description");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("is not a valid .pgx picture"), std::string::npos) << run.err;
    EXPECT_EQ(Kesttool(dir, "pgx info " + dir.str() + "/x.pgx --frame").status, 2);
}

// The description reader's new forms refuse their broken spellings by line.
TEST(PgxDescription, MakeRefusesBrokenQuotedPathsAndLists) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    WriteSourcePng(dir / "in.png", Pattern(2, 2, false));
    const std::pair<const char*, const char*> cases[] = {
        {"\"LayerInfo/%a/0/rect = 1, 2, 3, 4\n", "description line 1: the path is not closed by a quote"},
        {"PgxInfo/num = 1\n\"PgxInfo/width\" 4\n", "description line 2: expected \"path = value\""},
        {"LayerInfo/%a/0/rect = 1,, 3\n", "description line 1"},
        {"LayerInfo/%a/0/rect = ,\n", "description line 1"},
    };
    for (const auto& [text, error] : cases) {
        kest_test::WriteFile(dir / "d.txt", text);
        const ToolRun run = Kesttool(dir, "pgx make " + p + "/in.png " + p + "/x.pgx " + p + "/d.txt");
        EXPECT_EQ(run.status, 1) << text;
        EXPECT_NE(run.err.find(error), std::string::npos) << text << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.pgx"));
}

// What "pgx info --description" cannot print back is refused by make by the same rule (a
// control character in a path or a text), and a number is held to the 32 bits of a value and
// named with its path where it is not.
TEST(PgxDescription, MakeRefusesControlsAndNumbersOutOfRange) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    WriteSourcePng(dir / "in.png", Pattern(8, 8, false));
    const std::string control = ": a control character has no form in a description";
    const std::string range = " is outside -2147483648 to 2147483647";
    const std::pair<std::string, std::string> cases[] = {
        {"LayerInfo/na\x1Bme/0/rect = 1, 1, 5, 5\n", "description line 1: LayerInfo/na\\x1bme/0/rect" + control},
        {"\"Layer\x7FInfo/%a/0/rect\" = 1, 1, 5, 5\n", "description line 1: Layer\\x7fInfo/%a/0/rect" + control},
        {"LayerInfo/%a/0/option = \"a\x07" "b\"\n", "description line 1: LayerInfo/%a/0/option" + control},
        {"LayerInfo/%a/0/option = \"a\", \"b\rc\"\n", "description line 1: LayerInfo/%a/0/option" + control},
        {"PgxInfo/num = 2147483648\n", "description line 1: PgxInfo/num: the number 2147483648" + range},
        {"# far\nLayerInfo/%a/0/rect = 1, -2147483649, 5, 5\n",
         "description line 2: LayerInfo/%a/0/rect: the number -2147483649" + range},
        {"PgxInfo/num = 99999999999999999999999\n", "description line 1: PgxInfo/num: the number 99999999999999999999999" + range},
    };
    for (const auto& [text, error] : cases) {
        kest_test::WriteFile(dir / "d.txt", text);
        const ToolRun run = Kesttool(dir, "pgx make " + p + "/in.png " + p + "/x.pgx " + p + "/d.txt");
        EXPECT_EQ(run.status, 1) << text;
        EXPECT_EQ(run.err, "kesttool: " + p + "/d.txt: " + error + "\n") << text;
        EXPECT_FALSE(std::filesystem::exists(dir / "x.pgx")) << text;
    }
    // The bounds themselves and a tab are values a description holds both ways.
    kest_test::WriteFile(dir / "d.txt", "LayerInfo/%a/0/rect = -2147483648, 0, 2147483647, 8\nLayerInfo/%a/0/option = \"a\tb\"\n");
    const ToolRun made = Kesttool(dir, "pgx make " + p + "/in.png " + p + "/x.pgx " + p + "/d.txt");
    ASSERT_EQ(made.status, 0) << made.err;
    const ToolRun info = Kesttool(dir, "pgx info " + p + "/x.pgx --description");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, "LayerInfo/%a/0/option = \"a\tb\"\nLayerInfo/%a/0/rect = -2147483648, 0, 2147483647, 8\n");
}

// A description that cannot hold for its picture is refused with the line that asked for it:
// cells that do not fit the picture (the game would draw only those that fit, or nothing) and a
// layer rect that is not four numbers (the game would skip the layer). What the readers take as
// meant (no division, a rect outside the picture that the game names where it draws) is kept.
TEST(PgxDescription, MakeRefusesCellsAndRectsThatCannotHold) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    WriteSourcePng(dir / "in.png", Pattern(60, 10, true));
    const std::string strip = "PgxInfo/width = 10\nPgxInfo/height = 10\n";
    const std::pair<std::string, const char*> cases[] = {
        {"PgxInfo/num = 2147483647\n" + strip,
         "description line 1: PgxInfo/num 2147483647 cells of 10 x 10 do not fit the picture of 60 x 10 (room for 6)"},
        {strip + "PgxInfo/num = 7\n", "description line 3: PgxInfo/num 7 cells of 10 x 10 do not fit"},
        {"# cells\nPgxInfo/num = 2\n", "description line 2: PgxInfo/width cells of 0 x 0 are empty"},
        {"PgxInfo/num = 2\nPgxInfo/width = 10\nPgxInfo/height = 11\n",
         "description line 3: PgxInfo/height cells of 10 x 11 are taller than the picture of 60 x 10"},
        {"PgxInfo/num = 2\nPgxInfo/width = -5\nPgxInfo/height = 10\n", "description line 2: PgxInfo/width cells of -5"},
        {"PgxInfo/num = \"6\"\n" + strip, "description line 1: PgxInfo/num is not a number"},
        {strip + "LayerInfo/%btn/0/rect = 0, 0, 10, 10\nLayerInfo/%btn/1/rect = 5\n",
         "description line 4: LayerInfo/%btn/1/rect is not four numbers"},
        {"LayerInfo\\%btn\\0\\rect = 1, 2, 3\n", "description line 1: LayerInfo/%btn/0/rect is not four numbers"},
        {"LayerInfo/%btn/0/rect = \"0, 0, 10, 10\"\n", "description line 1: LayerInfo/%btn/0/rect is not four numbers"},
        // What no reader takes: a count below 0, a layer entry past a gap (the readers count
        // entries 0, 1, 2, ... to the first missing one) or not numbered as they number them.
        {"PgxInfo/num = -5\n", "description line 1: PgxInfo/num -5 is below 0 (0, or no value, leaves the picture undivided)"},
        {"LayerInfo/a/5/rect = 0, 0, 10, 10\n",
         "description line 1: LayerInfo/a/5/rect is never read: the layer's entries are numbered 0, 1, 2, ... without gaps, "
         "and it has no entry 0"},
        {"LayerInfo/a/0/rect = 0, 0, 10, 10\nLayerInfo/a/01/option = \"x\"\n",
         "description line 2: LayerInfo/a/01/option is never read: the layer's entries are numbered 0, 1, 2, ... without "
         "gaps, and it has entries 0 to 0"},
        // Paths the database would not keep as written: an empty segment reads as its top (and
        // "pgx info --description" could not print the value back), a path past its depth bound
        // would make nothing.
        {"PgxInfo//num = 4\n", "description line 1: the path has an empty segment (a separator at its start or two in a row)"},
        {"\\PgxInfo\\num = 4\n", "description line 1: the path has an empty segment"},
        {DeepPath(258) + " = 1\n", "description line 1: a key is too deeply nested: more than 256 levels"},
    };
    for (const auto& [text, error] : cases) {
        kest_test::WriteFile(dir / "d.txt", text);
        const ToolRun run = Kesttool(dir, "pgx make " + p + "/in.png " + p + "/x.pgx " + p + "/d.txt");
        EXPECT_EQ(run.status, 1) << text;
        EXPECT_EQ(run.err.rfind("kesttool: " + p + "/d.txt: " + error, 0), 0u) << text << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.pgx"));

    const char* kept[] = {
        "PgxInfo/num = 6\nPgxInfo/width = 10\nPgxInfo/height = 10\n",  // exactly the picture
        "PgxInfo/num = 0\nLayerInfo/%btn/0/rect = 0, 0, 60, 10\n",     // not divided
        "LayerInfo/%btn/0/rect = 50, 0, 70, 10\n",                      // outside: named where drawn
        "LayerInfo/%btn/1/rect = 0, 0, 1, 1\nLayerInfo/%btn/0/rect = 0, 0, 2, 2\n",  // no gap, any order
    };
    std::vector<std::string> keptTexts(std::begin(kept), std::end(kept));
    keptTexts.push_back(DeepPath(257) + " = 1\n");  // 256 levels of nodes below the top: the bound
    for (const std::string& text : keptTexts) {
        kest_test::WriteFile(dir / "d.txt", text);
        const ToolRun run = Kesttool(dir, "pgx make " + p + "/in.png " + p + "/x.pgx " + p + "/d.txt");
        EXPECT_EQ(run.status, 0) << text << run.err;
    }
}

}  // namespace
