// kesttool scenario play, end to end on a game folder with a music table, voices and page
// flags: the sound part of the page lines, the page timing under --auto, the written sound
// (KEST_AUDIO_OUT), the events of --events, and the backlog opened by Page Up.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/present.h"
#include "platform/text.h"
#include "support/support.h"
#include "tests/director/play_folder_fixture.h"
#include "tools/common/wave_writer.h"

namespace {

constexpr int32_t kRate = 44100;

class KesttoolPlaySound : public director_test::PlayFolderTest {
protected:
    void SetUp() override {
        PlayFolderTest::SetUp();
        Plain("pic/bg1.pgx", 0xC82828);
        Plain("pic/bg2.pgx", 0x287828);
        Write("scenario/_project.csv", "%filename%\nmain\n");
        Write("scenario/_bg.csv", "%no%,%filename%\n1,bg1.pgx\n2,bg2.pgx\n");
        // The piece: its first half at level 3000, its second at 1000; the table starts it at
        // the second half and loops it.
        std::vector<int16_t> music;
        for (int32_t i = 0; i < kRate; ++i) music.insert(music.end(), 2, int16_t(i < kRate / 2 ? 3000 : 1000));
        Wave("music/m1.wav", music);
        Write("scenario/_music.csv", "%no%,%filename%,%loop%,%pos%\n1,m1.wav,TRUE,22050\n");
        // The voice: 3 s at level 8000.
        Wave("voice/v1.wav", std::vector<int16_t>(size_t(3 * kRate) * 2, 8000));
    }

    void Wave(const std::string& name, const std::vector<int16_t>& stereo) {
        const kestwave::Bytes bytes = kestwave::PcmWave16(stereo, 2, kRate);
        kest_test::WriteFile(Game() / name, std::string(bytes.begin(), bytes.end()));
    }

    // A picture of one colour (800 x 600 unless given), with the description file's lines.
    void Plain(const std::string& name, uint32_t rgb, int32_t w = 800, int32_t h = 600, const std::string& description = "") {
        Picture(name, w, h, [rgb](int32_t, int32_t) { return rgb; }, description);
    }
};

struct PageLine {
    int32_t ms = 0;
    std::string text;
    int32_t music = 0;
    int32_t subVolume = 0;
    bool voice = false;
    int32_t wait = 0;
};

// The page lines of a run, in order.
std::vector<PageLine> PageLines(const std::string& out) {
    static const std::regex line(
        "page [0-9]+ [^ ]+ ([0-9]+) ms -> 1 \\[[^\\]]*\\] \\[([^\\]]*)\\] music (-?[0-9]+) (-?[0-9]+) voice (on|off) wait (-?[0-9]+)");
    std::vector<PageLine> pages;
    std::istringstream in(out);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        pages.push_back({std::stoi(m[1]), m[2], std::stoi(m[3]), std::stoi(m[4]), m[5] == "on", std::stoi(m[6])});
    }
    return pages;
}

// The mean left-channel level of the written sound over [from, to) ms.
double Level(const std::vector<int16_t>& stereo, int32_t from, int32_t to) {
    const size_t a = size_t(int64_t(from) * kRate / 1000), b = size_t(int64_t(to) * kRate / 1000);
    double sum = 0;
    size_t n = 0;
    for (size_t i = a; i < b && 2 * i < stereo.size(); ++i, ++n) sum += stereo[2 * i];
    return n != 0 ? sum / double(n) : 0.0;
}

// The samples of a 16-bit stereo WAVE file as the headless device writes it (44-byte header).
std::vector<int16_t> ReadSound(const std::filesystem::path& path) {
    const std::string bytes = kest_test::ReadFile(path);
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        samples.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    }
    return samples;
}

TEST_F(KesttoolPlaySound, AutoPlayPagesWithMusicVoiceAndFlags) {
    Write("scenario/main.csv",
          "%line%,%seq%,%bg%,%music%,%voice%,%pageflag%,%effect%,%text%\n"
          "1,@start,,,,,,\n"
          "2,,1,1,,,,曲\n"
          "3,,,\",-1000\",,,<m_fade voltime=4000>,小さく\n"
          "4,,,,v1.wav,,,声\n"
          "5,,,,,\"w,1500\",,待つ\n"
          "6,,,,,p,,一行目\n"
          "7,,,,,,,二行目\n"
          "8,,2,,,\"w,1\",,\n"
          "9,,,0,,,,止め\n");
    const std::string audio = (dir / "sound.wav").string();
    const kest_test::ToolRun run = Play("", " --auto", "KEST_AUDIO_OUT=" + audio);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<PageLine> pages = PageLines(run.out);
    ASSERT_EQ(pages.size(), 8u) << run.out;
    EXPECT_NE(run.out.find("ended after 8 pages"), std::string::npos) << run.out;

    // The piece plays at its table volume; on the next page its volume ramps towards -1000
    // over 4 s, so the captured sub-volume lies between; number 0 stops it.
    EXPECT_EQ(pages[0].music, 1);
    EXPECT_EQ(pages[0].subVolume, 0);
    EXPECT_EQ(pages[1].music, 1);
    EXPECT_LT(pages[1].subVolume, 0) << run.out;
    EXPECT_GT(pages[1].subVolume, -1000) << run.out;
    EXPECT_EQ(pages[7].music, 0);
    // Auto play: a text page waits its auto-play time; the voiced page waits for its 3 s voice.
    EXPECT_FALSE(pages[0].voice);
    EXPECT_GT(pages[0].wait, 0);
    EXPECT_TRUE(pages[2].voice) << run.out;
    EXPECT_GE(pages[2].ms, 3000) << run.out;
    EXPECT_LT(pages[2].ms, 3000 + pages[2].wait + 500) << run.out;
    // "w,1500" ends by itself after its wait time.
    EXPECT_EQ(pages[3].wait, 1500);
    EXPECT_GE(pages[3].ms, 1500);
    EXPECT_LT(pages[3].ms, 2000);
    // The background change of a page without text fades over 1200 / 2 ms (the default screen
    // effect "normal" halves the time of a background change).
    EXPECT_GE(pages[6].ms, 600) << run.out;
    EXPECT_LT(pages[6].ms, 900) << run.out;

    // The page after a pause page keeps its text: the place of the pause page's text (the
    // start of the first line) is the same in both captures, while after a page break the new
    // text stands there.
    auto firstWords = [&](int page) {
        std::vector<uint32_t> pixels;
        int32_t w = 0, h = 0;
        char name[32];
        std::snprintf(name, sizeof name, "page-%04d.png", page);
        EXPECT_TRUE(kp::ReadPng((Out() / name).string(), pixels, w, h)) << name;
        std::vector<uint32_t> line;
        for (int32_t y = 470; y < 500 && h == 600; ++y)
            for (int32_t x = 30; x < 80; ++x) line.push_back(pixels[size_t(y) * 800 + size_t(x)] & 0xFFFFFF);
        return line;
    };
    EXPECT_EQ(firstWords(5), firstWords(6));
    EXPECT_NE(firstWords(4), firstWords(5));

    // The written sound (at the music's own level from the settings): the piece starts at its
    // table position, the half at 1000, then loops back to the half at 3000 past its end.
    const std::vector<int16_t> sound = ReadSound(audio);
    int32_t musicAt = -1;
    for (int32_t t = 0; t < 3000 && musicAt < 0; t += 10) {
        if (Level(sound, t, t + 10) > 100) musicAt = t;
    }
    ASSERT_GE(musicAt, 0);
    const double second = Level(sound, musicAt + 20, musicAt + 480), first = Level(sound, musicAt + 520, musicAt + 980);
    EXPECT_GT(second, 100);
    EXPECT_NEAR(first / second, 3.0, 0.05);
    EXPECT_NEAR(Level(sound, musicAt + 1020, musicAt + 1480), second, 5);
    // The voice (+8000 at its own level) starts with its page and lasts its 3 s.
    const int32_t voicePage = pages[0].ms + pages[1].ms;
    int32_t voiceAt = -1, voiceEnd = -1;
    for (int32_t t = 0; t + 10 <= int32_t(sound.size() / 2 * 1000 / kRate); t += 10) {
        const bool on = Level(sound, t, t + 10) > 4000;
        if (on && voiceAt < 0) voiceAt = t;
        if (on) voiceEnd = t + 10;
    }
    ASSERT_GE(voiceAt, 0);
    EXPECT_GE(voiceAt, voicePage) << voicePage;
    EXPECT_LT(voiceAt, voicePage + 300) << voicePage;
    EXPECT_NEAR(voiceEnd - voiceAt, 3000, 50);
    // Number 0 stopped the piece (fading over 700 ms) on the last page, which lasted longer.
    const int32_t end = int32_t(sound.size() / 2 * 1000 / kRate);
    ASSERT_GT(pages[7].ms, 1000);
    EXPECT_GT(Level(sound, end - pages[7].ms - 400, end - pages[7].ms), 100);
    EXPECT_EQ(Level(sound, end - 200, end), 0.0);
}

TEST_F(KesttoolPlaySound, EventsOfRequestsAndEffects) {
    Wave("se/s.wav", std::vector<int16_t>(size_t(kRate) * 2, 500));
    Write("scenario/main.csv",
          "%line%,%seq%,%effect%,%text%\n"
          "1,@start,,\n"
          "2,,<se file=s.wav id=one>,一\n"
          "3,,,二\n"
          "4,,<stop id=one>,三\n");
    // P (auto play on) at 500 ms, then two clicks; auto play ends the last page.
    const std::string script = "100 move 400 300\n500 key 80 down\n+50 key 80 up\n"
                               "3000 button left down\n+50 button left up\n"
                               "6000 button left down\n+50 button left up\n";
    const kest_test::ToolRun run = Play(script, " --events");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string events = kest_test::ReadFile(Out() / "events.txt");
    // Every line is "<ms> <keyword> <args...>"; keep the keyword and arguments in order.
    std::vector<std::string> kinds;
    std::istringstream in(events);
    int32_t last = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, std::regex("([0-9]+) (.+)"))) << line;
        EXPECT_GE(std::stoi(m[1]), last) << events;
        last = std::stoi(m[1]);
        kinds.push_back(m[2]);
    }
    const std::vector<std::string> expected = {
        "effect one se start", "post autoplay", "request autoplay 1", "effect one se update", "effect one se end",
    };
    EXPECT_EQ(kinds, expected) << events;
}

TEST_F(KesttoolPlaySound, PageUpOnAWaitingPageOpensTheBacklog) {
    // The backlog's pictures: a base with its layers, buttons of six cells, a thumb of four, the
    // selection frame's parts.
    const std::string parts = "pic/parts/history/";
    Plain(parts + "history_base.pgx", 0x2020A0, 800, 600,
            "LayerInfo/%text/0/rect = 50,50,650,550\nLayerInfo/%up/0/rect = 700,50,740,90\n"
            "LayerInfo/%down/0/rect = 700,500,740,540\nLayerInfo/%exit/0/rect = 700,550,740,590\n"
            "LayerInfo/%play/0/rect = 700,300,740,340\nLayerInfo/%pick_up/0/rect = 710,100,730,120\n"
            "LayerInfo/%pick_down/0/rect = 710,460,730,480\n");
    for (const char* button : {"up", "down", "exit", "play"}) {
        Plain(parts + "history_btn_" + button + ".pgx", 0xA0A0A0, 240, 40,
                "PgxInfo/num = 6\nPgxInfo/width = 40\nPgxInfo/height = 40\n");
    }
    Plain(parts + "history_slider_pick.pgx", 0xE0E0E0, 80, 20, "PgxInfo/num = 4\nPgxInfo/width = 20\nPgxInfo/height = 20\n");
    Plain(parts + "history_select.pgx", 0xFFFF00, 30, 30,
            "PgxInfo/num = 1\nPgxInfo/width = 30\nPgxInfo/height = 30\nLayerInfo/%zoom/0/rect = 10,10,20,20\n");
    Write("scenario/main.csv", "%line%,%seq%,%bg%,%text%\n1,@start,,\n2,,1,一\n3,,,二\n4,,,三\n");
    // Two pages read, then Page Up on the third while it waits; cursor left closes the
    // backlog; a click ends the page.
    const std::string shot = (dir / "backlog.png").string();
    const std::string script = "100 move 400 300\n2000 button left down\n+50 button left up\n"
                               "4000 button left down\n+50 button left up\n"
                               "6000 key 33 down\n+50 key 33 up\n8000 capture " + shot + "\n"
                               "9000 key 37 down\n+50 key 37 up\n11000 button left down\n+50 button left up\n";
    const kest_test::ToolRun run = Play(script, " --events");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ended after 3 pages"), std::string::npos) << run.out;
    const std::string events = kest_test::ReadFile(Out() / "events.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(events, m, std::regex("([0-9]+) post history\n([0-9]+) request history 1\n"))) << events;
    // Posted with the key; the screen held the page until cursor left closed it.
    EXPECT_GE(std::stoi(m[1]), 6000);
    EXPECT_LT(std::stoi(m[1]), 6200);
    EXPECT_GE(std::stoi(m[2]), 9000);
    EXPECT_LT(std::stoi(m[2]), 11000);  // before the click
    // The screen's base was on show in between, over the frozen stage.
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::ReadPng(shot, pixels, w, h));
    ASSERT_EQ(w, 800);
    EXPECT_EQ(pixels[size_t(20) * 800 + 760] & 0xFFFFFF, 0x2020A0u);
    // The closing page was the third, clicked on after the screen went.
    EXPECT_NE(run.out.find("page 3 start:4"), std::string::npos) << run.out;
}

}  // namespace
