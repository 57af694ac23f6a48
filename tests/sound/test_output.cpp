// The audio output's care of its device, on a device of the test's own: a
// lost device is opened again, the silent fallback gives way to a real driver
// that is back, and a new device is judged by its own buffers only.

#include "sound/audiooutput.h"
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pelgor {
namespace {

// What one opening of the test's device gives.
struct Device {
    bool silent = false;    // SDL's silent driver, fallen back to
    int quietForMs = 0;     // asks for no buffer this long after it opens
    bool neverAsks = false; // asks for none at all
};

// A device whose audio thread asks for a buffer every 10 ms, as SDL's would;
// each opening takes the next of `devices` (the last again once they are
// used up), and `lose()` makes the one open report itself stopped.
class TestDevices final : public AudioOutput::Devices {
  public:
    explicit TestDevices(std::vector<Device> devices) : script_(std::move(devices)) {}
    ~TestDevices() override { stopThread(); }

    Opened open(mixer::Mixer& mixer, bool) override {
        Device device;
        {
            const std::lock_guard guard(lock_);
            device = script_[std::min(openings_, script_.size() - 1)];
            ++openings_;
        }
        stopThread();
        lost_ = false;
        running_ = true;
        thread_ = std::thread([this, &mixer, device] {
            const auto opened = std::chrono::steady_clock::now();
            std::vector<std::int16_t> buffer(2 * 441);
            while (running_) {
                const auto since = std::chrono::steady_clock::now() - opened;
                if (!device.neverAsks && since >= std::chrono::milliseconds(device.quietForMs))
                    mixer.mix(buffer.data(), 441);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        Opened opened;
        opened.loaded = true;
        opened.device = 1;
        opened.driver = device.silent ? "dummy" : "real";
        if (device.silent)
            opened.silentBecause = "real: no server";
        return opened;
    }
    bool playing(quint32) override { return !lost_; }
    void close(quint32) override { stopThread(); }
    void reset() override {}

    std::size_t openings() const {
        const std::lock_guard guard(lock_);
        return openings_;
    }
    void lose() { lost_ = true; }

  private:
    void stopThread() {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

    mutable std::mutex lock_;
    std::vector<Device> script_;
    std::size_t openings_ = 0;
    std::atomic<bool> lost_{false};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeoutMs))
            return false;
        runFor(10);
    }
    return true;
}

// The output's waits shortened tenfold, and what the tests wait besides
// them with them: each test sees the program's care of its device in a tenth
// of the time.
constexpr int Scale = 10;
constexpr AudioOutput::Timings Fast{
    .idleCloseMs = AudioOutput::Timings{}.idleCloseMs / Scale,
    .checkMs = AudioOutput::Timings{}.checkMs / Scale,
    .stallMs = AudioOutput::Timings{}.stallMs / Scale,
    .retryEveryMs = AudioOutput::Timings{}.retryEveryMs / Scale,
    .retryAfterLossMs = AudioOutput::Timings{}.retryAfterLossMs / Scale,
};

// The program's output waits as long as a sound server needs.
TEST(OutputTimingsTest, ProgramsOutputWaitsAsLongAsASoundServerNeeds) {
    constexpr AudioOutput::Timings program;
    EXPECT_EQ(program.idleCloseMs, 3000);
    EXPECT_EQ(program.checkMs, 500);
    EXPECT_EQ(program.stallMs, 4000);
    EXPECT_EQ(program.retryEveryMs, 2000);
    EXPECT_EQ(program.retryAfterLossMs, 30000);
    const AudioOutput output(std::make_unique<TestDevices>(std::vector<Device>{Device{}}));
    EXPECT_EQ(output.timings(), program);
    const AudioOutput fast(std::make_unique<TestDevices>(std::vector<Device>{Device{}}), Fast);
    EXPECT_EQ(fast.timings(), Fast);
}

// An output on `devices` with the shortened waits, open and playing a long
// cue, so that it never closes for idleness.
class PlayingOutput {
  public:
    explicit PlayingOutput(std::vector<Device> script) {
        auto made = std::make_unique<TestDevices>(std::move(script));
        devices = made.get();
        output = std::make_unique<AudioOutput>(std::move(made), Fast);
    }
    ~PlayingOutput() { output.reset(); }

    bool start() {
        if (!output->open())
            return false;
        const int channel = output->acquireChannel(nullptr);
        output->use();
        return output->mixer().play(channel, &longCue, 0, output->nextPlay());
    }

    // A minute of silence, one channel.
    const mixer::Sound longCue{std::vector<std::int16_t>(std::size_t(60 * 44100), 0), 1};
    TestDevices* devices = nullptr;
    std::unique_ptr<AudioOutput> output;
};

// After a device was lost, the drivers found only the silent one; the real
// one they try again a retry's wait later is there, and from then on the output
// stays on it: no more openings.
TEST(OutputDeviceTest, SilentFallbackGivesWayToARealDriverThatIsBackForGood) {
    PlayingOutput playing({Device{}, Device{.silent = true}, Device{}});
    ASSERT_TRUE(playing.start());
    EXPECT_EQ(playing.output->driver(), "real");
    playing.devices->lose();
    ASSERT_TRUE(runUntil([&] { return playing.devices->openings() == 3; },
                         Fast.checkMs + Fast.retryEveryMs + 2000 / Scale))
        << "the real driver was not tried again after the fallback";
    EXPECT_EQ(playing.output->driver(), "real");
    runFor(2 * Fast.retryEveryMs + Fast.checkMs);
    EXPECT_EQ(playing.devices->openings(), 3u) << "the real device was given up again";
    EXPECT_EQ(playing.output->deviceOpenings(), 3);
}

// While the fallback is all there is, the real drivers are tried every
// retry's wait.
TEST(OutputDeviceTest, SilentFallbackTriesTheRealDriversEveryFewSeconds) {
    PlayingOutput playing({Device{}, Device{.silent = true}});
    ASSERT_TRUE(playing.start());
    playing.devices->lose();
    ASSERT_TRUE(runUntil([&] { return playing.devices->openings() == 2; }, 2000));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runUntil([&] { return playing.devices->openings() == 3; },
                         Fast.retryEveryMs + 2 * Fast.checkMs));
    EXPECT_GE(clock.elapsed(), Fast.retryEveryMs - Fast.checkMs);
}

// A device that asks for no buffer for the stall limit has stopped, and is
// opened again; the new one may take a while before its first buffer (a
// sound server's new stream waits for its sink) and is judged by its own
// quiet only, not by its predecessor's.
TEST(OutputDeviceTest, StalledDeviceIsReopenedAndTheNextJudgedAfresh) {
    constexpr int quietMs = 1500 / Scale; // a good part of the stall limit
    PlayingOutput playing({Device{.neverAsks = true}, Device{.quietForMs = quietMs}});
    ASSERT_TRUE(playing.start());
    ASSERT_TRUE(runUntil([&] { return playing.devices->openings() == 2; },
                         Fast.stallMs + 2 * Fast.checkMs + 1000 / Scale))
        << "the stalled device was kept";
    runFor(quietMs + Fast.stallMs / 2);
    EXPECT_EQ(playing.devices->openings(), 2u) << "the new device was judged stalled at once";
}

// A device that plays on is left alone.
TEST(OutputDeviceTest, PlayingDeviceIsKept) {
    PlayingOutput playing({Device{}});
    ASSERT_TRUE(playing.start());
    runFor(Fast.stallMs + 1000 / Scale);
    EXPECT_EQ(playing.devices->openings(), 1u);
}

} // namespace
} // namespace pelgor
