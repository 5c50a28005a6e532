/*
 * Exercises clips, sources, music and volumes through SDL_mixer on the dummy driver. The fixture
 * opens the device before each of its tests and afterwards shuts the runtime down, then the
 * device. A test makes a source with NewSource, moves the game clock on with Frames, and compares
 * the engine's answers (isPlaying, time) with what the mixer reports through ChannelPlaying and
 * Mix_Volume. Sounds come from the resource folder or from small WAV files written on the spot.
 * The last test does without the fixture, because there the app has to open the device itself.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/EngineSetup.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Music.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Sound files the tests wrote, removed at tear-down.
std::vector<std::string>& Written() {
    // Shared by WriteWav, which adds a path before the file is opened, and TearDown, which deletes
    // the files and empties the list.
    static std::vector<std::string> files;
    return files;
}

// A mono 16-bit WAV of `seconds` of a quiet tone, named for this process so parallel runs keep apart.
std::string WriteWav(const std::string& name, float seconds, int rate = 22050) {
    std::string path = ::testing::TempDir() + "rigsmith-" + std::to_string(::getpid()) + "-" + name;
    Written().push_back(path);
    std::ofstream f(path, std::ios::binary);
    // Both helpers write the bytes as they lie in memory, while WAV fields are little-endian, so
    // the files are right only on a little-endian host.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // Rounded to whole samples: 0.25 s at 11025 Hz is 2756.25, so 2756 are written. That is why
    // lengths are compared with a tolerance.
    uint32_t n = static_cast<uint32_t>(std::lround(seconds * static_cast<float>(rate)));
    f.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 bytes of headers plus two bytes per sample.
    // It must agree with the data size written below.
    u32(36 + n * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is plain PCM; the next 1 is the channel count.
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    // Bytes per second: the rate times one channel of two bytes. The next two fields are the bytes
    // per sample frame and the bits per sample.
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(n * 2);
    // The value goes through int16_t first, since converting a negative double straight to an
    // unsigned type is undefined. A peak of 3000 out of 32767 keeps the tone quiet.
    for (uint32_t i = 0; i < n; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(i * 0.1))));
    return path;
}

// Finds the mixer channel now playing the clip, or -1 if there is none. Mix_Playing has to be
// asked as well, because Mix_GetChunk may still return the last chunk of a channel that has
// finished.
int ChannelPlaying(const AudioClipPtr& clip) {
    // Passing -1 only asks for the number of channels; it changes nothing.
    int n = Mix_AllocateChannels(-1);
    for (int i = 0; i < n; ++i)
        if (Mix_Playing(i) && Mix_GetChunk(i) == clip->chunk()) return i;
    return -1;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Get().Shutdown();
        Time::Reset();
        // A static that outlives a test; without this, a volume set by one test would scale the
        // sounds of the next.
        AudioListener::volume = 1.0f;
        ASSERT_TRUE(Audio::Open(true));
    }
    void TearDown() override {
        // The runtime goes first, so sources are torn down while the mixer is still open.
        Runtime::Get().Shutdown();
        Audio::Close();
        // A test may already have deleted its file; the failed remove is ignored.
        for (const std::string& f : Written()) std::remove(f.c_str());
        Written().clear();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Runtime::Get().Frame(kDt);
    }
    // The scope ends on return, so the source has woken by the time the caller gets it. With
    // playOnAwake set it is already playing.
    static AudioSource* NewSource(const AudioClipPtr& clip, bool playOnAwake = false) {
        Runtime::ConstructionScope scope;  // fields are set before OnEnable, as a template load does
        auto* s = GameObject::Create("speaker")->AddComponent<AudioSource>();
        s->clip = clip;
        s->playOnAwake = playOnAwake;
        return s;
    }
};

TEST_F(AudioTest, ClipsLoadFromTheResourceFolderWithTheirLength) {
    EXPECT_EQ(Audio::driver(), "dummy");
    AudioClipPtr click = AudioClip::Load("Sounds/Click");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->name(), "Sounds/Click");
    EXPECT_NEAR(click->length(), 0.035f, 0.002f);
    EXPECT_EQ(AudioClip::Load("Sounds/Click"), click);  // cached
    for (const char* name : {"InstallBlock", "ChangePoint", "DamageBlock", "LevelPassed", "NoMoney", "CoinsAdded",
                             "Bought", "Explosion", "MusicMenu", "MusicMap"})
        EXPECT_TRUE(AudioClip::Load(std::string("Sounds/") + name)) << name;
    EXPECT_NEAR(AudioClip::Load("Sounds/MusicMenu")->length(), 24.0f, 0.01f);

    std::string file = WriteWav("quarter.wav", 0.25f, 11025);  // resampled to the device, length kept
    AudioClipPtr quarter = AudioClip::FromFile(file, "quarter");
    ASSERT_TRUE(quarter);
    EXPECT_NEAR(quarter->length(), 0.25f, 0.001f);

    LogCapture log;
    EXPECT_FALSE(AudioClip::Load("Sounds/NoSuchSound"));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("Sounds/NoSuchSound"));
    std::ofstream(file, std::ios::trunc) << "not a sound";
    EXPECT_FALSE(AudioClip::FromFile(file, "broken"));
    EXPECT_EQ(log.Count(), 2u);

    // A file that cannot be read leaves nothing allocated behind: the stream opened on it is closed again.
    const int before = SDL_GetNumAllocations();
    // The count was taken after one failed load, so anything set up once by a first failure is not
    // held against these. Repeating it makes even a small leak per attempt show.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(AudioClip::FromFile(file, "broken"));
    EXPECT_FALSE(AudioClip::FromFile(::testing::TempDir() + "no-such-sound.wav", "missing"));
    EXPECT_EQ(SDL_GetNumAllocations(), before);
    std::remove(file.c_str());
}

TEST_F(AudioTest, PlayLastsTheClipLengthOnTheGameClock) {
    AudioClipPtr clip = AudioClip::FromFile(WriteWav("tenth.wav", 0.1f), "tenth");
    ASSERT_TRUE(clip);
    AudioSource* s = NewSource(clip);
    Frames(1);
    EXPECT_FALSE(s->isPlaying());  // playOnAwake off
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Frames(6);  // 0.1 s = 6 frames
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);

    s->loop = true;
    s->Play();
    // 33 frames are 0.55 s: five whole passes of the 0.1 s clip and 0.05 s into the sixth.
    Frames(33);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.05f, 1e-3f);  // 0.55 s into a 0.1 s loop
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, OneShotsLayerAndCountAsPlaying) {
    // 0.05 s is three frames, so the short clip is over well before the ten frames below have
    // passed, and only the long one can keep the source playing.
    AudioClipPtr shortClip = AudioClip::FromFile(WriteWav("short.wav", 0.05f), "short");
    AudioClipPtr longClip = AudioClip::Load("Sounds/MusicMap");
    ASSERT_TRUE(shortClip && longClip);
    AudioSource* s = NewSource(nullptr);
    Frames(1);
    s->Play();  // no clip: nothing
    EXPECT_FALSE(s->isPlaying());

    s->PlayOneShot(shortClip);
    s->PlayOneShot(longClip, 0.5f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GE(ChannelPlaying(longClip), 0);  // the mixer really plays it
    Frames(10);
    EXPECT_TRUE(s->isPlaying());  // the long one goes on
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(ChannelPlaying(longClip), -1);

    // Play() restarts the main clip and leaves one-shots alone.
    s->clip = shortClip;
    s->PlayOneShot(longClip);
    s->Play();
    s->Play();
    // Four frames are about 0.067 s, longer than the restarted 0.05 s clip. The source still
    // counts as playing only because the one-shot survived both calls to Play.
    Frames(4);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GE(ChannelPlaying(longClip), 0);
}

TEST_F(AudioTest, VolumesFollowSourceListenerAndMute) {
    AudioClipPtr clip = AudioClip::Load("Sounds/MusicMenu");
    ASSERT_TRUE(clip);
    AudioSource* s = NewSource(clip);
    s->loop = true;
    Frames(1);
    s->Play();
    int ch = ChannelPlaying(clip);
    ASSERT_GE(ch, 0);
    // A volume of -1 reads the channel's volume without setting it.
    EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME);

    struct Case {
        float source, listener;
        bool mute;
        int expected;
    };
    // The expected value is source times listener times 128, so 0.5 and 0.5 give 32. Mute gives 0
    // whatever the volumes are, and a source volume of 2 is held at 128.
    const Case cases[] = {{0.5f, 1.0f, false, 64}, {0.5f, 0.5f, false, 32}, {1.0f, 0.0f, false, 0},
                          {1.0f, 1.0f, true, 0},   {2.0f, 1.0f, false, 128}, {1.0f, 1.0f, false, 128}};
    for (const Case& c : cases) {
        s->volume = c.source;
        s->mute = c.mute;
        AudioListener::volume = c.listener;
        Frames(1);  // applied once a frame
        EXPECT_EQ(Mix_Volume(ch, -1), c.expected) << c.source << " " << c.listener << " " << c.mute;
    }
}

TEST_F(AudioTest, SourcesFollowTheirObjectAndPlayOnAwake) {
    AudioClipPtr clip = AudioClip::Load("Sounds/MusicMenu");
    AudioSource* s = NewSource(clip, true);
    EXPECT_TRUE(s->isPlaying());  // played when it woke
    s->gameObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(ChannelPlaying(clip), -1);
    s->Play();  // an inactive source stays silent
    EXPECT_FALSE(s->isPlaying());
    s->gameObject()->SetActive(true);
    EXPECT_TRUE(s->isPlaying());  // wakes again with playOnAwake

    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->SetEnabled(true);
    // Enabled again just before, so that the destroy meets an enabled source and not one already
    // silenced. Destroy takes effect at the end of the frame, hence the frame before the check.
    Destroy(s->gameObject());
    Frames(1);
    EXPECT_EQ(ChannelPlaying(clip), -1);  // a destroyed source leaves no sound behind
}

TEST_F(AudioTest, TemplateFieldsNameClipsByPath) {
    AudioSource* s = NewSource(nullptr);
    Json fields = {{"clip", "Sounds/Click"}, {"volume", 0.25}, {"loop", true}, {"playOnAwake", false}};
    std::vector<std::string> problems;
    // The callback receives the field name and the reason. The problems add up over the three
    // loads in this test, which the later counts rely on.
    LoadFields(*s, fields, nullptr, [&](const std::string& f, const std::string& p) { problems.push_back(f + ": " + p); });
    EXPECT_TRUE(problems.empty());
    ASSERT_TRUE(s->clip);
    EXPECT_EQ(s->clip->name(), "Sounds/Click");
    EXPECT_FLOAT_EQ(s->volume, 0.25f);
    Json saved = SaveFields(*s);
    EXPECT_EQ(saved["clip"], "Sounds/Click");
    EXPECT_EQ(saved["loop"], true);

    LogCapture log;
    LoadFields(*s, Json{{"clip", "Sounds/Nothing"}}, nullptr,
               [&](const std::string& f, const std::string& p) { problems.push_back(f + ": " + p); });
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Sounds/Nothing"), std::string::npos);
    // A path that cannot be loaded empties the field; the earlier click does not stay in place.
    EXPECT_FALSE(s->clip);
    LoadFields(*s, Json{{"clip", 7}}, nullptr, [&](const std::string& f, const std::string& p) { problems.push_back(f + ": " + p); });
    EXPECT_EQ(problems.size(), 2u);
}

TEST_F(AudioTest, MusicStreamsOneTrackUnderTheMasterVolume) {
    EXPECT_TRUE(Music::Play("Sounds/MusicMap"));
    EXPECT_TRUE(Music::isPlaying());
    EXPECT_EQ(Music::current(), "Sounds/MusicMap");
    Music::SetVolume(0.5f);
    AudioListener::volume = 0.5f;
    Frames(1);
    // Music volume 0.5 times listener volume 0.5 times 128 is 32. As with sources, a frame is run
    // before the volume is read.
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    EXPECT_TRUE(Music::Play("Sounds/MusicMenu"));  // replaces the track
    EXPECT_EQ(Music::current(), "Sounds/MusicMenu");
    Music::Stop();
    EXPECT_FALSE(Music::isPlaying());
    LogCapture log;
    EXPECT_FALSE(Music::Play("Sounds/NoMusic"));
    EXPECT_EQ(log.Count(), 1u);
}

TEST(AudioLayer, HeadlessAppOpensTheDummyDeviceAndClosesIt) {
    Runtime::Get().Shutdown();
    // Starts from a closed device, so that finding it open later shows that the app opened it.
    Audio::Close();
    RegisterAudioLayer();
    {
        AppOptions o;
        o.headless = true;
        o.scene = "";
        o.frames = 3;
        App app(o);
        ASSERT_TRUE(app.Init());
        EXPECT_TRUE(Audio::isOpen());
        EXPECT_EQ(Audio::driver(), "dummy");
        AudioSource* s = GameObject::Create("s")->AddComponent<AudioSource>();
        s->PlayOneShot(AudioClip::Load("Sounds/Explosion"));
        EXPECT_EQ(app.Run(), 0);
        // Checked inside the block, while the app is still alive; its end destroys the app, and
        // the device must then be closed.
        EXPECT_TRUE(s->isPlaying());  // 1.3 s long, 3 frames in
    }
    EXPECT_FALSE(Audio::isOpen());
}

}  // namespace
