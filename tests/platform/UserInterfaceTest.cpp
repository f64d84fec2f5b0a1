#include "platform/UserInterface.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

// Answers a box only when released, so that another thread can replace it meanwhile.
class HeldUserInterface final : public UserInterface {
public:
    MsgAnswer messageBox(const MessageBoxRequest&) override {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return MsgAnswer::Yes;
    }
    std::string openFile(const FileDialogRequest&) override { return {}; }
    std::string saveFile(const FileDialogRequest&) override { return {}; }
    bool shellOpen(const std::string&) override { return false; }

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

TEST(UserInterface, ABoxBeingAnsweredSurvivesTheServiceBeingReplaced) {
    auto held = std::make_shared<HeldUserInterface>();
    HeldUserInterface* raw = held.get();
    setUserInterface(std::move(held));
    MsgAnswer answer = MsgAnswer::Cancel;
    std::thread worker([&] { answer = userInterface().messageBox({"?", "", MsgButtons::YesNo}); });
    {
        std::unique_lock lock(raw->mutex);
        raw->changed.wait(lock, [&] { return raw->entered; });
    }
    setUserInterface(nullptr); // the service's last owner elsewhere lets go
    {
        std::lock_guard lock(raw->mutex);
        raw->released = true;
    }
    raw->changed.notify_all();
    worker.join();
    EXPECT_EQ(answer, MsgAnswer::Yes);
    EXPECT_EQ(messageBox("quiet again", "", MsgButtons::YesNo), MsgAnswer::No);
}

} // namespace
