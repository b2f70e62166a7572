// The picture manager: turns picture files into pictures (IKBg) through the loaders of the
// loader module, and shares decoded pictures through one process-wide, size-limited cache
// (published under IID_KestBgCashInstance, so every manager of the process uses it).
//
// A name is looked up and opened as base path + name. The loader is chosen by the name's
// extension (".pgx", ".bmp", ".jpg", ".png", any letter case); a stream is offered to each
// loader in that order until one accepts it. Cache entries cost width * height * 4 bytes; an
// entry goes only when the cache holds the last reference to its picture.
#pragma once
#include <cstdint>
#include <string>

#include "core/ifcash.h"
#include "core/object.h"
#include "platform/types.h"
#include "render/bg.h"

class IKStream;

class IKBgMng : public IUnknown {
public:
    // Cached under key; otherwise the first loader that accepts the stream decodes it.
    virtual HRESULT LoadFromStream(IKStream* stream, IKBg** out, const char* key, int32_t tag) = 0;
    // Cached under base path + name; otherwise opened through the stream manager and decoded
    // by the loader of the name's extension. Warns (a box) when the file cannot be opened, is
    // refused by the loader, or fails to load. Here and in the stream loads, a file whose header
    // declares a side above kp::kMaxPictureSide is refused before a loader reads it (the box of
    // a failed load and a log line with its size).
    virtual HRESULT Load(const char* name, IKBg** out, int32_t tag) = 0;
    virtual HRESULT LoadStreamUncached(IKStream* stream, IKBg** out) = 0;
    // E_FAIL at once when the stream of base path + name cannot be opened.
    virtual HRESULT LoadUncached(const char* name, IKBg** out) = 0;
    virtual HRESULT ClearCache() = 0;
    virtual HRESULT SetCacheLimit(int32_t bytes) = 0;
    // Null empties the base path.
    virtual HRESULT SetBasePath(const char* path) = 0;
    virtual HRESULT CollectCache() = 0;
    virtual HRESULT AddToCache(const char* key, IKBg* picture, int32_t tag) = 0;
    // 0 and the picture with a reference added, or E_FAIL (out untouched).
    virtual HRESULT FindCached(const char* key, IKBg** out) = 0;
    virtual ~IKBgMng() {}
};

class KestBgMng : public KestUnknown<IKBgMng> {
public:
    static constexpr uint32_t kCacheLimit = 10000000;

    // Finds the shared cache, or creates, initialises and publishes it; sets its limit.
    KestBgMng();
    ~KestBgMng() override;

    HRESULT LoadFromStream(IKStream* stream, IKBg** out, const char* key, int32_t tag) override;
    HRESULT Load(const char* name, IKBg** out, int32_t tag) override;
    HRESULT LoadStreamUncached(IKStream* stream, IKBg** out) override;
    HRESULT LoadUncached(const char* name, IKBg** out) override;
    HRESULT ClearCache() override;
    HRESULT SetCacheLimit(int32_t bytes) override;
    HRESULT SetBasePath(const char* path) override;
    HRESULT CollectCache() override;
    HRESULT AddToCache(const char* key, IKBg* picture, int32_t tag) override;
    HRESULT FindCached(const char* key, IKBg** out) override;

    const std::string& GetBasePath() const { return basePath_; }

    // The extension of a CP932 name: from the last "." of its file-name part (after the last
    // separator outside double-byte characters); empty when there is none.
    static std::string ExtensionOf(const char* name);

private:
    // LoadStreamUncached with the name its failure report gives (null: a stream without one).
    HRESULT LoadNamedUncached(IKStream* stream, IKBg** out, const char* name);

    std::string basePath_;
    ref_ptr<IKIfCash1> cache_;
};

// Loads a picture by name through the published picture manager (the tag goes with the cache
// entry). The result code is not reported: an empty reference on failure.
ref_ptr<IKBg> KestLoadBg(const char* name, int32_t tag);
