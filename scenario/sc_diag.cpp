// KestScenario's script diagnostics: messages with the position of the current script line,
// the log stream, and the state report of the call stack, pages, backlog and nodes.
#include <cstdarg>
#include <string>

#include "data/file_stream.h"
#include "data/mem_stream.h"
#include "platform/echo_text.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"

namespace {

// A string value looked up without creating it; "" when missing or of another type.
const char* FindText(IKCDBNode* node, const char* path) {
    if (node == nullptr) return "";
    IKCDBData* value = node->GetData(path);
    if (value == nullptr || value->GetType() != KEST_CDB_STRING) return "";
    return static_cast<IKCDBDataString*>(value)->Get();
}

void Put(IKStream* stream, const std::string& text) {
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
}

void DumpSection(IKStream* stream, const char* header, IKCDBNode* node) {
    if (node == nullptr) return;
    Put(stream, kp::Lit(header));
    node->Dump(stream, 0);
}

}  // namespace

std::string KestScenario::FramePrefix() const {
    const KestScCallFrame* frame = currentFrame_;
    if (frame == nullptr) return std::string();
    if (frame->file == nullptr) return KestFormatMessage("[memory(%d):%d] ", frame->row, frame->line);
    return KestFormatMessage("[%s(%d):%d] ", frame->file->name.c_str(), frame->row, frame->line);
}

std::string KestScenario::NoteError(std::string text) {
    if (++errorsWithoutPage_ == kErrorStopCount) {
        errorStopPrefix_ = FramePrefix();
        errorStopPosition_ = FramePosition();
    }
    return kp::CapText(text, kp::ShownCode::Cp932, kMessageTextBytes);
}

bool KestScenario::ErrorsStopRun() {
    if (errorsWithoutPage_ < kErrorStopCount) return false;
    const std::string what = KestFormatMessage("%d errors without a page", static_cast<int32_t>(kErrorStopCount));
    // A nested run (a page's macro) ends alone: the play goes on with the page that called it,
    // so the stop is no stop of the play.
    const bool nested = runDepth_ > 1;
    // A log line, not one more box: the player has just answered ten.
    const std::string line = errorStopPrefix_ + what + (nested ? ": the macro's run ends" : ": the play ends");
    if (IKStream* stream = logStream_.get()) Put(stream, line + "\r\n");
    KestSystemLog().Print(line);
    if (!nested) spinReport_ = errorStopPosition_ + ": " + what;
    return true;
}

void KestScenario::Log(const char* text) {
    const std::string line = FramePrefix() + NoteError(text != nullptr ? text : "");
    if (IKStream* stream = logStream_.get()) Put(stream, line + "\r\n");
    if (logToErrorBox_) KestWarning().Print(line);
}

void KestScenario::ReportCut(const std::string& message) {
    LogRowLoss(message);
    Log(message.c_str());
}

void KestScenario::LogRowLoss(const std::string& message) {
    // Once per row and cause for the run: a loop passes the same row again and again, and its
    // cells and parameters say the same each time.
    const std::string where = FramePosition();
    const std::string line = (where.empty() ? std::string("memory") : where) + ": " + message;
    if (KestFirstTimeInRun("row loss:" + line)) KestSystemLog().Print(line);
}

std::string KestScenario::FramePosition() const {
    const KestScCallFrame* frame = currentFrame_;
    if (frame == nullptr || frame->file == nullptr) return std::string();
    return KestFormatMessage("%s(%d)", frame->file->name.c_str(), frame->row);
}

void KestScenario::ReportError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string message = KestFormatMessageV(format, args);
    va_end(args);
    KestWarning().Print(NoteError(message));
}

void KestScenario::LogError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string message = KestFormatMessageV(format, args);
    va_end(args);
    Log(message.c_str());
}

void KestScenario::SetLogStream(IKStream* stream, bool toErrorBox) {
    logStream_.reset(stream);
    logToErrorBox_ = toErrorBox ? 1 : 0;
}

HRESULT KestScenario::WriteStateReport(IKStream* stream, uint32_t flags) {
    if (stream == nullptr) return E_FAIL;
    if (flags & KEST_SC_REPORT_SEQUENCE) {
        Put(stream, kp::Lit("\n[シーケンス情報]\n"));
        // The chapter title is looked up, never created, so a report changes no state.
        const std::string chapter = KestFormatMessage(kp::Lit(" （章タイトル:\"%s\"） \n"),
                                                      FindText(local_.get(), "system/chaptor/title"));
        int32_t i = 0;
        for (const KestScCallFrame& frame : callStack_) {
            const bool top = &frame == &callStack_.back();
            const char* format = top ? kp::Lit("[★%02d] ラベル:") : kp::Lit("[  %02d] ラベル:");
            std::string line = KestFormatMessage(format, i);
            line += frame.label.key;
            line += KestFormatMessage(kp::Lit(" 行番号:%d"), frame.line);
            Put(stream, line + chapter);
            ++i;
        }
    }
    if (flags & KEST_SC_REPORT_PAGE) DumpSection(stream, "\n[現在のページ情報]\n", pages_.current.get());
    if (flags & KEST_SC_REPORT_PREV_PAGE) DumpSection(stream, "\n[一つ前のページ情報]\n", pages_.previous.get());
    if (flags & KEST_SC_REPORT_HISTORY) {
        Put(stream, kp::Lit("\n[ヒストリー要約]\n"));
        int32_t i = 0;
        for (const ref_ptr<IKCDBNode>& entry : backlog_) {
            if (i == 10) break;
            std::string line = KestFormatMessage("[%02d]", i);
            line += FindText(entry.get(), "text/name");
            line += kp::Lit("　");
            line += FindText(entry.get(), "text/text");
            Put(stream, line + "\n");
            ++i;
        }
    }
    if (flags & KEST_SC_REPORT_LOCAL) DumpSection(stream, "\n[ローカルCDB]\n", local_.get());
    if (flags & KEST_SC_REPORT_GLOBAL) DumpSection(stream, "\n[グローバルCDB]\n", global_.get());
    if (flags & KEST_SC_REPORT_TABLE) DumpSection(stream, "\n[テーブルCDB]\n", table_.get());
    if (flags & KEST_SC_REPORT_SETTINGS) DumpSection(stream, "\n[システムCDB]\n", settings_.get());
    return S_OK;
}

HRESULT KestScenario::WriteStateReportToFile(const char* path, uint32_t flags) {
    ref_ptr<KestFileStream> file(new KestFileStream());
    // A report that cannot be written is a failure, not a success without a file.
    if (path == nullptr || !file->Open(path, "wb")) return E_FAIL;
    const HRESULT result = WriteStateReport(file.get(), flags);
    if (FAILED(result)) {
        file->Discard();
        return result;
    }
    return file->Commit() ? S_OK : E_FAIL;
}

void KestDebugOutputNode(IKCDBNode* node) {
    if (node == nullptr) return;
    ref_ptr<KestMemStream> stream(new KestMemStream());
    node->Dump(stream.get(), 0);
    std::string text(stream->GetSize(), '\0');
    stream->Seek(0);
    if (!text.empty()) stream->Read(text.data(), static_cast<uint32_t>(text.size()));
    KestTrace().Print(text);
}
