/*
 * Keeps one interface manager in a function static, registering the classes at every call, and
 * builds demo folders whose copying throws when a part is missing.
 */
#include "tools/common/bench_engine.h"

#include <random>
#include <string>

#include "core/class_registry.h"

KestInterfaceMng& KestBenchEngine() {
    static KestInterfaceMng mng;
    KestRegisterEngineClasses();
    return mng;
}

KestBenchDemoCopy::KestBenchDemoCopy(const char* tag) {
    namespace fs = std::filesystem;
    const fs::path game = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "game";
    // The random number keeps runs with the same tag apart.
    path = fs::temp_directory_path() / (std::string("kest-bench-") + tag + "-" + std::to_string(std::random_device()()));
    fs::remove_all(path);
    fs::create_directories(path);
    for (const char* part : {"config.cfg", "game.ini", "data", "module"}) {
        fs::copy(game / part, path / part, fs::copy_options::recursive);
    }
}

KestBenchDemoCopy::~KestBenchDemoCopy() {
    // The error code form does not throw on a failed removal, which would end the program from a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}
