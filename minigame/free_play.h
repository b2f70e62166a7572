// Free play of the rhythm minigame: a loop of the song-select screen, which lists every song
// 100..199 of the table ("music/<n>/") with an easy and a hard button per row and a close
// button, and a free-play game of the chosen song; it ends when the player closes the screen.
//
//   AvgRunFreePlay();   // from the title's extras
#pragma once
#include <cstdint>
#include <vector>

#include "sprite/sprite_bg.h"

class PatternButton;

void AvgRunFreePlay();
// The song-select screen: the song number (100..199) for hard, the number + 100 for easy,
// 0 for close.
int32_t AvgRunFreePlayMenu();

// One row label: the song's title drawn as plain text into a picture, shown by a child
// picture sprite at order 10; the label itself shows no picture.
class ZB_SongSp : public KestSpriteBg {
public:
    explicit ZB_SongSp(const char* title);
    ~ZB_SongSp() override;

    KestSpriteBg* GetTitle() const { return title_.get(); }

private:
    ref_ptr<KestSpriteBg> title_;
};

// The select screen's sprites: AvgRunFreePlayMenu builds them under a frozen screen, reads the
// buttons once per frame and takes them down (benchmarks time the build).
class ZbSongSelectScreen {
public:
    ZbSongSelectScreen();
    ~ZbSongSelectScreen();
    // The background (root order 10), a row per song 100..199 of the table (label, easy and
    // hard button) and the close button (20).
    void Build();
    // The song for hard, the song + 100 for easy (the first row with a button on; easy before
    // hard), 0 when close is on whatever else is; 300 while nothing is on.
    int32_t Choice() const;
    // Everything taken out of the root job.
    void Remove();

private:
    struct Row {
        int32_t song;
        ref_ptr<ZB_SongSp> label;
        ref_ptr<PatternButton> easy, hard;
    };
    ref_ptr<KestSpriteBg> back_;
    std::vector<Row> rows_;
    ref_ptr<PatternButton> close_;
};
