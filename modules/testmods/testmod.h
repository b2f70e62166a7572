// Shared by the test modules and the interface manager's tests.
#pragma once
#include "core/interface_mng.h"
#include "core/object.h"
#include "platform/module.h"

// The class that tm_good.dll registers; its objects answer Value() with 42.
inline constexpr GUID CLSID_TestModGood = KestMakeGUID("{7D3A0E52-5C1B-4F0A-9E61-2B8C4D7F1A01}");
// The class that tm_fail.dll registers before its init procedure fails.
inline constexpr GUID CLSID_TestModFail = KestMakeGUID("{7D3A0E52-5C1B-4F0A-9E61-2B8C4D7F1A02}");

class ITestModObject : public IUnknown {
public:
    virtual int32_t Value() = 0;
    virtual ~ITestModObject() {}
};

// A factory making T objects, self-contained so the module needs no engine library.
template <class T>
class TestModFactory : public KestUnknown<IKFactory> {
public:
    IUnknown* CreateObject() override { return new T(); }
};

class TestModObject : public KestUnknown<ITestModObject> {
public:
    int32_t Value() override { return 42; }
};
