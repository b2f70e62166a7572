// Stand moves: paths of points run segment by segment every frame, eased by a B-spline over
// the whole path, with an optional fade. A move waits while the scene transition runs.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "data/cdb.h"
#include "data/csv_read.h"
#include "director/mv_curve.h"
#include "director/stand_mng.h"
#include "render/fade_wait.h"
#include "scenario/sc_cell_loss.h"
#include "render/scene_fader.h"

namespace {

POINT PointOf(IKCDBNode* path, int64_t k) {
    IKCDBData* value = path->GetData(("move/" + std::to_string(k) + "/pos").c_str());
    if (value == nullptr || value->GetType() != KEST_CDB_LONGARRAY) return POINT{0, 0};
    auto* array = static_cast<IKCDBDataLongArray*>(value);
    return POINT{array->GetAt(0), array->GetAt(1)};
}

int32_t LongOf(IKCDBNode* path, const std::string& name) {
    IKCDBDataLong* value = path->FindLong(name.c_str());
    return value != nullptr ? value->Get() : 0;
}

bool FaderRunning() {
    IKSceneFader* fader = KestGetSceneFader();
    return fader != nullptr && fader->IsRunning();
}

// A stand the stage hides (HideStands) moves on unseen.
void Place(IKScLayer* layer, int32_t x, int32_t y, int32_t alpha, bool hidden) {
    layer->SetPosition(x, y, 0);
    layer->SetVisible(!hidden);
    layer->SetAlpha(static_cast<uint8_t>(alpha));
}

}  // namespace

HRESULT KestStandMng::AddMove(const char* name, const char* path, const char* time, int32_t phase, int32_t fade) {
    if (name == nullptr) return E_FAIL;
    auto move = std::make_unique<Move>();
    move->phase = phase;
    move->fade = fade;
    move->path = KestCreateCDBNode();
    if (!move->path) return E_FAIL;
    const int32_t t = KestCsvParseInt(time != nullptr ? time : "");
    const std::vector<KestStandMovePoint> points = KestReadStandMovePath(path != nullptr ? path : "");
    const int32_t pieces = static_cast<int32_t>(points.size());
    for (int32_t k = 0; k < pieces; ++k) {
        // A piece without "x,y" is never written and reads as 0,0.
        if (points[k].given) {
            const std::string node = "move/" + std::to_string(k);
            IKCDBDataLongArray* pos = move->path->GetLongArray((node + "/pos").c_str());
            pos->SetAt(KestCsvParseInt(points[k].x.c_str()), 0);
            pos->SetAt(KestCsvParseInt(points[k].y.c_str()), 1);
            move->path->GetLong((node + "/time").c_str())->Set(t);
        }
    }
    move->path->GetLong("move/num")->Set(pieces);
    move->duration = static_cast<int64_t>(t) * (pieces - 1);
    // One rule with the check and the log (KestStandMovePathIsHold): every point at one place.
    move->hold = phase == 2 && fade == 0 && KestStandMovePathIsHold(path != nullptr ? path : "");
    Start(*move);

    // A hold keeps no character off her way out: she leaves as she was leaving.
    if (move->hold && std::find(leaving_.begin(), leaving_.end(), name) != leaving_.end()) return 0;
    // A hold after her moving "st_move" waits for its end (a hold queued before it gives way).
    auto current = moves_.find(name);
    if (move->hold && current != moves_.end() && current->second->phase == 2 && !current->second->hold) {
        current->second->next = std::move(move);
        return 0;
    }
    moves_[name] = std::move(move);
    return 0;
}

void KestStandMng::PutAtFirstPoint(const std::string& name) {
    Move* move = FindMove(name.c_str());
    Stand* stand = FindStand(name.c_str());
    if (move == nullptr || stand == nullptr || LongOf(move->path.get(), "move/num") <= 0) return;
    const POINT first = PointOf(move->path.get(), move->counter.GetUserValue() > 0 ? LongOf(move->path.get(), "move/num") - 1 : 0);
    stand->layer->SetPosition(first.x, first.y, 0);
}

void KestStandMng::Start(Move& move) {
    move.counter.Reset(0, -1);
}

bool KestStandMng::HasMovesToWaitFor() {
    for (const auto& [name, move] : moves_) {
        if (!move->hold && FindStand(name.c_str()) != nullptr) return true;
    }
    return false;
}

std::vector<KestStandMovePoint> KestReadStandMovePath(const std::string& text) {
    std::vector<KestStandMovePoint> points;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        const std::string piece = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        KestStandMovePoint point;
        const size_t comma = piece.find(',');
        if (comma != std::string::npos) {
            point.given = true;
            point.x = piece.substr(0, comma);
            point.y = piece.substr(comma + 1);
        }
        points.push_back(std::move(point));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return points;
}

namespace {

// The whole numbers of a path piece that holds more than one point (points joined by a blank or
// a comma instead of "|"), each pair joined by "|" as the path wants them; empty when the piece
// is one point or its numbers do not pair up.
std::string PointsJoinedByBars(const std::string& piece) {
    std::vector<std::string> numbers;
    size_t at = 0;
    while (at < piece.size()) {
        const size_t start = piece.find_first_of("+-0123456789", at);
        if (start == std::string::npos) break;
        size_t end = start + 1;
        while (end < piece.size() && piece[end] >= '0' && piece[end] <= '9') ++end;
        numbers.push_back(piece.substr(start, end - start));
        at = end;
    }
    if (numbers.size() < 4 || numbers.size() % 2 != 0) return std::string();
    std::string joined;
    for (size_t k = 0; k < numbers.size(); k += 2) joined += (k > 0 ? "|" : "") + numbers[k] + "," + numbers[k + 1];
    return joined;
}

}  // namespace

std::vector<std::string> KestStandMovePathLosses(const std::string& text) {
    std::vector<std::string> out;
    for (const KestStandMovePoint& point : KestReadStandMovePath(text)) {
        // A second comma in one point is a second point written without its "|": named by that
        // cause, not by the number it spoils.
        if (point.given && point.y.find(',') != std::string::npos) {
            const std::string piece = point.x + "," + point.y;
            const std::string bars = PointsJoinedByBars(piece);
            out.push_back("the move path " + KestScQuoted(text) +
                          (piece == text ? std::string(" is read") : " reads " + KestScQuoted(piece)) + " as one point (x " + std::to_string(KestCsvParseInt(point.x.c_str())) + ", y " +
                          std::to_string(KestCsvParseInt(point.y.c_str())) + "): points are joined by |" +
                          (bars.empty() ? std::string() : ", so write " + KestScQuoted(bars)));
            continue;
        }
        if (!point.given) {
            out.push_back("the move path " + KestScQuoted(text) + " has a point without x,y: the stand moves through 0,0 there");
            break;
        }
        for (const std::string* number : {&point.x, &point.y}) {
            const std::string reading = KestScNumberReading(*number);
            if (!reading.empty()) out.push_back("the move path's number " + KestScQuoted(*number) + " " + reading);
        }
    }
    return out;
}

bool KestStandMovePathIsHold(const std::string& text) {
    const std::vector<KestStandMovePoint> points = KestReadStandMovePath(text);
    const auto read = [](const KestStandMovePoint& p) {
        return p.given ? std::make_pair(KestCsvParseInt(p.x.c_str()), KestCsvParseInt(p.y.c_str())) : std::make_pair(0, 0);
    };
    for (const KestStandMovePoint& point : points) {
        if (read(point) != read(points.front())) return false;
    }
    return true;
}

KestStandMng::Move* KestStandMng::FindMove(const char* name) {
    auto it = name != nullptr ? moves_.find(name) : moves_.end();
    return it != moves_.end() ? it->second.get() : nullptr;
}

HRESULT KestStandMng::FinishMoves(int32_t phase) {
    for (auto& [name, move] : moves_) {
        if (move->phase > phase) continue;
        const int32_t num = LongOf(move->path.get(), "move/num");
        const POINT end = PointOf(move->path.get(), static_cast<int64_t>(num) - 1);
        if (Stand* s = FindStand(name.c_str())) Place(s->layer.get(), end.x, end.y, 255, hidden_);
        if (!move->hold) move->counter.SetUserValue(num);
    }
    return 0;
}

void KestStandMng::OnFrame() {
    KestJob::OnFrame();
    std::vector<std::string> finished;
    std::vector<std::string> names;
    for (const auto& entry : moves_) names.push_back(entry.first);
    for (const std::string& name : names) {
        Move* move = FindMove(name.c_str());
        if (move == nullptr) continue;
        Stand* stand = FindStand(name.c_str());
        // No stand of this name yet: a character the page names for the first time gets hers
        // once the page's lines have run; the move waits for it, its time not running, and
        // starts from its first point then. The layout drops a move whose name it does not
        // put on the stage.
        if (stand == nullptr) continue;
        IKCDBNode* path = move->path.get();
        IKScLayer* layer = stand->layer.get();
        const int32_t num = LongOf(path, "move/num");
        const int64_t last = static_cast<int64_t>(num) - 1;
        const int64_t b = move->counter.GetUserValue();
        const int64_t w = move->counter.GetTime();

        if (mode_ == kModeHistory) {
            const POINT end = PointOf(path, last);
            Place(layer, end.x, end.y, move->fade == 2 ? 0 : 255, hidden_);
            finished.push_back(name);
            continue;
        }
        if (b == -1) {
            if (num != 0 && !FaderRunning()) move->counter.Reset(0, 0);
            continue;
        }
        if (b > last) {
            const POINT end = PointOf(path, last);
            Place(layer, end.x, end.y, 255, hidden_);
            OnMoveEnd(name.c_str(), true);
            finished.push_back(name);
            continue;
        }
        if (num == 1) {
            const POINT p = PointOf(path, 0);
            Place(layer, p.x, p.y, move->fade == 2 ? 0 : 255, hidden_);
            finished.push_back(name);
            continue;
        }

        const int64_t t = LongOf(path, "move/" + std::to_string(b) + "/time");
        const int64_t o = t * last;
        const int64_t n = t * b + w;
        std::vector<float> xs;
        std::vector<float> ys;
        for (int64_t k = 0; k <= last; ++k) {
            const POINT p = PointOf(path, k);
            xs.push_back(static_cast<float>(p.x));
            ys.push_back(static_cast<float>(p.y));
        }
        auto coordinate = [&](std::vector<float>& values) {
            const float largest = *std::max_element(values.begin(), values.end());
            const float smallest = *std::min_element(values.begin(), values.end());
            const float range = largest - smallest;
            if (range == 0.0f) return smallest;
            for (float& v : values) v = (v - smallest) / range;
            if (n >= o) return smallest + range;
            if (n < 0) return smallest;
            mv_bspline curve(&values);
            return smallest + range * curve.Evaluate(static_cast<float>(n) / static_cast<float>(o));
        };
        const float fx = coordinate(xs);
        const float fy = coordinate(ys);
        int32_t alpha = 255;
        if (move->fade == 1 || move->fade == 2) {
            const float s = o != 0 ? static_cast<float>(n) / static_cast<float>(o) : 1.0f;
            if (move->fade == 1) {
                alpha = n >= o ? 255 : (n < 0 ? 0 : static_cast<int32_t>(255.0f * s));
            } else {
                alpha = n >= o ? 0 : (n < 0 ? 255 : static_cast<int32_t>(255.0f * (1.0f - s)));
            }
        }
        // Coordinates far outside the stage saturate instead of overflowing.
        auto truncate = [](float v) {
            if (!(v > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
            if (!(v < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
            return static_cast<int32_t>(v);
        };
        int32_t x = truncate(fx);
        int32_t y = truncate(fy);
        if (w >= t) {
            if (b + 1 < last) {
                move->counter.Reset(0, static_cast<int32_t>(b + 1));
            } else {
                const POINT end = PointOf(path, b + 1);
                x = end.x;
                y = end.y;
                OnMoveEnd(name.c_str(), false);
                finished.push_back(name);
            }
        }
        Place(layer, x, y, alpha, hidden_);
    }

    for (const std::string& name : finished) {
        auto found = moves_.find(name);
        std::unique_ptr<Move> next = found != moves_.end() ? std::move(found->second->next) : nullptr;
        moves_.erase(name);
        auto leaving = std::find(leaving_.begin(), leaving_.end(), name);
        if (leaving == leaving_.end()) {
            // The hold that waited for this move starts now.
            if (next) {
                Start(*next);
                moves_[name] = std::move(next);
            }
            continue;
        }
        for (size_t i = 0; i < stands_.size(); ++i) {
            if (stands_[i].name != name) continue;
            stands_[i].layer->SetSprite(nullptr, 0);
            leaving_.erase(leaving);
            RemoveStand(i);
            break;
        }
    }
}
