/*
 * Readies the key material for the data subcommands: it settles the game folder, loads the cipher
 * module if asked, then reads the config keys, and a failed step ends the run with a message in
 * `error`.
 */
#include "tools/kesttool/cipher_setup.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/data_keys.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tools/common/tool_modules.h"

namespace kesttool {

bool PrepareDataKeys(std::string& error, bool cipher) {
    IKInterfaceMng* mng = KestGetInterfaceMng();
    if (mng == nullptr) {
        error = "the interface manager is not available";
        return false;
    }
    // A factory already registered skips the whole search, so the game folder stays as it was.
    if (mng->GetFactory(CLSID_KestSecureMng) == nullptr) {
        namespace fs = std::filesystem;
        const std::string secure = std::string(kKestModuleFolder) + kKestSecureModule;
        std::vector<std::string> candidates;
        const char* env = std::getenv("KEST_GAME_DIR");
        if (env != nullptr && *env != '\0') {
            // A set variable is the sole candidate: the built folders are not tried after it.
            candidates.emplace_back(env);
        } else {
            candidates = KestBuiltGameFolders();
        }
        bool loaded = false;
        for (const std::string& dir : candidates) {
            std::error_code ec;
            if (!fs::is_regular_file(fs::path(dir) / secure, ec)) continue;
            // Set before the load, since LoadModule gets only the relative name; a failed load
            // moves on to the next candidate.
            kp::SetGameDir(fs::weakly_canonical(dir, ec).string());
            if (!cipher || mng->LoadModule(secure.c_str()) >= 0) {
                loaded = true;
                break;
            }
        }
        // Without `cipher`, finding no folder is no error and the keys are still read.
        if (!loaded && cipher) {
            error = "cannot load " + secure + " (set KEST_GAME_DIR to the game folder)";
            return false;
        }
    }
    if (!KestLoadDataKeysFromConfig()) {
        error = "config.cfg holds a malformed archive/ or seal/ key";
        return false;
    }
    return true;
}

std::string HostToCp932(const std::string& utf8, bool& ok) {
    std::string out;
    ok = kp::Utf8ToSjis(utf8, out);
    return out;
}

}  // namespace kesttool
