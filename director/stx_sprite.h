// KestStxSprite: a standing picture on the stage. The base picture (the body in its cloth,
// with a still face drawn in) is one child; a face with several layers adds a second child
// that shows one layer at a time, cycling on a randomised eye-blink schedule when the first
// face layer's option is "eye".
#pragma once
#include <cstdint>
#include <vector>

#include "core/counter.h"
#include "director/stx_file.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"


class KestStxSprite : public KestSprite {
public:
    struct EyeStep {
        int32_t index;     // the face layer shown
        int32_t duration;  // ms
    };

    KestStxSprite();
    ~KestStxSprite() override;

    // Takes the file, placed and sized as its canvas. E_FAIL when the file was not opened.
    HRESULT SetStxFile(KestStxFile* file);
    // Composes the cloth and face and shows them; tint 0 is none, else 0xRRGGBBAA (colour,
    // opacity). A failed composition keeps what the sprite showed. 0.
    HRESULT STX_SetStand(const char* cloth, int32_t face, int32_t reserved, uint32_t tint);
    // The eye step.
    void OnFrame() override;

    const std::vector<EyeStep>& GetEyeSchedule() const { return schedule_; }
    uint32_t GetEyeTotal() const { return total_; }
    const KestStxData& GetData() const { return data_; }
    KestStxFile* GetFile() { return file_.get(); }
    KestSpriteBg* GetBaseSprite() { return baseSprite_.get(); }
    KestSpriteBg* GetFaceSprite() { return faceSprite_.get(); }
    // The face layer index the schedule gives at elapsed ms (0 without a schedule).
    int32_t StateAt(uint32_t elapsed) const;

private:
    ref_ptr<KestSpriteBg> baseSprite_;
    ref_ptr<KestSpriteBg> faceSprite_;
    std::vector<EyeStep> schedule_;
    uint32_t total_ = 0;
    KestTimeCounter counter_;
    KestStxData data_;
    ref_ptr<KestStxFile> file_;
    bool baseTinted_ = false;
};
