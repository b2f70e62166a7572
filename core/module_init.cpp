// The module entry point of the engine: when the engine's code runs inside a module, this sets
// the module's manager pointer to the program's manager and registers the engine classes.
#include "core/class_registry.h"
#include "core/interface_mng.h"

void KestSetInterfaceMng(IKInterfaceMng* mng);  // interface_mng.cpp

extern "C" HRESULT KestInterfaceInitProc(IKInterfaceMng* mng) {
    if (KestGetInterfaceMng() == nullptr) {
        KestSetInterfaceMng(mng);
        KestRegisterEngineClasses();
        return S_OK;
    }
    KestRegisterEngineClasses();
    return E_FAIL;
}
