// The minigame's key reader and gate lamps.
//
// ZB_KeyCheck is a job without picture that polls the six lane keys and the stock key (Enter)
// once per frame. Each key has a held flag and a used flag: a fresh press is held and not
// used; the consumer that acts on it (a note, or the stock) marks it used, and the flag stays
// set until the key is released, so holding a key gives one fresh press only. The minigame
// adds it to the root job first (order 0), so the flags are fresh before the gates (23) and
// the notes (25) read them in the same frame.
//
// ZB_Gate is the lamp of one lane: its part ("%gate" <lane>) of the full-screen gate picture,
// visible exactly while the lane key is held.
#pragma once
#include <cstdint>

#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"

inline constexpr int kZbLanes = 6;
// The lane keys used when a setting's low byte is 0: the digit keys 2 and 3, the keypad's 3,
// 2 and 1, the digit key 1.
inline constexpr uint8_t kZbDefaultKeys[kZbLanes] = {50, 51, 99, 98, 97, 49};

// The key the reader takes for lane `lane` from a setting's value: its low byte, or the lane's
// default when that is 0.
uint8_t ZbLaneKey(int lane, int32_t value);
// Whether the game's input ever reads `key`: a lane bound to another key is never held.
bool ZbIsReadKey(uint8_t key);

class ZB_KeyCheck : public KestJob {
public:
    // Reads the lane keys from "game/key0".."game/key5" of the player's global node, after
    // naming what the game cannot use of the minigame settings kept there (ZbNameStoredSettings).
    ZB_KeyCheck();
    ~ZB_KeyCheck() override;
    void OnFrame() override;

    bool IsHeld(int lane) const { return Valid(lane) && held_[lane]; }
    bool IsUsed(int lane) const { return Valid(lane) && used_[lane]; }
    void SetUsed(int lane) {
        if (Valid(lane)) used_[lane] = true;
    }
    uint8_t GetKey(int lane) const { return Valid(lane) ? key_[lane] : 0; }

    bool IsStockHeld() const { return stockHeld_; }
    bool IsStockUsed() const { return stockUsed_; }
    void SetStockUsed() { stockUsed_ = true; }

private:
    static bool Valid(int lane) { return lane >= 0 && lane < kZbLanes; }

    bool held_[kZbLanes] = {};
    uint8_t key_[kZbLanes] = {};
    bool used_[kZbLanes] = {};
    bool stockHeld_ = false;
    int8_t stockKey_ = 13;  // Enter
    bool stockUsed_ = false;
};

class ZB_Gate : public KestSprite {
public:
    ZB_Gate(int lane, ZB_KeyCheck* keys);
    ~ZB_Gate() override;
    void OnFrame() override;

    KestSpriteBg* GetLamp() const { return lamp_.get(); }

private:
    ref_ptr<KestSpriteBg> lamp_;
    int lane_;
    ref_ptr<ZB_KeyCheck> keys_;
};
