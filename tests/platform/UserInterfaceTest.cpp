/*
 * Checks that replacing the installed user interface does not destroy a service whose message box
 * still waits for its answer. A worker thread opens the box and blocks in it; the test waits for
 * entered, replaces the service, sets released and joins the worker. Both flags are read and
 * written under the mutex of the Gate, which the test and the service share.
 */
#include "platform/UserInterface.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

// Where the test and a box being answered meet; it outlives the box's service.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

// Answers a box only when released, so that another thread can replace it meanwhile.
class HeldUserInterface final : public UserInterface {
public:
    explicit HeldUserInterface(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    MsgAnswer messageBox(const MessageBoxRequest&) override {
        std::unique_lock lock(m_gate->mutex);
        m_gate->entered = true;
        m_gate->changed.notify_all();
        m_gate->changed.wait(lock, [&] { return m_gate->released; });
        // This member is read after the replacement, so Yes shows that the object still stood; its
        // destructor would have cleared the mark.
        return m_alive == kAlive ? MsgAnswer::Yes : MsgAnswer::Cancel;
    }
    ~HeldUserInterface() override { m_alive = 0; }
    std::string openFile(const FileDialogRequest&) override { return {}; }
    std::string saveFile(const FileDialogRequest&) override { return {}; }
    bool shellOpen(const std::string&) override { return false; }

private:
    static constexpr int kAlive = 0x600D;
    std::shared_ptr<Gate> m_gate;
    int m_alive = kAlive;
};

TEST(UserInterface, ABoxBeingAnsweredSurvivesTheServiceBeingReplaced) {
    auto gate = std::make_shared<Gate>();
    setUserInterface(std::make_shared<HeldUserInterface>(gate));
    MsgAnswer answer = MsgAnswer::Cancel;
    std::thread worker([&] { answer = userInterface().messageBox({"?", "", MsgButtons::YesNo}); });
    {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->entered; });
    }
    setUserInterface(nullptr); // the service's last owner elsewhere lets go
    {
        std::lock_guard lock(gate->mutex);
        gate->released = true;
    }
    gate->changed.notify_all();
    worker.join();
    EXPECT_EQ(answer, MsgAnswer::Yes);
    // With nullptr installed, a YesNo box is answered No at once and nobody is asked.
    EXPECT_EQ(messageBox("quiet again", "", MsgButtons::YesNo), MsgAnswer::No);
}

} // namespace
