// The save file: a 620-byte header, the info block (a "CDBD" image of what the save screen
// shows), the thumbnail's pixel words and the body block (the "CDBD" image of the play state,
// LZSS-packed, then passed through four ciphers). One module shared by the player, kesttool
// and the fuzz target, so that every reader checks the same things.
//
//   uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
//   if (SUCCEEDED(KestCheckSaveHeader(stream, header, appName))) ... KestReadSaveBodyBlock(...)
//
// Save files are shared between users, so everything after the magic is untrusted: every size
// is checked against the bytes the stream still holds before anything is allocated, and a
// damaged block is refused as a whole (E_FAIL, nothing handed out).
#pragma once
#include <cstdint>
#include <string>

#include "core/object.h"
#include "platform/types.h"
#include "scenario/sc_player.h"

class IKBg;
class IKCDBNode;
class IKSecureMng;
class IKStream;

// The header's fields and their offsets.
constexpr uint32_t KEST_SAVE_MAGIC_SIZE = 20;
constexpr uint32_t KEST_SAVE_APP_OFFSET = 20;
constexpr uint32_t KEST_SAVE_TITLE_OFFSET = 276;
constexpr uint32_t KEST_SAVE_NAME_SIZE = 256;
constexpr uint32_t KEST_SAVE_CHECKSUM_OFFSET = 532;  // the sum covers the bytes before it
constexpr uint32_t KEST_SAVE_PLAIN_OFFSET = 536;
constexpr uint32_t KEST_SAVE_STORED_OFFSET = 540;
constexpr uint32_t KEST_SAVE_KEYS_OFFSET = 544;      // four 16-byte key blocks
constexpr uint32_t KEST_SAVE_INFO_OFFSET = 608;
constexpr uint32_t KEST_SAVE_CX_OFFSET = 612;
constexpr uint32_t KEST_SAVE_CY_OFFSET = 616;

// Limits of the readers: a thumbnail side, the body's plain size (the LZSS codec expands at
// most nine times), and the whole file. No save the game writes comes near the last (its
// thumbnail holds at most 64 MiB, its body at most 64 MiB before packing): a larger file is
// refused by its size before anything of it is read, and the previews' copy of the saves
// leaves such a file's bytes where they are.
constexpr int32_t KEST_SAVE_MAX_THUMB_SIDE = 4096;
constexpr uint32_t KEST_SAVE_MAX_PLAIN = 64u << 20;
constexpr uint64_t KEST_SAVE_MAX_FILE = 256u << 20;
// What the bound is for, in its refusal (KestSizeRefusal): "larger than any save (...)".
inline constexpr const char* kKestSaveBoundName = "any save";

extern const char kKestSaveMagic[KEST_SAVE_MAGIC_SIZE + 1];  // "SAVEDATA_Ver_2.00 \r\n"

// The header's fields as numbers and texts (texts up to their first zero byte).
struct KestSaveHeaderFields {
    std::string appName;
    std::string title;
    uint32_t checksum = 0;
    uint32_t plainSize = 0;
    uint32_t storedSize = 0;
    uint32_t infoSize = 0;
    int32_t cx = 0;
    int32_t cy = 0;
};
KestSaveHeaderFields KestParseSaveHeader(const uint8_t* header);
// Σ i × byte[i] over bytes 0..531, modulo 2^32.
uint32_t KestSaveChecksum(const uint8_t* header);

// What one save holds. The info tree may be null (written as an empty tree); the thumbnail
// is written at its own size (null: none).
struct KestSaveContent {
    std::string appName;
    std::string title;
    IKCDBNode* body = nullptr;
    IKCDBNode* info = nullptr;
    IKBg* thumbnail = nullptr;
};

// Writes the whole save; the four key blocks come from `ciphers`. The info block carries the
// body check (sc_save_check.h), put into the given tree for the write and taken out after.
// E_FAIL when any step or any write fails (the stream may then hold a part of the save).
HRESULT KestWriteSave(IKStream* out, const KestSaveContent& content, IKSecureMng* ciphers);

// Reads the 620-byte header into `header` and checks the file's size, the magic, the checksum
// and, unless `appName` is null, the application name. E_FAIL otherwise, with the cause in
// plain words in `why` when it is not null (nothing is logged: a listing of saves checks every
// header).
HRESULT KestCheckSaveHeader(IKStream* in, uint8_t* header, const char* appName, std::string* why = nullptr);
// The blocks after a checked header, read in order. With `skip` the block is not handed out
// (its size still checked against the stream). The info block is always read: when it holds
// the body check (sc_save_check.h), the bytes after it are summed and a save changed after it
// was written is refused ("body checksum mismatch"), and so is a save whose header says it was
// written with the check when its info block holds none; the tree handed out is without the
// check. This is the one decision of every reader: the save and load screens, the quick load,
// the restore and kesttool's save and trace commands.
// The info tree is null for an info size of 0, the picture null without a thumbnail. A refused block is logged ("save file refused: ...")
// and its cause also goes to `why` when it is not null.
HRESULT KestReadSaveInfoBlock(IKStream* in, const uint8_t* header, bool skip, ref_ptr<IKCDBNode>& info,
                              std::string* why = nullptr);
HRESULT KestReadSaveThumbBlock(IKStream* in, const uint8_t* header, bool skip, ref_ptr<IKBg>& picture,
                               std::string* why = nullptr);
HRESULT KestReadSaveBodyBlock(IKStream* in, const uint8_t* header, IKSecureMng* ciphers, ref_ptr<IKCDBNode>& body,
                              std::string* why = nullptr);

// A cipher manager made through the interface manager (empty when the module is missing).
ref_ptr<IKSecureMng> KestCreateSaveCiphers();

