// The stream manager: every resource of the game is opened by a relative name such as
// pic/bg/bg01.pgx, never by a real path.
//
// Names: "\" and "/" both separate (never inside a double-byte character), runs of
// separators collapse, and everything up to the last "|" is ignored. A first segment written
// with a separator may be an alias standing for an ordered list of folders or archives. The
// walk goes through the game folder segment by segment; a segment that names a file while
// more segments follow is taken as an archive, and the walk goes on inside it (also into
// archives stored inside archives). Opened archives are kept in a cache of 20.
//
// Names that climb out of the game folder (a ".." segment, a leading separator, a drive
// colon) are refused; a leading "." segment (as in "./data/") stands for the game folder.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/object.h"
#include "data/stream.h"
#include "platform/types.h"

class IKArchive;
class KestStreamArchiveCache;

// Result kinds of IKStreamMng::Resolve (bit 1 set: a stream was found).
enum : int32_t {
    KEST_RESOLVE_NOTHING = 0,         // nothing usable
    KEST_RESOLVE_DISK_FOLDER = 1,     // the disk walk ended without a file
    KEST_RESOLVE_DISK_FILE = 2,       // a file on disk
    KEST_RESOLVE_ARCHIVE_FOLDER = 5,  // a folder inside an archive, or an archive itself
    KEST_RESOLVE_MEMBER = 6,          // a member of an archive
};

class IKStreamMng : public IUnknown {
public:
    // 0 and a new stream when the name resolves to a file or a member, else E_FAIL.
    virtual HRESULT Open(const char* name, IKStream** out) = 0;
    // The result kind of the name (aliases used, no stream opened).
    virtual int32_t Exists(const char* name) = 0;
    // Empties the alias's list, then AddPath.
    virtual HRESULT SetPath(const char* alias, const char* path) = 0;
    // Opens the name and reads it as an archive.
    virtual HRESULT OpenArchive(const char* name, IKArchive** out) = 0;
    virtual HRESULT Reserved() = 0;
    // Appends a folder or archive path (a "/" is added) to the alias's list; an empty path
    // adds nothing.
    virtual HRESULT AddPath(const char* alias, const char* path) = 0;
    virtual ~IKStreamMng() {}
    virtual int32_t Resolve(const char* name, IKStream** out, bool useAliases) = 0;
};

class KestStreamMng : public KestUnknown<IKStreamMng> {
public:
    static constexpr uint32_t kArchiveCacheLimit = 20;

    KestStreamMng();
    ~KestStreamMng() override;

    HRESULT Open(const char* name, IKStream** out) override;
    int32_t Exists(const char* name) override;
    HRESULT SetPath(const char* alias, const char* path) override;
    HRESULT OpenArchive(const char* name, IKArchive** out) override;
    HRESULT Reserved() override;
    HRESULT AddPath(const char* alias, const char* path) override;
    int32_t Resolve(const char* name, IKStream** out, bool useAliases) override;

    // The paths of an alias (tests, diagnostics); empty when the alias is unknown.
    std::vector<std::string> GetPaths(const std::string& alias) const;

    // Path helpers of the walk (exposed for tests).
    static void NormalizePath(std::string& path);
    static bool TakeSegment(std::string& rest, std::string& head);

private:
    int32_t WalkDisk(std::string head, std::string rest, IKStream** out);
    // `shown`: the archive's name as a report gives it (its path, nested members after a "/").
    int32_t WalkArchive(IKArchive* archive, std::string key, std::string rest, IKStream** out, std::string shown);
    // A new archive opened on `stream` and added to the cache under `key` (the callers have
    // looked the key up already). An archive that does not open is reported once, as `shown`.
    ref_ptr<IKArchive> OpenAndCache(const std::string& key, IKStream* stream, const std::string& shown);

    std::map<std::string, std::vector<std::string>> aliases_;
    std::set<std::string> refusedArchives_;  // keys of the archives reported as unreadable
    std::set<std::string> refusedAliases_;   // "<alias>\n<path>" of the alias paths reported
    std::unique_ptr<KestStreamArchiveCache> cache_;  // made on the first resolution
};

// Why a path given to an alias reads nothing because it is not there: "\"<first missing
// segment>\" does not exist (...)", or empty when it is (a folder, or a file read as an archive)
// or when the path is refused anyway (AddPath names that). The manager itself takes such a path
// without a word, since a folder may come later; a program's start names its own aliases.
std::string KestWhyAliasPathIsMissing(const std::string& path);

// Opens a resource through the published stream manager (created and published on first
// use); an empty reference when the name does not resolve to a stream.
ref_ptr<IKStream> KestOpenStream(const char* name);
