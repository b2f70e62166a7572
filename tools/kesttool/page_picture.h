// The picture `scenario play` writes of each page, page-0001.png, ..., by one rule in both forms
// (plain and --game): the page as the reader sees it once its text stands whole (its wait mark
// shows), no scene fade runs and the stands have ended their slides and walks (the layout's
// slides in and out, a lone stand's fade, a character's moving st_move; a hold moves nothing and
// is not waited for). A page left before that moment (a walk longer than the page, auto play or
// skipping ending it first, the run ending inside it) is pictured as it is left: by the last
// frame that showed its text whole, else by its last frame. So a character entering shows at
// her place, and one walking shows where her walk has taken her when the page is left.
//
//   PagePicture picture;                                   one per playing page
//   const bool due = picture.Due(markShown, director);     before each frame of the page
//   ... the frame ...
//   if (due) { write the frame as presented; picture.Taken(); }
//   else if (presented && textWhole) picture.Keep();
//   if (!picture.IsTaken()) picture.WriteLeft(path);       as the page is left
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class KestScDirector;

namespace kesttool {

class PagePicture {
public:
    // No scene fade runs and no stand of the director's stage slides, fades or walks.
    static bool StageSettled(KestScDirector* director);

    // Whether the frame about to run is the page's picture: not taken yet, the text standing
    // whole with its wait mark, the stage settled. Nothing that runs inside a frame starts a
    // move, so the frame presents the stage as it stands now.
    bool Due(bool markShown, KestScDirector* director) const {
        return !taken_ && markShown && StageSettled(director);
    }
    void Taken() {
        taken_ = true;
        kept_.clear();
    }
    bool IsTaken() const { return taken_; }
    // The frame just presented showed the page's text whole: it stands for the page if the
    // page is left before its moment.
    void Keep();
    // Whether the page showed its text whole in some frame (it was seen, its picture is owed).
    bool Shown() const { return taken_ || !kept_.empty(); }
    // Writes the picture of a page left before its moment: the last frame kept, else the frame
    // as presented. False when the file could not be written.
    bool WriteLeft(const std::string& path);

private:
    bool taken_ = false;
    std::vector<uint32_t> kept_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace kesttool
