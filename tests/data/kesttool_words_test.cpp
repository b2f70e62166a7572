// The rules every kesttool command shares for its words, run over every form `kesttool --help`
// lists (so that a command added later is in the table by itself): an unknown option is a usage
// mistake, "--help" anywhere asks for the help, and a word the user gave is never shown back
// raw, on either stream.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "data/picture_pgx.h"
#include "platform/picture_codec.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEsc = '\x1b';

// One form of the whole help: the command's words as a user would type them, with a sample
// for each placeholder, and the first optional option of the form with its values.
struct Form {
    std::string text;                   // the form as the help shows it
    std::vector<std::string> words;     // the required words after "kesttool"
    std::vector<std::string> optional;  // an optional option and its values ("--name", "N")
};

// Splits at spaces outside "<...>" ("<mode 0-31>" is one word).
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    int angle = 0;
    for (const char c : text) {
        if (c == '<') ++angle;
        if (c == '>' && angle > 0) --angle;
        if (c == ' ' && angle == 0) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// A sample for a placeholder or an option's value: a picture that reads, a folder, a number,
// a text, else a file name in the test's folder with the placeholder's extension.
std::string Sample(const std::string& placeholder, const kest_test::TempDir& dir, const std::string& png, int n) {
    std::string p = placeholder;
    if (p.size() >= 2 && p.front() == '"') p = p.substr(1, p.size() - 2);
    const bool angled = p.size() >= 2 && p.front() == '<';
    if (angled) p = p.substr(1, p.find('>') - 1);
    if (p.find("game folder") != std::string::npos) return (dir / "game").string();
    if (p.find("folder") != std::string::npos) return (dir / ("folder" + std::to_string(n))).string();
    const size_t dot = p.find('.');
    if (dot != std::string::npos && p.find("png") != std::string::npos && p.compare(0, 3, "out") != 0 &&
        p != "decoded.png" && p != "sheet.png") {
        return png;
    }
    if (placeholder.find(">x<") != std::string::npos) return "4x4";
    if (dot != std::string::npos) return (dir / ("file" + std::to_string(n) + p.substr(dot))).string();
    for (const char* text : {"text", "label", "prompt", "family", "given", "name", "member", "face"}) {
        if (p == text) return "word";
    }
    if (!angled && !p.empty() && std::isupper(static_cast<unsigned char>(p[0])) && p.find(',') == std::string::npos) return "4";
    if (!angled) return p;  // a literal word of the form ("exec_this", "4,4" for "X,Y" is no harm)
    if (p.size() <= 8 && p.find_first_of("/") == std::string::npos) return "4";
    return (dir / ("file" + std::to_string(n))).string();
}

// Every form of the whole help, continuation lines joined; the "| ..." lines of other option
// choices add no required words and are left out.
std::vector<Form> HelpForms(const std::string& help, const kest_test::TempDir& dir, const std::string& png) {
    std::vector<std::string> texts;
    std::istringstream lines(help);
    std::string line;
    std::getline(lines, line);  // usage: kesttool <command> ...
    std::getline(lines, line);  // commands:
    while (std::getline(lines, line)) {
        if (line.compare(0, 11, "  kesttool ") == 0) {
            texts.push_back(line.substr(11));
        } else if (line.compare(0, 10, "        | ") != 0 && !texts.empty()) {
            texts.back() += " " + line.substr(8);
        }
    }
    std::vector<Form> forms;
    int n = 0;
    for (const std::string& text : texts) {
        Form form{text, {}, {}};
        int depth = 0;
        bool inOptional = false;
        for (std::string word : Words(text)) {
            const int before = depth;
            for (const char c : word.substr(0, word.find('<'))) depth += (c == '[' || c == '(') - (c == ']' || c == ')');
            if (word.find('>') != std::string::npos) {
                for (const char c : word.substr(word.rfind('>'))) depth += (c == '[' || c == '(') - (c == ']' || c == ')');
            }
            if (before > 0 || word[0] == '[' || word[0] == '(') {
                // The first optional option and its values, as "[--name N]" gives them.
                std::string bare = word;
                while (!bare.empty() && (bare.front() == '[' || bare.front() == '(')) bare.erase(0, 1);
                while (!bare.empty() && (bare.back() == ']' || bare.back() == ')')) bare.pop_back();
                if (form.optional.empty() && bare.compare(0, 2, "--") == 0 && bare.find('|') == std::string::npos) {
                    form.optional.push_back(bare);
                    inOptional = word.back() != ']';
                } else if (inOptional && !bare.empty() && bare[0] != '-' && bare != "|") {
                    form.optional.push_back(Sample(bare, dir, png, ++n));
                    inOptional = word.back() != ']';
                } else {
                    inOptional = false;
                }
                continue;
            }
            if (word == "...") continue;
            if (word.find('|') != std::string::npos && word[0] != '<') word = word.substr(0, word.find('|'));
            if (word[0] == '<' && word.find('[') != std::string::npos) word = word.substr(0, word.find('['));
            if (word[0] == '-' || (word[0] != '<' && word[0] != '"' && form.words.size() < 2)) {
                form.words.push_back(word);  // the command, its sub, a required option
            } else {
                form.words.push_back(Sample(word, dir, png, ++n));
            }
        }
        forms.push_back(form);
    }
    return forms;
}

// The words as one shell line, each quoted.
std::string ShellLine(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        std::string quoted = "'";
        for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += (out.empty() ? "" : " ") + quoted + "'";
    }
    return out;
}

std::string SmallPng(const kest_test::TempDir& dir) {
    kp::PictureData picture;
    picture.width = 4;
    picture.height = 4;
    picture.pixels.assign(16, 0xFF806040u);
    std::vector<uint8_t> png;
    EXPECT_TRUE(kp::EncodePng(picture, png));
    kest_test::WriteFile(dir / "in.png", std::string(png.begin(), png.end()));
    return (dir / "in.png").string();
}

std::vector<Form> AllForms(const kest_test::TempDir& dir) {
    const kest_test::ToolRun help = kest_test::Kesttool(dir, "--help");
    EXPECT_EQ(help.status, 0) << help.err;
    fs::create_directories(dir / "game");
    return HelpForms(help.out, dir, SmallPng(dir));
}

// Every form with an unknown option is a usage mistake naming it, before anything runs; with
// "--help" or "-h" in each place among its words (where an option's value stands too) it is
// the help, status 0.
TEST(KesttoolWords, EveryFormRefusesAnUnknownOptionAndAnswersHelpInEachPlace) {
    kest_test::TempDir dir;
    const std::vector<Form> forms = AllForms(dir);
    ASSERT_GT(forms.size(), 60u);
    for (const Form& form : forms) {
        SCOPED_TRACE(form.text);
        std::vector<std::string> words = form.words;
        words.insert(words.end(), form.optional.begin(), form.optional.end());
        std::vector<std::string> bogus = words;
        bogus.push_back("--bogus-option");
        const kest_test::ToolRun unknown = kest_test::Kesttool(dir, ShellLine(bogus));
        EXPECT_EQ(unknown.status, 2) << ShellLine(bogus) << "\n" << unknown.out << unknown.err;
        EXPECT_EQ(unknown.out, "");
        EXPECT_EQ(unknown.err.rfind("kesttool: unknown option --bogus-option", 0), 0u) << unknown.err;
        EXPECT_EQ(unknown.err.find("\nkesttool:"), std::string::npos) << "more than one line:\n" << unknown.err;
        for (size_t at = 1; at <= words.size(); ++at) {
            std::vector<std::string> asking = words;
            asking.insert(asking.begin() + static_cast<std::ptrdiff_t>(at), at % 2 == 0 ? "-h" : "--help");
            const kest_test::ToolRun run = kest_test::Kesttool(dir, ShellLine(asking));
            EXPECT_EQ(run.status, 0) << ShellLine(asking) << "\n" << run.err;
            EXPECT_EQ(run.err, "") << ShellLine(asking);
            EXPECT_EQ(run.out.rfind("  kesttool " + words[0], 0), 0u) << ShellLine(asking) << "\n" << run.out;
            EXPECT_NE(run.out.find("\nexample: kesttool " + words[0]), std::string::npos) << run.out;
        }
    }
}

// A control byte in any one word of any form is shown escaped wherever the command shows the
// word back: on standard error in its refusal, on standard output in its result lines.
TEST(KesttoolWords, AControlByteInAnyWordIsNeverShownRaw) {
    kest_test::TempDir dir;
    const std::vector<Form> forms = AllForms(dir);
    ASSERT_GT(forms.size(), 60u);  // the help's forms were read, so the table is not empty
    for (const Form& form : forms) {
        SCOPED_TRACE(form.text);
        for (size_t i = 0; i < form.words.size(); ++i) {
            std::vector<std::string> words = form.words;
            std::string& word = words[i];
            // Inside a file's own name (so that an output is written under it), else before the
            // word's last character (so that an option stays an option word).
            const size_t slash = word.rfind('/');
            const size_t at = slash != std::string::npos ? slash + 2 : word.size() > 1 ? word.size() - 1 : word.size();
            word.insert(std::min(at, word.size()), 1, kEsc);
            const kest_test::ToolRun run = kest_test::Kesttool(dir, ShellLine(words));
            EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << ShellLine(words) << ": " << run.status;
            EXPECT_EQ(run.out.find(kEsc), std::string::npos) << ShellLine(words) << "\n" << run.out;
            EXPECT_EQ(run.err.find(kEsc), std::string::npos) << ShellLine(words) << "\n" << run.err;
        }
    }
}

// The cases as they were reported, where the command goes on to its result: an output name and
// a text with terminal controls come back escaped; "--" makes the words after it data.
TEST(KesttoolWords, ReportedEchoesAndTheEndOfOptions) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    const std::string esc(1, kEsc);
    kest_test::WriteFile(dir / "notes.txt", "100 0\n200 1\n");
    const struct {
        std::vector<std::string> words;
        int status;
        const char* shown;  // what standard output or error shows of the word
    } cases[] = {
        {{"text", "render", p + "/t" + esc + ".png", "a" + esc + "b"}, 0, "/t\\x1b.png: 2 characters"},
        {{"chart", "make", p + "/notes.txt", p + "/c" + esc + ".zbs"}, 0, "/c\\x1b.zbs: 2 records"},
        {{"scenario", "cell", "$go a" + esc + "b"}, 0, "param a\\x1bb"},
        {{"stx", "info", p + "/gone" + esc + ".stx"}, 1, "kesttool: cannot read " },
        // After "--" the words are data: "-h" is the text drawn, not a request for help.
        {{"text", "render", p + "/dash.png", "--", "-h"}, 0, "/dash.png: 2 characters"},
        {{"text", "render", p + "/bogus.png", "--", "--bogus"}, 0, "/bogus.png: 7 characters"},
        // One of the command's own options after "--" would be read as that option by its
        // handler: refused, never misread.
        {{"text", "render", p + "/style.png", "--", "--style"}, 2,
         "kesttool: --style after -- is one of the options of text: it would be read as that option"},
        // A word after "--" where the command takes no more words would reach the handler in an
        // option's place: a usage mistake that says so, never an unknown option or a missing value.
        {{"mask", "rulemix", p + "/a.png", p + "/a.png", p + "/a.png", p + "/style.png", "--end", "100", "--width", "10",
          "--", "--help"},
         2, "kesttool: --help after -- is data, a word more than mask rulemix takes (4 besides its options)\nusage:"},
        {{"sprite", "matrix", "--size", "10x10", "--", "--help"}, 2,
         "kesttool: --help after -- is data, a word more than sprite matrix takes (0 besides its options)\nusage:"},
        // The value of the option before "--" stands after it.
        {{"sprite", "matrix", "--size", "--", "10x10"}, 0, "corners (0,0,0) (10,0,0)"},
    };
    for (const auto& c : cases) {
        const kest_test::ToolRun run = kest_test::Kesttool(dir, ShellLine(c.words));
        SCOPED_TRACE(ShellLine(c.words));
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.shown), std::string::npos) << run.out << run.err;
        EXPECT_EQ((run.out + run.err).find(kEsc), std::string::npos) << run.out << run.err;
        if (c.status == 2) {
            EXPECT_FALSE(std::filesystem::exists(p + "/style.png"));
        }
        if (c.status == 1) {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.find("\\x1b.stx"), run.err.find("gone") + 4) << run.err;
        }
    }
}

// A picture description, a file's tree from outside: a name with an escape sequence is shown
// escaped by `pgx info`, and `pgx info --description`, whose lines `pgx make` reads back as
// they are, refuses it (an escaped name would not read back the same); `pgx make` refuses such
// a line by the same rule, so the picture is made by the engine's writer here.
TEST(KesttoolWords, ADescriptionsControlsAreNeverPrintedRaw) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    const std::string png = SmallPng(dir);
    const std::string name = "PgxInfo/a" + std::string(1, kEsc) + "[31mb";
    kest_test::WriteFile(dir / "d.txt", name + " = 1\n");
    kest_test::ToolRun run = kest_test::Kesttool(dir, ShellLine({"pgx", "make", png, p + "/e.pgx", p + "/d.txt"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kesttool: " + p + "/d.txt: description line 1: PgxInfo/a\\x1b[31mb: a control character has no "
                       "form in a description\n");
    {
        KestInterfaceMng mng;
        ref_ptr<IKCDBNode> root = KestCreateCDBNode();
        ASSERT_TRUE(root.get());
        root->GetLong(name.c_str())->Set(1);
        IKBuffer* raw = nullptr;
        root->SaveToBuffer(&raw);
        ref_ptr<IKBuffer> image;
        image.attach(raw);
        ASSERT_TRUE(image.get());
        kp::PictureData picture;
        picture.width = 1;
        picture.height = 1;
        picture.pixels = {0};
        std::vector<uint8_t> file;
        ASSERT_EQ(KestEncodePgx(picture, image->GetData(), image->GetSize(), file), S_OK);
        kest_test::WriteFile(dir / "e.pgx", std::string(file.begin(), file.end()));
    }
    run = kest_test::Kesttool(dir, ShellLine({"pgx", "info", p + "/e.pgx"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("a\\x1b[31mb=1\n"), std::string::npos) << run.out;
    run = kest_test::Kesttool(dir, ShellLine({"pgx", "info", p + "/e.pgx", "--description"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kesttool: " + p + "/e.pgx: PgxInfo/a\\x1b[31mb: a control character has no form in a description\n");
}

// The game's text window: its output name is escaped, "--help" as a name asks for the help, and
// after "--" a name that begins with "-" is the name.
TEST(KesttoolWords, TextWindowNamesAndHelp) {
    kest_test::TempDir dir;
    const std::string game = (dir / "game").string();
    ASSERT_EQ(kest_test::Kesttool(dir, "demo " + game).status, 0);
    const std::string esc(1, kEsc);
    kest_test::ToolRun run =
        kest_test::Kesttool(dir, ShellLine({"game", "textwin", game, dir.str() + "/w" + esc + ".png", "--name", "N" + esc, "h" + esc + "i"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("/w\\x1b.png: style "), std::string::npos) << run.out;
    EXPECT_EQ((run.out + run.err).find(kEsc), std::string::npos) << run.out << run.err;
    run = kest_test::Kesttool(dir, ShellLine({"game", "textwin", game, dir.str() + "/x.png", "--name", "--help", "hello"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("  kesttool game textwin ", 0), 0u) << run.out;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    run = kest_test::Kesttool(dir, ShellLine({"game", "textwin", game, dir.str() + "/y.png", "--name", "--", "--help", "hello"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("/y.png: style "), std::string::npos) << run.out;
}

}  // namespace
