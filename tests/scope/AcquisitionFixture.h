#pragma once

#include "SerialLinkFixture.h"

#include "ScopeAcquisition.h"
#include "ScopeIntake.h"
#include "WaveTime.h"

#include <ctime>
#include <deque>
#include <memory>
#include <mutex>

// Records what the workers report, on their thread; a hook may act on each stream frame while
// the worker waits, as the page's handler does.
struct RecordingEvents : AcquisitionEvents {
    mutable std::mutex mutex;
    std::vector<int> progress;
    int done = 0;
    std::vector<std::pair<int, int>> frames;
    std::vector<std::pair<std::string, unsigned long>> failures;
    std::function<void(int, int)> frameHook;

    void onBlockProgress(int blocks) override {
        std::lock_guard lock(mutex);
        progress.push_back(blocks);
    }
    void onCaptureDone() override {
        std::lock_guard lock(mutex);
        ++done;
    }
    void onStreamFrame(int good, int lost) override {
        std::function<void(int, int)> hook;
        {
            std::lock_guard lock(mutex);
            frames.emplace_back(good, lost);
            hook = frameHook;
        }
        if (hook)
            hook(good, lost);
    }
    void onFailure(const std::string& key, unsigned long code) override {
        std::lock_guard lock(mutex);
        failures.emplace_back(key, code);
    }
    std::size_t frameCount() const {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};

// Hands every event to the thread that serves it and waits there, as the page's blocking send
// does: the worker goes on only after serve() ran the event.
struct HandOffEvents : AcquisitionEvents {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> pending;
    std::size_t served = 0;
    std::size_t posted = 0;

    void send(std::function<void()> event) {
        std::unique_lock lock(mutex);
        pending.push_back(std::move(event));
        const std::size_t ticket = ++posted;
        changed.wait(lock, [&] { return served >= ticket; });
    }
    // Runs what the worker waits for, on the calling thread.
    void serve() {
        for (;;) {
            std::function<void()> event;
            {
                std::lock_guard lock(mutex);
                if (pending.empty())
                    return;
                event = std::move(pending.front());
                pending.pop_front();
            }
            event();
            std::lock_guard lock(mutex);
            ++served;
            changed.notify_all();
        }
    }

    RecordingEvents record;
    void onBlockProgress(int blocks) override {
        send([this, blocks] { record.onBlockProgress(blocks); });
    }
    void onCaptureDone() override {
        send([this] { record.onCaptureDone(); });
    }
    void onStreamFrame(int good, int lost) override {
        send([this, good, lost] { record.onStreamFrame(good, lost); });
    }
    void onFailure(const std::string& key, unsigned long code) override {
        send([this, key, code] { record.onFailure(key, code); });
    }
};


inline drivesim::Config driveConfig(const char* model = "KX520B", int baud = 115200) {
    drivesim::Config c;
    c.model = model;
    c.axes = 4;
    c.baud = baud;
    return c;
}

// How the page shows an analogue slot.
inline SlotShow slotShow(const char* text, int code, std::uint32_t color) {
    SlotShow s;
    s.text = text;
    s.code = code;
    s.color = color;
    return s;
}

// A small catalogue: NULL, four analogue objects and the DI and DO words.
inline ChannelCatalogue testCatalogue() {
    auto entry = [](int code, const char* name, int isSigned = 1, float scale = 0.5f) {
        CChannelInfo info;
        info.m_nCode = code;
        info.m_bSigned = isSigned;
        info.m_fScale = scale;
        info.m_strName = name;
        return info;
    };
    return {entry(0, "NULL"),
            entry(128, "Speed"),
            entry(129, "Torque", 0),
            entry(130, "Position"),
            entry(131, "Current", 1, 0.01f),
            entry(132, "Voltage"),
            entry(133, "Load")};
}

inline BitWordList testBitWords() {
    CHBit di;
    di.m_nCode = kCodeDI;
    di.m_strName = "DI";
    CHBit dout;
    dout.m_nCode = kCodeDO;
    dout.m_strName = "DO";
    return {di, dout};
}

// A drive on COM7 found and polled as after start-up: online, register map and status word in
// force.
class AcquisitionFixture : public SerialLinkFixture {
public:
    using SerialLinkFixture::link;
    using SerialLinkFixture::sys;

    void connect(drivesim::Config config, int axis = 0) {
        sys.m_nBaud = config.baud;
        link.emplace(std::move(config), false);
        ASSERT_EQ(sys.ReopenPort(), 1);
        ASSERT_EQ(sys.IdentifyDrive(), 1);
        if (sys.m_bMultiAxis) {
            ASSERT_TRUE(sys.writeAxisRegister(0x1700, static_cast<unsigned long>(axis)));
        }
        ASSERT_EQ(sys.PollDriveState(), 1);
        ASSERT_EQ(sys.m_bOnline, 1);
        link->drive.clearRequests();
    }

    // The registers written with function 0x06, in order.
    std::vector<unsigned> writtenRegisters() const {
        std::vector<unsigned> regs;
        for (const auto& frame : askedOf(link->drive, sys.m_Port))
            if (frame.size() >= 4 && frame[1] == 0x06)
                regs.push_back(static_cast<unsigned>(frame[2] << 8 | frame[3]));
        return regs;
    }

    std::vector<std::string> boxTexts() const { return ui->boxTexts(); }

    CaptureSetup setup(int layoutItem, long long period = 10) const {
        CaptureSetup s;
        s.layoutItem = layoutItem;
        s.period = period;
        s.sources = {"Speed", "Torque", "DI", "DO", "Current", "Load"};
        s.points = 6144;
        return s;
    }

    ChannelCatalogue catalogue = testCatalogue();
    BitWordList bitWords = testBitWords();
};
