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
HRESULT KestScenario::SaveGlobalData() { return E_NOTIMPL; }
HRESULT KestScenario::LoadGlobalData() { return E_NOTIMPL; }

// Backlog and save point.
HRESULT KestScenario::CaptureThumbnail(void*) { return E_NOTIMPL; }
HRESULT KestScenario::SetHistoryLimits(uint32_t, int32_t) { return E_NOTIMPL; }
HRESULT KestScenario::ClearHistory() { return E_NOTIMPL; }
HRESULT KestScenario::AddHistoryPage(IKCDBNode*, bool) { return E_NOTIMPL; }
int32_t KestScenario::GetHistoryCount() { return 0; }
IKCDBNode* KestScenario::GetHistoryPage(int32_t) { return nullptr; }
HRESULT KestScenario::ShowHistory() { return E_NOTIMPL; }
HRESULT KestScenario::SetContinualEffect(const char*, IKCDBNode*) { return E_NOTIMPL; }
HRESULT KestScenario::RemoveContinualEffect(const char*) { return E_NOTIMPL; }
HRESULT KestScenario::MarkContinualEffect(const char*) { return E_NOTIMPL; }
HRESULT KestScenario::UpdateSavePoint() { return E_NOTIMPL; }

// Configuration editing.
HRESULT KestScenario::BeginConfigEdit() { return E_NOTIMPL; }
HRESULT KestScenario::ResetConfig() { return E_NOTIMPL; }
HRESULT KestScenario::ApplyConfig(bool) { return E_NOTIMPL; }

// Named requests.
HRESULT KestScenario::PostRequest(const char*, const char*) { return E_NOTIMPL; }
HRESULT KestScenario::EnableRequests(bool) { return E_NOTIMPL; }
HRESULT KestScenario::SetRequestDisabled(const char*, bool) { return E_NOTIMPL; }
bool KestScenario::IsRequestDisabled(const char*) { return false; }
bool KestScenario::AreRequestsEnabled() { return false; }
const char* KestScenario::GetPendingRequest() { return nullptr; }
HRESULT KestScenario::ClearPendingRequest() { return E_NOTIMPL; }
KEST_SC_SEQ_RESULT KestScenario::ProcessRequest() { return KEST_SC_SEQ_CONTINUE; }
bool KestScenario::IsProcessingRequest() { return false; }
HRESULT KestScenario::RegisterRequest(const char*, KestScRequestHandler*) { return E_NOTIMPL; }

// Developer tools.
HRESULT KestScenario::RunDebugReceiver(IKScDirector*) { return E_NOTIMPL; }
HRESULT KestScenario::CheckScripts(IKScDirector*) { return E_NOTIMPL; }
HRESULT KestScenario::BuildDataArchive(const char*) { return E_NOTIMPL; }
