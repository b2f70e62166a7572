// The demo game's data: a complete game folder made from the sources under tools/demo/
// (UTF-8 tables, script and settings) and from pictures and glyph fonts drawn here, so that
// the game runs on it as is. `kesttool demo` and the game's tests use it.
//
// Two layouts of the same content: "folders" (every file under data/<folder>/) and
// "archives" (one archive per folder of config.cfg's "archive/" keys: data/<folder>.arc,
// the picture archive's "bg" and "parts" subtrees nested as archives, tables and scripts as
// ".bcs", the add-on with its "alias" member). Texts are written as code page 932.
//
// Run on an existing folder, it rewrites what it owns under data/, adds the settings keys
// missing from "config.cfg" and "game.ini" and keeps the values there, and never touches
// "save/", "savestream/" or logs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct KestDemoOptions {
    std::string sources;     // the tools/demo folder (host path)
    bool archives = false;   // archives layout (needs the cipher manager loaded)
    bool fonts = true;       // the two glyph fonts over the whole code page (about a second each)
    bool stands = true;      // the standing pictures (archives: need the cipher manager loaded)
};

struct KestDemoResult {
    std::vector<std::string> lines;  // "<name> <bytes>" per file written, "<name> kept"
    uint32_t files = 0;              // files written
    uint64_t bytes = 0;              // their bytes
};

// Writes the game folder (host path, created when missing). False with a one-line error.
bool KestWriteDemoGame(const std::string& folder, const KestDemoOptions& options, KestDemoResult& result,
                       std::string& error);

// The demo's background pictures by number of its background table, as drawn (0xAARRGGBB,
// 800 x 600): tests compare frames with them.
std::vector<uint32_t> KestDemoBackground(int32_t number);

// The package to install when the glyph fonts cannot be made.
inline constexpr const char* KEST_DEMO_FONT_PACKAGE = "fonts-ipafont-gothic";
