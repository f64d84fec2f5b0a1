#pragma once

#include <functional>
#include <optional>
#include <string>

class CSysParam;

// When a window's register access shows a box after its tenth failed attempt.
enum class FailureBox {
    Never,       // the routine takes the show flag and never shows a box
    WhenAsked,   // when the caller's show flag is set
    WhenOffline, // only while the link is marked down (the window's routine has no flag)
    Always,      // always (the window's routine has no flag)
};

// What one window class does after ten failed attempts, per kind of access; the caption of a
// box is a text of its own ("JOG"), or the language text of a key when it starts with "IDS_".
struct FailurePolicy {
    FailureBox read16;
    FailureBox read32;
    FailureBox write16;
    FailureBox write32;
    const char* caption;
    const char* caption32 = nullptr; // of the 32-bit write when it differs
};

// The windows of the commissioning tools and the pages that reach the drive this way.
namespace failure_policy {
using B = FailureBox;
inline constexpr const char* kNotice = "IDS_RegisterAccess_3"; // "提示"
inline constexpr FailurePolicy kQirDisDlg{B::WhenOffline, B::Never, B::Always, B::Never, "DIS"};
inline constexpr FailurePolicy kAjustFirst{B::WhenOffline, B::Never, B::Always, B::Never, kNotice};
inline constexpr FailurePolicy kAjustSecond{B::WhenAsked, B::WhenAsked, B::WhenAsked, B::WhenAsked, kNotice};
inline constexpr FailurePolicy kAjustThird{B::Never, B::Never, B::WhenAsked, B::WhenAsked, "JOG", kNotice};
inline constexpr FailurePolicy kAjustFourth{B::Never, B::Never, B::WhenAsked, B::WhenAsked, kNotice};
inline constexpr FailurePolicy kAjustFourth2{B::Never, B::Never, B::WhenAsked, B::WhenAsked, kNotice};
inline constexpr FailurePolicy kDiDoSet{B::Never, B::Never, B::WhenAsked, B::Never, kNotice};
inline constexpr FailurePolicy kDlgCorrect{B::Never, B::Never, B::WhenAsked, B::WhenAsked, "Kestrion"};
inline constexpr FailurePolicy kDlgHoming{B::Never, B::Never, B::WhenAsked, B::Never, "Kestrion"};
inline constexpr FailurePolicy kDlgPosMode{B::Never, B::Never, B::WhenAsked, B::WhenAsked, kNotice};
inline constexpr FailurePolicy kDlgSpdMode{B::Never, B::Never, B::WhenAsked, B::Never, "JOG"};
inline constexpr FailurePolicy kDlgTryRun{B::WhenAsked, B::WhenAsked, B::WhenAsked, B::WhenAsked, "JOG"};
} // namespace failure_policy

// One register access of a commissioning window: up to 10 attempts through the link routine of
// CSysParam (the lock held for each request only, no pause between attempts), then the window's
// failure box. A read's out value is written only by a successful attempt. The 32-bit forms use
// word order 1: the lower-numbered register carries the low 16 bits.
//
// A write the drive refuses (an exception or its error code) is sent once: the register is read
// back, its field shows what the drive holds (setRefusalFields), the window's box says the drive
// refused the field's value, why, and what it holds, and lastRefusal() keeps that.
//
// Timer handlers pass show = false and never get a box, whatever the policy; routines of windows
// without a show flag leave it at its default.
class RegisterAccess {
public:
    static constexpr int kAttempts = 10;

    RegisterAccess(CSysParam& sys, const FailurePolicy& policy, void* owner = nullptr)
        : m_sys(sys), m_policy(policy), m_owner(owner) {}
    void setOwner(void* owner) { m_owner = owner; }

    bool ReadRegisterRetry(unsigned reg, unsigned long& value, bool show = true);
    bool WriteRegisterRetry(unsigned reg, unsigned long value, bool show = true);
    bool ReadDoubleRegisterRetry(unsigned reg, unsigned long& value, bool show = true);
    bool WriteDoubleRegisterRetry(unsigned reg, unsigned long value, bool show = true);

    // The fields a window's writes take their values from. After the drive refused a write, the
    // field of that register shows what the drive holds (before the box is up), and the box names
    // the field as the window labels it, with the values as the field shows them.
    struct RefusalFields {
        // The field's name for a register written; empty: the register is no field's.
        std::function<std::string(unsigned reg)> name;
        // A value of the register as its field shows it; unset or empty: the number.
        std::function<std::string(unsigned reg, unsigned long value)> text;
        // Puts the drive's value into the register's field and the member behind it.
        std::function<void(unsigned reg, unsigned long held)> show;
    };
    void setRefusalFields(RefusalFields fields) { m_fields = std::move(fields); }
    // The caption of a refusal's box (unset: the policy's).
    void setRefusalCaption(std::function<std::string()> caption) { m_refusalCaption = std::move(caption); }

    CSysParam& sys() const { return m_sys; }
    const FailurePolicy& policy() const { return m_policy; }

    // The last write the drive refused, for as long as no other write was made.
    struct Refusal {
        unsigned reg = 0;
        unsigned long value = 0;
        unsigned long code = 0;
        bool heldRead = false;  // what the drive holds could be read back
        unsigned long held = 0; // ... and is this
    };
    const std::optional<Refusal>& lastRefusal() const { return m_refusal; }

private:
    bool report(FailureBox rule, bool show, bool read, const char* caption, const std::string& text = {});
    // After a failed write: a refusal is read back and kept, with the line that says so; empty
    // for any other failure.
    std::string noteRefusal(unsigned reg, unsigned long value, bool wide, unsigned long code);
    std::string captionOf(const char* policyCaption, bool refused) const;

    CSysParam& m_sys;
    const FailurePolicy& m_policy;
    void* m_owner;
    std::optional<Refusal> m_refusal;
    RefusalFields m_fields;
    std::function<std::string()> m_refusalCaption;
};

// The caption of a policy's boxes, for the messages a window shows itself.
std::string policyCaption(const char* caption);
