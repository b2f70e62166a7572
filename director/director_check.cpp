// KestScDirector::CheckPage: the developer mode's check of one built page without playing it.
// Effect lines run in check mode, the text window measures the name and the text, and every
// background, event picture, piece of music, standing picture (character, cloth, face, and
// whether its file composes them) and voice the page names is looked up in the project's tables
// and resources. Each problem is one line of the checker's report through ReportError; script
// text goes in only as an argument.
#include <string>
#include <vector>

#include "core/page_text.h"
#include "data/cdb.h"
#include "data/stream_mng.h"
#include "director/kest_sc_director.h"
#include "director/sc_effect.h"
#include "director/sc_voice_mng.h"
#include "director/stand_faults.h"
#include "platform/text.h"
#include "scenario/sc_player.h"

namespace {

// Puts the checker's player in the director's place for one call and brings the earlier one
// back on every way out, exceptions included.
class PlayerSwap {
public:
    PlayerSwap(ref_ptr<IKScPlayer>& slot, IKScPlayer* player) : slot_(slot), earlier_(slot) {
        slot_ = ref_ptr<IKScPlayer>(player);
    }
    ~PlayerSwap() { slot_ = earlier_; }
    PlayerSwap(const PlayerSwap&) = delete;
    PlayerSwap& operator=(const PlayerSwap&) = delete;

private:
    ref_ptr<IKScPlayer>& slot_;
    ref_ptr<IKScPlayer> earlier_;
};

std::string Str(IKCDBNode* page, const std::string& path) { return page->GetString(path.c_str())->Get(); }

}  // namespace

HRESULT KestScDirector::CheckPage(IKScPlayer* player, IKCDBNode* page, IKStream*) {
    PlayerSwap swap(player_, player);
    if (page == nullptr || player == nullptr) return 0;
    if (!Str(page, "sequence/command").empty()) return 0;

    // Effect lines in the order a play runs them, written; the interpreter reports its own
    // problems in check mode.
    if (IKCDBNode* lines = page->CreateNode("effect/line")) {
        for (const ref_ptr<IKCDBNode>& child : KestWrittenEffectLines(lines)) {
            ExecEffectLine(child.get(), page, true);
            for (const std::string& fault : KestEffectLineFileFaults(this, child.get())) ReportError("%s", fault.c_str());
        }
    }

    // Name and text: only a text window can tell whether they fit.
    const std::string name = Str(page, "text/name");
    std::string text = Str(page, "text/text");
    if (KestCutPageText(text)) ReportError("%s", KestPageTextCutMessage().c_str());
    if (KestScTextWindow* window = TextWindowOrLog()) {
        window->SetName(name.c_str(), Str(page, "text/true_name").c_str());
        window->SetText(text.c_str());
        if (!window->IsNameDone()) ReportError(kp::Lit("名前がはみ出している:%s"), name.c_str());
        if (!window->IsTextDone()) ReportError(kp::Lit("テキストがはみ出している:%s"), text.c_str());
        window->ClearText();
    }

    IKCDBNode* table = player->GetTableNode();
    const auto hasString = [table](const std::string& path) {
        return table != nullptr && table->FindString(path.c_str()) != nullptr;
    };
    const auto hasLong = [table](const std::string& path) {
        return table != nullptr && table->FindLong(path.c_str()) != nullptr;
    };
    const auto findNode = [table](const std::string& path) {
        return table != nullptr ? table->FindNode(path.c_str()) : nullptr;
    };

    const int32_t bg = page->GetLong("plane/bg/no")->Get();
    if (bg != 0 && !hasString("bg/" + std::to_string(bg) + "/filename")) {
        ReportError(kp::Lit("未定義のＢＧが使用されている:%d"), bg);
    }
    const int32_t cg = page->GetLong("plane/cg/no")->Get();
    if (cg != 0 && !hasString("cg/" + std::to_string(cg) + "/filename")) {
        ReportError(kp::Lit("未定義のＣＧが使用されている:%d"), cg);
    }

    const int32_t music = page->GetLong("music/no")->Get();
    if (music != 0 && findNode("music/" + std::to_string(music)) == nullptr) {
        ReportError(kp::Lit("未定義のＢＧＭが使用されている:%d"), music);
    }

    for (int32_t i = 0; i <= 9; ++i) {
        const std::string at = "plane/stand/" + std::to_string(i) + "/";
        const std::string character = Str(page, at + "name");
        if (character.empty()) continue;
        std::string cloth = Str(page, at + "cloth");
        const int32_t face = page->GetLong((at + "face").c_str())->Get();
        const std::string entry = "stand/" + character;
        if (!hasString(entry + "/stx")) {
            // "n" is the script's name for "nobody": it has no table entry.
            if (character != "n") ReportError(kp::Lit("未定義のキャラＩＤが使用されている:%s"), character.c_str());
        } else if (!cloth.empty()) {
            if (cloth == "default") {
                if (IKCDBDataString* d = table->FindString((entry + "/default_cloth").c_str())) cloth = d->Get();
            }
            const std::string map = entry + "/face_map/" + cloth;
            if (findNode(map) == nullptr) {
                ReportError(kp::Lit("未定義の服装ＩＤが使用されている:%s"), cloth.c_str());
            } else if (!hasLong(map + "/" + std::to_string(face))) {
                ReportError(kp::Lit("未定義の表情番号が使用されている:%d"), face);
            } else {
                // The file as the page player opens it: a cloth or face it cannot compose shows nobody.
                const int32_t mapped = table->FindLong((map + "/" + std::to_string(face)).c_str())->Get();
                const std::string& fault =
                    composeVerdicts_.Fault(std::string("pic/") + table->FindString((entry + "/stx").c_str())->Get(), cloth, mapped);
                if (!fault.empty()) {
                    ReportError("%s", KestStandComposeLoss(character, cloth, face, mapped, fault).c_str());
                }
            }
        } else {
            IKCDBNode* maps = findNode(entry + "/face_map");
            if (maps == nullptr) {
                ReportError(kp::Lit("テーブルデータが異常:%s"), character.c_str());
            } else {
                const std::string key = std::to_string(face);
                bool found = false;
                KestCDBNodeEnum* it = maps->BeginNodeEnum();
                while (IKCDBNode* map = maps->NextNode(it)) {
                    if (map->FindLong(key.c_str()) != nullptr) {
                        found = true;
                        break;
                    }
                }
                maps->EndEnum(it);
                if (!found) ReportError(kp::Lit("未定義の表情番号が使用されている:%d"), face);
            }
        }
    }

    // Voices: names from the script reach the disk only through the stream manager, which
    // refuses names that would leave the game folder or its archives (reported as missing).
    const std::string voices = Str(page, "text/voice");
    if (!voices.empty()) {
        for (const std::string& voice : KestSplitText(voices.c_str(), kp::Lit("＠"))) {
            if (!KestOpenStream(("voice/" + voice).c_str())) {
                ReportError(kp::Lit("ボイスファイルが存在しない:%s"), voice.c_str());
            }
        }
    }
    return 0;
}
