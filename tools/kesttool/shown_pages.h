// The pages of a `scenario play` run (plain and --game) in the order they show. A page's effect
// cell may call a macro (`<macro label=...>`): the effect lines run before the page's planes and
// text come up, so the pages of the macro's label show first, inside the calling page's play.
// A page therefore takes its number when it shows (its frame is captured, else when it ends),
// and its time is its own: what the pages played inside it took is left out.
//
//   ShownPages pages;
//   pages.Begin(now);                  a page starts to play (inside another one or not)
//   pages.Number()                     the playing page's number, given now when it has none
//   const ShownPages::Ended e = pages.End(now);   it ended: its number and its own ms
//   pages.Count()                      the pages numbered so far
//   pages.NextBegun()                  the begin count of the next page (the loop rules' key)
#pragma once
#include <cstdint>
#include <vector>

namespace kesttool {

class ShownPages {
public:
    struct Ended {
        uint32_t begun = 0;   // its place in the order the pages began
        uint32_t number = 0;  // its place in the order they showed
        uint32_t ms = 0;
    };

    // A page starts to play at `now` (virtual ms).
    void Begin(uint32_t now);
    // The number of the innermost page playing, given at the first call (0 when none plays).
    uint32_t Number();
    // The innermost page ended at `now`: its number (given now when it had none) and the ms it
    // played, less those of the pages played inside it.
    Ended End(uint32_t now);
    // The innermost page is left without an end (the run quits inside it).
    void Leave();
    uint32_t Count() const { return count_; }
    // The pages begun so far, plus one: what the loop rules and the page bound count a page by
    // before it plays, when it has no number yet.
    uint32_t NextBegun() const { return begun_ + 1; }

private:
    struct Playing {
        uint32_t begun = 0;
        uint32_t number = 0;
        uint32_t start = 0;
        uint32_t inner = 0;  // ms the pages played inside this one took
    };
    std::vector<Playing> playing_;
    uint32_t count_ = 0;
    uint32_t begun_ = 0;
};

}  // namespace kesttool
