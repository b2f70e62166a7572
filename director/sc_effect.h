// KestScEffect: the page effects that outlive one effect line (a tracked or looping sound, the
// lowering of a sound while a character speaks, a shake with an id, the distortion). Each is a
// job under the director's root sprite, made by KestScDirector::CreateEffect for a continual
// entry of the page and kept in the director's running-effect table; every page hands it its
// entry again through Setup, and Setup(nullptr, page) asks it to finish. Also the two sound
// effects Effect_Se and SEAutoFader, and the bounded number readers every effect shares.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/job.h"
#include "platform/types.h"

class IKCDBNode;
class KestScDirector;

class KestScEffect : public KestJob {
public:
    KestScEffect() = default;
    ~KestScEffect() override = default;

    // Keeps the command word and the director (not counted: the director outlives its effects).
    virtual HRESULT SetName(const char* name, KestScDirector* director);
    // Configures from the continual entry; a null entry is the end request.
    virtual HRESULT Setup(IKCDBNode* entry, IKCDBNode* page) = 0;

    const char* GetName() const { return name_.c_str(); }

protected:
    // The player's current page entry "effect/continual/<name>", or null.
    IKCDBNode* FindCurrentEntry(const std::string& name);

    std::string name_;
    KestScDirector* director_ = nullptr;
};

// "se" and "se_loop": one sound effect with a fade-in, a fade-out and the entry's "usr/ctrl_id".
class Effect_Se : public KestScEffect {
public:
    Effect_Se();
    void OnAttachedToRoot() override;
    void OnFrame() override;
    void OnDetach() override;
    HRESULT Setup(IKCDBNode* entry, IKCDBNode* page) override;

    // The fade-out of a running sound ("se_stop").
    void SetFadeOut(int32_t ms) { fadeOut_ = ms; }
    int32_t GetState() const { return counter_.GetUserValue(); }

    // The volumes of the two fades at t ms (single precision, truncated toward zero).
    static int32_t FadeInVolume(int32_t volume, int32_t t, int32_t fadeIn);
    static int32_t FadeOutVolume(int32_t current, int32_t t, int32_t fadeOut);

private:
    void WriteCtrlId(int32_t id);

    std::string file_;
    std::string entryName_;
    KestTimeCounter counter_;  // user value: the state 0..6
    int32_t volume_ = 0;
    int32_t currentVolume_ = 0;
    int32_t fadeIn_ = 0;
    int32_t fadeOut_ = 1000;
    uint8_t loop_ = 0;
    int32_t soundId_ = -1;
    uint8_t stopRequest_ = 0;
};

// "se_auto_mute": lowers another entry's sound while a given speaker talks.
class SEAutoFader : public KestScEffect {
public:
    SEAutoFader();
    void OnFrame() override;
    void OnDetach() override;
    HRESULT Setup(IKCDBNode* entry, IKCDBNode* page) override;

private:
    std::string trueName_;
    std::string target_;
    KestTimeCounter counter_;  // user value: 0 normal, 1 lowered
    int32_t targetId_ = -1;
    int32_t startVolume_ = 0;
    int32_t currentVolume_ = 0;
    int32_t pending_ = 2;  // 2: none
};

// A String value of the node, or "" when absent or of another type (nothing is created).
std::string KestEffectText(IKCDBNode* node, const char* path);

// Numbers of effect parameters: number(text) as the effect lines read it (saturating), held
// to [lo, hi]; a clamped value writes one line naming what and the text to "log_system.txt".
int32_t KestEffectNumber(const char* text);
int32_t KestEffectBounded(const char* what, const char* text, int32_t lo, int32_t hi);
// A value already read, held to [lo, hi] with the same log line.
int32_t KestEffectClamp(const char* what, int32_t value, int32_t lo, int32_t hi);
// "%d,%d,%d" as sscanf reads it (the first field that is not a number stops the reading and
// the rest stay 0), each number saturating. A text with something unread logs one line (once
// for the run; the effect line's check names it with its row).
void KestEffectReadTriple(const char* what, const char* text, int32_t out[3]);
// The same reading without a log: the numbers in `out`, and the part of the text left unread
// (blanks around it trimmed; empty when the whole text was read).
std::string KestEffectTripleRead(const char* text, int32_t out[3]);

constexpr int32_t kEffectMaxMs = 3600000;

// The nine arguments of a "macro" line's "param" text, read as
// "%[^,],%[^,],%[^,],%[^,],%[^,],%[^,],%[^,],%[^,],%s" reads them (an empty field ends the
// reading; the ninth takes the rest up to white space), each cut to 1023 bytes at a character
// boundary. Unread arguments are empty.
// Answers the text it leaves unread (blanks around it trimmed; empty when all was read): after an
// empty field, past a field's 1023 bytes, after the ninth value's first blank.
std::string KestReadMacroArgs(const char* text, std::string out[9]);

// The checks of one effect line, as both modes make them: reads "command" and the String
// values of "param" into word and params, applies the word's defaults, reports missing and
// malformed parameters through the director. E_FAIL on a missing required parameter; action is
// the word's place in the interpreter's table, -1 for an empty or unknown word. A word or a
// parameter name the table lacks, and a number read otherwise than written
// (KestEffectLineReadings), is reported through the director with checkOnly, else logged with
// the player's row.
HRESULT KestScEffectLineCheck(KestScDirector* director, IKCDBNode* line, std::string& word,
                              std::map<std::string, std::string>& params, int32_t* action, bool checkOnly);
// The files a line names that the game folder cannot give, as a page check sees them before any
// play: an "se" or "se_loop" sound (KestSoundFaultLine's causes), an "s_fade" rule picture. A
// play names the one that fails where it fails, with its row, in the same words.
std::vector<std::string> KestEffectLineFileFaults(KestScDirector* director, IKCDBNode* line);
// A page's effect lines, the children of its "effect/line" node, in the order written: the
// page reader keys them 0, 1, 2, ... as the cell gives them, and the node's own enumeration
// order (a hash order once the node has grown) is another, which would play a writer's staging
// out of order. A child whose name is no such number follows in the node's order. The lines
// are held while the caller runs them (a line may change the page).
std::vector<ref_ptr<IKCDBNode>> KestWrittenEffectLines(IKCDBNode* lines);
