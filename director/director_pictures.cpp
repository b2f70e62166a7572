// The pictures of the planes: background and event-picture files by number through the
// project's tables, and the sprites that show them.
#include <string>

#include "core/report.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "render/bg_mng.h"
#include "scenario/sc_player.h"
#include "sprite/sprite_bg.h"

namespace {

IKCDBNode* TableEntry(IKScPlayer* player, const char* kind, int32_t number) {
    IKCDBNode* table = player != nullptr ? player->GetTableNode() : nullptr;
    if (table == nullptr) return nullptr;
    return table->FindNode((std::string(kind) + "/" + std::to_string(number)).c_str());
}

}  // namespace

ref_ptr<IKBg> KestLoadStagePicture(const std::string& file) {
    const std::string name = "pic/" + file;
    ref_ptr<IKBg> picture = KestLoadBg(name.c_str(), 5);
    if (!picture) KestSystemLog().Print("KestScDirector: picture not loaded: " + name);
    return picture;
}

ref_ptr<IKBg> KestScDirector::LoadBgPicture(int32_t number) {
    IKCDBNode* entry = TableEntry(player_.get(), "bg", number);
    if (entry == nullptr) return ref_ptr<IKBg>();
    IKCDBDataString* file = entry->FindString("filename");
    return KestLoadStagePicture(file != nullptr ? file->Get() : "");
}

ref_ptr<IKBg> KestScDirector::LoadCgPicture(int32_t number, bool markSeen, const char* postfix) {
    IKCDBNode* entry = TableEntry(player_.get(), "cg", number);
    if (entry == nullptr) return ref_ptr<IKBg>();
    IKCDBDataString* file = entry->FindString("filename");
    std::string name = file != nullptr ? file->Get() : "";
    if (postfix != nullptr) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.insert(dot, postfix);
    }
    ref_ptr<IKBg> picture = KestLoadStagePicture(name);
    if (markSeen) {
        if (IKCDBNode* global = player_->GetGlobalNode()) {
            global->GetLong(("/cg/" + std::to_string(number)).c_str())->Set(1);
        }
    }
    return picture;
}

// A non-zero defocus level shows the sharp picture until the defocused one is built.
ref_ptr<KestSprite> KestScDirector::CreateBgSprite(int32_t number, int32_t) {
    ref_ptr<KestSpriteBg> sprite = KestCreateSpriteBg();
    if (!sprite) return ref_ptr<KestSprite>();
    if (ref_ptr<IKBg> picture = LoadBgPicture(number)) sprite->SetBgCell(picture.get());
    return ref_ptr<KestSprite>(sprite);
}

ref_ptr<KestSprite> KestScDirector::CreateCgSprite(int32_t number, bool markSeen, const char* postfix) {
    ref_ptr<KestSpriteBg> sprite = KestCreateSpriteBg();
    if (!sprite) return ref_ptr<KestSprite>();
    if (ref_ptr<IKBg> picture = LoadCgPicture(number, markSeen, postfix)) sprite->SetBgCell(picture.get());
    return ref_ptr<KestSprite>(sprite);
}

// Standing pictures come with the stand manager.
ref_ptr<KestSprite> KestScDirector::CreateStandSprite(const char*, const char*, int32_t, int32_t, uint32_t) {
    return ref_ptr<KestSprite>();
}
