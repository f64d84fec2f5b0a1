#include "RegisterAccess.h"

#include "CSysParam.h"
#include "LangText.h"

#include "platform/UserInterface.h"

namespace {
constexpr int kWordOrderLowFirst = 1;
}

std::string policyCaption(const char* caption) {
    const std::string text = caption ? caption : "";
    return text.rfind("IDS_", 0) == 0 ? LoadLangString(text) : text;
}

bool RegisterAccess::report(FailureBox rule, bool show, bool read, const char* caption) {
    bool box = false;
    switch (rule) {
    case FailureBox::Never:
        break;
    case FailureBox::WhenAsked:
    case FailureBox::Always:
        box = show;
        break;
    case FailureBox::WhenOffline:
        box = show && !m_sys.m_bOnline;
        break;
    }
    if (box)
        platform::messageBox(LoadLangString(read ? "IDS_RegisterAccess_1" : "IDS_RegisterAccess_2"),
                             policyCaption(caption), platform::MsgButtons::Ok, platform::MsgIcon::None,
                             m_owner);
    return false;
}

bool RegisterAccess::ReadRegisterRetry(unsigned reg, unsigned long& value, bool show) {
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
    if (m_sys.RetryLinkCall(kAttempts, [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
            return m.WriteSingleRegister(p, st, reg, value);
        }))
        return true;
    return report(m_policy.write16, show, false, m_policy.caption);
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
    if (m_sys.RetryLinkCall(kAttempts, [&](CModbusRTU& m, CSeriesPort& p, unsigned char st, int) {
            return m.WriteDoubleRegister(p, st, reg, value, kWordOrderLowFirst);
        }))
        return true;
    return report(m_policy.write32, show, false, m_policy.caption32 ? m_policy.caption32 : m_policy.caption);
}
