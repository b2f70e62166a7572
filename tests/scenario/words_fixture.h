// Fixtures of the interpreter's tests: a small script run from its label "t" with the
// recording director, after every command row of it has been run in the checker's mode with
// the director held, each time checking that the check mode left the local, global, table
// and page nodes, the call stack and the director as they were; and single commands run
// straight from words and parameters written into the current page.
#pragma once
#include <string>
#include <tuple>
#include <vector>

#include "data/buffer.h"
#include "run_fixture.h"

namespace kest_scenario_test {

class WordsTest : public RunTest {
protected:
    struct Outcome {
        std::vector<std::string> lines;          // the director's lines
        std::vector<std::string> messages;       // reports of the run, without their position
        std::vector<std::string> checkMessages;  // reports of the check-mode pass
    };

    // Appends "%line%,%seq%,%text%" and the rows as the file "t", checks its command rows and
    // runs it from the label; the file is removed again afterwards (the nodes keep what the run
    // did).
    Outcome RunScript(const std::string& rows, const char* label = "t") {
        Outcome out;
        EXPECT_EQ(Append("%line%,%seq%,%text%\n" + rows, "t"), S_OK) << rows;
        TakeLog();
        director->onInit = [&] { out.checkMessages = CheckRows(); };
        out.lines = RunFrom(label);
        director->onInit = nullptr;
        out.messages = Messages();
        player->RemoveFile("t");
        return out;
    }

    // Runs one command in play (or check) mode from a word and its parameters written into the
    // current page, as the row decoding writes them.
    int32_t Exec(const std::string& word, const std::vector<std::string>& params, bool checkOnly = false) {
        IKCDBNode* page = player->GetPageNode();
        page->DeleteNode("sequence");
        page->GetString("sequence/command")->Set(Sjis(word).c_str());
        IKCDBDataStringArray* list = page->GetStringArray("sequence/param");
        for (size_t i = 0; i < params.size(); ++i) list->SetAt(Sjis(params[i]).c_str(), static_cast<int32_t>(i));
        return player->ExecSequenceCommand(checkOnly);
    }

    // The log's lines since the last call without their "[file(row):line] " position.
    std::vector<std::string> Messages() {
        std::vector<std::string> out = TakeLog();
        for (std::string& line : out) {
            const size_t end = line.find("] ");
            if (!line.empty() && line[0] == '[' && end != std::string::npos) line.erase(0, end + 2);
        }
        return out;
    }

private:
    static std::string Image(IKCDBNode* node) {
        if (node == nullptr) return std::string();
        IKBuffer* raw = nullptr;
        const uint32_t size = node->SaveToBuffer(&raw);
        if (raw == nullptr) return std::string();
        std::string image(reinterpret_cast<const char*>(raw->GetData()), size);
        raw->Release();
        return image;
    }

    std::vector<std::tuple<const void*, int32_t, int32_t, std::string>> Stack() {
        std::vector<std::tuple<const void*, int32_t, int32_t, std::string>> out;
        for (const KestScCallFrame& f : player->GetCallStack()) out.emplace_back(f.file.get(), f.row, f.line, f.label.key);
        return out;
    }

    // Every command row of the current frame's file, decoded and run with checkOnly; the
    // messages in row order. Puts back the call stack and the nodes that the row decoding
    // touched.
    std::vector<std::string> CheckRows() {
        const std::list<KestScCallFrame> kept = player->GetCallStack();
        ref_ptr<IKCDBNode> page = KestCreateCDBNode();
        page->CopyFrom(player->GetPageNode());
        EXPECT_FALSE(kept.empty());
        if (kept.empty() || kept.back().file == nullptr) return {};
        const int32_t rows = kept.back().file->table->GetRows();
        for (int32_t row = 1; row < rows; ++row) {
            player->GetCallStack() = kept;
            player->SyncCurrentFrame();
            player->GetCurrentFrame()->row = row;
            if (player->ClassifyRow() != 2) continue;
            const std::string local = Image(player->GetLocalNode());
            const std::string global = Image(player->GetGlobalNode());
            const std::string table = Image(player->GetTableNode());
            const std::string pageImage = Image(player->GetPageNode());
            const auto stack = Stack();
            const size_t lines = director->Lines().size();
            player->ExecSequenceCommand(true);
            EXPECT_EQ(Image(player->GetLocalNode()), local) << "row " << row;
            EXPECT_EQ(Image(player->GetGlobalNode()), global) << "row " << row;
            EXPECT_EQ(Image(player->GetTableNode()), table) << "row " << row;
            EXPECT_EQ(Image(player->GetPageNode()), pageImage) << "row " << row;
            EXPECT_EQ(Stack(), stack) << "row " << row;
            EXPECT_EQ(director->Lines().size(), lines) << "row " << row;
        }
        player->GetCallStack() = kept;
        player->SyncCurrentFrame();
        player->GetPageNode()->CopyFrom(page.get());
        return Messages();
    }
};

}  // namespace kest_scenario_test
