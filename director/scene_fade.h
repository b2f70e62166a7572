// Scene fades: the choice of a page's transition (kind, its parameters, duration and whether
// the page waits for it) from the page's "page_setting/scene_fade/..." values, the change
// flags of its planes and the reader's screen-effect setting; the transition object made from
// a choice; and the loading of rule maps. KestScDirector::SceneFade runs the choice on the
// display's scene fader. Usage:
//
//     KestSceneFadeChoice choice = KestChooseSceneFade(page, flags, globalNode);
//     ref_ptr<IKFaderPlugin> transition = KestMakeSceneFade(choice);
//     choice.wait ? KestFadeAndWait(transition.get(), choice.ms) : ...
#pragma once
#include <cstdint>

#include "core/object.h"
#include "render/alpha_map.h"
#include "render/bg.h"
#include "render/scene_fader.h"

class IKCDBNode;

class IKScPlayer;

struct KestSceneFadeChoice {
    enum Kind : int32_t {
        kPlain,        // SfCrossFade(easing)
        kRuleMap,      // SfCrossFade(map, softness, invert, no offset, easing)
        kRulePicture,  // SfCrossFade(picture, softness, invert, no offset, easing)
        kShadeOff,     // SfShadingOffFade(mode, flush)
        kRotate,       // SfRotateFade(flags, turns)
        kPanel,        // SfPanelFade(pattern)
    };
    Kind kind = kPlain;
    int32_t easing = 4;
    uint8_t softness = 32;
    bool invert = false;
    ref_ptr<IKAlphaMap> map;
    ref_ptr<IKBg> picture;
    int32_t mode = 0;
    bool flush = false;
    int32_t flags = 0;
    float turns = 0.5f;
    int32_t pattern = 0;
    int32_t ms = 0;
    bool wait = true;  // false: start the transition and go on
};

// The transition of a page: changeFlags are the plane change flags (0x01 event picture,
// 0x02 background, 0x04 stands); global holds "config/screen/screen_effect". A rule file is
// loaded here ("pic/" + its name): an "AMAP" map, else a picture, else the plain fade; one that
// does not open is logged, after the player's row when a player is given.
KestSceneFadeChoice KestChooseSceneFade(IKCDBNode* page, uint32_t changeFlags, IKCDBNode* global,
                                        IKScPlayer* player = nullptr);

// A new transition object for the choice (the caller holds the first reference).
ref_ptr<IKFaderPlugin> KestMakeSceneFade(const KestSceneFadeChoice& choice);

// A rule map read from the named resource; empty when the map cannot be created, the stream
// does not open or it holds no valid "AMAP" image.
ref_ptr<IKAlphaMap> KestLoadAlphaMap(const char* path);
