// Recording stand-ins for the services the application frame starts, registered under the
// real class identifiers before the engine's own classes (the first registration wins), and
// an interface manager that records what is published and unpublished.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/counter.h"
#include "core/factory.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng_impl.h"
#include "core/mouse.h"
#include "core/root_job.h"
#include "render/draw_target.h"
#include "platform/types.h"

namespace app_test {

// Every recorded call, in order.
inline std::vector<std::string>& Calls() {
    // The list is created on first use and, because the function is inline, is one list for the
    // whole program. It outlives every fake and nothing in this namespace empties it, so entries
    // from an earlier test stay until someone clears it through the returned reference.
    static std::vector<std::string> calls;
    return calls;
}
inline void Record(std::string call) { Calls().push_back(std::move(call)); }

// Names of the published identifiers the recorder knows.
inline std::string InstanceName(const GUID& id) {
    // Built once, on the first lookup, and then searched from the top. The two counter identifiers
    // have separate names, so a log can tell which of them was published.
    static const std::vector<std::pair<GUID, const char*>> names = {
        {IID_KestDisplayInstance, "display"},        {IID_KestRootJobInstance, "rootjob"},
        {IID_KestCounterInstance, "counter"},        {IID_KestCounterSingleton, "counter-get"},
        {IID_KestWindowInstance, "window"},          {IID_KestBgMngInstance, "bgmng"},
        {IID_KestUnusedInstance, "unused"},          {IID_KestMouseInstance, "mouse"},
        {IID_KestInputInstance, "input"},            {IID_KestPcmDeviceInstance, "pcm"},
        {IID_KestMusicMngInstance, "music"},         {IID_KestSeMngInstance, "se"},
        {IID_KestFontMakerInstance, "fontmaker"},    {IID_KestFontMakerTextInstance, "fontmaker-text"},
        {IID_KestAppManagerInstance, "appmanager"},
    };
    for (const auto& [guid, name] : names) {
        if (guid == id) return name;
    }
    // This word doubles as a marker: RecordingMng::RegisterInstance compares against it and leaves
    // such identifiers out of the log.
    return "other";
}

// The global manager of the tests: forwards to a real manager and records RegisterInstance.
class RecordingMng : public KestUnknown<IKInterfaceMng> {
public:
    // The wrapper takes its own reference, which the destructor gives back, so the caller's
    // reference remains the caller's to release. The manager is used at once and must not be null.
    explicit RecordingMng(KestInterfaceMngClass* inner) : inner_(inner) { inner_->AddRef(); }
    ~RecordingMng() override { inner_->Release(); }

    HRESULT RegisterFactory(const GUID& cls, IKFactory* factory) override {
        return inner_->RegisterFactory(cls, factory);
    }
    HRESULT CreateInstance(const GUID& cls, IUnknown** out) override { return inner_->CreateInstance(cls, out); }
    IKFactory* GetFactory(const GUID& cls) override { return inner_->GetFactory(cls); }
    HRESULT LoadModule(const char* path) override { return inner_->LoadModule(path); }
    // The only call of this manager that leaves a trace. A null object counts as a withdrawal:
    // passing IID_KestMouseInstance with nullptr logs "unpublish mouse", with an object "publish
    // mouse".
    HRESULT RegisterInstance(const GUID& id, IUnknown* object) override {
        const std::string name = InstanceName(id);
        if (name != "other") Record((object != nullptr ? "publish " : "unpublish ") + name);
        // The entry is already written here, so the log shows the attempt even when the real
        // manager returns an error. That result goes back unchanged.
        return inner_->RegisterInstance(id, object);
    }
    HRESULT QueryInstance(const GUID& id, IUnknown** out) override { return inner_->QueryInstance(id, out); }
    // Alloc and Free both go to the real manager, so a block may be taken through one of the two
    // managers and freed through the other.
    void* Alloc(uint32_t size) override { return inner_->Alloc(size); }
    void Free(void* block) override { inner_->Free(block); }
    IKIfDebug* GetDebug() override { return inner_->GetDebug(); }

private:
    KestInterfaceMngClass* inner_;
};

// A factory that makes nothing (a class that cannot be created).
class NullFactory : public KestUnknown<IKFactory> {
public:
    // The factory itself is a valid object that can be registered. The failure shows only when an
    // instance is asked of it.
    IUnknown* CreateObject() override { return nullptr; }
};

// --- engine classes with their per-frame calls recorded ---

class LoggingCounter : public KestCounter {
public:
    uint32_t Update() override {
        // The entry is written before the real update runs, so whatever that update records in
        // turn comes after it. The other logging classes keep the same order.
        Record("counter.Update");
        return KestCounter::Update();
    }
};

class LoggingMouse : public KestMouse {
public:
    HRESULT Update(int32_t active) override {
        // The argument is logged as a number, not as a yes or no, so an active value of 1 gives
        // "mouse.Update(1)".
        Record("mouse.Update(" + std::to_string(active) + ")");
        return KestMouse::Update(active);
    }
};

class LoggingInput : public KestInput {
public:
    HRESULT Update(int32_t active) override {
        Record("input.Update(" + std::to_string(active) + ")");
        return KestInput::Update(active);
    }
    void Consume() override {
        Record("input.Consume");
        KestInput::Consume();
    }
};

class LoggingRootJob : public KestRootJob {
public:
    HRESULT FramePass() override {
        // FakeDisplay::Render(true) reaches this through its root job, so in the log this entry
        // follows "display.Render(1)" and anything the onRender hook recorded.
        Record("rootjob.FramePass");
        return KestRootJob::FramePass();
    }
    HRESULT RemoveAllChildren() override {
        Record("rootjob.RemoveAllChildren");
        return KestRootJob::RemoveAllChildren();
    }
    HRESULT SetMouseAndInput(IKMouse* mouse, IKInput* input) override {
        // Pointers are logged as words because their addresses differ from run to run. A mouse
        // without an input gives "rootjob.SetMouseAndInput(mouse,null)".
        Record(std::string("rootjob.SetMouseAndInput(") + (mouse ? "mouse" : "null") + "," + (input ? "input" : "null") +
               ")");
        return KestRootJob::SetMouseAndInput(mouse, input);
    }
};

// --- services not built yet ---

class FakeDisplay : public KestUnknown<IKDisplay> {
public:
    // The result of Init per display type; the work a Render takes (tests advance the clock).
    static inline HRESULT initResult[3] = {S_OK, S_OK, S_OK};
    // Shared by all displays and empty by default. It stays installed after a display is gone, so
    // a hook that captures a test's locals has to be removed before they go out of scope.
    static inline std::function<void()> onRender;

    HRESULT Init(IKWindow* window, int32_t width, int32_t height, int32_t bits, bool fullScreen, int32_t screenWidth,
                 int32_t screenHeight, int32_t screenDepth, int32_t type) override {
        // For example, a 640x480x16 full-screen mode on an 800x600x32 screen with type 1 logs
        // "display.Init(window,640x480x16,full,800x600x32,type 1)".
        Record("display.Init(" + std::string(window ? "window" : "null") + "," + std::to_string(width) + "x" +
               std::to_string(height) + "x" + std::to_string(bits) + (fullScreen ? ",full" : ",windowed") + "," +
               std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x" + std::to_string(screenDepth) +
               ",type " + std::to_string(type) + ")");
        // The window, the mode and the root job are stored before the result is chosen, so they
        // are in place even when this type is set to fail.
        window_ = window;
        mode_ = {width, height, bits, fullScreen};
        // Made only once. A second Init, such as a retry with another type, keeps the same root
        // job, and pointers handed out by GetRootJob stay good.
        if (rootJob_.get() == nullptr) rootJob_ = ref_ptr<KestRootJob>(new LoggingRootJob());
        return initResult[type];
    }
    HRESULT ApplyMode() override {
        Record("display.ApplyMode");
        return S_OK;
    }
    HRESULT SetMode(int32_t width, int32_t height, int32_t bits, bool fullScreen) override {
        Record("display.SetMode(" + std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(bits) +
               "," + (fullScreen ? "full" : "window") + ")");
        // Kept so that a later GetMode answers with the mode just requested. ApplyMode only leaves
        // its entry and changes nothing here.
        mode_ = {width, height, bits, fullScreen};
        return S_OK;
    }
    HRESULT SetScreenSize(int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT SetViewRect(const RECT*) override { return S_OK; }
    // Reports success without writing the rectangle, so the caller's variable keeps its earlier
    // contents. GetCurrentMode treats its three outputs the same way.
    HRESULT GetViewRect(RECT*) override { return S_OK; }
    HRESULT GetMode(int32_t* width, int32_t* height, int32_t* bits, bool* fullScreen) override {
        // Each output may be null when the caller wants only some of the values. Before Init,
        // SetMode or SetCurrentMode the answer is 0x0x0, windowed.
        if (width) *width = mode_.width;
        if (height) *height = mode_.height;
        if (bits) *bits = mode_.bits;
        if (fullScreen) *fullScreen = mode_.fullScreen;
        return S_OK;
    }
    HRESULT GetCurrentMode(int32_t*, int32_t*, int32_t*) override { return S_OK; }
    HRESULT Invalidate(const RECT*) override { return S_OK; }
    IKWindow* GetWindow() override { return window_; }
    HRESULT CaptureScreen(IKBg*) override { return E_FAIL; }
    HRESULT Render(bool runFrame) override {
        Record(std::string("display.Render(") + (runFrame ? "1" : "0") + ")");
        // The hook runs for both values of runFrame and before the frame pass, so a clock it
        // advances has already moved when the root job does its work.
        if (onRender) onRender();
        // No pass is made before the first Init, since the root job does not exist until then.
        if (runFrame && rootJob_.get() != nullptr) rootJob_->FramePass();
        return S_OK;
    }
    KestRootJob* GetRootJob() override { return rootJob_.get(); }
    IKDrawTarget* GetDrawTarget() override { return drawTarget.get(); }
    IKSceneFader* GetSceneFader() override { return nullptr; }

    // Sets the mode that GetMode answers, without recording a SetMode.
    void SetCurrentMode(int32_t width, int32_t height, int32_t bits, bool fullScreen) {
        mode_ = {width, height, bits, fullScreen};
    }
    // The draw target GetDrawTarget answers (none by default).
    ref_ptr<IKDrawTarget> drawTarget;

private:
    struct Mode {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;
        bool fullScreen = false;
    } mode_;
    // A borrowed pointer without a reference of its own: the window has to live as long as anyone
    // uses GetWindow. It is null until Init.
    IKWindow* window_ = nullptr;
    ref_ptr<KestRootJob> rootJob_;
};

// Has nothing beyond the IUnknown part, so it can be held, counted and published, but offers no
// picture calls.
class FakePictureMng : public KestUnknown<IUnknown> {};

class FakeFont : public KestUnknown<IKFont> {
public:
    HRESULT Create(int32_t height, const char* face, int32_t oversampling) override {
        height_ = height;
        // A null face becomes an empty name, because a std::string cannot be assigned from a null
        // pointer. The face is not part of the log entry; tests read it from face_.
        face_ = face ? face : "";
        Record("font.Create(" + std::to_string(height) + "," + std::to_string(oversampling) + ")");
        return S_OK;
    }
    HRESULT CreateIndirect(int32_t, const kp::LOGFONT*, int32_t) override { return S_OK; }
    HRESULT LoadFromStream(IKStream*) override { return E_FAIL; }
    HRESULT LoadFromFile(const char*) override { return E_FAIL; }
    HRESULT Reset() override { return S_OK; }
    // The address of a member, valid while the font lives. No method changes the size, so it stays
    // 0 by 0 unless a test sets cell_ directly.
    const SIZE* GetCellSize() override { return &cell_; }
    bool CanRenderChar(uint16_t) override { return true; }
    bool IsSystemFont() override { return true; }
    // The pointer belongs to face_ and may go stale when Create runs again on this font.
    const char* GetFaceName() override { return face_.c_str(); }
    HRESULT SetCharPicture(uint16_t, IKBg*, const KestGlyphMetrics*) override { return S_OK; }
    HRESULT SaveToFile(const char*, int32_t) override { return E_FAIL; }
    HRESULT GetGlyphPicture(uint16_t, IKBg**, KestGlyphMetrics*) override { return E_FAIL; }
    HRESULT GetGlyphMask(uint16_t, IKBuffer**, KestGlyphMetrics*) override { return E_FAIL; }

    int32_t height_ = 0;
    std::string face_;
    SIZE cell_{0, 0};
};

class FakeFontMaker : public KestUnknown<IKFontMaker> {
public:
    struct FontSet {
        ref_ptr<IKFont> font;
        KestFontStyle style;
    };
    // Static, so the registered sets can still be examined after the font maker is gone. The
    // references held here keep the fonts alive until an entry is replaced or the map is cleared.
    static inline std::map<std::string, FontSet> fontSets;  // by "text" / "ruby"

    HRESULT RegisterFontSet(const GUID& id, IKFont* font, const KestFontStyle* style) override {
        // Identifiers other than the two defaults share the "other" entry, where the latest
        // registration replaces the one before.
        const std::string name = id == FONTSET_DefaultText ? "text" : id == FONTSET_DefaultRuby ? "ruby" : "other";
        Record("fontmaker.RegisterFontSet(" + name + ")");
        // The style is copied, so the caller's structure may go away afterwards. A null style
        // stores a default-constructed one.
        fontSets[name] = FontSet{ref_ptr<IKFont>(font), style ? *style : KestFontStyle()};
        return S_OK;
    }
    HRESULT UnregisterFontSet(const GUID&) override { return S_OK; }
    // Fails even for a set that was registered; what RegisterFontSet stored is reached through
    // fontSets.
    HRESULT GetFontSet(const GUID&, IKFont**, KestFontStyle*) override { return E_FAIL; }
    HRESULT ClearCache() override { return S_OK; }
    HRESULT SetCacheLimit(uint32_t) override { return S_OK; }
    uint32_t GetCacheLimit() override { return 0; }
    HRESULT RenderChar(uint16_t, IKFont*, const KestFontStyle*, IKBg**, RECT*, KestGlyphMetrics*) override {
        return E_FAIL;
    }
    HRESULT GetFont(uint16_t, const GUID&, IKBg**, RECT*, KestGlyphMetrics*) override { return E_FAIL; }
    HRESULT RenderGlyph(IKBg*, const KestFontStyle*, IKBg**, RECT*) override { return E_FAIL; }
    HRESULT GetGlyphExtent(const SIZE*, const KestFontStyle*, RECT*) override { return S_OK; }
};

class FakePcmDevice : public KestUnknown<IKPcmDevice> {
public:
    HRESULT Init(IKWindow* window) override {
        Record(std::string("pcm.Init(") + (window ? "window" : "null") + ")");
        return E_FAIL;  // the frame ignores the result
    }
    HRESULT Term() override { return S_OK; }
    HRESULT SetPrimaryFormat(int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT SetMasterVolume(int32_t level) override {
        // Volume changes are kept as a value and not logged, so they do not disturb a comparison
        // of the call order. The music and sound-effect fakes do likewise.
        masterLevel = level;
        return S_OK;
    }
    int32_t GetMasterVolume() override { return masterLevel; }
    // Creation fails here and in the two methods below without touching the output pointer, so no
    // sound object ever comes from this device.
    HRESULT CreatePcmMem(IKPcmMem**) override { return E_FAIL; }
    HRESULT CreatePcmStream(IKPcmStream**) override { return E_FAIL; }
    HRESULT CreateBuffer(kp::SoundBufferDesc*, kp::SoundBuffer**) override { return E_FAIL; }
    KestRootJob* GetRootJob() override { return nullptr; }

    int32_t masterLevel = 1;  // the last SetMasterVolume (1: never set)
};

class FakeMusicMng : public KestUnknown<IKMusicMng> {
public:
    HRESULT Init(IKPcmDevice* device) override {
        // Shows whether a device was handed over, independently of whether that device's own Init
        // succeeded.
        Record(std::string("music.Init(") + (device ? "device" : "null") + ")");
        return S_OK;
    }
    HRESULT Term() override { return S_OK; }
    HRESULT GetDevice(IKPcmDevice**) override { return E_FAIL; }
    HRESULT SetTrackFile(int32_t, const char*) override { return S_OK; }
    HRESULT PlayTrack(int32_t, bool, int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT PlayStream(IKStream*, bool, int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT PlayFile(const char*, bool, int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT Stop(int32_t) override { return S_OK; }
    bool IsPlaying() override { return false; }
    HRESULT SetEnabled(bool) override { return S_OK; }
    HRESULT SetVolume(int32_t level) override {
        volume = level;
        return S_OK;
    }
    HRESULT SetSubVolume(int32_t) override { return S_OK; }
    bool IsEnabled() override { return true; }
    int32_t GetVolume() override { return volume; }
    int32_t GetSubVolume() override { return 0; }
    HRESULT Update() override {
        Record("music.Update");
        return S_OK;
    }
    int32_t GetPosition() override { return 0; }
    // The value 1 is S_FALSE: it passes a SUCCEEDED test but differs from S_OK. The structure is
    // left unwritten.
    HRESULT GetPlayInfo(KestPcmPlayInfo*) override { return 1; }
    int32_t GetLength() override { return 0; }

    int32_t volume = 1;  // the last SetVolume (1: never set)
};

class FakeSeMng : public KestUnknown<IKSeMng> {
public:
    HRESULT Init(IKPcmDevice* device) override {
        Record(std::string("se.Init(") + (device ? "device" : "null") + ")");
        return S_OK;
    }
    HRESULT Term() override { return S_OK; }
    HRESULT GetDevice(IKPcmDevice**) override { return E_FAIL; }
    HRESULT Register(int32_t key, const char* fileName, int32_t voices) override {
        // The file name is appended as it is and must not be null. Key 3 with "click.wav" and 2
        // voices logs "se.Register(3,click.wav,2)".
        Record("se.Register(" + std::to_string(key) + "," + fileName + "," + std::to_string(voices) + ")");
        return S_OK;
    }
    HRESULT Update() override {
        Record("se.Update");
        return S_OK;
    }
    // Reports success but writes nothing through the last pointer, and IsPlaying still answers
    // false afterwards. Play behaves the same way.
    HRESULT PlayFile(const char*, bool, int32_t*) override { return S_OK; }
    HRESULT Play(int32_t, bool, int32_t*) override { return S_OK; }
    HRESULT Stop(int32_t) override { return S_OK; }
    bool IsPlaying(int32_t) override { return false; }
    HRESULT StopKey(int32_t) override { return S_OK; }
    bool IsKeyPlaying(int32_t) override { return false; }
    HRESULT StopAll() override { return S_OK; }
    HRESULT SetEnabled(bool) override { return S_OK; }
    HRESULT SetVolume(int32_t level) override {
        volume = level;
        return S_OK;
    }
    HRESULT SetDefaultVolume(int32_t) override { return S_OK; }
    bool IsEnabled() override { return true; }
    // Returns the last level set, or the initial 1 when there was none, so a test that sets 1
    // itself cannot tell the two apart.
    int32_t GetVolume() override { return volume; }
    int32_t GetDefaultVolume() override { return 0; }
    HRESULT SetSoundVolume(int32_t, int32_t) override { return S_OK; }
    int32_t GetSoundVolume(int32_t) override { return 0; }

    int32_t volume = 1;  // the last SetVolume (1: never set)
};

}  // namespace app_test
