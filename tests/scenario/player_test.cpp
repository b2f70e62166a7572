// The player object: factory, Initialize (folder aliases, save folder, switches, nodes, the
// observe job), Terminate, the page nodes and play states, the getters and the return stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/stream_mng.h"
#include "scenario_fixture.h"

using namespace kest_scenario_test;

namespace {

// A stream manager that records the aliases handed to it.
class RecordingStreamMng : public KestUnknown<IKStreamMng> {
public:
    // Opening a stream fails, so a test that registers this manager gets no file content through
    // it.
    HRESULT Open(const char*, IKStream**) override { return E_FAIL; }
    int32_t Exists(const char*) override { return 0; }
    // Pairs are kept in call order and duplicates are not merged, so a repeated or unwanted alias
    // shows up in the comparison.
    HRESULT SetPath(const char* alias, const char* path) override {
        paths.emplace_back(alias, path);
        return S_OK;
    }
    HRESULT OpenArchive(const char*, IKArchive**) override { return E_FAIL; }
    HRESULT Reserved() override { return S_OK; }
    HRESULT AddPath(const char*, const char*) override { return S_OK; }
    int32_t Resolve(const char*, IKStream**, bool) override { return 0; }

    std::vector<std::pair<std::string, std::string>> paths;
};

// A node's reference count, read without changing it.
uint32_t Count(IUnknown* object) {
    // AddRef answers the count after its own increment, so a count of 3 reads as 4 and n - 1 gives
    // 3 back. The Release has to follow at once or the helper itself would leak a reference. The
    // object must not be null.
    const uint32_t n = object->AddRef();
    object->Release();
    return n - 1;
}

// Answers -999 both for a missing value and for one of another type. The type check has to come
// before the cast. Because of the marker, an expected 0 also proves that the value exists.
int32_t Long(IKCDBNode* node, const char* path) {
    IKCDBData* value = node->GetData(path);
    return value != nullptr && value->GetType() == KEST_CDB_LONG ? static_cast<IKCDBDataLong*>(value)->Get() : -999;
}

using PlayerInit = PlayerTest;

// Checks that each string under "folder" reaches the stream manager once, with "/" added unless
// the value is empty or already ends in a separator: "pic" becomes "pic/", while "pic\" stays as
// it is. The value e ends in the byte 0x5C as the second half of a double-byte character, so a
// plain look at the last byte would take it for a backslash and leave out the "/".
TEST_F(PlayerInit, FolderValuesBecomeAliases) {
    ref_ptr<RecordingStreamMng> streams(new RecordingStreamMng());
    // The recorder has to be registered before Initialize, which is where the aliases are handed
    // over.
    KestRegisterInstance(IID_KestStreamMngInstance, streams.get());
    const std::string so = "\x83\x5C";  // "ソ": its trail byte is no separator
    IKCDBNode* folders = settings->CreateNode("folder");
    struct Case {
        std::string alias, value, handed;
    } cases[] = {
        {"a", "pic", "pic/"}, {"b", "pic/", "pic/"}, {"c", "pic\\", "pic\\"}, {"d", "", ""}, {"e", so, so + "/"},
    };
    for (const Case& c : cases) folders->GetString(c.alias.c_str())->Set(c.value.c_str());
    folders->GetLong("n")->Set(5);  // not a string: skipped
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    // The cases are listed in alias order, so expected is already sorted. Only the recorded pairs
    // need sorting, which keeps the test independent of the order in which the folder node is
    // walked.
    std::vector<std::pair<std::string, std::string>> expected;
    for (const Case& c : cases) expected.emplace_back(c.alias, c.handed);
    auto handed = streams->paths;
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(handed, expected);
    // Takes the recorder out of the global registry, so that later tests do not find it there.
    KestRegisterInstance(IID_KestStreamMngInstance, nullptr);
}

// Each case initializes with a fresh settings node and reads the save folder back. A separator at
// the end of the path is kept, otherwise a backslash is added, unlike the "/" used for aliases. A
// path that names a file, one that climbs with "..", an empty one and a missing value all give an
// empty folder.
TEST_F(PlayerInit, SaveFolder) {
    std::filesystem::create_directories(dir / "savestream");
    kest_test::WriteFile(dir / "savefile", "x");
    struct Case {
        const char* path;  // null: no value
        const char* folder;
    } cases[] = {
        {"savestream", "savestream\\"}, {"savestream/", "savestream/"}, {"savestream\\", "savestream\\"},
        {"SaveStream", "SaveStream\\"},  // names ignore ASCII case on the disk
        {"savefile", ""}, {"missing", "missing\\"},  // a missing folder is made
        {"../savestream", ""}, {"", ""}, {nullptr, ""},
    };
    for (const Case& c : cases) {
        ref_ptr<IKCDBNode> node = KestCreateCDBNode();
        if (c.path != nullptr) node->GetString("savestream/path")->Set(c.path);
        // Initialize succeeds in the refused cases too: an unusable save path only leaves the
        // folder empty.
        ASSERT_EQ(player->Initialize(node.get(), false), S_OK);
        EXPECT_EQ(player->GetSaveFolder(), c.folder) << (c.path ? c.path : "(none)");
        // Ends this initialization, so that the next case does not start on a player that is still
        // initialized.
        player->Terminate();
    }
}

// Initialize switches both features on. The auto-play value is set to 0 beforehand to show that it
// is overwritten and not merely filled in when missing, as the skip-to-menu value is.
TEST_F(PlayerInit, SwitchesNodesAndNoScriptsWithoutTheLoadFlag) {
    settings->GetLong("avg/auto_play/enable")->Set(0);
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    EXPECT_TRUE(player->IsInitialized());
    EXPECT_EQ(Long(settings.get(), "avg/skip_to_menu/enable"), 1);
    EXPECT_EQ(Long(settings.get(), "avg/auto_play/enable"), 1);
    EXPECT_EQ(player->GetSettingsNode(), settings.get());
    for (IKCDBNode* node : {player->GetTableNode(), player->GetGlobalNode(), player->GetLocalNode(),
                            player->GetLocalDefaultNode(), player->GetPageNode(), player->GetPrevPageNode()}) {
        EXPECT_NE(node, nullptr);
    }
    // Initialize alone attaches no director, and with the load flag false the file and label lists
    // stay empty.
    EXPECT_EQ(player->GetDirector(), nullptr);
    EXPECT_TRUE(player->GetFiles().empty());
    EXPECT_TRUE(player->GetLabels().empty());
    EXPECT_EQ(player->GetSkipMode(), 0);
}

// The load flag is true here, yet the null settings are refused before a page node or an observe
// job is made.
TEST_F(PlayerInit, NullSettingsAreRefusedAndChangeNothing) {
    EXPECT_EQ(player->Initialize(nullptr, true), E_FAIL);
    EXPECT_FALSE(player->IsInitialized());
    EXPECT_EQ(player->GetPageNode(), nullptr);
    EXPECT_EQ(player->GetObserveJob(), nullptr);
}

// The getters lend their pointers: a caller must not release what they return, and needs a
// reference of its own to keep a node longer than the player does.
TEST_F(PlayerInit, GettersAddNoReference) {
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    using Getter = IKCDBNode* (IKScPlayer::*)();
    for (Getter get : {&IKScPlayer::GetSettingsNode, &IKScPlayer::GetTableNode, &IKScPlayer::GetLocalDefaultNode,
                       &IKScPlayer::GetLocalNode, &IKScPlayer::GetGlobalNode, &IKScPlayer::GetPageNode,
                       &IKScPlayer::GetPrevPageNode}) {
        IKCDBNode* node = (player.get()->*get)();
        ASSERT_NE(node, nullptr);
        // The count is taken after a first call and compared after a second one. If the getter
        // added a reference, the second reading would be before + 1.
        const uint32_t before = Count(node);
        (player.get()->*get)();
        EXPECT_EQ(Count(node), before);
    }
}

// An input that records the keys bound to each action (a removal clears the record).
class BindingInput : public KestInput {
public:
    // Each override notes the call and then passes it on to KestInput, so the object still works
    // as a real input while it records.
    HRESULT RemoveAction(uint32_t id) override {
        keys.erase(id);
        return KestInput::RemoveAction(id);
    }
    HRESULT SetRepeatEnabled(uint32_t id, bool enabled) override {
        repeat[id] = enabled;
        return KestInput::SetRepeatEnabled(id, enabled);
    }
    HRESULT AddKey(uint32_t id, int32_t key) override {
        // Keys are appended, so both the order of binding and a key bound twice matter when the
        // lists are compared.
        keys[id].push_back(key);
        return KestInput::AddKey(id, key);
    }
    std::map<uint32_t, std::vector<int32_t>> keys;
    // Holds the last setting for each action. Unlike the keys, it is not cleared by RemoveAction.
    std::map<uint32_t, bool> repeat;
};

TEST_F(PlayerInit, InitializeBindsThePlayersInputActions) {
    ref_ptr<BindingInput> input(new BindingInput());
    KestRegisterInstance(IID_KestInputInstance, static_cast<IKInput*>(input.get()));
    // Initialize has to remove the action before it adds keys. Otherwise the record would read 65,
    // 13, 1 and not 13, 1.
    input->AddKey(0x10000010, 65);  // a stale binding goes
    // The default configuration hands the right button to the system menu and the middle one to
    // auto-play.
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    // The same key may serve several actions, such as 27 and 107 here. An empty list means that
    // the action is set up but has no key.
    const struct {
        uint32_t action;
        bool repeat;
        std::vector<int32_t> keys;
    } cases[] = {
        {0x10000010, true, {13, 1}},  {0x10000011, false, {16}},       {0x10000012, false, {17, 96}},
        {0x10000014, false, {34, 33, 136, 137}}, {0x10000015, true, {33, 136}}, {0x10000016, true, {34, 137}},
        {0x10000017, false, {32, 107}}, {0x10000018, false, {9}},     {0x10000019, false, {80, 4}},
        {0x1000001b, false, {27, 109, 107}}, {0x10000020, false, {27, 2}}, {0x10000013, false, {2}},
        {0x1000001a, false, {}},
    };
    for (const auto& c : cases) {
        // The index operator yields an empty list for an action that got no key, which fits the
        // row without keys. The at() below throws for an unknown action, so even that row needs
        // its repeat setting to have been made.
        EXPECT_EQ(input->keys[c.action], c.keys) << std::hex << c.action;
        EXPECT_EQ(input->repeat.at(c.action), c.repeat) << std::hex << c.action;
    }
    KestRegisterInstance(IID_KestInputInstance, nullptr);
}

TEST_F(PlayerInit, TerminateTwiceAndTheObserveJobInTheTree) {
    ref_ptr<KestRootJob> root(new KestRootJob());
    // The root job must be registered before Initialize, which looks for it to hang the observe
    // job into the tree.
    KestRegisterInstance(IID_KestRootJobInstance, root.get());
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    KestScenario::ObserveJob* job = player->GetObserveJob();
    ASSERT_NE(job, nullptr);
    // The parent is checked only after a step of the root, here and after each removal below.
    root->Step();
    EXPECT_EQ(job->GetParent(), root.get());
    EXPECT_EQ(job->GetOrder(), 0);

    EXPECT_EQ(player->Terminate(), S_OK);
    root->Step();
    EXPECT_FALSE(job->HasParent());
    EXPECT_EQ(player->GetObserveJob(), job);  // the member keeps its reference
    EXPECT_EQ(player->GetSettingsNode(), nullptr);
    EXPECT_EQ(player->GetLocalNode(), nullptr);
    EXPECT_NE(player->GetPageNode(), nullptr);  // the page set stays
    EXPECT_FALSE(player->IsInitialized());
    // A second Terminate on a player that is already shut down still answers S_OK.
    EXPECT_EQ(player->Terminate(), S_OK);

    // Again, and the player goes while its job is in the tree.
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    // A reference of the test's own keeps the job alive past the player, so that its fields can
    // still be read after the release.
    ref_ptr<KestScenario::ObserveJob> second(player->GetObserveJob());
    root->Step();
    EXPECT_TRUE(second->HasParent());
    player.release();
    root->Step();
    EXPECT_FALSE(second->HasParent());
    // The job's pointer back to the player is cleared when the player goes, so a job that outlives
    // it does not reach a destroyed object.
    EXPECT_EQ(second->player, nullptr);
    KestRegisterInstance(IID_KestRootJobInstance, nullptr);
    root->RemoveAllChildren();
}

// A missing root job does not make Initialize fail. The job is still created and knows its player,
// it just has no parent.
TEST_F(PlayerInit, WithoutARootJobTheObserveJobIsHeldOnly) {
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    ASSERT_NE(player->GetObserveJob(), nullptr);
    EXPECT_FALSE(player->GetObserveJob()->HasParent());
    EXPECT_EQ(player->GetObserveJob()->player, player.get());
}

TEST_F(PlayerInit, PageNodesAndPlayStates) {
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    IKCDBNode* page = player->GetPageNode();
    page->GetLong("music/no")->Set(9);
    ASSERT_EQ(player->ResetPageNodes(), S_OK);
    // The node is fetched again because the pointer taken before the reset need not be the current
    // page any more.
    page = player->GetPageNode();
    EXPECT_EQ(Long(page, "music/no"), 0);
    EXPECT_EQ(Long(page, "music/volume"), 0);
    EXPECT_EQ(Long(page, "plane/bg/no"), 0);
    EXPECT_EQ(Long(page, "plane/bg/plane_info/alpha"), 0);
    IKCDBDataLongArray* zoom = page->GetLongArray("plane/bg/plane_info/zoom");
    EXPECT_EQ(zoom->GetCount(), 2);
    EXPECT_EQ(zoom->GetAt(0), 4096);
    EXPECT_EQ(zoom->GetAt(1), 4096);
    EXPECT_EQ(page->GetLongArray("plane/bg/plane_info/pos")->GetCount(), 2);
    // The defaults go to the current page only: there "music/no" is a real 0, while in the
    // previous page the value does not exist.
    EXPECT_EQ(player->GetPrevPageNode()->GetData("music/no"), nullptr);

    for (const char* key : {"avg/auto_play/state", "avg/skip_to_menu/state", "avg/viewpoint/frametype"}) {
        settings->GetLong(key)->Set(3);
    }
    ASSERT_EQ(player->ResetPlayStates(), S_OK);
    for (const char* key : {"avg/auto_play/state", "avg/skip_to_menu/state", "avg/viewpoint/frametype"}) {
        EXPECT_EQ(Long(settings.get(), key), 0) << key;
    }
}

TEST_F(PlayerInit, ReturnStream) {
    // A marker address that is never dereferenced. It shows that a failing GetReturnStream does
    // not write to its out parameter.
    IKStream* out = reinterpret_cast<IKStream*>(0x1);
    EXPECT_FALSE(player->HasReturnStream());
    EXPECT_EQ(player->GetReturnStream(&out), E_FAIL);
    EXPECT_EQ(out, reinterpret_cast<IKStream*>(0x1));  // untouched

    ref_ptr<KestMemStream> stream(new KestMemStream());
    const uint32_t base = Count(stream.get());
    EXPECT_EQ(player->SetReturnStream(stream.get()), S_OK);
    EXPECT_EQ(Count(stream.get()), base + 1);
    // The second round shows that taking the stream does not use it up. Each round gives its
    // reference back, so the count reaches base + 2 both times and does not grow.
    for (int i = 0; i < 2; ++i) {
        IKStream* taken = nullptr;
        ASSERT_EQ(player->GetReturnStream(&taken), S_OK);
        EXPECT_EQ(taken, stream.get());
        EXPECT_EQ(Count(stream.get()), base + 2);  // one for the caller, one kept
        taken->Release();
    }
    EXPECT_TRUE(player->HasReturnStream());
    EXPECT_EQ(player->ClearReturnStream(), S_OK);
    EXPECT_FALSE(player->HasReturnStream());
    EXPECT_EQ(Count(stream.get()), base);

    // Setting null works like ClearReturnStream: the stream held so far is released and the count
    // falls back to base.
    player->SetReturnStream(stream.get());
    EXPECT_EQ(player->SetReturnStream(nullptr), S_OK);
    EXPECT_FALSE(player->HasReturnStream());
    EXPECT_EQ(Count(stream.get()), base);
}

// No Initialize is called and no script runs here, so each call has to cope without a save folder,
// a posted request, a history or a call stack.
TEST_F(PlayerInit, PendingSlotsAnswerTheirEmptyValues) {
    EXPECT_EQ(player->SaveToFolder("title"), S_FALSE);  // no save folder
    EXPECT_EQ(player->ProcessRequest(), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(player->GetPendingRequest(), nullptr);
    EXPECT_FALSE(player->FindNextSave(nullptr));
    EXPECT_EQ(player->GetHistoryPage(0), nullptr);
    EXPECT_TRUE(player->IsCallStackEmpty());
}

// Uses no fixture and sets up its own interface manager first, because the factory is registered
// with and looked up through the manager.
TEST(KestRegisterScenarioFactory, ASecondCallChangesNothing) {
    KestInterfaceMng mng;
    EXPECT_EQ(KestRegisterScenarioFactory(), S_OK);
    IKFactory* first = KestGetInterfaceMng()->GetFactory(CLSID_KestScenario);
    ASSERT_NE(first, nullptr);
    KestRegisterScenarioFactory();
    EXPECT_EQ(KestGetInterfaceMng()->GetFactory(CLSID_KestScenario), first);
    ref_ptr<IKScPlayer> a, b;
    ASSERT_EQ(KestCreateInstance(CLSID_KestScenario, a), S_OK);
    ASSERT_EQ(KestCreateInstance(CLSID_KestScenario, b), S_OK);
    // Both players are still held here, so differing addresses prove two objects and not one
    // address used twice.
    EXPECT_NE(a.get(), b.get());
}

}  // namespace
