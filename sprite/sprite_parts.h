// KestSpriteParts: the base of every sprite whose look follows a set of state names. The owner
// describes the state as a "|"-separated text ("on|focus", "focus|select"); the sprite keeps
// the names as a set in byte order, and subclasses draw according to it. This class draws
// nothing (job flags 1).
//
//   parts->SetState("on|focus");
//   if (parts->HasState("focus")) ...
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sprite/sprite_base.h"

class KestSpriteParts : public KestSprite {
public:
    KestSpriteParts();
    ~KestSpriteParts() override;

    // Empties the name list and the state set, then adds every name of states. Returns 0.
    virtual HRESULT SetState(const char* states);
    // Adds the names of states that are not in the set yet. Returns 0.
    virtual HRESULT AddState(const char* states);
    // Removes the names of states that are in the set. Returns 0.
    virtual HRESULT RemoveState(const char* states);
    // The n-th name of the set in its order; null when n is out of range.
    virtual const char* GetStateAt(int32_t n);
    // Whether the set holds exactly this name (case and all).
    virtual bool HasState(const char* name);
    // The number of entries of the name list (which subclasses fill).
    virtual int32_t GetNameCount();
    // 0 here; subclasses answer with their own parts information.
    virtual intptr_t GetPartsInfo();

    // Splits a state text into its names: "|" separates outside double-byte characters, and
    // empty names (leading, trailing or doubled separators) are dropped.
    static std::vector<std::string> SplitStates(const char* states);

protected:
    // Byte-wise order of unsigned bytes (std::string compares chars, which may be signed).
    struct ByteLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::vector<std::string> names_;
    std::set<std::string, ByteLess> states_;
};
