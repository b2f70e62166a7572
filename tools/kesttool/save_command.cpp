// kesttool save info <file>              the header fields, the thumbnail size, the holds and the
//                                        info dump
// kesttool save dump <file>              the holds and the text dump of the body (the play state)
// kesttool save thumb <file> <out.png>   the thumbnail as a PNG
//
// Works on any application's save: the application name is shown, not compared. The body is
// deciphered with the cipher module (module/secure.dll of the game folder, see cipher_setup.h).
// A file that is no save, whose checksum does not match (the header's, or the sum the info
// block keeps of the blocks after it: "<file>: body checksum mismatch"), or whose blocks are cut
// or damaged gives one "kesttool: ..." line and status 1 (a key nested past the database's bound: "<file>:
// a key is too deeply nested: more than 256 levels"). Nothing is written but the answer (no log).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/face_marks.h"
#include "core/report.h"
#include "data/cdb.h"
#include "data/cdb_depth.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "data/secure.h"
#include "platform/text.h"
#include "render/bg.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_save_file.h"
#include "scenario/sc_save_holds.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/picture_file.h"

namespace {

void Print(const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

void PrintDump(IKCDBNode* node) {
    ref_ptr<KestMemStream> text(new KestMemStream());
    node->Dump(text.get(), 1);
    std::string bytes(text->GetSize(), '\0');
    text->Seek(0);
    text->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const std::string utf8 = kesttool::EchoLines(KestTextForPerson(bytes));
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

// The held characters the save keeps, as the load reads them: "holds <n>" and a line per hold
// ("hold "<name>" at <x>,<y>, <ms> ms left"), a line per entry the load leaves out, or "holds not
// kept" for a save written before saves kept them. Names are the save's (code page 932).
void PrintHolds(IKCDBNode* info) {
    const auto line = [](const std::string& cp932) { Print(kesttool::EchoLines(KestTextForPerson(cp932))); };
    std::vector<KestSaveHold> holds;
    std::vector<std::string> dropped;
    if (!KestReadSaveHolds(info, holds, &dropped)) {
        line("holds not kept (a save written before saves kept them)");
        return;
    }
    line("holds " + std::to_string(holds.size()));
    for (const KestSaveHold& hold : holds) {
        line("hold " + KestScQuoted(hold.name) + " at " + std::to_string(hold.x) + "," + std::to_string(hold.y) + ", " +
             std::to_string(hold.ms) + " ms left");
    }
    for (const std::string& text : dropped) line("holds: " + text);
}

// The message for a block that did not read: the shape of a key in its image when that was the
// cause (the same words as `cdb dump` gives), else the reader's cause (the game's words: "body
// checksum mismatch" for a save changed after it was written).
std::string BlockFault(const std::string& path, const std::string& cause) {
    const std::string refusal = KestCDBRefusal();
    return path + ": " + (refusal.empty() ? cause : refusal);
}

// A save file read into memory with its header checked (magic and checksum; any application).
struct SaveFile {
    std::vector<uint8_t> bytes;
    ref_ptr<KestMemStream> stream;
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
    KestSaveHeaderFields fields;
};

bool OpenSave(const std::string& path, SaveFile& save, std::string& error) {
    if (!kesttool::ReadFile(path, save.bytes, {KEST_SAVE_MAX_FILE, kKestSaveBoundName})) {
        error = kesttool::CannotRead(path);
        return false;
    }
    if (save.bytes.size() > 0xFFFFFFF0ull) {
        error = path + " is too large";
        return false;
    }
    if (save.bytes.size() < KEST_SC_SAVE_HEADER_SIZE ||
        std::memcmp(save.bytes.data(), kKestSaveMagic, KEST_SAVE_MAGIC_SIZE) != 0) {
        error = path + ": not a save file (bad magic)";
        return false;
    }
    save.stream = new KestMemStream(save.bytes.data(), static_cast<uint32_t>(save.bytes.size()));
    std::string why;
    if (FAILED(KestCheckSaveHeader(save.stream.get(), save.header, nullptr, &why))) {
        error = path + ": " + why;
        return false;
    }
    save.fields = KestParseSaveHeader(save.header);
    return true;
}

// The info and thumbnail blocks as the game reads them (the info block's sum checks the blocks
// after it); with `keepThumb` the thumbnail is made.
bool ReadFront(const std::string& path, SaveFile& save, ref_ptr<IKCDBNode>& info, bool keepInfo, ref_ptr<IKBg>& thumb,
               bool keepThumb, std::string& error) {
    std::string why;
    KestCDBClearRefusal();
    if (FAILED(KestReadSaveInfoBlock(save.stream.get(), save.header, !keepInfo, info, &why)) ||
        FAILED(KestReadSaveThumbBlock(save.stream.get(), save.header, !keepThumb, thumb, &why))) {
        error = BlockFault(path, why.empty() ? "info or thumbnail block cut or damaged" : why);
        return false;
    }
    return true;
}

bool ReadBody(const std::string& path, SaveFile& save, ref_ptr<IKCDBNode>& info, ref_ptr<IKCDBNode>& body,
              std::string& error) {
    ref_ptr<IKBg> thumb;
    if (!ReadFront(path, save, info, true, thumb, false, error)) return false;
    if (!kesttool::PrepareDataKeys(error, true)) return false;
    ref_ptr<IKSecureMng> ciphers = KestCreateSaveCiphers();
    KestCDBClearRefusal();
    std::string why;
    if (FAILED(KestReadSaveBodyBlock(save.stream.get(), save.header, ciphers.get(), body, &why))) {
        error = BlockFault(path, why.empty() ? "body cut or damaged" : why);
        return false;
    }
    return true;
}

int Info(const std::string& path) {
    SaveFile save;
    std::string error;
    if (!OpenSave(path, save, error)) return kesttool::Fail(error);
    ref_ptr<IKCDBNode> info;
    ref_ptr<IKBg> thumb;
    if (!ReadFront(path, save, info, true, thumb, false, error)) return kesttool::Fail(error);
    const uint32_t left = save.stream->GetSize() - save.stream->Tell();
    if (save.fields.storedSize > left) return kesttool::Fail(path + ": body past the end");
    const KestSaveHeaderFields& f = save.fields;
    Print("app " + kp::SjisToUtf8Lossy(f.appName));
    Print("title " + KestTextForPerson(f.title));
    Print("checksum ok");
    Print("body " + std::to_string(f.plainSize) + " bytes, stored " + std::to_string(f.storedSize));
    Print("info " + std::to_string(f.infoSize) + " bytes");
    Print(f.cx > 0 && f.cy > 0 ? "thumbnail " + std::to_string(f.cx) + " x " + std::to_string(f.cy) : "thumbnail none");
    PrintHolds(info.get());
    if (info) PrintDump(info.get());
    return 0;
}

int Dump(const std::string& path) {
    SaveFile save;
    std::string error;
    ref_ptr<IKCDBNode> info;
    ref_ptr<IKCDBNode> body;
    if (!OpenSave(path, save, error) || !ReadBody(path, save, info, body, error)) return kesttool::Fail(error);
    PrintHolds(info.get());
    PrintDump(body.get());
    return 0;
}

int Thumb(const std::string& path, const std::string& out) {
    SaveFile save;
    std::string error;
    if (!OpenSave(path, save, error)) return kesttool::Fail(error);
    ref_ptr<IKCDBNode> info;
    ref_ptr<IKBg> thumb;
    if (!ReadFront(path, save, info, false, thumb, true, error)) return kesttool::Fail(error);
    if (!thumb) return kesttool::Fail(path + " has no thumbnail");
    if (!kesttool::WritePictureFile(thumb.get(), out, error)) return kesttool::Fail(error);
    return 0;
}

int RunSave(const kesttool::Args& a) {
    // Inspection writes nothing but its answer: the readers' "save file refused" lines would
    // otherwise land in the log of whichever game folder the cipher module came from.
    KestSystemLog().SetFileOutput(false);
    if (a.size() == 2 && a[0] == "info") return Info(a[1]);
    if (a.size() == 2 && a[0] == "dump") return Dump(a[1]);
    if (a.size() == 3 && a[0] == "thumb") return Thumb(a[1], a[2]);
    return kesttool::UsageError("save");
}

}  // namespace

KESTTOOL_COMMAND("save", "save info <file> | save dump <file> | save thumb <file> <out.png>",
                 "Shows a save file's header, its play state or its thumbnail.\n"
                 "info: Shows a save file's header fields, thumbnail size, held characters and information.\n"
                 "dump: Prints the held characters and the play state a save file holds.\n"
                 "thumb: Writes a save file's thumbnail as a PNG.",
                 "save info demo/save/data001.sav\n"
                 "save dump demo/save/data001.sav\n"
                 "save thumb demo/save/data001.sav thumb.png",
                 RunSave);
