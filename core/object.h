// The object model of the engine.
//
// Every engine service and screen object lives behind an abstract interface derived from
// IUnknown and carries a plain (non-atomic) reference count, KestRefCount, as its first data
// member. A new object has count 0 and belongs to nobody until its first owner calls AddRef.
// Code holds objects through ref_ptr<T>: all references to one object share a separately
// allocated counted holder (ref_object_base), which lets go of the object when the last strong
// reference goes. Plain engine objects that are not interfaces derive from KestObject.
//
// Classes and published instances are named by 16-byte identifiers (KestGUID, with its 32-bit
// hash). Callback objects bind a member or free function behind a small interface so that
// windows, jobs and the scenario player can call back into their owners.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/types.h"

// ---------------------------------------------------------------------------------------------
// IUnknown: the root of every engine interface. The three operations occupy the first three
// virtual slots; each interface adds its own operations after them, in a fixed order, and
// declares its virtual destructor where its slot lies. Objects are destroyed only by their own
// Release, never through an IUnknown pointer, hence the protected destructor.
class IUnknown {
public:
    // Always E_FAIL in the engine; out is never written. No code discovers interfaces by query.
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;   // the new count
    virtual uint32_t Release() = 0;  // the new count; at 0 the object is destroyed

protected:
    ~IUnknown() = default;
};

// KestUnknown<I>: the usual implementation of the three IUnknown operations for an engine
// class implementing interface I (or deriving from an engine class I):
//     class KestFoo : public KestUnknown<IKFoo> { ... };
// KestRefCount is the first data member; the constructor sets it to 0. Release at 0 deletes
// the object through its virtual destructor. Constructors of I are inherited.
template <class I>
class KestUnknown : public I {
public:
    using I::I;
    KestUnknown() = default;
    virtual ~KestUnknown() = default;

    HRESULT QueryInterface(const GUID& /*iid*/, void** /*out*/) override { return E_FAIL; }
    uint32_t AddRef() override { return static_cast<uint32_t>(++KestRefCount); }
    uint32_t Release() override {
        const int32_t n = --KestRefCount;
        if (n == 0) {
            delete this;
            return 0;
        }
        return static_cast<uint32_t>(n);
    }

protected:
    int32_t KestRefCount = 0;
};

// The base of engine objects that are not interfaces. Not reference counted; held by value or
// by ref_ptr<T> with a nonarray_ref_object<T> holder.
class KestObject {
public:
    virtual ~KestObject() {}
};

// ---------------------------------------------------------------------------------------------
// Identifiers.

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without surrounding braces.
constexpr bool KestParseGUID(std::string_view text, GUID& out) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return false;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    uint8_t digits[32] = {};
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            continue;
        }
        const int v = hex(text[i]);
        if (v < 0) return false;
        digits[n++] = static_cast<uint8_t>(v);
    }
    auto value = [&](size_t first, size_t count) {
        uint32_t v = 0;
        for (size_t i = 0; i < count; ++i) v = v * 16 + digits[first + i];
        return v;
    };
    out.Data1 = value(0, 8);
    out.Data2 = static_cast<uint16_t>(value(8, 4));
    out.Data3 = static_cast<uint16_t>(value(12, 4));
    for (size_t i = 0; i < 8; ++i) out.Data4[i] = static_cast<uint8_t>(value(16 + i * 2, 2));
    return true;
}

// A compile-time identifier constant: KestMakeGUID("{466C2E43-D97D-47C5-8071-125E458654EF}").
consteval GUID KestMakeGUID(std::string_view text) {
    GUID g{};
    if (!KestParseGUID(text, g)) throw "malformed identifier";
    return g;
}

// The 32-bit hash of an identifier (bytes b[0..15] as stored, D1/D2/D3 the little-endian
// values of b[0..3], b[4..5], b[6..7]; arithmetic modulo 2^32).
constexpr uint32_t KestGUIDHash(const GUID& g) {
    const uint8_t* b = g.Data4;  // b[8..15]
    uint32_t h = uint32_t{b[0]} + b[4];
    h = h * 256u + b[1] + b[5] + g.Data2;
    h = h * 256u + b[2] + b[6];
    h = h * 256u + b[3] + b[7] + g.Data3 + g.Data1;
    return h;
}

// An identifier with its hash, computed whenever the identifier is set. As a key of the
// interface manager's maps the hash chooses the bucket and all 16 bytes decide equality.
class KestGUID : public KestObject {
public:
    KestGUID() : guid{}, hash(KestGUIDHash(GUID{})) {}
    KestGUID(const GUID& g) : guid(g), hash(KestGUIDHash(g)) {}  // NOLINT: implicit by design
    KestGUID& operator=(const GUID& g) {
        Set(g);
        return *this;
    }
    void Set(const GUID& g) {
        guid = g;
        hash = KestGUIDHash(g);
    }
    operator const GUID&() const { return guid; }
    bool operator==(const KestGUID& other) const { return guid == other.guid; }
    bool operator!=(const KestGUID& other) const { return !(guid == other.guid); }

    GUID guid;
    uint32_t hash;
};

struct KestGUIDHasher {
    size_t operator()(const KestGUID& g) const { return g.hash; }
};

template <>
struct std::hash<KestGUID> {
    size_t operator()(const KestGUID& g) const { return g.hash; }
};

// ---------------------------------------------------------------------------------------------
// Counted holders.

class ref_object_base {
public:
    int32_t strong = 1;  // strong references
    int32_t refs = 1;    // all references; the holder is deleted at 0
    bool owns = true;    // let go of the object once strong reaches 0

    ref_object_base() = default;
    ref_object_base(const ref_object_base&) = delete;
    ref_object_base& operator=(const ref_object_base&) = delete;
    // Deleting the holder never lets go of its object.
    virtual ~ref_object_base() {}
    // Lets go of the object as the holder kind says, then forgets it; nothing when already null.
    virtual void release() = 0;
    virtual void* get() = 0;
};

// Holds an IUnknown-derived object; letting go is one Release.
class com_ref_object : public ref_object_base {
public:
    explicit com_ref_object(IUnknown* p = nullptr) : object(p) {}
    void release() override {
        if (object == nullptr) return;
        IUnknown* p = object;
        object = nullptr;
        p->Release();
    }
    void* get() override { return object; }

    IUnknown* object;
};

// Holds a plain object; letting go is delete.
template <class T>
class nonarray_ref_object : public ref_object_base {
public:
    explicit nonarray_ref_object(T* p = nullptr) : object(p) {}
    void release() override {
        if (object == nullptr) return;
        T* p = object;
        object = nullptr;
        delete p;
    }
    void* get() override { return object; }

    T* object;
};

// Holds an array; letting go is delete[].
template <class T>
class array_ref_object : public ref_object_base {
public:
    explicit array_ref_object(T* p = nullptr) : object(p) {}
    void release() override {
        if (object == nullptr) return;
        T* p = object;
        object = nullptr;
        delete[] p;
    }
    void* get() override { return object; }

    T* object;
};

// ---------------------------------------------------------------------------------------------
// ref_ptr<T>

class ref_ptr_base {
public:
    virtual ~ref_ptr_base() {}
};

template <class T>
class ref_ptr : public ref_ptr_base {
    template <class U>
    friend class ref_ptr;

    template <class U>
    static constexpr bool is_com() {
        return std::is_base_of_v<IUnknown, U>;
    }
    // The object a holder hands out, as a T*.
    static T* from_holder(void* p) {
        if constexpr (is_com<T>()) {
            return static_cast<T*>(static_cast<IUnknown*>(p));
        } else {
            return static_cast<T*>(p);
        }
    }
    // A holder for a raw pointer that already carries its reference (no counting here).
    static ref_object_base* make_holder(T* p) {
        if constexpr (is_com<T>()) {
            return new com_ref_object(static_cast<IUnknown*>(p));
        } else {
            return new nonarray_ref_object<T>(p);
        }
    }
    // The pointer constructor's work on an empty reference: with a holder given, the holder
    // already holds p; else an interface gets one AddRef and an owning com_ref_object, and a
    // plain object a nonarray_ref_object<T> (no counting).
    void hold(T* p, bool owns, ref_object_base* holder) {
        if (p == nullptr) return;
        if (holder != nullptr) {
            attach(p, owns, holder);
        } else if constexpr (is_com<T>()) {
            static_cast<IUnknown*>(p)->AddRef();
            attach(p, true, make_holder(p));
        } else {
            attach(p, owns, nullptr);
        }
    }

public:
    using element_type = T;

    ref_ptr() = default;
    ref_ptr(std::nullptr_t) {}  // NOLINT: implicit by design

    // From a raw pointer. For an IUnknown-derived T without a holder: one AddRef, a new
    // com_ref_object, and the holder always owns (the owns argument is not used). For a plain
    // T: attach with a nonarray_ref_object<T> (no counting). With a holder given, the holder
    // must already hold p and no counting takes place.
    ref_ptr(T* p, bool owns = true, ref_object_base* holder = nullptr) {  // NOLINT: implicit
        hold(p, owns, holder);
    }

    ref_ptr(const ref_ptr& other) : ref_ptr_base() { assign(other, false); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ref_ptr(const ref_ptr<U>& other) {  // NOLINT: implicit up-conversion
        assign(other, false);
    }
    ref_ptr(ref_ptr&& other) noexcept : ref_ptr_base() { swap(other); }

    ~ref_ptr() override { release(); }

    ref_ptr& operator=(const ref_ptr& other) {
        if (this != &other) {
            ref_ptr copy(other);  // keeps the source alive while the old object goes
            swap(copy);
        }
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ref_ptr& operator=(const ref_ptr<U>& other) {
        ref_ptr copy(other);
        swap(copy);
        return *this;
    }
    ref_ptr& operator=(ref_ptr&& other) noexcept {
        if (this != &other) {
            ref_ptr moved(std::move(other));
            swap(moved);
        }
        return *this;
    }
    // Assigning a raw pointer is reset(p): one AddRef for an interface, then a new holder.
    ref_ptr& operator=(T* p) {
        reset(p);
        return *this;
    }
    ref_ptr& operator=(std::nullptr_t) {
        release();
        return *this;
    }

    // Installs a fresh holder for p, which already carries the reference this holder takes over
    // (no AddRef). Without a holder, an IUnknown-derived p gets a com_ref_object and a plain p a
    // nonarray_ref_object<T>. A holder this reference already had is released first.
    void attach(T* p, bool owns = true, ref_object_base* holder = nullptr) {
        if (holder_ != nullptr) release();
        if (holder == nullptr) holder = make_holder(p);
        holder->strong = 1;
        holder->refs = 1;
        holder->owns = owns;
        holder_ = holder;
        weak_ = false;
        pointer_ = holder->refs > 0 ? from_holder(holder->get()) : nullptr;
    }

    // Releases this reference and hands out the object slot of a new empty com_ref_object: a
    // creating or querying call stores an already AddRef-ed pointer there. get() fetches it.
    IUnknown** receive() {
        release();
        com_ref_object* holder = new com_ref_object(nullptr);
        holder_ = holder;
        weak_ = false;
        pointer_ = nullptr;
        return &holder->object;
    }

    // Release, then hold p as the pointer constructor does with owns true.
    void reset(T* p = nullptr, ref_object_base* holder = nullptr) {
        release();
        hold(p, true, holder);
    }

    // Drops this reference. At the last strong reference an owning holder lets go of its object;
    // at the last reference of any kind the holder is deleted.
    void release() {
        ref_object_base* holder = holder_;
        const bool wasWeak = weak_;
        pointer_ = nullptr;
        holder_ = nullptr;
        weak_ = false;
        if (holder == nullptr) return;
        if (!wasWeak && holder->strong > 0) --holder->strong;
        --holder->refs;
        if (holder->strong == 0 && holder->owns) holder->release();
        if (holder->refs == 0) delete holder;
    }

    // The object; null when empty (also after a failed creation through receive).
    T* get() const {
        if (pointer_ != nullptr) return pointer_;
        if (holder_ == nullptr) return nullptr;
        pointer_ = holder_->refs > 0 ? from_holder(holder_->get()) : nullptr;
        return pointer_;
    }
    T* get_const() const {
        if (pointer_ != nullptr) return pointer_;
        if (holder_ != nullptr && holder_->refs > 0) return from_holder(holder_->get());
        return nullptr;
    }

    // Stores the object in *out with one AddRef; E_FAIL (out untouched) when empty.
    HRESULT copy_to(T** out) const {
        T* p = get();
        if (p == nullptr) return E_FAIL;
        *out = p;
        static_cast<IUnknown*>(p)->AddRef();
        return S_OK;
    }

    // Shares from's holder into this reference (made empty first). A source without an object
    // leaves this reference empty. U* must convert to T* by static_cast.
    template <class U>
    void assign(const ref_ptr<U>& from, bool weak) {
        release();
        if (from.pointer_ == nullptr) {
            if (from.holder_ == nullptr || from.holder_->refs <= 0 || from.holder_->get() == nullptr) return;
        }
        pointer_ = static_cast<T*>(from.pointer_);
        holder_ = from.holder_;
        weak_ = weak || from.weak_;
        if (holder_ != nullptr) {
            if (!weak_) ++holder_->strong;
            ++holder_->refs;
        }
    }

    // True while the holder still has strong references and holds an object.
    bool is_valid() const { return holder_ != nullptr && holder_->strong > 0 && holder_->get() != nullptr; }

    // Makes a new default-constructed T and holds it (an engine object gets count 1).
    static void create_new(ref_ptr& out) { out.reset(new T()); }

    void swap(ref_ptr& other) noexcept {
        std::swap(pointer_, other.pointer_);
        std::swap(holder_, other.holder_);
        std::swap(weak_, other.weak_);
    }

    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // For tests and diagnostics.
    ref_object_base* holder() const { return holder_; }
    bool is_weak() const { return weak_; }

private:
    mutable T* pointer_ = nullptr;
    ref_object_base* holder_ = nullptr;
    bool weak_ = false;
};

// A new array of n value-initialised elements held with delete[].
template <class T>
ref_ptr<T> KestMakeArray(size_t n) {
    T* p = new T[n]();
    ref_ptr<T> out;
    out.attach(p, true, new array_ref_object<T>(p));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Callback interfaces: IUnknown plus one Invoke.

template <class R, class A1, class A2>
class IKCallbackProc_r2 : public IUnknown {
public:
    virtual R Invoke(A1 a1, A2 a2) = 0;

protected:
    ~IKCallbackProc_r2() = default;
};

template <class R, class A1, class A2, class A3>
class IKCallbackProc_r3 : public IUnknown {
public:
    virtual R Invoke(A1 a1, A2 a2, A3 a3) = 0;

protected:
    ~IKCallbackProc_r3() = default;
};

template <class R, class A1, class A2, class A3, class A4, class A5>
class IKCallbackProc_r5 : public IUnknown {
public:
    virtual R Invoke(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) = 0;

protected:
    ~IKCallbackProc_r5() = default;
};

class IKCallbackProc_v0 : public IUnknown {
public:
    virtual void Invoke() = 0;

protected:
    ~IKCallbackProc_v0() = default;
};

template <class A1>
class IKCallbackProc_v1 : public IUnknown {
public:
    virtual void Invoke(A1 a1) = 0;

protected:
    ~IKCallbackProc_v1() = default;
};

// The implementations share the usual IUnknown operations. Release at 0 frees the callback and
// nothing else: a callback holds no reference to its bound object and may be used only while
// that object lives.
template <class I>
using KestCallbackBase = KestUnknown<I>;

template <class Owner, class R, class A1, class A2, class A3>
class KestClassCallBackProc_mr3 final : public KestCallbackBase<IKCallbackProc_r3<R, A1, A2, A3>> {
public:
    using Method = R (Owner::*)(A1, A2, A3);
    KestClassCallBackProc_mr3(Owner* o, Method m) : object(o), method(m) {}
    R Invoke(A1 a1, A2 a2, A3 a3) override { return (object->*method)(a1, a2, a3); }

    Owner* object;
    Method method;
};

template <class Owner, class R, class A1, class A2, class A3, class A4, class A5>
class KestClassCallBackProc_mr5 final
    : public KestCallbackBase<IKCallbackProc_r5<R, A1, A2, A3, A4, A5>> {
public:
    using Method = R (Owner::*)(A1, A2, A3, A4, A5);
    KestClassCallBackProc_mr5(Owner* o, Method m) : object(o), method(m) {}
    R Invoke(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) override {
        return (object->*method)(a1, a2, a3, a4, a5);
    }

    Owner* object;
    Method method;
};

template <class Owner>
class KestClassCallBackProc_mv0 final : public KestCallbackBase<IKCallbackProc_v0> {
public:
    using Method = void (Owner::*)();
    KestClassCallBackProc_mv0(Owner* o, Method m) : object(o), method(m) {}
    void Invoke() override { (object->*method)(); }

    Owner* object;
    Method method;
};

template <class Owner, class A1>
class KestClassCallBackProc_mv1 final : public KestCallbackBase<IKCallbackProc_v1<A1>> {
public:
    using Method = void (Owner::*)(A1);
    KestClassCallBackProc_mv1(Owner* o, Method m) : object(o), method(m) {}
    void Invoke(A1 a1) override { (object->*method)(a1); }

    Owner* object;
    Method method;
};

template <class R, class A1, class A2, class A3>
class KestClassCallBackProc_gr3 final : public KestCallbackBase<IKCallbackProc_r3<R, A1, A2, A3>> {
public:
    using Function = R (*)(A1, A2, A3);
    explicit KestClassCallBackProc_gr3(Function f) : function(f) {}
    R Invoke(A1 a1, A2 a2, A3 a3) override { return function(a1, a2, a3); }

    Function function;
};

// Creation functions: a new callback with count 0, returned inside a ref_ptr (count 1).
// The owner type is taken from the method, so a derived object may bind a base method.
template <class Owner, class R, class A1, class A2, class A3>
ref_ptr<IKCallbackProc_r3<R, A1, A2, A3>> KestCreateCallback_mr3(std::type_identity_t<Owner>* object,
                                                                  R (Owner::*method)(A1, A2, A3)) {
    return ref_ptr<IKCallbackProc_r3<R, A1, A2, A3>>(
        new KestClassCallBackProc_mr3<Owner, R, A1, A2, A3>(object, method));
}

template <class Owner, class R, class A1, class A2, class A3, class A4, class A5>
ref_ptr<IKCallbackProc_r5<R, A1, A2, A3, A4, A5>> KestCreateCallback_mr5(
    std::type_identity_t<Owner>* object, R (Owner::*method)(A1, A2, A3, A4, A5)) {
    return ref_ptr<IKCallbackProc_r5<R, A1, A2, A3, A4, A5>>(
        new KestClassCallBackProc_mr5<Owner, R, A1, A2, A3, A4, A5>(object, method));
}

template <class Owner>
ref_ptr<IKCallbackProc_v0> KestCreateCallback_mv0(std::type_identity_t<Owner>* object, void (Owner::*method)()) {
    return ref_ptr<IKCallbackProc_v0>(new KestClassCallBackProc_mv0<Owner>(object, method));
}

template <class Owner, class A1>
ref_ptr<IKCallbackProc_v1<A1>> KestCreateCallback_mv1(std::type_identity_t<Owner>* object,
                                                      void (Owner::*method)(A1)) {
    return ref_ptr<IKCallbackProc_v1<A1>>(new KestClassCallBackProc_mv1<Owner, A1>(object, method));
}

template <class R, class A1, class A2, class A3>
ref_ptr<IKCallbackProc_r3<R, A1, A2, A3>> KestCreateCallback_gr3(R (*function)(A1, A2, A3)) {
    return ref_ptr<IKCallbackProc_r3<R, A1, A2, A3>>(new KestClassCallBackProc_gr3<R, A1, A2, A3>(function));
}
