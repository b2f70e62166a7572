// Save files for tests and benchmarks, written by the player's own SaveToFile: each save
// carries the chosen chapter title, page text and event picture number in its info tree
// ("/chaptor/title", "page/text/text", "/page/plane/cg/no"), a thumbnail of one colour, and
// the chosen last-write time (set through the standard library after the write).
//
//   KestSaveFixture save;
//   save.path = "save/data007.sav";
//   save.chapterTitle = kp::Lit("第一話");
//   save.unixTime = 1204708020;     // 2008-03-05 09:07 UTC
//   if (!KestWriteFixtureSaves(player, {save}, error)) ...
//
// The player must have an empty call stack: the saves are written during the start of a run
// (with a director of the fixture's own) that has nothing to play.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IKScPlayer;

struct KestSaveFixture {
    std::string path;          // game-folder relative, CP932
    std::string chapterTitle;  // CP932; empty: no title
    std::string pageText;      // CP932
    int32_t cg = 0;            // the page's event picture number (0: none)
    const char* title = nullptr;  // the header's title (null: the default "SaveData")
    int64_t unixTime = 0;      // the file's last write, seconds since 1970 UTC (0: left as written)
    uint32_t thumbnailColour = 0xFF806040;  // the captured screen's colour (0: no capture)
};

// Writes every save; false with a reason when the player cannot write one.
bool KestWriteFixtureSaves(IKScPlayer* player, const std::vector<KestSaveFixture>& saves, std::string& error);
// Sets a file's last write time (host path).
bool KestSetFileUnixTime(const std::string& hostPath, int64_t unixTime);
