// The script checker of the developer mode: every row of every loaded script in check mode,
// the files named by the tables, and the table entries no script uses, written to the report
// "debug.txt" and summed up on screen.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/job.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/file_stream.h"
#include "data/stream_mng.h"
#include "platform/files.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "sprite/sprite_base.h"
#include "sprite/text_panel.h"

namespace {

// Checks scripts and tables in three passes: it runs script rows in check mode, opens the files
// that table entries name, and matches table keys against page rows. Both row passes go through
// WalkAllRows, which moves the current frame, so CheckScripts works on a call stack of its own and
// the local Restore gives back the player's pages and stack. A row's messages are caught in a
// memory stream set as the log, then copied under a heading. Details go to the report stream,
// counts to Summary. The report is opened before any state changes and committed last, after the
// user has dismissed the summary.
constexpr uint32_t kCopyChunk = 102400;

// A string value below a node, or empty; nothing is created.
std::string TextBelow(IKCDBNode* node, const char* path) {
    IKCDBData* value = node != nullptr ? node->GetData(path) : nullptr;
    // The type is tested before the static_cast, so a value of another kind, such as a number,
    // reads as empty instead of being cast wrongly.
    if (value == nullptr || value->GetType() != KEST_CDB_STRING) return std::string();
    const char* text = static_cast<IKCDBDataString*>(value)->Get();
    return text != nullptr ? std::string(text) : std::string();
}

// Writes the bytes without a terminator; an empty text makes no write.
void Put(IKStream* stream, const std::string& text) {
    if (!text.empty()) stream->Write(text.data(), static_cast<uint32_t>(text.size()));
}

// The summary on screen and its copy: every "\n" is a line break of the sprite.
class Summary {
public:
    Summary(KestSprite* sprite, std::string& copy) : sprite_(sprite), copy_(copy) {}

    // Cuts the text at each "\n" and sends pieces and breaks to the sprite in turn, while the copy
    // takes the text whole. "a\nb\n" gives a, break, b, break; the last piece is empty and adds
    // nothing. A text without "\n" stays on the current line, so Result can finish a line that an
    // earlier Add began.
    void Add(const std::string& text) {
        copy_ += text;
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = text.find('\n', start);
            const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!piece.empty()) KestTextPanelAddText(sprite_, piece.c_str());
            if (end == std::string::npos) break;
            KestTextPanelAddLineBreak(sprite_);
            start = end + 1;
        }
    }
    // Zero findings show OK even when nothing was looked at, as for a table group that does not
    // exist. Otherwise the counts stand as findings/looked, and either way the line is ended.
    void Result(int32_t findings, int32_t looked) {
        if (findings == 0) {
            Add(kp::Lit("・・・・OK!"));
        } else {
            Add(KestFormatMessage(kp::Lit("・・・・エラー件数 %d/%d"), findings, looked));
        }
        Add("\n");
    }

private:
    KestSprite* sprite_;
    std::string& copy_;
};

// The keys of the children of a table group, each with its used mark.
std::vector<std::pair<std::string, bool>> KeysOf(IKCDBNode* table, const char* group) {
    std::vector<std::pair<std::string, bool>> keys;
    IKCDBNode* node = table != nullptr ? table->FindNode(group) : nullptr;
    if (node == nullptr) return keys;
    // The enumeration must be closed with EndEnum; the loop has no early exit, so the two calls
    // stay paired.
    KestCDBNodeEnum* position = node->BeginNodeEnum();
    while (IKCDBNode* child = node->NextNode(position)) keys.emplace_back(child->GetName(), false);
    node->EndEnum(position);
    return keys;
}

// Marks by exact text, case and blanks included. A text that is no key, such as an empty cell,
// changes nothing. The scan is linear and runs for each page row, so its cost grows with rows
// times keys.
void MarkUsed(std::vector<std::pair<std::string, bool>>& keys, const std::string& text) {
    for (auto& key : keys) {
        if (key.first == text) key.second = true;
    }
}

}  // namespace

// Tries once a second until the report opens and tells the user only the first time. With
// reportOpenAttempts_ at 3, two failures each wait and the third reports the fault and gives up;
// at 0 or less it retries without limit.
bool KestScenario::OpenCheckReport(KestFileStream* report, KestSprite* sprite) {
    bool told = false;
    for (int32_t attempt = 1;; ++attempt) {
        if (report->Open("debug.txt", "wb")) return true;
        if (!told) {
            Summary(sprite, checkSummary_).Add(kp::Lit("debug.txtがオープンできません。開いている場合は閉じてください。\n"));
            told = true;
        }
        if (reportOpenAttempts_ > 0 && attempt >= reportOpenAttempts_) {
            KestReportFileFault("\"debug.txt\" cannot be written (" + kp::LastReplaceFailure() + "); the older file is kept");
            return false;
        }
        KestWaitTime(1000);
    }
}

// Visits row 1 onward of each file, row 0 being left out, and passes the number of rows visited
// before across all files. The callback may run commands that move the player.
void KestScenario::WalkAllRows(const std::function<void(int32_t row, int32_t looked)>& visit) {
    int32_t looked = 0;
    for (const auto& [index, file] : files_) {
        // Enters the file through the label built from its index (index 3 gives "__label_3__"),
        // then refreshes currentFrame_, which the row loop writes to.
        GoEx(KestFormatMessage("__label_%d__", index).c_str());
        SyncCurrentFrame();
        const int32_t rows = file->table.get() != nullptr ? file->table->GetRows() : 0;
        for (int32_t r = 1; r < rows; ++r) {
            // Tested and set again for each row, because the visit before may have changed the
            // stack or moved the frame to another place. Without a frame the rest of this file is
            // passed over.
            if (currentFrame_ == nullptr) break;
            currentFrame_->file = file;
            currentFrame_->row = r;
            visit(r, looked);
            ++looked;
        }
    }
}

HRESULT KestScenario::CheckScripts(IKScDirector* director) {
    checkSummary_.clear();
    checkFindings_ = 0;
    ref_ptr<KestSprite> sprite = KestCreateTextPanel();
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (sprite.get() != nullptr) {
        sprite->SetSize(640, 480);
        if (root != nullptr) root->AddChild(sprite.get(), 100000);
    }
    // Collects the same text in checkSummary_, so the summary outlives the sprite.
    Summary summary(sprite.get(), checkSummary_);
    // What the check changes comes back on every way out, the quit exception included.
    struct Restore {
        // Holds copies of the pages and the call stack taken before the check touches them. Until
        // `armed` is set only the sprite is removed, so a failed report open leaves the player
        // untouched. The stack must be put back before SyncCurrentFrame, which then works on the
        // restored one. `sprite` is a reference, so the variable must be declared before this
        // object.
        KestScenario* player;
        ref_ptr<KestSprite>& sprite;
        KestScPageSet pages;
        std::list<KestScCallFrame> stack;
        bool armed = false;
        ~Restore() {
            if (armed) {
                player->SetLogStream(nullptr, true);
                player->pages_ = pages;
                player->callStack_ = stack;
                player->SyncCurrentFrame();
            }
            if (sprite.get() != nullptr) sprite->RemoveFromParent();
            sprite.release();
        }
    } restore{this, sprite, pages_, callStack_};

    ref_ptr<KestFileStream> report(new KestFileStream());
    if (!OpenCheckReport(report.get(), sprite.get())) return E_FAIL;

    restore.armed = true;
    // The check runs on a stack with one fresh frame, so jumps and returns in checked commands
    // cannot reach the caller's frames.
    callStack_.clear();
    callStack_.emplace_back();
    SyncCurrentFrame();

    // Script section.
    Put(report.get(), kp::Lit("§スクリプトエラーチェック\r\n"));
    summary.Add(kp::Lit("スクリプトエラーチェック"));
    StepApp();
    int32_t withMessages = 0;
    int32_t looked = 0;
    bool checking = true;
    WalkAllRows([&](int32_t row, int32_t) {
        // Every file starts checked: a macro block left open in one file ends with it.
        if (row == 1) checking = true;
        // One stream per row: a size above zero afterwards means that this very row logged
        // something.
        ref_ptr<KestMemStream> messages(new KestMemStream());
        SetLogStream(messages.get(), false);
        ResetPageNodes();
        switch (ClassifyRow()) {
        case 0: {
            // The block's rows are skipped as commands and pages, since `checking` is off between
            // the two marks; labels inside it are still entered.
            const std::string seq = KestTrim(currentFrame_->file->Text(KEST_SC_COL_SEQ, row));
            if (seq == "#macro_begin") checking = false;
            if (seq == "#macro_end") checking = true;
            break;
        }
        case 1:
            EnterRowLabel();
            MarkLabelRead();
            break;
        case 2:
            if (checking) ExecSequenceCommand(true);
            break;
        default:
            if (checking) {
                // Moves to a new page before building, so the row is checked as the page that
                // follows the one before it. The director writes into the same stream as the log,
                // so its findings come under the same row heading.
                pages_.NextPage();
                BuildPage(pages_.current.get(), pages_.current.get());
                if (director != nullptr) director->CheckPage(this, pages_.current.get(), messages.get());
            }
            break;
        }
        const uint32_t size = messages->GetSize();
        if (size > 0 && currentFrame_ != nullptr && currentFrame_->file != nullptr) {
            ++withMessages;
            Put(report.get(), KestFormatMessage(kp::Lit("■[エラー発生:%8d行目(%s)]\r\n"), row,
                                                currentFrame_->file->Text(KEST_SC_COL_LINE, row).c_str()));
            // Copies in bounded pieces: 250000 bytes go as 102400, 102400 and 45200. A read of
            // nothing ends the loop, so a short stream cannot hang it.
            std::vector<uint8_t> chunk(std::min(size, kCopyChunk));
            messages->Seek(0);
            for (uint32_t done = 0; done < size;) {
                const uint32_t n = messages->Read(chunk.data(), std::min(size - done, kCopyChunk));
                if (n == 0) break;
                report->Write(chunk.data(), n);
                done += n;
            }
        }
        // Detaches the log before `messages` goes out of scope at the end of the visit.
        SetLogStream(nullptr, false);
        // Gives the application a turn on the first row and after every 1000 rows; a turn for each
        // row would slow a long check.
        if (looked % 1000 == 0) StepApp();
        ++looked;
    });
    summary.Result(withMessages, looked);
    checkFindings_ += withMessages;
    StepApp();
    SetLogStream(nullptr, true);

    // Existence section.
    Put(report.get(), kp::Lit("\r\n\r\n§ファイル存在チェック\r\n"));
    summary.Add(kp::Lit("ファイル存在チェック\n"));
    StepApp();
    IKCDBNode* tables = table_.get();
    struct Named {
        const char* folder;
        const char* column;
        const char* line;  // the report line's kind
    };
    // Opens each named column's file for each entry of a group. Findings count files and entries
    // count rows of the table, so one "cg" entry lacking both picture and thumbnail adds 2
    // findings and 1 entry.
    auto existence = [&](const char* label, const char* group, std::vector<Named> names) {
        summary.Add(kp::Lit(label));
        int32_t findings = 0;
        int32_t entries = 0;
        IKCDBNode* node = tables != nullptr ? tables->FindNode(group) : nullptr;
        if (node != nullptr) {
            KestCDBNodeEnum* position = node->BeginNodeEnum();
            while (IKCDBNode* entry = node->NextNode(position)) {
                ++entries;
                for (const Named& named : names) {
                    const std::string file = TextBelow(entry, named.column);
                    const std::string path = std::string(named.folder) + file;
                    // A name the stream manager refuses counts as missing.
                    if (KestOpenStream(path.c_str()).get() != nullptr) continue;
                    ++findings;
                    Put(report.get(), KestFormatMessage(kp::Lit("[ファイルが存在しない]:%s %s:%s:%s\n"), named.line,
                                                        entry->GetName(), file.c_str(),
                                                        TextBelow(entry, "info").c_str()));
                }
            }
            node->EndEnum(position);
        }
        summary.Result(findings, entries);
        checkFindings_ += findings;
    };
    existence("　　ＢＧ", "bg", {{"pic/", "filename", "BG"}});
    existence("　　ＣＧ", "cg", {{"pic/", "filename", "CG"}, {"pic/", "thumbnail", "Thumbnail"}});
    existence("　　ＳＴ", "stand", {{"pic/", "stx", "STAND"}});
    existence("　　音楽", "music", {{"music/", "filename", "MUSIC"}});

    // Unused section.
    Put(report.get(), kp::Lit("\r\n\r\n§ファイル未使用チェック\r\n"));
    summary.Add(kp::Lit("ファイル未使用チェック\n"));
    StepApp();
    StepApp();
    // Keys are gathered with their marks off before the rows are walked; what is still off
    // afterwards is unused.
    auto cgKeys = KeysOf(tables, "cg");
    auto bgKeys = KeysOf(tables, "bg");
    auto musicKeys = KeysOf(tables, "music");
    WalkAllRows([&](int32_t row, int32_t) {
        ref_ptr<KestMemStream> messages(new KestMemStream());
        // ClassifyRow may log here too; the messages go to a stream that is thrown away, so the
        // first pass's findings are not repeated.
        SetLogStream(messages.get(), false);
        ResetPageNodes();
        if (row % 200 == 0) StepApp();
        if (ClassifyRow() == 3 && currentFrame_ != nullptr && currentFrame_->file != nullptr) {
            const KestScScriptFile& file = *currentFrame_->file;
            MarkUsed(cgKeys, file.Text(KEST_SC_COL_CG, row));
            MarkUsed(bgKeys, file.Text(KEST_SC_COL_BG, row));
            const std::string music = file.Text(KEST_SC_COL_MUSIC, row);
            // Only the part before the first comma is the key: "12,80" marks "12". Without a
            // comma, find gives npos and the whole text is taken.
            MarkUsed(musicKeys, music.substr(0, music.find(',')));
        }
        SetLogStream(nullptr, false);
    });
    SetLogStream(nullptr, true);
    // Lists the keys without a mark. The count goes to the summary only; checkFindings_ is left
    // alone, so an unused entry does not raise the check's total.
    auto unused = [&](const char* label, const char* kind, const std::vector<std::pair<std::string, bool>>& keys) {
        summary.Add(kp::Lit(label));
        int32_t count = 0;
        for (const auto& [key, used] : keys) {
            if (used) continue;
            ++count;
            Put(report.get(), KestFormatMessage(kp::Lit("[ファイル未使用]:%s %s\n"), kind, key.c_str()));
        }
        Put(report.get(), "\n");
        summary.Result(count, static_cast<int32_t>(keys.size()));
    };
    unused("　　ＣＧ", "CG", cgKeys);
    unused("　　ＢＧ", "BG", bgKeys);
    unused("　　ＢＧＭ", "BGM", musicKeys);

    summary.Add(kp::Lit("終了\n"));
    StepApp();
    if (IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance)) {
        // Waits first until input is quiet, so a key still held from starting the check does not
        // close the summary at once; then waits for a new press. A failing frame ends either wait.
        while (input->AnyActivity()) {
            if (FAILED(KestRunFrame())) break;
        }
        while (!input->AnyPressed()) {
            if (FAILED(KestRunFrame())) break;
        }
    }

    // The report takes the place of an older "debug.txt" only when it was written whole.
    if (!report->Commit()) {
        KestReportFileFault("\"debug.txt\" cannot be written (" + kp::LastReplaceFailure() + "); the older file is kept");
        return E_FAIL;
    }
    return S_OK;
}
