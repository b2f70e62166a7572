// The pictures of the planes: background and event-picture files by number through the
// project's tables, and the sprites that show them.
#include <string>

#include "core/report.h"
#include "data/cdb.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "director/bg_filter.h"
#include "director/kest_sc_director.h"
#include "director/page_cell_log.h"
#include "director/stand_faults.h"
#include "director/stx_sprite.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_player.h"
#include "sprite/sprite_bg.h"

namespace {

// Builds a path such as "bg/12" under the player's table node. A null player, a null table and an
// absent row give the same null, so callers can't tell them apart and report a missing row for
// each.
IKCDBNode* TableEntry(IKScPlayer* player, const char* kind, int32_t number) {
    IKCDBNode* table = player != nullptr ? player->GetTableNode() : nullptr;
    if (table == nullptr) return nullptr;
    return table->FindNode((std::string(kind) + "/" + std::to_string(number)).c_str());
}

}  // namespace

// Shared by backgrounds, event pictures and placed overlay pictures. A failed load is logged
// through the given player and comes back as an empty reference, which callers must test before
// use.
ref_ptr<IKBg> KestLoadStagePicture(const std::string& file, IKScPlayer* player) {
    const std::string name = "pic/" + file;
    ref_ptr<IKBg> picture = KestLoadBg(name.c_str(), 5);
    if (!picture) KestDirectorRowLoss(player, "KestScDirector: picture not loaded: " + KestScQuoted(file) + " (" + name + ")");
    return picture;
}

ref_ptr<IKBg> KestScDirector::LoadBgPicture(int32_t number) {
    IKCDBNode* entry = TableEntry(player_.get(), "bg", number);
    if (entry == nullptr) {
        // The check names the number too (未定義のＢＧ); the play shows no background.
        if (number != 0) {
            // Number 0 means that no background is wanted, so its absent row stays out of the log;
            // another number without a row is a loss worth naming.
            KestDirectorRowLoss(player_.get(), "KestScDirector: the background table (_bg) has no picture " +
                                                   std::to_string(number) + "; no background shows");
        }
        return ref_ptr<IKBg>();
    }
    IKCDBDataString* file = entry->FindString("filename");
    return KestLoadStagePicture(file != nullptr ? file->Get() : "");
}

// The postfix selects a variant file of the same table row, and markSeen records the number in the
// global node. An unknown number returns before the mark is reached, so numbers outside the table
// are not recorded as seen.
ref_ptr<IKBg> KestScDirector::LoadCgPicture(int32_t number, bool markSeen, const char* postfix) {
    IKCDBNode* entry = TableEntry(player_.get(), "cg", number);
    if (entry == nullptr) {
        if (number != 0) {
            KestDirectorRowLoss(player_.get(), "KestScDirector: the event picture table (_cg) has no picture " +
                                                   std::to_string(number) + "; no event picture shows");
        }
        return ref_ptr<IKBg>();
    }
    IKCDBDataString* file = entry->FindString("filename");
    std::string name = file != nullptr ? file->Get() : "";
    if (postfix != nullptr) {
        // The postfix goes before the last dot: "ev01.pgx" with "_b" becomes "ev01_b.pgx". A name
        // without a dot is loaded unchanged and the unused postfix is logged.
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) {
            name.insert(dot, postfix);
        } else {
            KestDirectorRowLoss(player_.get(), "KestScDirector: the postfix " + KestScQuoted(postfix) +
                                                   " is not used: the _cg file name " + KestScQuoted(name) +
                                                   " has no extension");
        }
    }
    // A postfix names a picture the tables do not list: its row is named when it is missing.
    ref_ptr<IKBg> picture = KestLoadStagePicture(name, postfix != nullptr ? player_.get() : nullptr);
    if (markSeen) {
        // player_ can't be null here: TableEntry returns null without a player, and that case has
        // already returned. The mark follows from the table row, whether or not the picture
        // loaded.
        if (IKCDBNode* global = player_->GetGlobalNode()) {
            global->GetLong(("/cg/" + std::to_string(number)).c_str())->Set(1);
        }
    }
    return picture;
}

// A non-zero defocus level shows the defocused picture, made once per number and level and
// kept in the picture cache under "boke_bg:<number>:<level>" (every level looks the same).
ref_ptr<KestSprite> KestScDirector::CreateBgSprite(int32_t number, int32_t defocus) {
    ref_ptr<KestSpriteBg> sprite = KestCreateSpriteBg();
    if (!sprite) return ref_ptr<KestSprite>();
    // The plain picture is loaded before the cache is asked, so a missing row or file is reported
    // for defocused backgrounds too.
    ref_ptr<IKBg> picture = LoadBgPicture(number);
    // A missing picture still yields a sprite, one without a cell. An empty reference from this
    // method means that the sprite itself could not be created.
    if (!picture) return ref_ptr<KestSprite>(sprite);
    if (defocus == 0) {
        sprite->SetBgCell(picture.get());
        return ref_ptr<KestSprite>(sprite);
    }
    // Number 12 at level 1 gives "boke_bg:12:1". The level is part of the key, so one background
    // can take several cache entries.
    const std::string key = "boke_bg:" + std::to_string(number) + ":" + std::to_string(defocus);
    IKBgMng* mng = KestIfSingleton<IKBgMng>::Get(IID_KestBgMngInstance);
    IKBg* cached = nullptr;
    if (mng != nullptr && SUCCEEDED(mng->FindCached(key.c_str(), &cached)) && cached != nullptr) {
        ref_ptr<IKBg> held;
        // attach takes over the pointer that FindCached handed out, so held gives it up when this
        // block ends.
        held.attach(cached);
        sprite->SetBgCell(held.get());
        return ref_ptr<KestSprite>(sprite);
    }
    ref_ptr<IKBg> defocused = KestMakeDefocusedBg(picture.get());
    sprite->SetBgCell(defocused.get());
    // A failed defocus is not cached, so the next call for the same number and level tries again.
    if (mng != nullptr && defocused) mng->AddToCache(key.c_str(), defocused.get(), 5);
    return ref_ptr<KestSprite>(sprite);
}

ref_ptr<KestSprite> KestScDirector::CreateCgSprite(int32_t number, bool markSeen, const char* postfix) {
    ref_ptr<KestSpriteBg> sprite = KestCreateSpriteBg();
    if (!sprite) return ref_ptr<KestSprite>();
    // As with backgrounds, a picture that did not load leaves a sprite without a cell rather than
    // an empty reference.
    if (ref_ptr<IKBg> picture = LoadCgPicture(number, markSeen, postfix)) sprite->SetBgCell(picture.get());
    return ref_ptr<KestSprite>(sprite);
}

// The name of the enlarged standing picture: "l_" before the file's base name (after the
// last separator outside double-byte characters).
std::string KestStxZoomedName(const std::string& name) {
    // For "pic/a.stx" the cut is 3 and the result "pic/l_a.stx"; a name without a separator simply
    // gets the prefix in front.
    size_t cut = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // The second byte of a double-byte character can have the value of a backslash. Skipping
        // it keeps such a byte from being taken for a separator and splitting the character.
        if (kp::IsSjisLead(c) && i + 1 < name.size()) {
            ++i;
        } else if (c == '/' || c == '\\') {
            cut = i;
        }
    }
    if (cut == std::string::npos) return "l_" + name;
    // The separator is written back as a slash, even where the name had a backslash.
    return name.substr(0, cut) + "/l_" + name.substr(cut + 1);
}

// The result has three forms: a composed stand, a sprite with no picture when the table lacks the
// character or the face, and an empty reference when the picture file can't be opened.
// UpdateStandPlanes passes its zoom mode as zoomed.
ref_ptr<KestSprite> KestScDirector::CreateStandSprite(const char* character, const char* cloth, int32_t face,
                                                      int32_t zoomed, uint32_t tint) {
    ref_ptr<KestStxSprite> sprite(new KestStxSprite());
    IKScPlayer* player = player_.get();
    IKCDBNode* table = player != nullptr ? player->GetTableNode() : nullptr;
    const std::string who = character != nullptr ? character : "";
    IKCDBNode* entry = table != nullptr ? table->FindNode(("stand/" + who).c_str()) : nullptr;
    IKCDBDataString* stx = entry != nullptr ? entry->FindString("stx") : nullptr;
    // This also catches a null table and a row without an "stx" entry. Past this point both table
    // and entry are known to be non-null, and the lookups below rely on it.
    if (stx == nullptr) {
        // "n" is the scripts' "nobody": no table entry by intent.
        if (!who.empty() && who != "n") {
            KestDirectorRowLoss(player, "KestScDirector: the standing picture table (_stand) has no character " + KestScQuoted(who) +
                                            "; the slot shows nobody");
        }
        return ref_ptr<KestSprite>(sprite);
    }
    const std::string name = std::string("pic/") + stx->Get();
    ref_ptr<KestStxFile> file(new KestStxFile());
    // Starting from a failure code lets one test serve two cases: the normal file is loaded at
    // once when no zoom is asked for, and as the fallback when the enlarged file fails to load.
    HRESULT hr = E_FAIL;
    if (zoomed != 0) hr = file->Load(KestStxZoomedName(name).c_str());
    if (FAILED(hr)) hr = file->Load(name.c_str());
    if (FAILED(hr)) {
        const std::string text = kp::Lit("STXファイルがオープンできません(") + name + ")";
        KestErrorBox(kp::Lit("エラー")).Print(text);
        KestDirectorRowLoss(player, text);
        return ref_ptr<KestSprite>();
    }
    sprite->SetStxFile(file.get());
    std::string wear = cloth != nullptr ? cloth : "";
    // If the row has no default_cloth, the word "default" itself stays the cloth name in the face
    // map path.
    if (wear == "default") {
        if (IKCDBDataString* standard = entry->FindString("default_cloth")) wear = standard->Get();
    }
    // Character "a" in cloth "b" with face 3 looks up "stand/a/face_map/b/3". The number found
    // there, not the script's face number, goes to the composition.
    const std::string map = "stand/" + who + "/face_map/" + wear + "/" + std::to_string(face);
    IKCDBDataLong* mapped = table->FindLong(map.c_str());
    if (mapped == nullptr) {
        KestDirectorRowLoss(player, "KestScDirector: " + KestStandTableFault(table, who, wear, face) +
                                        "; the slot shows nobody");
        return ref_ptr<KestSprite>(sprite);
    }
    sprite->STX_SetStand(wear.c_str(), mapped->Get(), 0, tint);
    // A new sprite shows a picture only once a composition succeeded: the stage stays as it is,
    // the log says why.
    if (!sprite->GetData().base) {
        const std::string fault = KestStxComposeFault(*file, wear, mapped->Get(), true);
        KestDirectorRowLoss(player, "KestScDirector: " + KestStandComposeLoss(who, wear, face, mapped->Get(), fault));
    }
    return ref_ptr<KestSprite>(sprite);
}
