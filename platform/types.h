// Scalar types, result codes and identifiers shared by the platform layer and the engine.
// The engine was designed around 32-bit integers: every interface uses these widths.
#pragma once
#include <cstdint>
#include <cstring>

using HRESULT = int32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using LONG = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using WPARAM = uint32_t;
using LPARAM = int32_t;
using LRESULT = int32_t;

// Result codes: negative on failure.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// The engine's own codes.
constexpr HRESULT KEST_E_SURFACE_TOO_SMALL = static_cast<HRESULT>(0x80010001u);
constexpr HRESULT KEST_E_FACTORY_CREATED_NOTHING = static_cast<HRESULT>(0x80010002u);
constexpr HRESULT KEST_E_EFFECTOR_NO_PICTURE = static_cast<HRESULT>(0x80010004u);
constexpr HRESULT KEST_E_MODULE_MISSING = static_cast<HRESULT>(0x80010100u);
constexpr HRESULT KEST_E_DIB_FAILED = static_cast<HRESULT>(0x80010301u);
constexpr HRESULT KEST_S_MODULE_ALREADY_LOADED = 0x10100;

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// A 16-byte identifier as it lies in memory: little-endian Data1, Data2, Data3, then Data4.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

struct POINT {
    int32_t x;
    int32_t y;
};
struct SIZE {
    int32_t cx;
    int32_t cy;
};
struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Opaque handles of the platform layer (never stored, never used as keys).
struct KpWindowObject;
struct KpAccelObject;
struct KpEventObject;
struct KpModuleObject;
using HWND = KpWindowObject*;
using HACCEL = KpAccelObject*;
using HANDLE = KpEventObject*;
using HMODULE = KpModuleObject*;
struct KpIconObject;
using HICON = KpIconObject*;  // platform/icon.h
