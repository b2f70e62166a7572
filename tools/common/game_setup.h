// The headless set-up of the game on a game folder, as the program's entry makes it: the
// interface manager, the application (AppClass, or a subclass a test gives) with the game's
// start-up record and "config.cfg", its engine services started (Init) and made the current
// application, then the game's init step (InitGame). The player is reached as the game
// reaches it (AvgGetScPlayer). kesttool's game commands and the game's tests use this one
// set-up; later parts of the session (director, toolbar) are added here as they are built.
//
// The saves ("save/", "savestream/", the global data in "save/") and "game.ini" are the
// folder's own, or (Saves::kCopy, what kesttool's previews use) a copy in a temporary folder,
// seeded with what the game reads of the folder's regular files there so that the screens show
// them (KestSaveCopyKind), and thrown away at the end: the folder's own stay byte for byte as
// they were. The copy is a folder of platform/own_temp_folder.h, so that a fatal end or an
// interrupt removes it too.
//
//   KestGameSetup game("/tmp/demo");            // a folder with module/ and the demo data
//   if (!game.Start(error)) ...;
//   IKScPlayer* player = AvgGetScPlayer();
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/app_class.h"

class KestInterfaceMng;

// What the copy of the saves does with a regular file of `size` bytes named `name`, in a save
// folder or (`inSaveFolder` false) "game.ini": the game reads only "*.sav" in its save folders
// (ASCII case ignored), so anything else there is left out; a file larger than any save the
// game reads (KEST_SAVE_MAX_FILE, above the settings reader's bound too) is linked, not copied:
// the game refuses it by its size, or reads it through the link as it would read the original,
// and a write replaces the link, never its target; every other file is copied with its holes
// kept (a sparse file stays sparse).
enum class SaveCopyKind { kCopied, kLinked, kLeftOut };
SaveCopyKind KestSaveCopyKind(const std::string& name, uint64_t size, bool inSaveFolder);

class KestGameSetup {
public:
    using AppMaker = std::function<AppClass*()>;
    enum class Saves { kFolder, kCopy };

    // The saves of the set-ups made from now on (kFolder at start).
    static void SetDefaultSaves(Saves saves);

    // `folder` is the host path of the game folder; `make` makes the application (AppClass
    // when empty).
    explicit KestGameSetup(const std::string& folder, AppMaker make = nullptr);
    // Stops the player, ends the application's services, lets go of everything.
    ~KestGameSetup();
    KestGameSetup(const KestGameSetup&) = delete;
    KestGameSetup& operator=(const KestGameSetup&) = delete;

    // Everything up to and including the init step; false (with why) when the application
    // cannot be made. The init step's result is kept (InitResult), a negative one included.
    // A close during the init step (an input script's close while the logo shows) is held
    // until the step has ended (KestAppBase::HoldQuit): the start runs whole, its result and its
    // boxes are those of a start without the close, and ClosedInStart() says so; the next
    // frame ends the run, so a caller plays nothing then.
    bool Start(std::string& error);
    // Only the engine's services, without the game's init step.
    bool StartEngine(std::string& error);
    // Only the application with its start-up record and settings, not started: a test then
    // runs it whole (App()->Run()), as the entry does.
    bool Prepare(std::string& error);

    // The saves of this set-up; before Prepare, StartEngine or Start.
    void SetSaves(Saves saves) { saves_ = saves; }

    AppClass* App() const { return app_.get(); }
    int32_t InitResult() const { return initResult_; }
    bool ClosedInStart() const { return closedInStart_; }
    // The clock when that close came (KestAppBase::QuitRequestedAt).
    uint32_t ClosedAt() const { return app_.get() != nullptr ? app_->QuitRequestedAt() : 0; }

private:
    bool CopySaves(std::string& error);

    std::string folder_;
    Saves saves_;
    std::string copy_;  // the temporary folder of the saves' copy, empty when none
    AppMaker make_;
    std::unique_ptr<KestInterfaceMng> mng_;
    ref_ptr<AppClass> app_;
    bool engineStarted_ = false;
    int32_t initResult_ = 0;
    bool closedInStart_ = false;
};
