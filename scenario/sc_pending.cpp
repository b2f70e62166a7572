// KestScenario operations whose subjects are built by later changes: backlog and save point,
// configuration editing, named requests, saves and the save folder, global data and the
// developer tools. Until their own files replace these, each answers E_NOTIMPL where it
// returns a result code and its empty value otherwise (false, 0, null; ProcessRequest
// "continue").
#include "scenario/sc_scenario.h"

// Saves, save folder and global data.
HRESULT KestScenario::LoadFromStream(IKStream*) { return E_NOTIMPL; }
HRESULT KestScenario::SaveToFile(const char*, const char*) { return E_NOTIMPL; }
HRESULT KestScenario::SaveToStream(IKStream*, const char*) { return E_NOTIMPL; }
HRESULT KestScenario::SaveToFolder(const char*) { return E_NOTIMPL; }
HRESULT KestScenario::SetSaveFilter(const char*) { return E_NOTIMPL; }
bool KestScenario::FindNextSave(KestScSaveListing*) { return false; }
HRESULT KestScenario::EndFindSave() { return E_NOTIMPL; }
HRESULT KestScenario::ReadSaveInfo(IKStream*, uint8_t*, IKBg**, IKCDBNode**) { return E_NOTIMPL; }
HRESULT KestScenario::ReadSaveInfoFromFile(const char*, uint8_t*, IKBg**, IKCDBNode**) { return E_NOTIMPL; }
HRESULT KestScenario::ReadSaveBody(IKStream*, uint8_t*, IKCDBNode**) { return E_NOTIMPL; }
HRESULT KestScenario::ReadSaveBodyFromFile(const char*, uint8_t*, IKCDBNode**) { return E_NOTIMPL; }

// Developer tools.
HRESULT KestScenario::RunDebugReceiver(IKScDirector*) { return E_NOTIMPL; }
HRESULT KestScenario::CheckScripts(IKScDirector*) { return E_NOTIMPL; }
HRESULT KestScenario::BuildDataArchive(const char*) { return E_NOTIMPL; }
