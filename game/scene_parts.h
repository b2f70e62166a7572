// The pieces the game's scripted scenes and screen commands are built of: a picture sprite or a
// white box under the root job at an order, the scene effector, and the title character's
// built-in voice lines.
//
//   ref_ptr<KestSpriteEffector> effector = AvgCreateSceneEffector();
//   ref_ptr<KestSpriteBox> flash = AvgAddWhiteBox(110, true);     // additive
//   ref_ptr<KestSpriteBg> picture = AvgAddPictureSprite("pic/ev/ev1005a_long.pgx", 100);
#pragma once
#include <cstdint>

#include "core/object.h"

class KestJob;
class KestSprite;
class KestSpriteBg;
class KestSpriteBox;
class KestSpriteEffector;

// The built-in voice lines of the title character (names in the folder "voice/") and her
// speaker name as the voice volume settings know it.
inline constexpr const char* kAvgFairyLanceVoice = "ef_fairylance.wav";
inline constexpr const char* kAvgLanceChargeVoice = "ef_lancecharge.wav";
inline constexpr const char* kAvgSceneSpeakerUtf8 = "ヌエリ";

// A picture sprite showing cell 0 of the named picture (loaded with flags 5) under the parent
// at the order; the root job when parent is null. Empty when no sprite could be made; a picture
// that does not load leaves the sprite empty.
ref_ptr<KestSpriteBg> AvgAddPictureSprite(const char* name, int32_t order, KestJob* parent = nullptr);
// An 800 x 600 opaque white box under the root job at the order; additive with fill type 1.
ref_ptr<KestSpriteBox> AvgAddWhiteBox(int32_t order, bool additive);
// The scene effector under the root job at order 99, active and frozen; empty when the class
// is not registered.
ref_ptr<KestSpriteEffector> AvgCreateSceneEffector();
// One frame of the current application; false when none could run (no application), so that
// a loop waiting for time or input ends instead of spinning: without frames no time passes.
bool AvgSceneFrame();
// Shows the sprite with the alpha (held to 0..255).
void AvgShowAlpha(KestSprite* sprite, int32_t alpha);
