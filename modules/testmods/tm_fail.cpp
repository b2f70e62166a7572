// A module that registers one class and then reports failure.
#include "modules/testmods/testmod.h"

KEST_MODULE_EXPORT HRESULT KestInterfaceInitProc(IKInterfaceMng* mng) {
    ref_ptr<IKFactory> factory(new TestModFactory<TestModObject>());
    mng->RegisterFactory(CLSID_TestModFail, factory.get());
    return E_FAIL;
}
