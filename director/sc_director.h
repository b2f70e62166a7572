// The scene director interface: the scenario player hands it every page, choice menu and
// command word it does not know, and the director plays them on its stage. The engine's
// director (KestScDirector) implements it and the game derives its own director from that;
// callers use the operations virtually so that the game's replacements take effect.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"
#include "scenario/sc_result.h"

class IKScPlayer;
class IKCDBNode;
class IKStream;
class IKScLayer;
class KestSprite;
class KestScTextWindow;
class KestScMenuWindow;

class IKScDirector : public IUnknown {
public:
    // Builds the stage under the root job (root sprite, hot-key job, default layers). 0.
    virtual HRESULT Start() = 0;
    // Takes the stage down. 0.
    virtual HRESULT Stop() = 0;
    virtual bool IsStarted() = 0;
    // The stage's root sprite; null before the first Start.
    virtual KestSprite* GetRootSprite() = 0;
    // Keeps the player, creates the voice, music and standing-picture managers and registers
    // the system requests ("quit" among them). 0.
    virtual HRESULT Init(IKScPlayer* player) = 0;
    // Releases the managers and the player. 0.
    virtual HRESULT Term() = 0;
    // Fills a new, empty info tree of a save with what the save screen shows.
    virtual HRESULT FillSaveInfo(IKCDBNode* info) = 0;
    // Plays the player's current page; KEST_SC_SEQ_END when a request ended the sequence.
    virtual KEST_SC_SEQ_RESULT PlayPage() = 0;
    // Told the key of every label row that the execution passes; the answer is not used.
    virtual HRESULT ReservedA(const char* label) = 0;
    // Shows a choice menu and writes the picked item's id to the node's "result/id".
    virtual KEST_SC_SEQ_RESULT RunChoiceMenu(IKCDBNode* menu) = 0;
    // The script checker's pass over one built page; problems go to the player's Log. The
    // stream is the one the checker directs the Log into for the row (null outside the
    // checker); the engine's director writes through Log only. 0.
    virtual HRESULT CheckPage(IKScPlayer* player, IKCDBNode* page, IKStream* messages) = 0;
    // A command word the player's interpreter does not know ("sequence/command" with
    // "sequence/param" of the page node).
    virtual KEST_SC_SEQ_RESULT ExecCommand(IKCDBNode* page) = 0;
    // The backlog over the pages of the history node; the second argument is 0.
    virtual HRESULT ShowHistory(IKCDBNode* history, int32_t reserved) = 0;
    // Puts a page's planes on the stage without transition; returns the change flags.
    virtual uint32_t BuildPlanes(IKCDBNode* page) = 0;
    virtual KestScTextWindow* GetTextWindow() = 0;
    virtual KestScMenuWindow* GetMenuWindow() = 0;
    // Layers by name; the table owns them (no reference is added).
    virtual IKScLayer* CreateLayer(const char* name, int32_t order) = 0;
    virtual HRESULT RemoveLayer(const char* name) = 0;
    virtual IKScLayer* GetLayer(const char* name) = 0;
    virtual int32_t GetLayerCount() = 0;
    // The index-th layer in byte-wise ascending name order; null outside 0..count-1.
    virtual const char* GetLayerName(int32_t index) = 0;
    virtual IKScLayer* GetLayerAt(int32_t index) = 0;
    // Told that the player has applied the configuration.
    virtual void ReservedB() = 0;
    // Ends the current page wait.
    virtual void BreakWait() = 0;
    virtual ~IKScDirector() {}
};
