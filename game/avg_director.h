// AvgDirector: the game's scene director. The engine director plays the pages; the game's
// one adds its text and choice menu windows as the stage's windows, registers the game's named
// requests ("system" opens the system menu through ShowSystemMenu; "save", "load", "config",
// "volume", "return", "RCsys", "qsave", "qload" go to their handlers), and writes the page and
// the chapter into every save's information. One director serves one game session.
//
//   ref_ptr<AvgDirector> director(new AvgDirector(false));
//   director->Start();
//   player->Run(director.get());
//   director->Stop();
#pragma once
#include <cstdint>

#include "data/stream.h"
#include "director/kest_sc_director.h"
#include "game/menu_window.h"
#include "game/text_window.h"

class AvgDirector : public KestScDirector {
public:
    // testMode: set by the script check, the debug receiver and the gallery's replay; kept,
    // read by nothing.
    explicit AvgDirector(bool testMode);
    ~AvgDirector() override;

    HRESULT Init(IKScPlayer* player) override;
    HRESULT FillSaveInfo(IKCDBNode* info) override;
    KEST_SC_SEQ_RESULT ExecCommand(IKCDBNode* command) override;
    HRESULT CreateDefaultLayers() override;
    HRESULT RemoveDefaultLayers() override;
    // Opens the system menu at the toolbar; continues the sequence after it has closed.
    virtual KEST_SC_SEQ_RESULT ShowSystemMenu(const char* name, const char* param, IKScPlayer* player);

    AVG_TextWindow* GetAvgTextWindow() { return avgTextWindow_.get(); }
    AVG_MenuWindow* GetAvgMenuWindow() { return avgMenuWindow_.get(); }
    bool IsTestMode() const { return testMode_; }
    // The resume point of a chapter left for the gallery: a save stream, or empty. Nothing
    // stores one yet, so the session's return after the gallery shows its error box.
    ref_ptr<IKStream> GetResumeStream() { return resumeStream_; }

private:
    KEST_SC_SEQ_RESULT HandleSystemRequest(const char* name, const char* param, IKScPlayer* player);

    ref_ptr<AVG_TextWindow> avgTextWindow_;
    ref_ptr<AVG_MenuWindow> avgMenuWindow_;
    bool testMode_;
    ref_ptr<IKStream> resumeStream_;
};
