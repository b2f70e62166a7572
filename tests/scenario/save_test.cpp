// Save files: the header and its checks, the thumbnail, the byte layout, restoring a play
// (call stack, local node, backlog), foreign and stale saves, hostile saves, and the atomic
// write of SaveToFile under failures and kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "save_fixture.h"

using namespace kest_scenario_test;

namespace {

// Each "$t_gosub" row names the label to enter and the label to come back to. By the "$save" row
// the play has shown "one", "sub page" and "deep page" and stands three frames deep: start, sub,
// deep. Rows 5 and 13 are pages not yet shown, so they tell where a loaded play goes on.
const char* const kScript =
    "%line%,%seq%,%name%,%text%\n"
    "1,@start,,\n"
    "2,,,one\n"
    "3,$t_gosub sub back,,\n"
    "4,*back,,\n"
    "5,,,after\n"
    "6,&sub,,\n"
    "7,,,sub page\n"
    "8,$t_gosub deep ret,,\n"
    "9,*ret,,\n"
    "10,&deep,,\n"
    "11,,,deep page\n"
    "12,$save,,\n"
    "13,,,last\n";

// The labels and lines of the call stack, bottom first.
std::vector<std::string> Stack(KestScenario* player) {
    std::vector<std::string> out;
    // Frames are turned into "label:line" text, the same form in which SaveInTheMiddle writes down
    // the save point's frames, so the two lists compare directly. The text also outlives any
    // change of the player's stack.
    for (const KestScCallFrame& frame : player->GetCallStack()) {
        out.push_back(Utf8(frame.label.key) + ":" + std::to_string(frame.line));
    }
    return out;
}

// Index 0 is the newest page, so the list runs from the latest page back to the first, the other
// way round from Stack.
std::vector<std::string> Backlog(KestScenario* player) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < player->GetHistoryCount(); ++i) out.push_back(TextAt(player->GetHistoryPage(i), "text/text"));
    return out;
}

// Gives the tests a save taken three frames deep. The director's hooks do the work while the
// script runs: pages go to the backlog, "$t_gosub" rows deepen the stack and the "$save" row makes
// the save. What the save point held at that moment stays in savedStack and savedLine, to be
// compared with the player after a load.
class SaveRun : public SaveTest {
protected:
    // Runs the script to its "$save" row and answers the save made there, with what the
    // save point held: its call stack and its backlog.
    std::string SaveInTheMiddle() {
        EXPECT_EQ(Append(kScript, "main"), S_OK);
        std::string save;
        director->onPage = [&] { player->AddHistoryPage(player->GetPageNode(), true); };
        // The handler writes to the local string save by reference, so it must be cleared or
        // replaced before any Run that follows this method's return.
        director->onCommand = [&](const std::string& word) {
            IKCDBNode* page = player->GetPageNode();
            auto* params = static_cast<IKCDBDataStringArray*>(page->GetData("sequence/param"));
            // Rows without parameters, such as "$save", give an empty text here instead of a null
            // array being read.
            const std::string param = params != nullptr && params->GetCount() > 0 ? params->GetAt(0) : "";
            if (word == "$t_gosub") {
                // "sub back" is cut at index 3 into the label "sub" and the return label "back".
                // The split counts on one space, which both rows of the script have.
                const size_t cut = param.find(' ');
                player->Gosub(param.substr(0, cut).c_str(), param.substr(cut + 1).c_str());
            }
            if (word == "$save") {
                // The value differs from the default so that reading 42 after a load shows that
                // the saved value came back; a variable merely set to its default would read 1.
                player->DefineVariable("$v", true, 1, true);
                player->SetVariable("$v", 42);  // the default stays 1
                player->UpdateSavePoint();  // the variable belongs to the saved line
                save = MakeSave("history");
                // Read from the save point's own tree and not from the live stack, so the later
                // comparison is with what was there to be saved. The entries are named "0" to "2",
                // outermost first, one for each of start, sub and deep.
                savedStack.clear();
                const KestScSavePoint& point = player->GetSavePoint();
                for (int k = 0; k < 3; ++k) {
                    const std::string at = std::to_string(k);
                    savedStack.push_back(TextAt(point.sequence.get(), at + "/label") + ":" +
                                         std::to_string(LongAt(point.sequence.get(), at + "/lineno")));
                }
                savedLine = LongAt(point.page.get(), "exec_ptr/lineno");
            }
            return 0;
        };
        RunFrom("start");
        return save;
    }

    std::vector<std::string> savedStack;
    // Stays -1, and savedStack stays empty, when the script never reaches its "$save" row.
    int32_t savedLine = -1;
};

TEST_F(SaveRun, LoadRestoresFramesLocalsAndBacklog) {
    const std::string save = SaveInTheMiddle();
    ASSERT_FALSE(save.empty());
    // Three entries are there only if the "$save" handler ran.
    ASSERT_EQ(savedStack.size(), 3u);
    // A play elsewhere, then the load.
    player->Restart("start");
    // Puts a page in the backlog that the save does not hold. The load has to replace the backlog:
    // one that added to it would show more than the three saved pages.
    player->AddHistoryPage(player->GetPageNode(), true);
    ASSERT_EQ(player->LoadFromStream(StreamOf(save).get()), S_OK);

    EXPECT_EQ(Stack(player.get()), savedStack);
    // Compared by address: the current frame has to be the element in the player's own stack, and
    // an equal copy elsewhere would not do.
    EXPECT_EQ(player->GetCurrentFrame(), &player->GetCallStack().back()) << "the innermost frame is current";
    EXPECT_EQ(player->GetVariable("$v"), 42);
    // After a load the line stands in two places, as a note in the local node and as the position
    // of the page itself, and both must agree with the save point.
    EXPECT_EQ(LongAt(player->GetLocalNode(), "autosave/lastload_lineno"), savedLine);
    EXPECT_EQ(LongAt(player->GetPageNode(), "exec_ptr/lineno"), savedLine);
    EXPECT_EQ(Backlog(player.get()), (std::vector<std::string>{"deep page", "sub page", "one"}));

    // The play goes on from the saved line (the "$save" row) to the end.
    director->onCommand = nullptr;
    director->onPage = nullptr;
    // The lines logged while the save was being made would otherwise be counted among the pages of
    // the resumed play.
    director->ClearLines();
    ASSERT_EQ(player->Run(director.get()), S_OK);
    std::string pages;
    for (const std::string& line : director->Lines()) {
        // The search starts at index 5 to step over the space after "page", so the text is cut at
        // the second space and "page deep:13" is left. Without a second space the whole line is
        // kept.
        if (line.rfind("page ", 0) == 0) pages += line.substr(0, line.find(' ', 5)) + ";";
    }
    // Row 13 ends deep, which returns to "ret" in sub. No page follows that label, so sub returns
    // to "back" in start, where row 5 is the last page.
    EXPECT_EQ(pages, "page deep:13;page start.back:5;");
}

TEST_F(SaveRun, ForeignAndStaleSavesLeaveThePlay) {
    const std::string save = SaveInTheMiddle();
    ASSERT_FALSE(save.empty());
    player->Restart("start");
    player->DefineVariable("$here", true, 7, true);
    // The state is taken down before the refusals: the stack as text, the page as a pointer. The
    // load must therefore leave the very same page node in place, not an equal new one.
    const std::vector<std::string> stack = Stack(player.get());
    IKCDBNode* page = player->GetPageNode();

    // The cases build on each other. The first changes only the application name and keeps the
    // script; the second sets the name back and drops "deep", which the saved stack needs; the
    // third has "deep" again but ends it at row 11, before the "$save" row 12.
    struct Case {
        const char* what;
        const char* appName;
        const char* script;  // replaces "main" when set
    } cases[] = {
        {"another application's save", "other", nullptr},
        {"a label that is gone",
         "kest-test",
         "%line%,%seq%,%name%,%text%\n1,@start,,\n2,,,one\n3,*back,,\n6,&sub,,\n9,*ret,,\n"},
        {"a line that its label no longer holds",
         "kest-test",
         "%line%,%seq%,%name%,%text%\n1,@start,,\n4,*back,,\n6,&sub,,\n9,*ret,,\n10,&deep,,\n11,,,x\n"},
    };
    for (const Case& c : cases) {
        settings->GetString("app/name")->Set(c.appName);
        if (c.script != nullptr) {
            // The old script goes first, so the save's labels and lines can be looked up only in
            // the new rows.
            player->RemoveFile("main");
            ASSERT_EQ(Append(c.script, "main"), S_OK) << c.what;
        }
        EXPECT_EQ(player->LoadFromStream(StreamOf(save).get()), E_FAIL) << c.what;
        EXPECT_EQ(Stack(player.get()), stack) << c.what;
        EXPECT_EQ(player->GetPageNode(), page) << c.what;
        EXPECT_EQ(player->GetVariable("$here"), 7) << c.what;
    }
}

using Save = SaveTest;

TEST_F(Save, TitleAndHeaderChecks) {
    player->UpdateSavePoint();
    // A title is kept to 254 bytes: the field's last byte holds the mark of a save written
    // with the check, after a zero byte.
    const std::string longTitle(300, 'x');
    // The title field runs from byte 276 to byte 531. 254 bytes of title end at 529, byte 530 is
    // the zero and byte 531 the mark, so a longer title would run into them. A null title is
    // stored as "SaveData".
    struct Title {
        const char* given;
        std::string stored;
    } titles[] = {{nullptr, "SaveData"}, {"history", "history"}, {longTitle.c_str(), longTitle.substr(0, 254)}};
    for (const Title& t : titles) {
        const std::string save = MakeSave(t.given);
        const KestSaveHeaderFields f = KestParseSaveHeader(reinterpret_cast<const uint8_t*>(save.data()));
        EXPECT_EQ(f.title, t.stored);
        EXPECT_EQ(f.appName, "kest-test");
        EXPECT_TRUE(KestSaveHeaderMarked(reinterpret_cast<const uint8_t*>(save.data())));
    }

    const std::string good = MakeSave("t");
    // The header's sum covers bytes 0 to 531 and is stored at 532. The flips hit the signature
    // (1), the application name (20), the title field (300), the mark (531) and the sum itself
    // (532). Byte 536 belongs to the plain size, which the header check alone does not cover.
    struct Flip {
        size_t at;
        bool headerPasses;
    } flips[] = {{1, false}, {20, false}, {300, false}, {531, false}, {532, false}, {536, true}};
    for (const Flip& f : flips) {
        std::string bad = good;
        bad[f.at] ^= 0x01;
        uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
        EXPECT_EQ(SUCCEEDED(player->CheckSaveHeader(StreamOf(bad).get(), header)), f.headerPasses) << f.at;
        // A flip the header check lets through is left to ASaveChangedAfterItWasWrittenIsRefused,
        // which expects the other readers to refuse it.
        if (f.headerPasses) continue;
        IKBg* picture = nullptr;
        IKCDBNode* info = nullptr;
        IKCDBNode* body = nullptr;
        EXPECT_EQ(player->ReadSaveInfo(StreamOf(bad).get(), header, &picture, &info), E_FAIL) << f.at;
        EXPECT_EQ(player->ReadSaveBody(StreamOf(bad).get(), header, &body), E_FAIL) << f.at;
        EXPECT_EQ(player->LoadFromStream(StreamOf(bad).get()), E_FAIL) << f.at;
        // A refused read hands out nothing, so a caller has no half-read objects to release.
        EXPECT_TRUE(picture == nullptr && info == nullptr && body == nullptr) << f.at;
    }
    // Without a save point page there is nothing to write.
    player->Restart(nullptr);
    ref_ptr<KestMemStream> out(new KestMemStream());
    EXPECT_EQ(player->SaveToStream(out.get(), nullptr), E_FAIL);
}

TEST_F(Save, ThumbnailSizesAndTheInfoRead) {
    // A size of 0 is filled in from the 800 x 600 screen: 128 wide gives 128 * 600 / 800 = 96
    // high, and 0 x 0 gives the full screen. A side above 4096 does not fail the save; it is
    // written without a thumbnail, with both stored sides 0.
    struct Case {
        const char* what;
        bool capture;
        int32_t cx, cy;
        int32_t storedCx, storedCy;
    } cases[] = {
        {"no thumbnail", false, 128, 96, 0, 0},
        {"128 x 96", true, 128, 96, 128, 96},
        {"the height from the width", true, 128, 0, 128, 96},
        {"the screen's own size", true, 0, 0, 800, 600},
        {"a side above 4096", true, 5000, 10, 0, 0},
    };
    for (const Case& c : cases) {
        // Every case starts from a restarted play, since the last one expects no thumbnail right
        // after a case that stored 800 x 600.
        player->Restart(nullptr);
        if (c.capture) {
            ThumbnailSavePoint(c.cx, c.cy);
        } else {
            player->UpdateSavePoint();
        }
        const std::string save = MakeSave();
        EXPECT_EQ(static_cast<int32_t>(Field(save, KEST_SAVE_CX_OFFSET)), c.storedCx) << c.what;
        EXPECT_EQ(static_cast<int32_t>(Field(save, KEST_SAVE_CY_OFFSET)), c.storedCy) << c.what;
        const uint32_t info = Field(save, KEST_SAVE_INFO_OFFSET);
        const uint32_t thumbBytes = static_cast<uint32_t>(c.storedCx * c.storedCy * 4);
        // The blocks follow one another without gaps: the 620-byte header, the info block, four
        // bytes for each thumbnail pixel, then the stored body up to the end of the file.
        EXPECT_EQ(save.size(), 620u + info + thumbBytes + Field(save, KEST_SAVE_STORED_OFFSET)) << c.what;

        ref_ptr<KestMemStream> in = StreamOf(save);
        uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
        IKBg* picture = nullptr;
        IKCDBNode* infoTree = nullptr;
        ASSERT_EQ(player->ReadSaveInfo(in.get(), header, &picture, &infoTree), S_OK) << c.what;
        // ReadSaveInfo hands over references that the caller owns. The holders take them at once,
        // so the early "continue" below still releases them.
        ref_ptr<IKBg> held;
        held.attach(picture);
        ref_ptr<IKCDBNode> heldInfo;
        heldInfo.attach(infoTree);
        EXPECT_EQ(in->Tell(), 620u + info + thumbBytes) << c.what << ": the stream stops at the body";
        EXPECT_NE(infoTree, nullptr) << c.what << ": an empty info tree without a director";
        if (c.storedCx == 0) {
            EXPECT_EQ(picture, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(picture, nullptr) << c.what;
        EXPECT_EQ(picture->GetSize()->cx, c.storedCx);
        // Only the two cases that store 128 x 96 go on to the pixel check; the screen-sized one
        // ends here.
        if (c.storedCx != 128) continue;
        EXPECT_EQ(thumbBytes, 49152u);
        // Each stored pixel is the mean of the source block it covers (colour channels).
        IKBg* screen = display->drawTarget->GetPicture();
        for (const POINT p : {POINT{0, 0}, POINT{127, 95}, POINT{64, 40}, POINT{3, 77}}) {
            // Integer division makes the source blocks 6 or 7 pixels on a side. For the point (3,
            // 77) x runs from 18 up to 25 and y from 481 up to 487, which is 7 x 6 = 42 pixels.
            // The end is left out, so neighbouring blocks meet without overlapping.
            const int32_t x0 = p.x * 800 / 128, x1 = (p.x + 1) * 800 / 128;
            const int32_t y0 = p.y * 600 / 96, y1 = (p.y + 1) * 600 / 96;
            uint64_t sum[3] = {0, 0, 0};
            for (int32_t y = y0; y < y1; ++y) {
                for (int32_t x = x0; x < x1; ++x) {
                    const uint32_t v = screen->GetRowTable()[y][x];
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += (v >> (8 * ch)) & 0xFF;
                }
            }
            const uint64_t n = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
            // Each channel is averaged by itself and rounded down, so a picture rounded to the
            // nearest value would fail here. The mask in the comparison leaves the top byte of the
            // stored pixel out.
            const uint32_t expected = static_cast<uint32_t>((sum[2] / n) << 16 | (sum[1] / n) << 8 | sum[0] / n);
            EXPECT_EQ(picture->GetRowTable()[p.y][p.x] & 0xFFFFFFu, expected) << c.what << " at " << p.x << "," << p.y;
        }
    }
}

using PlainSave = PlainSaveTest;

TEST_F(PlainSave, ByteLayoutWithAPassThroughCipher) {
    uint8_t* key = KestPassSecureMng::KeyBlock();
    // A recognisable pattern in the key block, set before the save is made, lets the test find the
    // key bytes again in the header.
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
    ThumbnailSavePoint(8, 6, 3);
    player->DefineVariable("$v", true, 5, true);
    // The save point is taken again after $v is defined, because the end of the test looks for its
    // value 5 in the saved tree.
    player->UpdateSavePoint();
    player->CaptureThumbnail(nullptr);
    const std::string save = MakeSave("layout");
    const auto* b = reinterpret_cast<const uint8_t*>(save.data());

    EXPECT_EQ(save.substr(0, 20), std::string("SAVEDATA_Ver_2.00 \r\n"));
    // The length is given outright so that the closing zero belongs to the comparison; a plain
    // literal would end before it.
    EXPECT_EQ(save.substr(20, 10), std::string("kest-test\0", 10));
    EXPECT_EQ(save.substr(276, 7), std::string("layout\0", 7));
    EXPECT_EQ(save.substr(283, 531 - 283), std::string(531 - 283, '\0')) << "padding";
    EXPECT_EQ(b[531], 1) << "the mark of a save written with the check";
    uint32_t sum = 0;
    // Each byte counts times its offset, so two different bytes that change places alter the sum.
    // The mark at 531 adds 531 to it. The largest possible sum, about 36 million, fits in 32 bits.
    for (uint32_t i = 0; i < 532; ++i) sum += i * b[i];
    EXPECT_EQ(Field(save, 532), sum);
    // Four blocks of 16 bytes fill 544 to 607, right up to the info size at 608. With this cipher
    // all four hold the same key pattern.
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 16; ++i) EXPECT_EQ(b[544 + k * 16 + i], 0xA0 + i) << "key block " << k;
    }
    EXPECT_EQ(Field(save, 612), 8u);
    EXPECT_EQ(Field(save, 616), 6u);

    const uint32_t info = Field(save, 608);
    ref_ptr<IKBuffer> infoBytes = KestCreateBuffer();
    // The buffer is exactly as long as the info block, so the tree has to load without borrowing
    // bytes from the thumbnail behind it.
    infoBytes->Alloc(info);
    std::memcpy(infoBytes->GetData(), b + 620, info);
    EXPECT_NE(KestCreateCDBNode()->LoadFromBuffer(infoBytes.get()), 0u);

    // The thumbnail's words, little-endian, top row first.
    const uint8_t* words = b + 620 + info;
    // The expected picture is made by shrinking the save point's own thumbnail once more to 8 x 6,
    // apart from the bytes in the file.
    ref_ptr<IKBg> thumb = KestShrinkBg(player->GetSavePoint().thumbnail.get(), SIZE{8, 6});
    ASSERT_TRUE(thumb);
    EXPECT_EQ(KestGetLe32(words), thumb->GetRowTable()[0][0]);
    // The last pixel, row 5 and column 7, is word 47 and starts at byte 188 of the 192. Checking
    // it along with the first one catches a wrong row length or a flipped picture.
    EXPECT_EQ(KestGetLe32(words + (5 * 8 + 7) * 4), thumb->GetRowTable()[5][7]);

    // The body: the LZSS-packed image of the tree, exactly the rest of the file.
    const uint32_t stored = Field(save, 540);
    const uint32_t plain = Field(save, 536);
    ASSERT_EQ(save.size(), 620u + info + 8 * 6 * 4 + stored);
    ref_ptr<IKBuffer> expanded;
    ASSERT_EQ(KestLZSSDecodeToBuffer(expanded, words + 8 * 6 * 4, stored, plain), S_OK);
    ref_ptr<IKCDBNode> body = KestCreateCDBNode();
    ASSERT_NE(body->LoadFromBuffer(expanded.get()), 0u);
    // Sorted so that the test pins which children the body has, not the order in which the tree
    // lists them.
    std::vector<std::string> names = ChildNames(body.get());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"local", "page", "sequence"}));
    EXPECT_EQ(LongAt(body.get(), "local/flags/$v"), 5);
}

// A save whose body image is replaced by other plain bytes (packed again, sizes updated).
std::string WithBody(const std::string& save, const std::string& plain) {
    const uint32_t info = Field(save, KEST_SAVE_INFO_OFFSET);
    const uint32_t thumb = Field(save, KEST_SAVE_CX_OFFSET) * Field(save, KEST_SAVE_CY_OFFSET) * 4;
    ref_ptr<IKBuffer> packed;
    EXPECT_EQ(KestLZSSEncodeToBuffer(packed, plain.data(), static_cast<uint32_t>(plain.size())), S_OK);
    // The packed bytes go in as they are, which suits only a save whose cipher passes data
    // through. The body check is not renewed either, so the save given here must be one without
    // it.
    std::string out = save.substr(0, 620 + info + thumb) +
                      std::string(reinterpret_cast<const char*>(packed->GetData()), packed->GetSize());
    // Both sizes follow the new body; otherwise a reader could refuse the save for its sizes and
    // never get to the image under test. The header's sum needs no renewal, as it stops before
    // these fields.
    out = WithField(out, KEST_SAVE_PLAIN_OFFSET, static_cast<uint32_t>(plain.size()));
    return WithField(out, KEST_SAVE_STORED_OFFSET, packed->GetSize());
}

TEST_F(PlainSave, HostileSavesAreRefusedWhole) {
    ThumbnailSavePoint(8, 6);
    // A save without the body check, as saves were written before: every block's own reader
    // is what refuses it (a save with the check is refused by its sum first, see below).
    const std::string checked = MakeSave();
    const std::string good = WithoutBodyCheck(checked);
    const uint32_t info = Field(good, KEST_SAVE_INFO_OFFSET);
    const uint32_t body = 620 + info + 8 * 6 * 4;
    const uint32_t stored = Field(good, KEST_SAVE_STORED_OFFSET);
    const uint32_t plain = Field(good, KEST_SAVE_PLAIN_OFFSET);
    // The body image as it was packed.
    ref_ptr<IKBuffer> image;
    ASSERT_EQ(KestLZSSDecodeToBuffer(image, good.data() + body, stored, plain), S_OK);
    const std::string plainImage(reinterpret_cast<const char*>(image->GetData()), plain);

    // The sizes sit just past their limits. An info size of the file size less 619 ends one byte
    // past the end, as 620 more bytes come before it. A cx of 0x40000000 with cy 4 needs 2^34
    // bytes, which is 0 in 32 bits and would look like no thumbnail. 4096 x 4096 is within the
    // side limit but needs 64 MiB, far more than the file has.
    struct Case {
        const char* what;
        std::string bytes;
        // ReadSaveInfo stops before the body, so in a save without the body check it does not
        // notice damage to the body or its sizes.
        bool infoReads;  // ReadSaveInfo succeeds (the damage is in the body only)
        // No case sets this, so the body read and the load must fail in all of them.
        bool bodyReads = false;
    } cases[] = {
        {"cut in the header", good.substr(0, 619), false},
        {"cut in the info block", good.substr(0, 620 + info / 2), false},
        {"cut in the thumbnail", good.substr(0, 620 + info + 10), false},
        {"cut in the body", good.substr(0, good.size() - 1), true},
        {"no body", good.substr(0, body), true},
        {"info size past the end", WithField(good, KEST_SAVE_INFO_OFFSET, 0xFFFFFFF0u), false},
        {"info size one past the end", WithField(good, KEST_SAVE_INFO_OFFSET, static_cast<uint32_t>(good.size()) - 619), false},
        {"negative cx", WithField(good, KEST_SAVE_CX_OFFSET, 0xFFFFFFFFu), false},
        {"cx above 4096", WithField(good, KEST_SAVE_CX_OFFSET, 4097), false},
        {"cx x cy x 4 wrapping to 0 in 32 bits", WithField(WithField(good, KEST_SAVE_CX_OFFSET, 0x40000000u), KEST_SAVE_CY_OFFSET, 4), false},
        {"4096 x 4096 past the end", WithField(WithField(good, KEST_SAVE_CX_OFFSET, 4096), KEST_SAVE_CY_OFFSET, 4096), false},
        {"stored size past the end", WithField(good, KEST_SAVE_STORED_OFFSET, 0xFFFFFFFFu), true},
        {"stored size 0", WithField(good, KEST_SAVE_STORED_OFFSET, 0), true},
        {"plain size 0", WithField(good, KEST_SAVE_PLAIN_OFFSET, 0), true},
        {"plain size above 9 x stored", WithField(good, KEST_SAVE_PLAIN_OFFSET, stored * 9 + 1), true},
        {"plain size above 64 MiB", WithField(good, KEST_SAVE_PLAIN_OFFSET, (64u << 20) + 1), true},
        {"a short expansion", WithField(good, KEST_SAVE_PLAIN_OFFSET, plain + 1), true},
        {"a damaged info image", [&] {
             std::string b = good;
             // Byte 620 is the first one after the header, where the info block begins.
             b[620] ^= 0x20;
             return b;
         }(), false},  // the body's readers read it too: the body's check is in it
        {"a damaged body image", WithBody(good, "XDBD" + plainImage.substr(4)), true},
        {"a body image cut short", WithBody(good, plainImage.substr(0, plain / 2)), true},
    };
    for (const Case& c : cases) {
        uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
        IKBg* picture = nullptr;
        IKCDBNode* infoTree = nullptr;
        IKCDBNode* bodyTree = nullptr;
        // Every reader gets a new stream, because reading moves the position and the next reader
        // would start in the middle of the save.
        const HRESULT infoResult = player->ReadSaveInfo(StreamOf(c.bytes).get(), header, &picture, &infoTree);
        EXPECT_EQ(infoResult, c.infoReads ? S_OK : E_FAIL) << c.what;
        if (picture != nullptr) picture->Release();
        if (infoTree != nullptr) infoTree->Release();
        EXPECT_EQ(player->ReadSaveBody(StreamOf(c.bytes).get(), header, &bodyTree), c.bodyReads ? S_OK : E_FAIL)
            << c.what;
        EXPECT_EQ(bodyTree != nullptr, c.bodyReads) << c.what;
        if (bodyTree != nullptr) bodyTree->Release();
        EXPECT_EQ(player->LoadFromStream(StreamOf(c.bytes).get()), c.bodyReads ? S_OK : E_FAIL) << c.what;
    }
    // The unchanged saves read, the old one as the new.
    for (const std::string* save : {&good, &checked}) {
        IKCDBNode* bodyTree = nullptr;
        EXPECT_EQ(player->ReadSaveBody(StreamOf(*save).get(), nullptr, &bodyTree), S_OK);
        if (bodyTree != nullptr) bodyTree->Release();
        EXPECT_EQ(player->LoadFromStream(StreamOf(*save).get()), S_OK);
    }
}

// A save changed after it was written, anywhere its header's own sum does not reach (the sizes,
// key blocks and info size, the thumbnail, every part of the body block), is refused by every
// reader as a damaged header is, with the cause named; so is one whose info block lost the
// check while its header says it was written with it. Saves written before the check, and
// those written with it before the header carried the mark, are still read.
TEST_F(Save, ASaveChangedAfterItWasWrittenIsRefused) {
    ThumbnailSavePoint(4, 3);
    player->DefineVariable("$v", true, 5, true);
    player->UpdateSavePoint();
    // An info tree like the game's: a smaller info size cuts numbers off the end of its image,
    // the check's among them.
    const std::string good = MakeSaveWithPageInfo();
    const std::string beforeTheMark = WithCheckBeforeTheMark(good);
    const uint32_t info = Field(good, KEST_SAVE_INFO_OFFSET);
    const size_t thumb = KEST_SC_SAVE_HEADER_SIZE + info;
    const size_t body = thumb + 4 * 3 * 4;
    // The ranges below are worked out from these offsets, so a wrong one has to stop the test
    // before bytes of another block are flipped under a wrong name.
    ASSERT_EQ(good.size(), body + Field(good, KEST_SAVE_STORED_OFFSET));
    struct Case {
        std::string where;
        std::string bytes;
        // The cause is pinned only where the sum is what must refuse the save. A changed size can
        // be refused earlier, by a range or length check, with other words.
        std::string cause;  // "": any
    };
    std::vector<Case> cases;
    // Each range leaves out its end. The header fields are flipped byte by byte; a step of 3 over
    // the 4-byte pixels still reaches every byte position within a pixel. The info size lies
    // between the first two ranges and is left to the bit loop further down.
    struct Part {
        const char* what;
        size_t from, to, step;
    } parts[] = {
        {"the body's sizes and key blocks", KEST_SAVE_PLAIN_OFFSET, KEST_SAVE_INFO_OFFSET, 1},
        {"the thumbnail's size", KEST_SAVE_CX_OFFSET, KEST_SC_SAVE_HEADER_SIZE, 1},
        {"the thumbnail", thumb, body, 3},
        {"the body block", body, good.size(), 5},
    };
    for (const Part& p : parts) {
        for (size_t at = p.from; at < p.to; at += p.step) {
            // Every flip is tried on both kinds of save that carry the check, since the one
            // without the mark must be refused just the same.
            for (const auto& [kind, save] : {std::pair<const char*, const std::string*>{"", &good}, {" (before the mark)", &beforeTheMark}}) {
                std::string bad = *save;
                bad[at] ^= 0x01;
                cases.push_back({std::string(p.what) + " at byte " + std::to_string(at) + kind, bad,
                                 p.step != 1 ? "body checksum mismatch" : ""});
            }
        }
    }
    // Every bit of the info size: a smaller one can make a shorter info block parse without
    // the check, which must not pass the save off as one written before the check.
    for (uint32_t bit = 0; bit < 32; ++bit)
        cases.push_back({"bit " + std::to_string(bit) + " of the info size", WithField(good, KEST_SAVE_INFO_OFFSET, info ^ (1u << bit)), ""});
    {
        ref_ptr<IKCDBNode> tree = InfoTreeOf(good);
        uint32_t sum = 0;
        bool differ = false;
        // Called for its effect on the tree, which loses its check nodes; the two values it gives
        // back are not needed. Put back into the save, whose header still carries the mark, the
        // tree contradicts that header.
        KestTakeSaveCheck(tree.get(), sum, differ);
        cases.push_back({"a marked save without the check", WithInfoTree(good, tree.get()),
                         "the save's check is missing (its info block or the info size is damaged)"});
        // Both names damaged: the nodes stay in the tree under other names.
        std::string renamed = good;
        // The changed first letter keeps the name from matching again, so searching on from the
        // same place moves to the next one and the loop ends. The names keep their length, and
        // with it every size in the save stays right.
        for (size_t at = renamed.find("save_check"); at != std::string::npos; at = renamed.find("save_check", at))
            renamed[at] = 'S';
        cases.push_back({"both check nodes renamed", renamed, ""});
    }
    for (const Case& c : cases) {
        uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
        IKBg* picture = nullptr;
        IKCDBNode* infoTree = nullptr;
        IKCDBNode* bodyTree = nullptr;
        EXPECT_EQ(player->ReadSaveInfo(StreamOf(c.bytes).get(), header, &picture, &infoTree), E_FAIL) << c.where;
        EXPECT_EQ(player->ReadSaveBody(StreamOf(c.bytes).get(), header, &bodyTree), E_FAIL) << c.where;
        EXPECT_TRUE(picture == nullptr && infoTree == nullptr && bodyTree == nullptr) << c.where;
        std::string cause;
        EXPECT_EQ(player->CheckSaveLoads(StreamOf(c.bytes).get(), &cause), E_FAIL) << c.where;
        if (!c.cause.empty()) {
            EXPECT_EQ(cause, c.cause) << c.where;
        }
        EXPECT_EQ(player->LoadFromStream(StreamOf(c.bytes).get()), E_FAIL) << c.where;
    }
    // Saves written before the check, or with it before the mark, load as they always did.
    for (const std::string& old : {WithoutBodyCheck(good), beforeTheMark}) {
        // The cause may be null when the caller wants only the result.
        EXPECT_EQ(player->CheckSaveLoads(StreamOf(old).get(), nullptr), S_OK);
        EXPECT_EQ(player->LoadFromStream(StreamOf(old).get()), S_OK);
    }
    // The info tree handed to the save screen is the one written, without the check.
    IKCDBNode* infoTree = nullptr;
    // The header and the picture are optional too: null for either asks for the info tree alone.
    ASSERT_EQ(player->ReadSaveInfo(StreamOf(good).get(), nullptr, nullptr, &infoTree), S_OK);
    ASSERT_NE(infoTree, nullptr);
    // The check is the writer's own addition to the tree, and a caller must not meet it among the
    // nodes it stored itself.
    for (const char* name : KEST_SAVE_CHECK_NODES) EXPECT_EQ(infoTree->FindNode(name), nullptr);
    infoTree->Release();
}

TEST_F(Save, AFailedWriteLeavesTheOldFile) {
    player->UpdateSavePoint();
    ASSERT_EQ(player->SaveToFile("a.sav", "old"), S_OK);
    const std::string old = kest_test::ReadFile(dir / "a.sav");
    // The faults follow the steps of replacing a file: create a temporary one, write it, sync it,
    // rename it over the old. Failing at any of them must leave the old save as it was.
    struct Case {
        const char* what;
        kp::ReplaceFault fault;
        size_t bytes;
    } cases[] = {
        {"create", kp::ReplaceFault::Create, 0},
        {"short write", kp::ReplaceFault::Write, 100},
        {"fsync", kp::ReplaceFault::Sync, 0},
        {"rename", kp::ReplaceFault::Rename, 0},
    };
    for (const Case& c : cases) {
        kp::SetReplaceFaultForTest(c.fault, c.bytes);
        EXPECT_EQ(player->SaveToFile("a.sav", "new"), E_FAIL) << c.what;
        // The player passes on the cause given by the file layer, so this has to be compared
        // before another save replaces it.
        EXPECT_EQ(player->GetSaveFailure(), kp::LastReplaceFailure()) << c.what << ": the replace's cause";
        EXPECT_FALSE(player->GetSaveFailure().empty()) << c.what;
        kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
        // Compared as a plain truth value, so a mismatch does not print two binary files.
        EXPECT_TRUE(kest_test::ReadFile(dir / "a.sav") == old) << c.what;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            // Only a.sav may be counted. The log file is left out because it shares the folder,
            // and subfolders are not entered.
            files += entry.is_regular_file() && entry.path().filename() != "log_system.txt";
        }
        EXPECT_EQ(files, 1u) << c.what << ": no temporary file stays";
    }
    EXPECT_EQ(player->SaveToFile("a.sav", "new"), S_OK);
    // A save that succeeds clears the cause left by the failed ones.
    EXPECT_EQ(player->GetSaveFailure(), "");
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
    EXPECT_EQ(player->ReadSaveInfoFromFile("a.sav", header, nullptr, nullptr), S_OK);
    EXPECT_EQ(KestParseSaveHeader(header).title, "new");
    // A path that leads out of the save folder is refused, and the cause again comes from the file
    // layer.
    EXPECT_EQ(player->SaveToFile("../outside.sav", nullptr), E_FAIL);
    EXPECT_EQ(player->GetSaveFailure(), kp::LastReplaceFailure());
    EXPECT_FALSE(player->GetSaveFailure().empty());
    EXPECT_EQ(player->SaveToFile("save/slot1.sav", nullptr), S_OK) << "a missing folder is made";
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "save" / "slot1.sav"));
    // A file in the folder's place: the system's own words.
    kest_test::WriteFile(dir / "file", "x");
    EXPECT_EQ(player->SaveToFile("file/slot1.sav", nullptr), E_FAIL);
    EXPECT_NE(player->GetSaveFailure().find("Not a directory"), std::string::npos) << player->GetSaveFailure();
    // Nothing to save: said as such, not as the last write's cause.
    player->Restart(nullptr);
    EXPECT_EQ(player->SaveToFile("a.sav", nullptr), E_FAIL);
    EXPECT_EQ(player->GetSaveFailure(), kKestSaveNotMade);
}

// A child process saves over one file again and again until it is killed, and the parent then
// reads that file. It must find a whole save each time, whichever one it is.
TEST_F(Save, AWriterKilledAtAnyMomentLeavesAReadableSave) {
    player->UpdateSavePoint();
    // There is a complete file before the first round, so a child killed before it finishes any
    // save still leaves one to read.
    ASSERT_EQ(player->SaveToFile("k.sav", nullptr), S_OK);
    // The fixed seed gives the same row of delays in each run. A value is 0 to 32767, and the
    // remainder by 15000 makes each wait 500 to 15499 microseconds.
    uint32_t state = 777;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves of two sizes in turn, so that a torn file would show.
            for (int32_t n = 0;; ++n) {
                for (int i = 0; i < 300; ++i) {
                    const std::string name = "$pad" + std::to_string(i);
                    player->DefineVariable(name.c_str(), true, (n & 1) ? i : 0, true);
                }
                player->UpdateSavePoint();
                player->SaveToFile("k.sav", (n & 1) ? "big" : "small");
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + next() % 15000));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting reaps the child and makes sure it is gone before the file is read, so no write
        // can still be under way.
        waitpid(child, &status, 0);
        IKCDBNode* body = nullptr;
        ASSERT_EQ(player->ReadSaveBodyFromFile("k.sav", nullptr, &body), S_OK) << "round " << round;
        body->Release();
    }
}

}  // namespace
