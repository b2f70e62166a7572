// KestScenario operations whose subjects are built by later changes: the developer tools.
// Until their own files replace these, each answers E_NOTIMPL.
#include "scenario/sc_scenario.h"

// Developer tools.
HRESULT KestScenario::RunDebugReceiver(IKScDirector*) { return E_NOTIMPL; }
HRESULT KestScenario::CheckScripts(IKScDirector*) { return E_NOTIMPL; }
HRESULT KestScenario::BuildDataArchive(const char*) { return E_NOTIMPL; }
