// Settings files in INI form ("config.cfg"): a key "section/name" maps onto the INI section and
// the INI key, and values are read and written through the platform's profile functions.
// Shared by the application frame (screen mode, window position, module folder, Direct3D
// switches) and the game's start-up (archive folders).
#pragma once
#include <string>
#include <string_view>

class ConfigInfo {
public:
    // The settings file is looked for in the game folder only, and the profile functions
    // resolve a bare name there too, so the name is kept as given (null: empty, which makes
    // every read empty and every write do nothing).
    explicit ConfigInfo(const char* fileName);
    virtual ~ConfigInfo();

    // The value of "section/name": the section is the text before the first "/", the name the
    // text after it up to the first white-space character (each at most 255 bytes). Values
    // are at most 1023 bytes (a longer one is cut, and named once in the log); a missing key or
    // file reads as an empty text.
    std::string ReadSetting(const char* key) const;
    // Sets the value of "section/name" (same split). Nothing happens with an empty file name;
    // write failures are not reported.
    void WriteSetting(const char* key, std::string_view value) const;

    const std::string& GetPath() const { return path_; }

    // The split of a key into INI section and INI key; false for a key without "/".
    static bool SplitKey(std::string_view key, std::string& section, std::string& name);

private:
    std::string path_;
};

// Appends "\" to a non-empty folder name whose last character is neither "/" nor "\" (a
// trail byte of a double-byte character is not a separator); an empty name stays empty.
void KestAddPathSeparator(std::string& path);
