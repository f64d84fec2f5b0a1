/*
 * Carries out a window's register reads and writes with retries, and turns a final failure into
 * the box its policy asks for. A failed write first passes through noteRefusal; a text from there
 * replaces the general message in report. m_refusal is shared by the write routines: each clears
 * it at its start and noteRefusal fills it, while the read routines leave it alone.
 */
#include "RegisterAccess.h"

#include "CSysParam.h"
#include "LangText.h"

#include "platform/UserInterface.h"

#include <cstdint>
#include <fmt/format.h>

namespace {
constexpr int kWordOrderLowFirst = 1;
}

// "JOG" comes back as it is, "IDS_RegisterAccess_3" is looked up in the language file, and null
// gives an empty caption.
std::string policyCaption(const char* caption) {
    const std::string text = caption ? caption : "";
    return text.rfind("IDS_", 0) == 0 ? LoadLangString(text) : text;
}

// The result is false in every case, so that the access routines can return it as their own. An
// empty text selects the general message without an icon, and only then does read matter.
bool RegisterAccess::report(FailureBox rule, bool show, bool read, const char* caption,
                            const std::string& text) {
    bool box = false;
    switch (rule) {
    case FailureBox::Never:
        break;
    case FailureBox::WhenAsked:
    // Handled like WhenAsked: the show flag still decides, so a timer's show = false silences this
    // rule too.
    case FailureBox::Always:
        box = show;
        break;
    case FailureBox::WhenOffline:
        box = show && !m_sys.m_bOnline;
        break;
    }
    if (box)
        platform::messageBox(
            text.empty() ? LoadLangString(read ? "IDS_RegisterAccess_1" : "IDS_RegisterAccess_2") : text,
            captionOf(caption, !text.empty()), platform::MsgButtons::Ok,
            text.empty() ? platform::MsgIcon::None : platform::MsgIcon::Warning, m_owner);
    return false;
}

// Does its work in a fixed order: read the register back, keep the refusal, update the field, then
// build the text. Any failure that is no refusal returns before the link is used again.
std::string RegisterAccess::noteRefusal(unsigned reg, unsigned long value, bool wide, unsigned long code) {
    if (!isDriveRefusal(code))
        return {};
    Refusal refusal{reg, value, code};
    unsigned long held = 0;
    const LinkResult read =
        wide ? m_sys.RetryLinkCall(kAttempts,
                                   [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
                                       return m.ReadDoubleRegister(p, st, reg, &held, kWordOrderLowFirst);
                                   })
             : m_sys.readRegister(reg, held, kAttempts);
    // held stays 0 when the read-back fails; heldRead tells that apart from a register that really
    // holds 0.
    refusal.heldRead = read.ok != 0;
    refusal.held = held;
    // Stored before the field callback runs, so lastRefusal() is already current if the callback
    // asks for it.
    m_refusal = refusal;
    if (refusal.heldRead && m_fields.show)
        m_fields.show(reg, held);
    // A 32-bit register holds the signed numbers of positions and limits; a 16-bit one a word.
    const auto text = [&](unsigned long v) {
        std::string shown = m_fields.text ? m_fields.text(reg, v) : std::string();
        if (!shown.empty())
            return shown;
        // A wide 4294967295 reads as -1, while a 16-bit 65535 stays 65535. The casts and the mask
        // drop bits above the register's width.
        return wide ? std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)))
                    : std::to_string(v & 0xFFFF);
    };
    std::string field = m_fields.name ? m_fields.name(reg) : std::string();
    if (field.empty())
        field = fmt::format("0x{:04X}", reg);
    return refusedValueText(field, text(value), code, refusal.heldRead ? text(held) : std::string());
}

// The leading :: is needed because the parameter hides the function of the same name.
std::string RegisterAccess::captionOf(const char* policyCaption, bool refused) const {
    return refused && m_refusalCaption ? m_refusalCaption() : ::policyCaption(policyCaption);
}

bool RegisterAccess::ReadRegisterRetry(unsigned reg, unsigned long& value, bool show) {
    // Attempts fill this local, so a failed one cannot disturb the caller's value.
    unsigned long got = 0;
    if (m_sys.RetryLinkCall(kAttempts, [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
            return m.ReadSingleRegister(p, st, reg, &got);
        })) {
        value = got;
        return true;
    }
    return report(m_policy.read16, show, true, m_policy.caption);
}

bool RegisterAccess::WriteRegisterRetry(unsigned reg, unsigned long value, bool show) {
    m_refusal.reset();
    const LinkResult r = m_sys.writeRegister(reg, value, kAttempts);
    if (r)
        return true;
    // noteRefusal runs as an argument, before report decides on a box: even with show = false a
    // refused write is read back and its field updated.
    return report(m_policy.write16, show, false, m_policy.caption, noteRefusal(reg, value, false, r.error));
}

bool RegisterAccess::ReadDoubleRegisterRetry(unsigned reg, unsigned long& value, bool show) {
    unsigned long got = 0;
    if (m_sys.RetryLinkCall(kAttempts, [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
            return m.ReadDoubleRegister(p, st, reg, &got, kWordOrderLowFirst);
        })) {
        value = got;
        return true;
    }
    return report(m_policy.read32, show, true, m_policy.caption);
}

bool RegisterAccess::WriteDoubleRegisterRetry(unsigned reg, unsigned long value, bool show) {
    m_refusal.reset();
    // kStopOnRefusal ends the attempts at the first refusal; other failures use up all ten.
    const LinkResult r =
        m_sys.RetryLinkCall(kAttempts,
                            [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
                                return m.WriteDoubleRegister(p, st, reg, value, kWordOrderLowFirst);
                            },
                            {kStopOnRefusal});
    if (r)
        return true;
    // With kAjustThird a failed 16-bit write is captioned "JOG", a 32-bit one with the text of
    // kNotice.
    return report(m_policy.write32, show, false, m_policy.caption32 ? m_policy.caption32 : m_policy.caption,
                  noteRefusal(reg, value, true, r.error));
}
