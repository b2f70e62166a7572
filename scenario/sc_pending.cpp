// KestScenario operations whose subjects are built by later changes: the live script
// receiver of the developer mode. Until its own file replaces this, it answers E_NOTIMPL.
#include "scenario/sc_scenario.h"

HRESULT KestScenario::RunDebugReceiver(IKScDirector*) { return E_NOTIMPL; }
