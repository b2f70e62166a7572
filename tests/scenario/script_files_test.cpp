// Script files and labels: the header, the row kinds and labels of AppendFile with the
// messages as the error box shows them, RemoveFile, and LoadProject.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "data/csv_read.h"
#include "data/file_stream.h"
#include "scenario_fixture.h"

using namespace kest_scenario_test;

namespace {

using ScriptFiles = PlayerTest;

// One label as the tests compare it: the map key in UTF-8 and the three numbers that place it. The
// defaulted comparison takes all four members, so a wrong row or line fails a case just as a
// missing key does.
struct LabelView {
    std::string key;
    // In the tables below type is 1 for "@" and the implicit label, 2 for "*" under either of
    // those, 3 for "&" and 4 for "*" under "&". Row counts from the header as 0, while line is the
    // number in the %line% cell: "5,&sub" in the first row below the header gives 3, 1, 5.
    int32_t type, row, line;
    bool operator==(const LabelView&) const = default;
};

// Copies the label map in its own iteration order and turns the CP932 keys into UTF-8. It does not
// sort, so a caller has to put its expected list into key order before comparing.
std::vector<LabelView> Labels(const KestScenario& player) {
    std::vector<LabelView> out;
    for (const auto& [key, label] : player.GetLabels()) {
        out.push_back({Utf8(key), label.type, label.startRow, label.lineNumber});
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so a label
// reads "big.s/2/3/3" there and not as raw bytes. It has to stay in the namespace of LabelView to
// be found.
void PrintTo(const LabelView& l, std::ostream* os) { *os << l.key << "/" << l.type << "/" << l.row << "/" << l.line; }

// Runs every script through the same player and checks five results of each: the return code, the
// boxes, the labels, whether the file was kept and the next index. A failing script can still
// leave its file and the labels before the fault, which is why result and added are separate
// fields.
TEST_F(ScriptFiles, AppendFileCases) {
    struct Case {
        const char* name;
        const char* csv;  // UTF-8; rows end with "\n"
        HRESULT result;
        // The expected boxes in the order they are shown, compared as a whole list; an empty list
        // therefore demands that no box appeared.
        std::vector<std::string> boxes;
        std::vector<LabelView> labels;
        // Whether the file is in the player's file map afterwards. A header without %seq% or an
        // unreadable stream leaves nothing; a fault in a later row leaves the file there despite
        // E_FAIL.
        bool added;
    } cases[] = {
        {"header names ignore case", "%LINE%,%Seq%,%Text%\n1,@start,\n2,,hello\n", S_OK, {},
         {{"__label_0__", 1, 1, 0}, {"start", 1, 1, 1}}, true},
        {"no seq", "%line%,%text%\n1,a\n", E_FAIL, {"seqは必須です"}, {}, false},
        {"no seq and no line", "%text%\n", E_FAIL, {"seqは必須です", "lineは必須です"}, {}, false},
        {"seq without line", "%seq%,%text%\n,a\n", E_FAIL, {"行番号が指定されていません At #0 (1)"},
         {{"__label_0__", 1, 1, 0}}, true},
        {"small label of the implicit label", "%line%,%seq%\n1,*s\n2,@big\n3,*s\n", S_OK, {},
         {{"__label_0__", 1, 1, 0}, {"__label_0__.s", 2, 1, 1}, {"big", 1, 2, 2}, {"big.s", 2, 3, 3}}, true},
        {"small label under an empty big label", "%line%,%seq%\n1,@\n2,*s\n", E_FAIL, {"不正な小ラベルです [*s]"},
         {{"", 1, 1, 1}, {"__label_0__", 1, 1, 0}}, true},
        {"sub labels", "%line%,%seq%\n5,&sub\n6,*x\n", S_OK, {},
         {{"__label_0__", 1, 1, 0}, {"sub", 3, 1, 5}, {"sub.x", 4, 2, 6}}, true},
        {"same label twice", "%line%,%seq%\n1,@a\n2,@b\n3,@a\n", E_FAIL,
         {"同名のラベルが存在します[@a] main(3) (line 4), first at main(1) (line 2)"},
         {{"__label_0__", 1, 1, 0}, {"a", 1, 1, 1}, {"b", 1, 2, 2}}, true},
        {"label on a continued line", "%line%,%seq%\n1,@a\n↓,*b\n", S_OK, {"行番号行以外でのラベルは不正です [2]"},
         {{"__label_0__", 1, 1, 0}, {"a", 1, 1, 1}, {"a.b", 2, 2, 0}}, true},
        {"label without a line", "%line%,%seq%\n1,@a\n,*b\n", E_FAIL,
         {"行番号行以外でのラベルは不正です [2]", "行番号が指定されていません At #0 (2)"},
         {{"__label_0__", 1, 1, 0}, {"a", 1, 1, 1}, {"a.b", 2, 2, 0}}, true},
        {"page, command and comment rows", "%line%,%seq%,%text%\n1,,page\n2,$go a\n,#note,x\n", S_OK, {},
         {{"__label_0__", 1, 1, 0}}, true},
        {"a letter starts the seq cell", "%line%,%seq%\n1,go\n", E_FAIL,
         {"シーケンス行に不正な文字列があります。[go]"}, {{"__label_0__", 1, 1, 0}}, true},
        {"an empty row in the middle", "%line%,%seq%,%text%\n1,@a,\n,,\n2,,t\n", S_OK, {},
         {{"__label_0__", 1, 1, 0}, {"a", 1, 1, 1}}, true},
        {"a stream that is no table", "%line%,%seq%\n1,\"open\n", E_FAIL,
         {"KestScenario::AppendFile　ストリームが異常です"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Labels are unique across the loaded files, and several cases define "@a" or "@start", so
        // leftovers of an earlier case would show up as duplicates.
        player->ClearScripts();
        // Taken after the clearing and before the append, so it is the index this script is going
        // to get. The table is written for index 0 and is adjusted to this value below.
        const int32_t index = player->GetNextFileIndex();
        EXPECT_EQ(Append(c.csv, "main"), c.result);
        std::vector<std::string> boxes = c.boxes;  // "At #0" names the file's index
        for (std::string& box : boxes) {
            const size_t at = box.find("At #0");
            // Five characters are replaced, the length of "At #0", so the row in brackets stays:
            // with index 3, "At #0 (1)" becomes "At #3 (1)".
            if (at != std::string::npos) box.replace(at, 5, "At #" + std::to_string(index));
        }
        EXPECT_EQ(TakeBoxes(), boxes);
        std::vector<LabelView> expected = c.labels;
        for (LabelView& l : expected) {
            // The implicit label carries the file index in its key. Whole keys are compared, so
            // labels such as "a.b" pass through unchanged; a new case with another small label
            // under the implicit one needs its own line here.
            if (l.key == "__label_0__") l.key = "__label_" + std::to_string(index) + "__";
            if (l.key == "__label_0__.s") l.key = "__label_" + std::to_string(index) + "__.s";
        }
        // Sorted after the renaming, to match the key order in which the map hands out its labels.
        // The keys in the table are ASCII, so their order is the same in UTF-8 and CP932.
        std::sort(expected.begin(), expected.end(), [](const LabelView& a, const LabelView& b) { return a.key < b.key; });
        EXPECT_EQ(Labels(*player), expected);
        EXPECT_EQ(player->GetFiles().count(index), c.added ? 1u : 0u);
        // A stream that could be read uses up an index, whether the file is kept or not.
        const bool read = std::string(c.name) != "a stream that is no table";
        // The cases without %seq% show the difference: their file is not kept, yet the index moves
        // on by one. The unreadable stream leaves it where it was.
        EXPECT_EQ(player->GetNextFileIndex(), index + (read ? 1 : 0));
    }
}

TEST_F(ScriptFiles, ColumnsAndRecord) {
    // A recognised name far to the right of the header, and a name given twice (the later counts).
    std::string header;
    // Fills columns 0 to 129 with an unrecognised name, so %seq% stands in column 130, the first
    // %line% in 131, %st3_face% in 132 and %LINE% in 133.
    for (int i = 0; i < 130; ++i) header += "x,";
    // The 130 commas of the data row put "@a" in column 130. The cell under the first %line% is
    // empty and the 7 stands under the second, so the two columns can be told apart by the label's
    // line number.
    ASSERT_EQ(Append(header + "%seq%,%line%,%st3_face%,%LINE%\n" + std::string(130, ',') + "@a,,f,7\n", nullptr),
              S_OK);
    const KestScScriptFile& file = *player->GetFiles().begin()->second;
    // A null name is accepted and stored as an empty string.
    EXPECT_EQ(file.name, "");
    EXPECT_EQ(file.columns[KEST_SC_COL_SEQ], 130);
    EXPECT_EQ(file.columns[KEST_SC_COL_LINE], 133);
    // The number inside the column name is the offset from the first face column: %st3_face% lands
    // at +3.
    EXPECT_EQ(file.columns[KEST_SC_COL_ST_FACE + 3], 132);
    // A column that the header lacks holds -1, which cannot be mistaken for column 0.
    EXPECT_EQ(file.columns[KEST_SC_COL_TEXT], -1);
    EXPECT_EQ(player->GetLabels().at("a").lineNumber, 7);
    // A null stream is refused with the same box as a stream that is no table, and not
    // dereferenced.
    EXPECT_EQ(player->AppendFile(nullptr, "none"), E_FAIL);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"KestScenario::AppendFile　ストリームが異常です"});
}

TEST_F(ScriptFiles, SameNamesAcrossFiles) {
    // A small label is keyed together with the big label above it, so "*s" becomes "one.s" here
    // and "two.s" in the next file, and the two do not clash.
    ASSERT_EQ(Append("%line%,%seq%\n1,@one\n2,*s\n", "a"), S_OK);
    ASSERT_EQ(Append("%line%,%seq%\n1,@two\n2,*s\n", "b"), S_OK);  // the same small name: two labels
    EXPECT_EQ(player->GetLabels().count("one.s") + player->GetLabels().count("two.s"), 2u);
    EXPECT_EQ(Append("%line%,%seq%\n1,@three\n2,@one\n3,@four\n", "c"), E_FAIL);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"同名のラベルが存在します[@one] c(2) (line 3), first at a(1) (line 2)"});
    EXPECT_EQ(player->GetFiles().size(), 3u);  // partly loaded: kept with its labels so far
    EXPECT_EQ(player->GetLabels().count("three"), 1u);
    EXPECT_EQ(player->GetLabels().count("four"), 0u);
    // The rejected second definition has not replaced the first: "one" still points into file 0.
    EXPECT_EQ(player->GetLabels().at("one").fileIndex, 0);
}

// A label defined twice in the project stops the loading at the second definition (the later
// files are not loaded); the box, the load fault and its log line name the label and where each
// definition stands: file, row and line.
TEST_F(ScriptFiles, ALabelDefinedTwiceNamesBothDefinitions) {
    WriteGameFile("scenario/a.csv", "%line%,%seq%\n1,@start\n2,*look\n3,$go look\n");
    WriteGameFile("scenario/b.csv", "%line%,%seq%\n1,@later\n2,,page\n5,@start\n6,*look\n");
    WriteGameFile("scenario/c.csv", "%line%,%seq%\n1,@last\n");
    // Here the duplicate is inside one file: both "*look" rows belong to the same "@start", so
    // they yield the same key.
    WriteGameFile("scenario/d.csv", "%line%,%seq%\n1,@start\n2,*look\n3,*look\n");
    ASSERT_EQ(player->Initialize(settings.get(), true), S_OK);
    // Fetched once and rewritten for each case. This works because both cases list three files; a
    // shorter list would leave the tail of the one before it.
    IKCDBDataStringArray* files = player->GetTableNode()->GetStringArray("project/files");
    const struct {
        std::vector<const char*> listed;  // three each: every entry of the list is set
        const char* box;
        std::vector<std::string> faults;  // the stop names the files it leaves out
    } cases[] = {
        {{"a", "b", "c"},
         "同名のラベルが存在します[@start] scenario/b.csv(3) (line 4), first at scenario/a.csv(1) (line 2)",
         {"scenario/b.csv(3): a label of this name is loaded already (line 4), first at scenario/a.csv(1) (line 2): @start",
          "scenario/_project: 1 listed script file after \"b\" is not loaded, since the loading ends at the first file "
          "that fails: c"}},
        {{"d", "c", "a"},
         "同名のラベルが存在します[*look] scenario/d.csv(3) (line 4), first at scenario/d.csv(2) (line 3)",
         {"scenario/d.csv(3): a label of this name is loaded already (line 4), first at scenario/d.csv(2) (line 3): *look",
          "scenario/_project: 2 listed script files after \"d\" are not loaded, since the loading ends at the first file "
          "that fails: c, a",
          "scenario/_project: no listed script file loaded whole (3 listed): there is no script to start"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        for (size_t i = 0; i < c.listed.size(); ++i) files->SetAt(c.listed[i], static_cast<int32_t>(i));
        // The second case also needs the labels of the first to be gone: "d" defines "@start" as
        // "a" did, but the expected fault is the "*look" below it.
        EXPECT_EQ(player->LoadProject(false), E_FAIL);
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(player->GetLoadFaults(), c.faults);
        for (const std::string& fault : c.faults) {
            // The log keeps growing across the cases, so each fault is searched for and not
            // compared with the whole text. The added "\n" makes sure the log line ends where the
            // fault does.
            EXPECT_NE(kest_test::ReadFile(dir / "log_system.txt").find(fault + "\n"), std::string::npos) << fault;
        }
        // "last" is defined in "c", which is listed after the failing file in both cases.
        EXPECT_EQ(player->GetLabels().count("last"), 0u) << "a file after the stop was loaded";
    }
}

TEST_F(ScriptFiles, RemoveFileFoldsSingleByteLettersOnly) {
    ASSERT_EQ(Append("%line%,%seq%\n1,@a\n", "Main"), S_OK);
    // In CP932 "ア" is 0x83 0x41 and "ヂ" is 0x83 0x61. The trail bytes are the codes of "A" and
    // "a", so a comparison that folded case byte by byte would take the two names for one.
    ASSERT_EQ(Append("%line%,%seq%\n1,@b\n", Sjis("ア").c_str()), S_OK);
    ASSERT_EQ(Append("%line%,%seq%\n1,@c\n", Sjis("ヂ").c_str()), S_OK);
    // The single-byte name matches whatever its case, and the file's labels go with it, including
    // the implicit label of index 0.
    EXPECT_EQ(player->RemoveFile("mAIN"), S_OK);
    EXPECT_EQ(player->GetLabels().count("a"), 0u);
    EXPECT_EQ(player->GetLabels().count("__label_0__"), 0u);
    EXPECT_EQ(player->GetLabels().count("b"), 1u);
    EXPECT_EQ(player->RemoveFile(Sjis("ヂ").c_str()), S_OK);  // not the file named "ア" before it
    ASSERT_EQ(player->GetFiles().size(), 1u);
    EXPECT_EQ(Utf8(player->GetFiles().begin()->second->name), "ア");
    EXPECT_EQ(player->GetLabels().count("c"), 0u);
    // Removing a name that is not loaded, or no longer loaded, fails and leaves the remaining file
    // alone.
    EXPECT_EQ(player->RemoveFile(Sjis("ヂ").c_str()), E_FAIL);
    EXPECT_EQ(player->RemoveFile("main"), E_FAIL);
    EXPECT_EQ(player->GetFiles().size(), 1u);
}

TEST_F(ScriptFiles, LoadProject) {
    // Takes the name with its extension and writes text under it as it is, even for "c.bcs", which
    // therefore holds CSV text and not the binary form.
    auto write = [&](const std::string& name, const std::string& utf8Csv) {
        kest_test::WriteFile(dir / "scenario" / name, Script(utf8Csv));
    };
    write("a.csv", "%line%,%seq%\n1,@from_a\n");
    write("c.csv", "%line%,%seq%\n1,@c_csv\n");
    write("c.bcs", "%line%,%seq%\n1,@c_bcs\n");
    write("e.csv", "%line%,%seq%\n1,bad\n");
    write("f.csv", "%line%,%seq%\n1,@from_f\n");
    // "b" exists only in the binary form.
    KestCsvRead table;
    const std::string text = Script("%line%,%seq%\n1,@from_b\n");
    ASSERT_TRUE(table.ParseText(text.c_str(), 0) && table.ParseText(text.c_str(), 1));
    ref_ptr<KestFileStream> bcs(new KestFileStream());
    // The relative path resolves against the game folder that the fixture has set, the same place
    // where the player looks for its scripts.
    ASSERT_TRUE(bcs->Open("scenario/b.bcs", "wb"));
    ASSERT_TRUE(table.SaveBinary(bcs.get()));
    // Closed before the project is loaded, so that the written bytes are in the file when the
    // player opens it.
    bcs->Close();

    ASSERT_EQ(player->Initialize(settings.get(), true), S_OK);  // the empty list loads nothing
    EXPECT_TRUE(player->GetFiles().empty());
    ASSERT_EQ(Append("%line%,%seq%\n1,@old\n", "old"), S_OK);
    IKCDBDataStringArray* files = player->GetTableNode()->GetStringArray("project/files");
    int32_t i = 0;
    // The list mixes names that are passed over with one that stops: "missing", "../a" and "/a"
    // each add a fault and the loading goes on, "b" comes from its .bcs, "c" from its .csv, "e"
    // fails on its first row and "f" is not reached.
    for (const char* entry : {"a", "missing", "../a", "/a", "b", "c", "e", "f"}) files->SetAt(entry, i++);
    // "f" is in the macro list too, which LoadProject(false) does not load; it serves the second
    // call further down.
    player->GetTableNode()->GetStringArray("project/macrofiles")->SetAt("f", 0);

    EXPECT_EQ(player->LoadProject(false), E_FAIL);
    // One box for the whole load: the missing and refused names are reported as load faults
    // without a box.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"シーケンス行に不正な文字列があります。[bad]"});
    std::vector<std::string> names;
    for (const auto& [index, file] : player->GetFiles()) names.push_back(file->name);
    // "e" is among the files although it failed, since its header was good. The names are the
    // listed entries, without folder or extension.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "e"}));
    EXPECT_EQ(player->GetLabels().count("old"), 0u);  // the maps were emptied first
    EXPECT_EQ(player->GetLabels().count("c_csv"), 1u);
    EXPECT_EQ(player->GetLabels().count("c_bcs"), 0u);
    EXPECT_EQ(player->GetLabels().count("from_f"), 0u);
    // Each file that did not load is named with its cause, also in the system log.
    const std::vector<std::string> faults{
        "scenario/missing: the listed script file is missing (neither .csv nor .bcs opens)",
        "scenario/_project: the listed name \"../a\" leaves the script folder; not opened",
        "scenario/_project: the listed name \"/a\" leaves the script folder; not opened",
        "scenario/e.csv(1): the %seq% cell begins with no row kind (line 2)",
        "scenario/_project: 1 listed script file after \"e\" is not loaded, since the loading ends at the first file "
        "that fails: f",
    };
    EXPECT_EQ(player->GetLoadFaults(), faults);
    const std::string log = kest_test::ReadFile(dir / "log_system.txt");
    for (const std::string& fault : faults) EXPECT_NE(log.find(fault + "\n"), std::string::npos) << log;
    EXPECT_TRUE(player->HasLoadedScript());  // a, b and c loaded whole

    // With true the macro list is loaded in place of the script list. The earlier files and load
    // faults are dropped first, so "f" is left alone in the map.
    EXPECT_EQ(player->LoadProject(true), S_OK);
    ASSERT_EQ(player->GetFiles().size(), 1u);
    EXPECT_EQ(player->GetLabels().count("from_f"), 1u);
    EXPECT_TRUE(player->GetLoadFaults().empty());  // macro files are optional; these all loaded

    // A label a program starts at is named when no loaded script defines it (in the log and
    // for the start), not as a load fault.
    EXPECT_TRUE(player->NoteStartLabel("from_f", "where the test starts"));
    // "c_csv" was defined after the first load, but the macro load has emptied the label map
    // since, so the check goes by what is loaded now.
    EXPECT_FALSE(player->NoteStartLabel("c_csv", "where the test starts"));
    const std::string start = "scenario/_project: the label \"c_csv\" where the test starts is defined in no loaded script file";
    EXPECT_EQ(player->GetStartFaults(), std::vector<std::string>{start});
    EXPECT_TRUE(player->GetLoadFaults().empty());
    EXPECT_NE(kest_test::ReadFile(dir / "log_system.txt").find(start + "\n"), std::string::npos);
}

// A project of which no listed file loaded whole has no script to start: named, and told to the
// start through HasLoadedScript; so has one that lists none.
TEST_F(ScriptFiles, AProjectOfWhichNoScriptLoadedIsNamed) {
    kest_test::WriteFile(dir / "scenario" / "good.csv", Script("%line%,%seq%\n1,@good\n"));
    kest_test::WriteFile(dir / "scenario" / "empty.csv", "");
    // Row 1 is good and row 2 is not, so this file loads in part: enough to be kept, not enough to
    // count as a loaded script.
    kest_test::WriteFile(dir / "scenario" / "bad.csv", Script("%line%,%seq%\n1,@x\n2,oops\n"));
    const struct {
        const char* name;
        std::vector<const char*> files;
        bool loaded;
        std::string last;  // the last load fault ("": none)
    } cases[] = {
        {"none listed", {}, false, "scenario/_project: the project lists no script file"},
        {"only missing files", {"gone", "away"}, false,
         "scenario/_project: no listed script file loaded whole (2 listed): there is no script to start"},
        {"the only file empty", {"empty"}, false,
         "scenario/_project: no listed script file loaded whole (1 listed): there is no script to start"},
        // Loaded in part up to its bad row: not whole, and the file after it is not tried.
        {"the first file failing", {"bad", "good"}, false,
         "scenario/_project: no listed script file loaded whole (2 listed): there is no script to start"},
        {"a missing file before a good one", {"gone", "good"}, true,
         "scenario/gone: the listed script file is missing (neither .csv nor .bcs opens)"},
        {"a failing file after a good one", {"good", "bad"}, true, "scenario/bad.csv(2): the %seq% cell begins with no row kind (line 3)"},
    };
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IKCDBNode* tables = player->GetTableNode();
        // SetAt overwrites single entries, so without the deletion "away" from the two-entry case
        // would still follow "empty" in the next one. The array has to be fetched again
        // afterwards, as the old one went with its node.
        tables->DeleteNode("project");
        IKCDBDataStringArray* files = tables->GetStringArray("project/files");
        for (size_t i = 0; i < c.files.size(); ++i) files->SetAt(c.files[i], static_cast<int32_t>(i));
        // The return code is not checked here; the cases are told apart by HasLoadedScript and the
        // last fault.
        player->LoadProject(false);
        // Throws the boxes away, so that those of the failing files do not pile up from case to
        // case.
        TakeBoxes();
        EXPECT_EQ(player->HasLoadedScript(), c.loaded);
        const std::vector<std::string> faults = player->GetLoadFaults();
        // Earlier faults are left out of the comparison. With "bad" before "good", the fault of
        // the bad row and the stop come first, and the line about no script being loaded whole
        // closes the list.
        EXPECT_EQ(faults.empty() ? "" : faults.back(), c.last);
    }
}

}  // namespace
