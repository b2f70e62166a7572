// A module that registers one class and succeeds.
#include "modules/testmods/testmod.h"

KEST_MODULE_EXPORT HRESULT KestInterfaceInitProc(IKInterfaceMng* mng) {
    ref_ptr<IKFactory> factory(new TestModFactory<TestModObject>());
    mng->RegisterFactory(CLSID_TestModGood, factory.get());
    return S_OK;
}
