// KestScVoiceMng: the voices of the current page. Until the voice manager is built it loads
// nothing and never plays.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKScPlayer;

class KestScVoiceMng : public KestObject {
public:
    explicit KestScVoiceMng(IKScPlayer*) {}
    ~KestScVoiceMng() override = default;

    HRESULT Load(const char*, const char*, int32_t) { return 0; }
    HRESULT Play() { return 0; }
    bool IsPlaying() { return false; }
    HRESULT Stop(int32_t) { return 0; }
};
