// The picture manager: loader choice, the warnings of a failed load, and the shared cache.
#include "render/bg_mng.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/out_of_memory.h"
#include "core/report.h"
#include "core/singleton.h"
#include "data/cdb_depth.h"
#include "data/stream.h"
#include "data/picture_size.h"
#include "data/size_bound.h"
#include "data/stream_mng.h"
#include "platform/picture_codec.h"
#include "platform/text.h"
#include "render/bg_description_check.h"
#include "render/bg_loader.h"

namespace {

struct LoaderClass {
    const char* extension;
    const GUID* cls;
};

// In the order in which a stream is offered to the loaders.
const LoaderClass kLoaders[] = {
    {".pgx", &CLSID_KestLoaderPgx},
    {".bmp", &CLSID_KestLoaderBmp},
    {".jpg", &CLSID_KestLoaderJpg},
    {".png", &CLSID_KestLoaderPng},
};

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb)) return false;
    }
    return true;
}

const GUID* LoaderForExtension(const std::string& extension) {
    for (const LoaderClass& l : kLoaders) {
        if (EqualsIgnoringCase(extension, l.extension)) return l.cls;
    }
    return nullptr;
}

ref_ptr<IKBgLoader> CreateLoader(const GUID& cls) {
    ref_ptr<IKBgLoader> loader;
    if (FAILED(KestCreateInstance<IKBgLoader>(cls, loader))) return {};
    return loader.get() ? loader : ref_ptr<IKBgLoader>();
}

// The first loader, in table order, whose CanLoad accepts the stream (each asked once).
ref_ptr<IKBgLoader> ChooseLoader(IKStream* stream) {
    for (const LoaderClass& l : kLoaders) {
        ref_ptr<IKBgLoader> loader = CreateLoader(*l.cls);
        if (loader.get() && SUCCEEDED(loader->CanLoad(stream))) return loader;
    }
    return {};
}

// A picture that no loader reads gets the box of a picture that cannot be opened, and one line
// naming it and why: otherwise it would draw nothing without a word.
void WarnNoLoader(const char* shown, const char* name, const std::string& why) {
    KestWarning().Printf(kp::Lit("ファイルがオープンできません (%s)"), shown != nullptr ? shown : "(stream)");
    KestReportFileFault(KestFormatMessage("picture \"%s\": ", name != nullptr ? name : "(stream)") + why +
                        "; the loaders read .pgx, .bmp, .jpg and .png pictures");
}

// The boxes keep their text; the file's name and the cause go to the log and the debug
// output beside them, since the box alone does not say which picture failed.
void WarnCanLoad(HRESULT hr, const char* name) {
    KestWarning().Printf(kp::Lit("ファイルが異常です CanLoad (%08x)"), uint32_t(hr));
    KestReportFileFault(KestFormatMessage("picture \"%s\": not a picture its loader accepts (CanLoad %08x)",
                                          name != nullptr ? name : "(stream)", uint32_t(hr)));
}
void WarnLoad(HRESULT hr, const char* name) {
    KestWarning().Printf(kp::Lit("ロード失敗 Load (%08x)"), uint32_t(hr));
    // A picture whose memory cannot be had is sound: the file is not to blame.
    if (hr == E_OUTOFMEMORY) {
        KestNoteOutOfMemory();
        KestReportFileFault(KestFormatMessage("picture \"%s\": out of memory, its pixels cannot be allocated (Load %08x)",
                                              name != nullptr ? name : "(stream)", uint32_t(hr)));
        return;
    }
    // A description refused for the shape of a key says so.
    const std::string refusal = KestCDBRefusal();
    KestReportFileFault(KestFormatMessage("picture \"%s\": damaged or cut short, its loader cannot decode it (Load %08x)",
                                          name != nullptr ? name : "(stream)", uint32_t(hr)) +
                        (refusal.empty() ? "" : "; its description: " + refusal));
}

// A picture file past the readers' bound, or whose header declares more than the engine draws,
// is refused before any loader reads it, as a picture that does not load: the box of a failed
// load, and one line that names the file, its size and the bound. Sizes of 0 are left to the
// loader, which refuses them as damaged.
bool RefuseTooLarge(IKStream* stream, const char* name) {
    // A file past the bound of every picture reader is named by that bound, before its header
    // is looked at: the loader refuses it unread, which would read as memory that ran out.
    if (const std::string why = KestStreamSizeRefusal(stream, kKestMaxPictureFile, kKestPictureBoundName); !why.empty()) {
        KestWarning().Printf(kp::Lit("ロード失敗 Load (%08x)"), uint32_t(E_OUTOFMEMORY));
        KestReportFileFault(KestFormatMessage("picture \"%s\": ", name != nullptr ? name : "(stream)") + why + "; not loaded");
        return true;
    }
    int64_t width = 0;
    int64_t height = 0;
    if (!KestReadPictureSize(stream, width, height)) return false;
    if (width <= kp::kMaxPictureSide && height <= kp::kMaxPictureSide) return false;
    KestWarning().Printf(kp::Lit("ロード失敗 Load (%08x)"), uint32_t(E_OUTOFMEMORY));
    KestReportFileFault(KestFormatMessage("picture \"%s\": %lld x %lld is larger than the %d x %d the engine draws; not loaded",
                                          name != nullptr ? name : "(stream)", static_cast<long long>(width),
                                          static_cast<long long>(height), kp::kMaxPictureSide, kp::kMaxPictureSide));
    return true;
}

// Names each fault of a loaded picture's description in the system log, once per picture name
// for the run: a picture dropped from the cache and loaded again says nothing new.
void LogDescriptionFaults(IKBg* picture, const char* name) {
    // A picture is checked at its first load only (a sound one is never checked again either).
    if (name == nullptr || !KestFirstTimeInRun(std::string("picture description:") + name)) return;
    int32_t width = 0;
    int32_t height = 0;
    picture->QuerySize(&width, &height);
    const std::vector<KestDescFault> faults = KestCheckDescription(picture->GetInfo(), width, height);
    for (const KestDescFault& fault : faults) {
        KestSystemLog().Print(std::string("picture \"") + name + "\": description " + fault.path + " " + fault.cause);
    }
}

// Load on a chosen loader; warns and answers E_FAIL when it fails.
HRESULT RunLoad(IKBgLoader* loader, IKStream* stream, IKBg** picture, const char* name) {
    IKBg* made = nullptr;
    KestCDBClearRefusal();
    const HRESULT hr = loader->Load(stream, &made, 0);
    if (FAILED(hr) || made == nullptr) {
        if (made) made->Release();
        WarnLoad(FAILED(hr) ? hr : E_FAIL, name);
        return E_FAIL;
    }
    LogDescriptionFaults(made, name);
    *picture = made;
    return S_OK;
}

uint32_t CostOf(IKBg* picture) {
    int32_t width = 0;
    int32_t height = 0;
    picture->QuerySize(&width, &height);
    return static_cast<uint32_t>(uint64_t(uint32_t(width)) * uint32_t(height) * 4);
}

}  // namespace

KestBgMng::KestBgMng() {
    ref_ptr<IKIfCash1> cache;
    if (FAILED(KestQueryInstance<IKIfCash1>(IID_KestBgCashInstance, cache)) || cache.get() == nullptr) {
        cache.release();
        if (SUCCEEDED(KestCreateInstance<IKIfCash1>(CLSID_KestIfCash, cache)) && cache.get() != nullptr) {
            cache->Initialize(0);
            KestRegisterInstance(IID_KestBgCashInstance, cache.get());
        } else {
            cache.release();
        }
    }
    cache_ = cache;
    if (cache_.get()) cache_->SetLimit(kCacheLimit);
}

KestBgMng::~KestBgMng() { cache_.release(); }

std::string KestBgMng::ExtensionOf(const char* name) {
    if (name == nullptr) return {};
    size_t fileStart = 0;
    size_t dot = std::string::npos;
    const size_t n = std::strlen(name);
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (kp::IsSjisLead(c) && i + 1 < n) {
            ++i;  // the trail byte is never a separator or a dot
            continue;
        }
        if (c == '/' || c == '\\') {
            fileStart = i + 1;
            dot = std::string::npos;
        } else if (c == '.') {
            dot = i;
        }
    }
    if (dot == std::string::npos || dot < fileStart) return {};
    return std::string(name + dot, n - dot);
}

HRESULT KestBgMng::Load(const char* name, IKBg** out, int32_t tag) {
    if (name == nullptr || out == nullptr) return E_FAIL;
    CollectCache();
    const std::string key = basePath_ + name;
    if (SUCCEEDED(FindCached(key.c_str(), out))) return S_OK;

    const std::string extension = ExtensionOf(name);
    const GUID* cls = LoaderForExtension(extension);
    if (cls == nullptr) {
        WarnNoLoader(name, key.c_str(),
                     extension.empty() ? "its name has no extension, so no loader reads it"
                                       : "no loader reads \"" + extension + "\" pictures");
        return E_FAIL;
    }
    ref_ptr<IKBgLoader> loader = CreateLoader(*cls);
    if (!loader.get()) {
        WarnNoLoader(name, key.c_str(), "no loader of \"" + extension + "\" pictures is registered");
        return E_FAIL;
    }

    ref_ptr<IKStream> stream = KestOpenStream(key.c_str());
    if (!stream.get()) {
        KestWarning().Printf(kp::Lit("ファイルがオープンできません (%s)"), name);
        return E_FAIL;
    }
    if (RefuseTooLarge(stream.get(), key.c_str())) return E_FAIL;
    const HRESULT hr = loader->CanLoad(stream.get());
    if (FAILED(hr)) {
        WarnCanLoad(hr, key.c_str());
        return E_FAIL;
    }
    IKBg* picture = nullptr;
    if (FAILED(RunLoad(loader.get(), stream.get(), &picture, key.c_str()))) return E_FAIL;
    if (cache_.get()) cache_->Add(key.c_str(), picture, CostOf(picture), tag);
    *out = picture;
    return S_OK;
}

HRESULT KestBgMng::LoadFromStream(IKStream* stream, IKBg** out, const char* key, int32_t tag) {
    if (stream == nullptr || out == nullptr || key == nullptr) return E_FAIL;
    CollectCache();
    if (SUCCEEDED(FindCached(key, out))) return S_OK;

    if (RefuseTooLarge(stream, key)) return E_FAIL;
    ref_ptr<IKBgLoader> loader = ChooseLoader(stream);
    if (!loader.get()) {
        WarnNoLoader(key, key, "no loader reads it");
        return E_FAIL;
    }
    const HRESULT hr = loader->CanLoad(stream);
    if (FAILED(hr)) {
        WarnCanLoad(hr, key);
        return E_FAIL;
    }
    IKBg* picture = nullptr;
    if (FAILED(RunLoad(loader.get(), stream, &picture, key))) return E_FAIL;
    if (cache_.get()) cache_->Add(key, picture, CostOf(picture), tag);
    *out = picture;
    return S_OK;
}

HRESULT KestBgMng::LoadStreamUncached(IKStream* stream, IKBg** out) { return LoadNamedUncached(stream, out, nullptr); }

HRESULT KestBgMng::LoadNamedUncached(IKStream* stream, IKBg** out, const char* name) {
    if (stream == nullptr || out == nullptr) return E_FAIL;
    if (RefuseTooLarge(stream, name)) return E_FAIL;
    ref_ptr<IKBgLoader> loader = ChooseLoader(stream);
    if (!loader.get()) {
        WarnNoLoader(name, name, "no loader reads it");
        return E_FAIL;
    }
    return RunLoad(loader.get(), stream, out, name);
}

HRESULT KestBgMng::LoadUncached(const char* name, IKBg** out) {
    if (name == nullptr || out == nullptr) return E_FAIL;
    const std::string path = basePath_ + name;
    ref_ptr<IKStream> stream = KestOpenStream(path.c_str());
    if (!stream.get()) return E_FAIL;
    return LoadNamedUncached(stream.get(), out, path.c_str());
}

HRESULT KestBgMng::ClearCache() { return cache_.get() ? cache_->RemoveAll() : E_FAIL; }

HRESULT KestBgMng::SetCacheLimit(int32_t bytes) {
    return cache_.get() ? cache_->SetLimit(static_cast<uint32_t>(bytes)) : E_FAIL;
}

HRESULT KestBgMng::SetBasePath(const char* path) {
    basePath_ = path ? path : "";
    return S_OK;
}

HRESULT KestBgMng::CollectCache() { return cache_.get() ? cache_->Collect() : E_FAIL; }

HRESULT KestBgMng::AddToCache(const char* key, IKBg* picture, int32_t tag) {
    if (!cache_.get() || key == nullptr || picture == nullptr) return E_FAIL;
    return cache_->Add(key, picture, CostOf(picture), tag);
}

HRESULT KestBgMng::FindCached(const char* key, IKBg** out) {
    if (!cache_.get() || key == nullptr) return E_FAIL;
    IUnknown* found = nullptr;
    if (FAILED(cache_->Lookup(key, &found)) || found == nullptr) return E_FAIL;
    if (out) {
        *out = static_cast<IKBg*>(found);
    } else {
        found->Release();
    }
    return S_OK;
}

ref_ptr<IKBg> KestLoadBg(const char* name, int32_t tag) {
    ref_ptr<IKBg> out;
    IKBgMng* mng = KestIfSingleton<IKBgMng>::Get(IID_KestBgMngInstance);
    if (mng == nullptr) return out;
    IKBg* picture = nullptr;
    if (SUCCEEDED(mng->Load(name, &picture, tag)) && picture != nullptr) out.attach(picture);
    return out;
}
